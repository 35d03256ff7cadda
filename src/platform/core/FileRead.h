#pragma once
// Reading a data file whole, with the checks a file from outside needs. Only regular files are
// read: a FIFO would block the game forever and a device like /dev/zero never ends. The size cap is
// checked before anything is allocated and named in the error, so a designer knows the limit.
#include <cstddef>
#include <string>
#include <string_view>

namespace wk {

enum class FileProblem { None, CannotOpen, NotAFile, TooBig, CannotRead };

struct FileText {
  bool ok = false;
  std::string text;
  std::string error;  // "<path>: ..." when !ok
  FileProblem problem = FileProblem::None;
};

// `what` names the kind of file for the size error ("a scene file").
FileText ReadRegularFile(const std::string& path, size_t max_bytes, std::string_view what);

// "64 MiB", "512 KiB", "300 bytes".
std::string ByteSizeText(size_t bytes);

// A value from a file echoed in an error: at most `max` bytes (never cutting a UTF-8 character),
// with "..." when cut, so one huge name cannot flood the log.
std::string CutForMessage(std::string_view s, size_t max = 80);

}  // namespace wk
