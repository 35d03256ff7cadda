/*
 * Sends each log line to up to three places: stderr, an open log file and the live captures. Info
 * and Error both go through Write, which reads the one shared LogState that the open, close and
 * stderr calls change. Captures form a chain through outer_, headed by the newest, and link and
 * unlink themselves as they are built and destroyed.
 */
#include "platform/core/Log.h"

#include <chrono>
#include <ctime>

namespace wk {
namespace {

struct LogState {
  FILE* file = nullptr;
  bool to_stderr = true;
  Log::Capture* capture = nullptr;
};

// Built on first use, so logging also works from the constructors of other static objects.
LogState& State() {
  static LogState state;
  return state;
}

void Stamp(char* out, size_t size) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

}  // namespace

void Log::Info(std::string_view text) {
  Write(LogLevel::Info, text);
}
void Log::Error(std::string_view text) {
  Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  const char* tag = level == LogLevel::Error ? "error" : "info";
  if (s.to_stderr) {
    // A string_view need not end in NUL, so the length is passed as the precision.
    std::fprintf(stderr, "%s: %.*s\n", tag, int(text.size()), text.data());
  }
  if (s.file) {
    char stamp[64];
    Stamp(stamp, sizeof stamp);
    std::fprintf(s.file, "%s %s: %.*s\n", stamp, tag, int(text.size()), text.data());
    // Flushed per line so that the last lines are not left in the buffer if the process dies.
    std::fflush(s.file);
  }
  // Walks from the newest capture outwards, so an outer capture also gets lines logged while an
  // inner one lives.
  for (Capture* c = s.capture; c; c = c->outer_) c->lines_.push_back({level, std::string(text)});
}

bool Log::OpenFile(const std::string& path) {
  CloseFile();
  if (path.empty()) return true;
  State().file = std::fopen(path.c_str(), "a");
  // After a failed open the file is null, and Write simply skips it.
  return State().file != nullptr;
}

void Log::CloseFile() {
  if (State().file) std::fclose(State().file);
  // Cleared so that a second close does nothing and Write does not use a closed file.
  State().file = nullptr;
}

void Log::SetStderr(bool on) {
  State().to_stderr = on;
}
bool Log::StderrOn() {
  return State().to_stderr;
}

Log::Capture::Capture() : outer_(State().capture) {
  State().capture = this;
}

Log::Capture::~Capture() {
  // Captures are scoped; unlink this one wherever it stands in the chain.
  Capture** link = &State().capture;
  while (*link && *link != this) link = &(*link)->outer_;
  // Null here means this capture was not in the chain, and nothing is changed.
  if (*link) *link = outer_;
}

bool Log::Capture::Contains(std::string_view needle) const {
  return Count(needle) > 0;
}

// Counts lines, not occurrences: a line holding the needle twice adds one, and an empty needle
// matches every line.
int Log::Capture::Count(std::string_view needle) const {
  int n = 0;
  for (const LogLine& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

int Log::Capture::Errors() const {
  int n = 0;
  for (const LogLine& l : lines_)
    if (l.level == LogLevel::Error) ++n;
  return n;
}

}  // namespace wk
