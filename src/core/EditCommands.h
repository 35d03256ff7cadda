#pragma once
// The authoring commands people run on scene files with wildkin-edit, by their menu label.
// Each part adds its commands to the table in EditCommands.cpp.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

struct EditCommand {
  std::string label;      // "PrintHash", "Set Player Level", ...
  std::string type_name;  // component type the command runs on
  // Commands on stored settings write the data directory's store; the others the scene file.
  bool on_store = false;
  std::function<void(wk::Component&)> run;
};

const std::vector<EditCommand>& EditCommands();
const EditCommand* FindEditCommand(std::string_view label);
