#pragma once
// Timed input for scripted runs (headless tests, demos). One command per line, a time in real
// (unscaled) seconds since the first frame first; '#' starts a comment:
//   1.0 axis Vertical 1            held axis value (Input::InjectAxis)
//   2.5 press Canvas/Levels/3      clicks the button at that entity path or name
//   3.0 call MenuController.LoadLevel 3   registered method of the first active component of
//                                         that type, with an optional argument
//   4.0 key Space                  the key goes down this frame and up the next
//   0 pref HigestLevel 3           a stored int, set before the first scene loads (time 0 only)
// Lines run in time order (file order for equal times), each at the first frame whose real time
// has reached it.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/World.h"

namespace wk {

struct ScriptCommand {
  enum class Kind { Axis, Press, Call, Key, Pref };
  double time = 0;
  Kind kind = Kind::Press;
  std::string target;  // axis / path / "Type.Method" / key / stored key
  std::string arg;     // axis value, call argument, stored value ("" = none)
  int line = 0;
};

// The commands in time order, or the error "script FILE:LINE: why".
using ScriptParse = Result<std::vector<ScriptCommand>>;

// A script is typed by a person: a few hundred lines at most. Anything far larger is not one.
inline constexpr size_t kMaxScriptBytes = 1 << 20;
inline constexpr size_t kMaxScriptLine = 4096;

// Reads the text only; names of types and methods are checked by CheckScriptCalls.
ScriptParse ParseScript(std::string_view text, const std::string& label);
// "" when every call line names a registered type and method and gives the argument the method
// takes (a whole number for an int, true/false for a bool, none for a method without one);
// otherwise "script LABEL:LINE: why".
std::string CheckScriptCalls(const std::vector<ScriptCommand>& commands, const std::string& label);
// A regular file of at most kMaxScriptBytes (a FIFO, a device or a folder is refused without
// blocking), parsed and with its calls checked against the registered types.
ScriptParse LoadScriptFile(const std::string& path);

// Runs a parsed script against the world it is installed in.
class ScriptService : public Service {
 public:
  explicit ScriptService(std::vector<ScriptCommand> commands);
  void BeginFrame() override;
  // Stored ints of "pref" lines; the installer runs this before the first scene loads.
  void ApplyPrefs();
  bool finished() const { return next_ >= commands_.size(); }

 private:
  void Run(const ScriptCommand& c);
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  double start_ = -1;
  std::vector<std::string> keys_down_;
};

}  // namespace wk
