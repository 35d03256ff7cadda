/*
 * Replaces a file's content by building the new file beside it and renaming it into place.
 * ReplaceFileSafely first resolves and checks the target, then writes a temporary, gives it the
 * right mode and owner, syncs it, closes it and renames it. The order matters: until the rename,
 * the target has not been touched and a failure only has to remove the temporary.
 */
#include "platform/core/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wk {

namespace {

std::string Why(int err) {
  return std::strerror(err);
}

// A write may take only part of the bytes, so this loops from where the last one stopped and
// retries when a signal interrupts. err is set only on failure; empty text succeeds without a
// write.
bool WriteAll(int fd, std::string_view text, int& err) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool ReplaceFileSafely(const std::string& path, std::string_view text, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = path + ": " + why;
    return false;
  };
  // The file the path names, through any symlinks.
  std::string target = path;
  struct stat st {};
  bool exists = false;
  if (::lstat(path.c_str(), &st) == 0) {
    exists = true;
    if (S_ISLNK(st.st_mode)) {
      char* real = ::realpath(path.c_str(), nullptr);
      if (!real) return fail("is a link to nothing (" + Why(errno) + "); not written");
      target = real;
      std::free(real);
      // st described the link itself until here; the checks below and the copied mode and owner
      // need the target's.
      if (::stat(target.c_str(), &st) != 0) return fail("cannot be read (" + Why(errno) + ")");
    }
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file; not written");
    // The mode bits too: access() says yes to root even for a file marked read-only.
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
      return fail(errno == EROFS ? "is on a read-only disk; not written"
                                 : "is read-only; not written");
  } else if (errno != ENOENT) {
    return fail("cannot be read (" + Why(errno) + ")");
  }

  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The same folder keeps the rename within one directory: "a/b.txt" gives "a/.b.txt.XXXXXX", and
  // plain "b.txt" gives ".b.txt.XXXXXX".
  std::string tmp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  // mkostemp opens with O_CREAT | O_EXCL: a name that exists (a stale file, a planted symlink,
  // another editor's temporary) is never opened.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot make a temporary file beside it (" + Why(errno) + ")");
  tmp.assign(name.data());
  // Callers build the message before the call, so errno is read before close and unlink can change
  // it.
  auto abandon = [&](const std::string& why) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(why);
  };

  int err = 0;
  if (!WriteAll(fd, text, err)) return abandon("cannot be written (" + Why(err) + ")");
  if (exists) {
    if (::fchmod(fd, st.st_mode & 07777) != 0)
      return abandon("cannot keep its mode (" + Why(errno) + ")");
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) return abandon("cannot be written (" + Why(errno) + ")");
    // Ownership is changed only when it differs, since an ordinary user may not be allowed to call
    // fchown with another owner.
    if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0)
      return abandon("cannot keep its owner (" + Why(errno) + "); not written");
  } else {
    // A new file gets the usual mode under the user's umask, not mkostemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    if (::fchmod(fd, 0666 & ~mask) != 0) return abandon("cannot set its mode (" + Why(errno) + ")");
  }
  // The data must reach the disk before the rename, or a crash could leave the name pointing at an
  // incomplete file.
  if (::fsync(fd) != 0) return abandon("cannot be written (" + Why(errno) + ")");
  // close can still report a write error. abandon is not used here because it would close the
  // descriptor a second time.
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return fail("cannot be written (" + Why(errno) + ")");
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return fail("cannot be replaced (" + Why(e) + ")");
  }
  // The rename itself is only durable once the folder is.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0 || ::fsync(dfd) != 0) {
    const int e = errno;
    if (dfd >= 0) ::close(dfd);
    return fail("was replaced, but its folder could not be synced (" + Why(e) + ")");
  }
  ::close(dfd);
  return true;
}

}  // namespace wk
