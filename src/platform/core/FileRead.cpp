/*
 * Loads a whole regular file into memory under a size cap and builds the short texts that error
 * messages need. ReadRegularFile opens the path, checks type and size on the open descriptor, then
 * reads until end of file or one byte past the cap. Failures go through one helper that sets the
 * problem and message and empties the text, so partial content is not handed back.
 */
#include "platform/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wk {

std::string ByteSizeText(size_t bytes) {
  // A unit is used only when it divides evenly, so no figure is rounded: 1572864 gives "1536 KiB"
  // and 1500 gives "1500 bytes".
  if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string CutForMessage(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  // Leaves room for the three dots: with max 80, at most 77 bytes of the text are kept.
  size_t n = max > 3 ? max - 3 : 0;
  // Step back over UTF-8 continuation bytes so the cut lands between characters.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n)) + "...";
}

FileText ReadRegularFile(const std::string& path, size_t max_bytes, std::string_view what) {
  FileText out;
  auto fail = [&](const std::string& why, FileProblem problem) {
    out.problem = problem;
    out.error = (path.empty() ? std::string("(no path)") : path) + ": " + why;
    out.text.clear();
    return out;
  };
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever, before fstat could
  // tell us it is not a file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return fail(std::string("cannot be opened (") + std::strerror(errno) + ")",
                FileProblem::CannotOpen);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first because close may change errno.
    const int err = errno;
    ::close(fd);
    return fail(std::string("cannot be read (") + std::strerror(err) + ")",
                FileProblem::CannotRead);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail("is a folder, not a file", FileProblem::NotAFile);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("is not a regular file", FileProblem::NotAFile);
  }
  if (st.st_size < 0 || uint64_t(st.st_size) > max_bytes) {
    ::close(fd);
    return fail(
        "is larger than the " + ByteSizeText(max_bytes) + " " + std::string(what) + " may have",
        FileProblem::TooBig);
  }
  out.text.resize(size_t(st.st_size));
  size_t got = 0;
  while (true) {
    if (got == out.text.size()) {
      // The file may have grown since fstat; read on, but never past the cap.
      if (out.text.size() >= max_bytes + 1) break;
      // The one byte beyond max_bytes is what reveals a file that is too big: a file of exactly
      // max_bytes ends before filling it and passes.
      out.text.resize(std::min(max_bytes + 1, out.text.size() + 65536));
    }
    const ssize_t n = ::read(fd, out.text.data() + got, out.text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return fail(std::string("cannot be read (") + std::strerror(err) + ")",
                  FileProblem::CannotRead);
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got > max_bytes)
    return fail(
        "is larger than the " + ByteSizeText(max_bytes) + " " + std::string(what) + " may have",
        FileProblem::TooBig);
  // Drops the unused tail: a steady 100-byte file has its buffer grown once more before the read
  // that returns 0.
  out.text.resize(got);
  out.ok = true;
  return out;
}

}  // namespace wk
