#pragma once
// A second, stand-alone zone marker with its own sphere trigger and arrow: a level designer picks
// one of its numbered places (SetMission) and hears OnZoneReached when the player walks in.
// Nothing in the game depends on it.
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace wk {
class SphereCollider;
}

class TaskAuxScript : public wk::Component {
 public:
  wk::EntityRef arrow;
  std::vector<wk::EntityRef> positions;
  std::vector<float> radiuses;
  std::vector<std::string> special_names;
  int ID = 0;
  bool correct_zone = false;
  wk::Event<> OnZoneReached;

  static void Describe(wk::TypeBuilder<TaskAuxScript>& t);
  void Update() override;
  void OnTriggerEnter(wk::Collider& other) override;
  void OnTriggerExit(wk::Collider& other) override;

  // An index outside the lists is logged and ignored.
  void SetMission(int id);
  void DebugActivateTask(int id);

 private:
  bool Valid(int id, const char* what) const;
  void Place(int id);
  wk::SphereCollider* Volume() const;
};
