#include "platform/core/Errors.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/Log.h"

namespace wk::detail {

void AssertFailed(const char* condition, std::string_view how_to_fix, const char* file, int line) {
  std::string text = "Programmer error at ";
  text += file;
  text += ":" + std::to_string(line) + ": (" + condition + ") failed: ";
  text += how_to_fix;
  Log::Error(text);
  // Always on stderr too, also when the log is quiet: this is the last line the program writes.
  if (!Log::StderrOn()) std::fprintf(stderr, "wildkin: %s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace wk::detail
