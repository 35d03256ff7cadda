#include "core/EditCommands.h"

#include "core/MainConroller.h"
#include "core/MenuController.h"
#include "core/MonoPull.h"
#include "core/StaticData.h"

namespace {

template <class T>
EditCommand Cmd(std::string label, std::string type, bool on_store, void (T::*fn)()) {
  return {std::move(label), std::move(type), on_store,
          [fn](wk::Component& c) { (static_cast<T&>(c).*fn)(); }};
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
