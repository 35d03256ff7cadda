#include "core/EditCommands.h"

#include <optional>

#include "core/MainConroller.h"
#include "core/MenuController.h"
#include "core/MonoPull.h"
#include "core/StaticData.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/World.h"

namespace {

template <class T>
EditCommand Cmd(std::string label, std::string type, bool on_store, void (T::*fn)()) {
  return {std::move(label), std::move(type), on_store,
          [fn](wk::Component& c) { (static_cast<T&>(c).*fn)(); }};
}

// Commands that cast rays need the scene's colliders in a physics world; the tool loads scenes
// without one and without switching them on, so the run makes one from what the scene's flags say
// is on, and takes everything out of it again before the scene goes.
class AuthoringPhysics {
 public:
  explicit AuthoringPhysics(wk::Component& near) {
    if (wk::PhysicsService::Get()) return;
    physics_ = wk::World::Current().AddService(std::make_unique<wk::PhysicsService>());
    wk::Scene* scene = near.entity().scene();
    if (!scene) return;
    auto on = [](const wk::Component* c) {
      if (!c->enabled()) return false;
      for (const wk::Entity* e = &c->entity(); e; e = e->parent())
        if (!e->active_self()) return false;
      return true;
    };
    for (const auto& root : scene->roots()) {
      for (wk::Rigidbody* b : root->GetComponentsInChildren<wk::Rigidbody>(true))
        if (on(b)) bodies_.push_back(b), physics_->Register(*b);
      for (wk::Collider* c : root->GetComponentsInChildren<wk::Collider>(true))
        if (on(c)) colliders_.push_back(c), physics_->Register(*c);
    }
    // A step of no time builds the shapes; nothing moves.
    physics_->FixedStep(0.0f);
  }
  ~AuthoringPhysics() {
    if (!physics_) return;
    for (wk::Collider* c : colliders_) physics_->Unregister(*c);
    for (wk::Rigidbody* b : bodies_) physics_->Unregister(*b);
  }

 private:
  wk::PhysicsService* physics_ = nullptr;
  std::vector<wk::Rigidbody*> bodies_;
  std::vector<wk::Collider*> colliders_;
};

// Commands of the animals' components, run by their registered method names (core does not see
// the animals' headers).
EditCommand ByMethod(std::string label, std::string type, std::string method, bool physics) {
  return {std::move(label), std::move(type), false,
          [method = std::move(method), physics](wk::Component& c) {
            std::optional<AuthoringPhysics> world;
            if (physics) world.emplace(c);
            c.CallMethod(method);
          }};
}

std::vector<EditCommand> Build() {
  std::vector<EditCommand> v;
  v.push_back(Cmd("LoadHigest", "MainConroller", true, &MainConroller::LoadLast));
  v.push_back(Cmd("DeletAll", "MainConroller", true, &MainConroller::DeletAll));
  v.push_back(Cmd("Set Player Level", "MainConroller", true, &MainConroller::SetPlayerLevel));
  // AddExp alone never saves; from the tool the store is written so the command has an effect.
  v.push_back({"Add Expirience", "MainConroller", true, [](wk::Component& c) {
                 static_cast<MainConroller&>(c).AddExpirience();
                 StaticData::Save();
               }});
  v.push_back(Cmd("Instatuate Here", "MonoPull", false, &MonoPull::InstatuateHere));
  v.push_back(Cmd("PrintHash", "MonoPull", false, &MonoPull::PrintHash));
  v.push_back(Cmd("SetHealthHungred", "MonoPull", false, &MonoPull::SetHealthHungred));
  v.push_back(Cmd("Clear", "MenuController", true, &MenuController::ClearData));
  v.push_back(ByMethod("Set Anim", "NPCBehaviour", "SetAnim", false));
  v.push_back(ByMethod("Spawn", "BotController", "SpawnWithKey", true));
  v.push_back(ByMethod("AttachToGround", "SpawnZone", "AttachToGround", true));
  for (const char* m :
       {"Sort", "InitSetActiveObj", "InstatuateSetActiveObj", "SetReach", "DestroyOldMission"})
    v.push_back(ByMethod(m, "SetObjActiveOnLevel", m, false));
  v.push_back(ByMethod("InitPoints", "MissionPoints", "InitPoints", false));
  v.push_back(ByMethod("Find", "LayerFinder", "Find", false));
  return v;
}

}  // namespace

const std::vector<EditCommand>& EditCommands() {
  static const std::vector<EditCommand> commands = Build();
  return commands;
}

const EditCommand* FindEditCommand(std::string_view label) {
  for (const EditCommand& c : EditCommands())
    if (c.label == label) return &c;
  return nullptr;
}
