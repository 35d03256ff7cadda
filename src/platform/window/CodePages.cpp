/*
 * Picks out the mapped library code a process can drop from memory, drops it, and measures
 * resident memory. CleanCodeMappings walks the smaps text line by line, building one Candidate per
 * header and judging it once its fields are read. ReleaseCodePages feeds it this process's own
 * listing and advises the kernel on each result. Outside Linux, and under Emscripten, the two
 * process-wide functions return 0, while the parsing works on any text.
 */
#include "platform/window/CodePages.h"

#include <cstdio>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define WK_CODE_PAGES 1
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace wk {
namespace {

// Cuts the field off the caller's line: "r-xp 0000" returns "r-xp" and leaves " 0000". At the end
// of the line it returns an empty view.
std::string_view NextField(std::string_view& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t j = i;
  while (j < line.size() && line[j] != ' ') ++j;
  const std::string_view field = line.substr(i, j - i);
  line.remove_prefix(j);
  return field;
}

bool ParseHex(std::string_view s, uintptr_t& out) {
  // Two digits per byte at most, so the sum below can't overflow.
  if (s.empty() || s.size() > 2 * sizeof(uintptr_t)) return false;
  uintptr_t v = 0;
  for (char c : s) {
    // Lowercase digits only; "1f" gives 1 * 16 + 15 = 31.
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + uintptr_t(d);
  }
  out = v;
  return true;
}

// A mapping's header line, "start-end perms offset device inode path"; false for any other line
// (the entry's "Key: value" fields).
bool ParseHeader(std::string_view line, CodeMapping& m, std::string_view& perms,
                 std::string_view& inode) {
  const std::string_view range = NextField(line);
  const size_t dash = range.find('-');
  if (dash == std::string_view::npos) return false;
  if (!ParseHex(range.substr(0, dash), m.start) || !ParseHex(range.substr(dash + 1), m.end))
    return false;
  perms = NextField(line);
  NextField(line);  // offset
  NextField(line);  // device
  inode = NextField(line);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  // The rest of the line is taken whole, because a path may contain spaces.
  m.path.assign(line);
  return m.end > m.start && perms.size() == 4;
}

// A "Key:   123 kB" field of an entry: false when the line is some other field.
bool FieldValue(std::string_view line, std::string_view key, unsigned long& value) {
  // The colon must follow the key directly, so a longer field name with the same beginning doesn't
  // match.
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') return false;
  line.remove_prefix(key.size() + 1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line.empty() || line.front() < '0' || line.front() > '9') return false;
  value = 0;
  while (!line.empty() && line.front() >= '0' && line.front() <= '9') {
    value = value * 10 + unsigned(line.front() - '0');
    line.remove_prefix(1);
  }
  return true;
}

struct Candidate {
  CodeMapping mapping;
  bool wanted = false;
  int fields = 0;  // of the three that must read 0
  bool written = false;
};

void Close(Candidate& c, std::vector<CodeMapping>& out) {
  // All three fields must have been seen: an entry that lacks one is not known to be unwritten and
  // is left out.
  if (c.wanted && c.fields == 3 && !c.written) out.push_back(std::move(c.mapping));
  c = Candidate{};
}

}  // namespace

std::vector<CodeMapping> CleanCodeMappings(std::string_view smaps, std::string_view library) {
  std::vector<CodeMapping> found;
  Candidate c;
  while (!smaps.empty()) {
    const size_t eol = smaps.find('\n');
    const std::string_view line = smaps.substr(0, eol);
    smaps.remove_prefix(eol == std::string_view::npos ? smaps.size() : eol + 1);
    CodeMapping m;
    std::string_view perms, inode;
    if (ParseHeader(line, m, perms, inode)) {
      // A header ends the entry before it; the last entry has no successor and is closed after the
      // loop.
      Close(c, found);
      // Executable, never writable, private, of a file still there: the file's own bytes as long
      // as nobody wrote to them.
      const std::string_view name = std::string_view(m.path).substr(m.path.rfind('/') + 1);
      // Names such as "[vdso]" have no slash at the front and drop out here.
      c.wanted = perms == "r-xp" && inode != "0" && m.path.starts_with('/') &&
                 !m.path.ends_with(" (deleted)") && name.starts_with(library);
      c.mapping = std::move(m);
      continue;
    }
    unsigned long v = 0;
    for (std::string_view key : {"Private_Dirty", "Shared_Dirty", "Anonymous"}) {
      if (!FieldValue(line, key, v)) continue;
      ++c.fields;
      // One nonzero field is enough to rule the mapping out; later zeros don't clear it.
      c.written = c.written || v != 0;
    }
  }
  Close(c, found);
  return found;
}

size_t ReleaseCodePages(std::initializer_list<std::string_view> libraries) {
#ifdef WK_CODE_PAGES
  // If the listing can't be opened the text stays empty, no mapping is found and the result is 0.
  std::string smaps;
  if (FILE* f = std::fopen("/proc/self/smaps", "r")) {
    char buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) smaps.append(buf, n);
    std::fclose(f);
  }
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  size_t advised = 0;
  for (std::string_view library : libraries) {
    for (const CodeMapping& m : CleanCodeMappings(smaps, library)) {
      // madvise rejects a start that is not on a page boundary.
      if (m.start % page != 0 || m.end % page != 0) continue;
      // The pages are the file's: the next access maps them again from the page cache.
      if (madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED) == 0)
        advised += m.end - m.start;
    }
  }
  return advised;
#else
  (void)libraries;
  return 0;
#endif
}

size_t ResidentBytes() {
#ifdef WK_CODE_PAGES
  // "size resident shared text lib data dt", in pages.
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[128];
  // Leaves one byte for the terminator that the scans below stop at.
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  // Skips the total size and reads the second number: "5000 1200 ..." with 4096-byte pages gives
  // 1200 * 4096 = 4915200.
  const char* p = buf;
  while (*p && *p != ' ') ++p;
  size_t pages = 0;
  while (*p == ' ') ++p;
  while (*p >= '0' && *p <= '9') pages = pages * 10 + size_t(*p++ - '0');
  return pages * size_t(sysconf(_SC_PAGESIZE));
#else
  return 0;
#endif
}

}  // namespace wk
