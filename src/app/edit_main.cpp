// wildkin-edit SCENE_FILE ENTITY_PATH COMMAND [--data-dir DIR]: runs one authoring command on a
// component of a scene file without playing the scene, then writes the file (or the store) back.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/EditCommands.h"
#include "game/GameTypes.h"
#include "core/MonoPull.h"
#include "core/StaticData.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/scene/SceneFile.h"
#include "platform/storage/SettingsStore.h"

namespace {

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "wildkin-edit: %s\n", why);
  std::fprintf(stderr,
               "usage: wildkin-edit SCENE_FILE ENTITY_PATH COMMAND [--data-dir DIR]\ncommands:");
  for (const EditCommand& c : EditCommands())
    std::fprintf(stderr, " \"%s\" (%s)", c.label.c_str(), c.type_name.c_str());
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pos;
  std::string data_dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data-dir") {
      if (i + 1 >= argc) return Usage("--data-dir needs a folder");
      data_dir = argv[++i];
    } else if (a.rfind("--data-dir=", 0) == 0) {
      data_dir = a.substr(11);
    } else if (a == "--help" || a == "-h") {
      return Usage(nullptr);
    } else {
      pos.push_back(a);
    }
  }
  if (pos.size() != 3) return Usage("three arguments expected");
  const std::string& file = pos[0];
  const std::string& path = pos[1];
  const EditCommand* cmd = FindEditCommand(pos[2]);
  if (!cmd) return Usage(("unknown command \"" + pos[2] + "\"").c_str());

  wk::Log::SetStderr(true);
  if (!data_dir.empty()) wk::Paths::SetDataDir(data_dir);
  RegisterGameTypes();
  // Only commands on stored settings open the player's store; the rest never touch it.
  std::unique_ptr<wk::SettingsStore> store =
      cmd->on_store ? wk::OpenSqliteStore(wk::Paths::SettingsFile()) : wk::MakeMemoryStore();
  wk::Prefs::Install(store.get());
  auto world = std::make_unique<wk::World>();

  wk::SceneLoad load = wk::LoadSceneFile(file, "edit");
  if (!load.scene) {
    std::fprintf(stderr, "wildkin-edit: %s\n", load.error.c_str());
    return 1;
  }
  wk::Entity* e = load.scene->Find(path);
  const wk::TypeInfo* type = wk::TypeRegistry::Get().Find(cmd->type_name);
  wk::Component* target = nullptr;
  if (e && type)
    for (const auto& c : e->components())
      if (c->type().IsA(type)) {
        target = c.get();
        break;
      }
  if (!target) {
    std::fprintf(stderr, "wildkin-edit: no %s on \"%s\" in %s\n", cmd->type_name.c_str(),
                 path.c_str(), file.c_str());
    return 1;
  }
  // Store commands start from what is stored, so a Save writes the player's values back.
  if (cmd->on_store) StaticData::Init();
  cmd->run(*target);

  int rc = 0;
  if (cmd->on_store) {
    if (!store->Save()) rc = 1;
  } else if (!wk::WriteJsonFile(file, wk::SaveSceneJson(*load.scene))) {
    rc = 1;
  }
  load.scene.reset();
  world.reset();
  wk::Prefs::Install(nullptr);
  return rc;
}
