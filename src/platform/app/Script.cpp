/*
 * Turns a text of timed commands into input and method calls for a running game. LoadScriptFile
 * reads a regular file, ParseScript makes sorted commands of it, and CheckScriptCalls tests the
 * call lines against the type registry, so component types must be registered before loading.
 * ScriptService then holds the commands: ApplyPrefs writes the stored values, and BeginFrame walks
 * the list with one index that only moves forward. Errors found while loading refuse the whole
 * script, while errors met during the run are logged and the next command still runs.
 */
#include "platform/app/Script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/TextInput.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/Ui.h"

namespace wk {

namespace {

// Names of things in a script never carry a path out of the scene or odd characters.
bool PlainName(const std::string& s) {
  // An empty name fails too. The unsigned char parameter matters: isalnum is undefined for
  // negative values, which a plain char may give for bytes above 127.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '/' || c == '.' || c == '-' || c == '[' ||
           c == ']' || c == ' ';
  });
}

std::string Quoted(std::string_view v) {
  return "\"" + Abbreviate(v) + "\"";
}

// Splits on blanks and tabs, so runs of them never give empty words. The words are views into the
// line and must not outlive its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t b = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > b) w.push_back(line.substr(b, i - b));
  }
  return w;
}

bool ToBool(std::string_view s, bool& out) {
  // The comma expression stores the value in out and then returns true for "understood"; the
  // result says whether the text was valid, not what it meant.
  if (s == "true" || s == "1") return out = true, true;
  if (s == "false" || s == "0") return out = false, true;
  return false;
}

// The argument as the method takes it; false when it cannot take this text.
bool ConvertCallArg(MethodArgKind kind, const std::string& text, MethodArg& out) {
  switch (kind) {
    case MethodArgKind::None:
      out = {};
      // A method without an argument accepts only a call line that gives none.
      return text.empty();
    case MethodArgKind::Bool: {
      bool b = false;
      if (!ToBool(text, b)) return false;
      out = b;
      return true;
    }
    case MethodArgKind::Int: {
      int i = 0;
      if (!ParseWhole(text, i)) return false;
      out = i;
      return true;
    }
    case MethodArgKind::Float: {
      double d = 0;
      // The bound lies just under the largest float, about 3.4028e38, so the narrowing cast below
      // stays in range.
      if (!ParseDecimal(text, d) || std::abs(d) > 3.4e38) return false;
      out = float(d);
      return true;
    }
    case MethodArgKind::String:
      out = text;
      return true;
  }
  return false;
}

const char* KindWord(MethodArgKind k) {
  switch (k) {
    case MethodArgKind::None:
      return "no argument";
    case MethodArgKind::Bool:
      return "true or false";
    case MethodArgKind::Int:
      return "a whole number";
    case MethodArgKind::Float:
      return "a number";
    case MethodArgKind::String:
      return "a text";
  }
  return "?";
}

}  // namespace

// Stops at the first bad line and returns its error, so a script is accepted whole or not at all.
ScriptParse ParseScript(std::string_view text, const std::string& label) {
  std::vector<ScriptCommand> commands;
  int line_no = 0;
  auto fail = [&](const std::string& why) -> ScriptParse {
    return Fail("script " + label + ":" + std::to_string(line_no) + ": " + why);
  };
  if (text.size() > kMaxScriptBytes)
    return fail("is " + std::to_string(text.size()) + " bytes; a script holds at most " +
                std::to_string(kMaxScriptBytes));
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    // The last line may lack its newline; the rest of the text is then taken and pos moves to the
    // end, which stops the loop.
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++line_no;
    if (raw.size() > kMaxScriptLine)
      return fail("a line holds at most " + std::to_string(kMaxScriptLine) +
                  " characters, this one " + std::to_string(raw.size()));
    // The comment is cut first, and a carriage return behind it goes with it. A line without a
    // comment loses the carriage return in the next step, so files with Windows line ends parse
    // alike.
    if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::vector<std::string_view> w = Words(raw);
    if (w.empty()) continue;
    ScriptCommand c;
    c.line = line_no;
    if (!ParseDecimal(w[0], c.time) || c.time < 0 || c.time > 1e7)
      return fail("a line starts with its time in seconds (0 or more), got " + Quoted(w[0]));
    if (w.size() < 2) return fail("a command follows the time");
    const std::string_view cmd = w[1];
    if (cmd == "axis") {
      double v = 0;
      if (w.size() != 4 || !ParseDecimal(w[3], v) || v < -1 || v > 1)
        return fail("axis takes a name and a value in -1..1: \"1.0 axis Vertical 1\"");
      c.kind = ScriptCommand::Kind::Axis;
      c.target = w[2];
      c.arg = w[3];
    } else if (cmd == "press") {
      if (w.size() < 3) return fail("press takes an entity path or name");
      c.kind = ScriptCommand::Kind::Press;
      // Entity names may hold blanks: the rest of the line is the path.
      std::string path(w[2]);
      // The words are joined again with single blanks, so "press Big   Button" looks for "Big
      // Button". A name with two blanks in a row cannot be reached this way.
      for (size_t i = 3; i < w.size(); ++i) (path += " ") += w[i];
      c.target = path;
    } else if (cmd == "call") {
      if (w.size() < 3 || w.size() > 4 || w[2].find('.') == std::string_view::npos)
        return fail("call takes Type.Method and an optional argument");
      c.kind = ScriptCommand::Kind::Call;
      c.target = w[2];
      if (w.size() == 4) c.arg = w[3];
    } else if (cmd == "key") {
      if (w.size() != 3 || Input::KeyFromName(std::string(w[2])) == Key::None)
        return fail("key takes a key name such as Space, J or Escape");
      c.kind = ScriptCommand::Kind::Key;
      c.target = w[2];
    } else if (cmd == "pref") {
      int v = 0;
      if (w.size() != 4 || !ParseWhole(w[3], v))
        return fail("pref takes a stored key and a whole number");
      if (c.time != 0) return fail("pref lines set stored values before the first scene: time 0");
      c.kind = ScriptCommand::Kind::Pref;
      c.target = w[2];
      c.arg = w[3];
    } else {
      return fail("unknown command " + Quoted(cmd) + " (axis, press, call, key, pref)");
    }
    // One check for the targets of all five commands, made after each branch has filled in
    // c.target.
    if (!PlainName(c.target)) return fail(Quoted(c.target) + " is not a plain name");
    commands.push_back(std::move(c));
  }
  // BeginFrame stops at the first command that is not yet due, so it relies on this order. The
  // sort must be stable to keep file order for equal times.
  std::stable_sort(commands.begin(), commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
  return commands;
}

std::string CheckScriptCalls(const std::vector<ScriptCommand>& commands, const std::string& label) {
  for (const ScriptCommand& c : commands) {
    if (c.kind != ScriptCommand::Kind::Call) continue;
    const std::string where = "script " + label + ":" + std::to_string(c.line) + ": ";
    // Splits at the first dot: "Menu.Load.Now" gives type "Menu" and method "Load.Now".
    // ParseScript has made sure that a call target holds a dot.
    const auto dot = c.target.find('.');
    const std::string type_name = c.target.substr(0, dot);
    const std::string method = c.target.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::Get().Find(type_name);
    if (!type) return where + "no component type " + Quoted(type_name);
    const MethodDesc* m = type->FindMethod(method);
    if (!m) return where + type_name + " has no method " + Quoted(method);
    MethodArg arg;
    // A missing argument gets its own message without a "got" part. A text method is let through,
    // since an empty text is a valid value for it.
    if (m->arg != MethodArgKind::String && m->arg != MethodArgKind::None && c.arg.empty())
      return where + c.target + " takes " + KindWord(m->arg);
    if (!ConvertCallArg(m->arg, c.arg, arg))
      return where + c.target + " takes " + KindWord(m->arg) + ", got " + Quoted(c.arg);
  }
  return "";
}

ScriptParse LoadScriptFile(const std::string& path) {
  const std::string label = Abbreviate(path, 200);
  auto fail = [&](const std::string& why) -> ScriptParse {
    return Fail("script " + label + ": " + why);
  };
  // Non-blocking, so that a FIFO named as the script cannot hold the game before its first frame.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
  struct stat st {};
  // Checks the open descriptor, not the path, so the file tested is the very file read below. If
  // fstat fails, st is still all zero and the message is "is not a regular file".
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    return fail(folder ? "is a folder, not a script file" : "is not a regular file");
  }
  std::string text;
  if (st.st_size > off_t(kMaxScriptBytes)) {
    ::close(fd);
    return fail("is " + std::to_string(st.st_size) + " bytes; a script holds at most " +
                std::to_string(kMaxScriptBytes));
  }
  // One byte more than the cap tells a file that grew since the stat.
  text.resize(kMaxScriptBytes + 1);
  size_t got = 0;
  while (got < text.size()) {
    // A read may return fewer bytes than asked for, so the loop goes on until end of file or a
    // full buffer.
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int e = errno;
      ::close(fd);
      return fail(std::string("cannot be read (") + std::strerror(e) + ")");
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  // If the file grew past the cap, got is 1048577 here, one over the limit, and the size check in
  // ParseScript refuses it.
  text.resize(got);
  ScriptParse parsed = ParseScript(text, label);
  if (!parsed.ok()) return parsed;
  if (std::string error = CheckScriptCalls(*parsed, label); !error.empty()) return Fail(error);
  return parsed;
}

ScriptService::ScriptService(std::vector<ScriptCommand> commands)
    : commands_(std::move(commands)) {}

void ScriptService::ApplyPrefs() {
  // Without a settings store the pref lines are skipped silently.
  if (!Prefs::Installed()) return;
  // Pref lines all have time 0 and so stay in file order: when two name the same key, the later
  // one wins.
  for (const ScriptCommand& c : commands_)
    if (int v = 0; c.kind == ScriptCommand::Kind::Pref && ParseWhole(c.arg, v))
      Prefs::SetInt(c.target, v);
}

void ScriptService::BeginFrame() {
  // Keys pressed last frame go up now, so GetKeyDown sees exactly one frame.
  for (const std::string& k : keys_down_) Input::SetKeyState(k, false);
  keys_down_.clear();
  const double now = Time::UnscaledNow();
  // A negative start_ means that no frame has run yet. Script time counts from the first
  // BeginFrame, not from construction, so loading time before it does not use up the script.
  if (start_ < 0) start_ = now;
  // Every command that is due runs in this frame, so a long frame skips none. The small tolerance
  // absorbs rounding: 5.1 - 5.0 gives 0.09999999999999964 in doubles, and a command at 0.1 would
  // otherwise wait one more frame.
  while (next_ < commands_.size() && commands_[next_].time <= now - start_ + 1e-9)
    Run(commands_[next_++]);
}

void ScriptService::Run(const ScriptCommand& c) {
  const std::string where = "script line " + std::to_string(c.line) + ": ";
  switch (c.kind) {
    case ScriptCommand::Kind::Pref:
      return;  // applied before the first scene
    case ScriptCommand::Kind::Axis: {
      double v = 0;
      ParseDecimal(c.arg, v);  // checked when the script was read
      Input::InjectAxis(c.target, float(v));
      return;
    }
    case ScriptCommand::Kind::Key:
      Input::SetKeyState(c.target, true);
      // Remembered so that the next BeginFrame can release the key.
      keys_down_.push_back(c.target);
      return;
    case ScriptCommand::Kind::Press: {
      // Pressed at the UI's step of the next frame, like a pointer press of the desktop client.
      UiService* ui = UiService::Get();
      if (!ui) return Log::Error(where + "no interactable button \"" + c.target + "\"");
      // The callback may run after this function has returned, so it holds its own copies of the
      // strings instead of references.
      ui->QueueClick(c.target, [where, target = c.target](bool clicked) {
        if (clicked)
          Log::Info(where + "pressed \"" + target + "\"");
        else
          Log::Error(where + "no interactable button \"" + target + "\"");
      });
      return;
    }
    case ScriptCommand::Kind::Call: {
      const auto dot = c.target.find('.');
      const std::string type_name = c.target.substr(0, dot);
      const std::string method = c.target.substr(dot + 1);
      const TypeInfo* type = TypeRegistry::Get().Find(type_name);
      if (!type) return Log::Error(where + "no component type \"" + type_name + "\"");
      Component* found = nullptr;
      // The walk cannot be left early, so once a component is found the remaining entities return
      // at once. IsA also accepts components of a derived type.
      World::Current().ForEachEntity([&](Entity& e) {
        if (found || !e.ActiveInHierarchy()) return;
        for (const auto& comp : e.components())
          if (comp->IsActiveAndEnabled() && comp->type().IsA(type)) {
            found = comp.get();
            return;
          }
      });
      if (!found) return Log::Error(where + "no active " + type_name);
      // Looked up on the type of the component found, which may derive from the named one. The
      // checks are repeated here because the constructor takes any command list, including one
      // that CheckScriptCalls never saw.
      const MethodDesc* m = found->type().FindMethod(method);
      MethodArg arg;
      if (!m) return Log::Error(where + type_name + " has no method " + Quoted(method));
      if (!ConvertCallArg(m->arg, c.arg, arg))
        return Log::Error(where + c.target + " takes " + KindWord(m->arg) + ", got " +
                          Quoted(c.arg));
      found->CallMethod(method, arg);
      return;
    }
  }
}

}  // namespace wk
