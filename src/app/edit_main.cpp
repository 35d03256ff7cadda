// wildkin-edit SCENE_FILE ENTITY_PATH COMMAND [--data-dir DIR]: runs one authoring command on a
// component of a scene file without playing the scene, then writes the file (or the store) back.
//
// The scene file is written back as authored: only what the command changed, in the file's own
// forms, saved the way an editor saves (see ReplaceFileSafely). A command that changed nothing
// leaves the file untouched; a command that logged an error leaves it untouched and fails.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/EditCommands.h"
#include "core/MonoPull.h"
#include "core/StaticData.h"
#include "game/GameTypes.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/scene/SceneWriter.h"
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

int Fail(const std::string& why) {
  std::fprintf(stderr, "wildkin-edit: %s\n", why.c_str());
  return 1;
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
  // Every error line of the run counts: a command that says something went wrong has not done
  // what was asked, so nothing is written and the exit code says so.
  wk::Log::Capture log;
  if (!data_dir.empty()) wk::Paths::SetDataDir(data_dir);
  RegisterGameTypes();
  // Only commands on stored settings open the player's store; the rest never touch it.
  std::unique_ptr<wk::SettingsStore> store =
      cmd->on_store ? wk::OpenSqliteStore(wk::Paths::SettingsFile()) : wk::MakeMemoryStore();
  wk::Prefs::Install(store.get());
  auto world = std::make_unique<wk::World>();

  int rc = 0;
  {
    wk::FileText text = wk::ReadSceneText(file);
    if (!text.ok) return Fail(text.error);
    std::string error;
    std::unique_ptr<wk::AuthoredScene> scene =
        wk::AuthoredScene::Load(std::move(text.text), file, "edit", error);
    if (!scene) return Fail(error);
    wk::Entity* e = scene->scene().Find(path);
    const wk::TypeInfo* type = wk::TypeRegistry::Get().Find(cmd->type_name);
    wk::Component* target = nullptr;
    if (e && type)
      for (const auto& c : e->components())
        if (c->type().IsA(type)) {
          target = c.get();
          break;
        }
    if (!target) return Fail("no " + cmd->type_name + " on \"" + path + "\" in " + file);
    // Store commands start from what is stored, so a Save writes the player's values back.
    if (cmd->on_store) StaticData::Init();
    cmd->run(*target);

    if (log.Errors() > 0) {
      rc = Fail(
          "\"" + cmd->label + "\" reported an error; " +
          (cmd->on_store ? std::string("the store was not saved") : file + " was not written"));
    } else if (cmd->on_store) {
      if (!store->Save()) rc = 1;
    } else {
      std::string out;
      if (!scene->Render(out, error)) {
        rc = Fail(error + "; not written");
      } else if (out == scene->original_text()) {
        std::fprintf(stderr, "wildkin-edit: nothing changed; %s left as it was\n", file.c_str());
      } else if (!wk::ReplaceFileSafely(file, out, error)) {
        rc = Fail(error);
      }
    }
  }
  world.reset();
  wk::Prefs::Install(nullptr);
  if (rc == 0 && log.Errors() > 0) rc = 1;
  return rc;
}
