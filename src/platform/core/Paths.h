#pragma once
// Where the game keeps the player's files and where it reads its content from. Names of scenes,
// clips and sounds come from scene data, so every content path goes through ContentPath, which
// refuses anything that could leave the content folder.
#include <string>
#include <string_view>
#include <vector>

namespace wk {

class Paths {
 public:
  // The player's data folder: the --data-dir override, else $XDG_DATA_HOME/wildkin (when that is an
  // absolute path), else $HOME/.local/share/wildkin. Created when first asked for.
  static std::string DataDir();
  // An empty string drops the override. A relative folder is taken from the current directory.
  static void SetDataDir(std::string dir);
  static std::string SettingsFile();
  static std::string LogFile();

  // The content folder: the SetContent override, else $WILDKIN_CONTENT, else the folder the build
  // was configured with.
  static std::string Content();
  // An empty string drops the override.
  static void SetContent(std::string dir);

  // Content()/relative, or an empty string (with one logged error) when `relative` is absolute or
  // holds a ".." segment, a backslash or a NUL. An empty `relative` names the content folder.
  static std::string ContentPath(std::string_view relative);

  // Names (extension removed) of the regular files ending in `extension` (".json" or "json")
  // directly inside the content folder `relative_folder`, sorted. A missing folder gives none.
  static std::vector<std::string> ListFolder(std::string_view relative_folder,
                                             std::string_view extension);
};

}  // namespace wk
