#include "platform/app/Script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/Ui.h"

namespace wk {

namespace {

bool ToNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == 0 && out == out;
}

bool ToInt(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Names of things in a script never carry a path out of the scene or odd characters.
bool PlainName(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '/' || c == '.' || c == '-' || c == '[' ||
           c == ']' || c == ' ';
  });
}

}  // namespace

ScriptParse ParseScript(std::string_view text, const std::string& label) {
  ScriptParse out;
  std::istringstream in{std::string(text)};
  std::string raw;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    out.error = "script " + label + ":" + std::to_string(line_no) + ": " + why;
    out.commands.clear();
    return out;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    ScriptCommand c;
    c.line = line_no;
    if (!ToNumber(w[0], c.time) || c.time < 0)
      return fail("a line starts with its time in seconds (0 or more), got \"" + w[0] + "\"");
    if (w.size() < 2) return fail("a command follows the time");
    const std::string& cmd = w[1];
    if (cmd == "axis") {
      double v = 0;
      if (w.size() != 4 || !ToNumber(w[3], v) || v < -1 || v > 1)
        return fail("axis takes a name and a value in -1..1: \"1.0 axis Vertical 1\"");
      c.kind = ScriptCommand::Kind::Axis;
      c.target = w[2];
      c.arg = w[3];
    } else if (cmd == "press") {
      if (w.size() < 3) return fail("press takes an entity path or name");
      c.kind = ScriptCommand::Kind::Press;
      // Entity names may hold blanks: the rest of the line is the path.
      std::string path = w[2];
      for (size_t i = 3; i < w.size(); ++i) path += " " + w[i];
      c.target = path;
    } else if (cmd == "call") {
      if (w.size() < 3 || w.size() > 4 || w[2].find('.') == std::string::npos)
        return fail("call takes Type.Method and an optional argument");
      c.kind = ScriptCommand::Kind::Call;
      c.target = w[2];
      if (w.size() == 4) c.arg = w[3];
    } else if (cmd == "key") {
      if (w.size() != 3 || Input::KeyFromName(w[2]) == Key::None)
        return fail("key takes a key name such as Space, J or Escape");
      c.kind = ScriptCommand::Kind::Key;
      c.target = w[2];
    } else if (cmd == "pref") {
      int v = 0;
      if (w.size() != 4 || !ToInt(w[3], v))
        return fail("pref takes a stored key and a whole number");
      if (c.time != 0) return fail("pref lines set stored values before the first scene: time 0");
      c.kind = ScriptCommand::Kind::Pref;
      c.target = w[2];
      c.arg = w[3];
    } else {
      return fail("unknown command \"" + cmd + "\" (axis, press, call, key, pref)");
    }
    if (!PlainName(c.target)) return fail("\"" + c.target + "\" is not a plain name");
    out.commands.push_back(std::move(c));
  }
  std::stable_sort(out.commands.begin(), out.commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
  return out;
}

ScriptParse LoadScriptFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ScriptParse out;
    out.error = "script " + path + ": cannot be read";
    return out;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  return ParseScript(ss.str(), path);
}

ScriptService::ScriptService(std::vector<ScriptCommand> commands)
    : commands_(std::move(commands)) {}

void ScriptService::ApplyPrefs() {
  if (!Prefs::Installed()) return;
  for (const ScriptCommand& c : commands_)
    if (c.kind == ScriptCommand::Kind::Pref) Prefs::SetInt(c.target, std::atoi(c.arg.c_str()));
}

void ScriptService::BeginFrame() {
  // Keys pressed last frame go up now, so GetKeyDown sees exactly one frame.
  for (const std::string& k : keys_down_) Input::SetKeyState(k, false);
  keys_down_.clear();
  const double now = Time::UnscaledNow();
  if (start_ < 0) start_ = now;
  while (next_ < commands_.size() && commands_[next_].time <= now - start_ + 1e-9)
    Run(commands_[next_++]);
}

void ScriptService::Run(const ScriptCommand& c) {
  const std::string where = "script line " + std::to_string(c.line) + ": ";
  switch (c.kind) {
    case ScriptCommand::Kind::Pref:
      return;  // applied before the first scene
    case ScriptCommand::Kind::Axis:
      Input::InjectAxis(c.target, float(std::atof(c.arg.c_str())));
      return;
    case ScriptCommand::Kind::Key:
      Input::SetKeyState(c.target, true);
      keys_down_.push_back(c.target);
      return;
    case ScriptCommand::Kind::Press: {
      UiService* ui = World::Current().GetService<UiService>();
      if (!ui || !ui->ClickButton(c.target))
        Log::Error(where + "no interactable button \"" + c.target + "\"");
      else
        Log::Info(where + "pressed \"" + c.target + "\"");
      return;
    }
    case ScriptCommand::Kind::Call: {
      const auto dot = c.target.find('.');
      const std::string type_name = c.target.substr(0, dot);
      const std::string method = c.target.substr(dot + 1);
      const TypeInfo* type = TypeRegistry::Get().Find(type_name);
      if (!type) return Log::Error(where + "no component type \"" + type_name + "\"");
      Component* found = nullptr;
      World::Current().ForEachEntity([&](Entity& e) {
        if (found || !e.ActiveInHierarchy()) return;
        for (const auto& comp : e.components())
          if (comp->IsActiveAndEnabled() && comp->type().IsA(type)) {
            found = comp.get();
            return;
          }
      });
      if (!found) return Log::Error(where + "no active " + type_name);
      MethodArg arg;
      if (!c.arg.empty()) arg = c.arg;  // converted to what the method takes
      if (!found->CallMethod(method, arg))
        Log::Error(where + type_name + " has no method \"" + method + "\"");
      return;
    }
  }
}

}  // namespace wk
