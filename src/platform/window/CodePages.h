#pragma once
// A software GL driver carries a whole compiler (LLVM) to turn shaders into machine code. It runs
// when the context is made and while the first frames meet new shader states, and each run touches
// tens of megabytes of the compiler's code. Those pages stay counted in the game's resident memory
// afterwards, though the frames that follow never execute them (the shaders' machine code lives
// elsewhere). They are the library file's own bytes, never written to: the kernel may drop them
// from the game's page tables and maps them again from the page cache on the next call into the
// compiler.
//
// Only executable, private mappings of a file with no page written to are let go: a library
// relocated in its code holds its own copies of those pages, and is left alone.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

struct CodeMapping {
  uintptr_t start = 0, end = 0;
  std::string path;
  bool operator==(const CodeMapping&) const = default;
};

// The library name that matches every file.
inline constexpr std::string_view kEveryLibrary = "";

// The mappings in a /proc/<pid>/smaps text that may be let go: executable, private, of a file
// whose name starts with `library` (e.g. "libLLVM"; kEveryLibrary for every file), with no dirty
// page and nothing anonymous.
std::vector<CodeMapping> CleanCodeMappings(std::string_view smaps, std::string_view library);

// Lets go of this process's resident pages of the clean code mappings of the libraries named
// (Linux; nothing elsewhere). Returns the bytes of mappings advised (resident or not).
size_t ReleaseCodePages(std::initializer_list<std::string_view> libraries);

// This process's resident memory in bytes (Linux; 0 elsewhere).
size_t ResidentBytes();

// When to let the driver's compiler code go: once the resident memory has grown by `step` bytes
// beyond the most it held right after a release. A compile maps tens of megabytes of code; the
// heap's ups and downs from frame to frame stay under the step, and a release costs a few
// milliseconds (the kernel lists every mapping), so it is not done every frame.
class CodeReleaseGate {
 public:
  explicit CodeReleaseGate(size_t step = size_t(4) << 20) : step_(step) {}
  bool Due(size_t resident) const { return resident > mark_ + step_; }
  // What was resident right after a release.
  void Released(size_t resident) { mark_ = resident > mark_ ? resident : mark_; }

 private:
  size_t step_;
  size_t mark_ = 0;
};

}  // namespace wk
