#pragma once
// What the physics tests share: a component that writes down every contact it hears about, and
// scene pieces.
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"
#include "support/TestWorld.h"

namespace physics_test {

// Lines like "enter Box", "stay Box", "exit Box", "hit Floor" (the other side's entity name).
struct ContactRecorder : wk::Component {
  std::string label;
  std::vector<std::string> events;
  std::vector<wk::Collision> hits;
  std::function<void(const std::string& what, wk::Collider& other)> on_event;

  static void Describe(wk::TypeBuilder<ContactRecorder>& t) {
    t.Field("label", &ContactRecorder::label);
  }
  void Note(const std::string& what, wk::Collider& other) {
    events.push_back(what + " " + other.entity().name());
    if (on_event) on_event(what, other);
  }
  void OnTriggerEnter(wk::Collider& o) override { Note("enter", o); }
  void OnTriggerStay(wk::Collider& o) override { Note("stay", o); }
  void OnTriggerExit(wk::Collider& o) override { Note("exit", o); }
  void OnCollisionEnter(const wk::Collision& c) override {
    hits.push_back(c);
    Note("hit", *c.collider);
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& e : events) n += e == line;
    return n;
  }
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    for (const std::string& e : events) n += e.rfind(prefix, 0) == 0;
    return n;
  }
};

inline void RegisterTestTypes() {
  wk::TypeRegistry::Get().Add<ContactRecorder>("ContactRecorder");
}

template <class T>
T* Get(TestWorld& tw, const char* path) {
  wk::Entity* e = tw.Find(path);
  EXPECT_NE(e, nullptr) << path;
  return e ? e->GetComponent<T>() : nullptr;
}

inline wk::PhysicsService& Service(TestWorld& tw) {
  return *tw.world().GetService<wk::PhysicsService>();
}

// One physics step per frame.
constexpr float kStep = wk::Time::kFixedStep;

// A 40 × 1 × 40 static box whose top is at y = 0.
inline const char* kFloor =
    R"({"name": "Floor", "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "size": [40, 1, 40]}, {"type": "ContactRecorder"}]})";

}  // namespace physics_test
