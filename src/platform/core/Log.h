#pragma once
// The game's text log: information and error lines, plain text, to stderr and to a log file in the
// data directory. Tests capture the lines instead of (or as well as) printing them.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Opens (appends to) the log file; an empty path closes it.
  static bool OpenFile(const std::string& path);
  static void CloseFile();
  static void SetStderr(bool on);
  static bool StderrOn();

  // While a capture lives, every line is also kept in it. Captures nest; the innermost sees all.
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(std::string_view needle) const;
    int Count(std::string_view needle) const;
    int Errors() const;
    void Clear() { lines_.clear(); }

   private:
    friend class Log;
    std::vector<LogLine> lines_;
    Capture* outer_ = nullptr;
  };
};

}  // namespace wk
