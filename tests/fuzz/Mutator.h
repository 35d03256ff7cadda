#pragma once
// A small deterministic mutator for the loaders' fuzz test: byte flips, truncation, splices of
// other corpus files, deep nesting, huge and odd numbers, long strings. Same seed, same cases.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wildkin_fuzz {

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  // A mutation of `base` (one to four changes stacked); `corpus` gives splice material.
  std::string Mutate(const std::string& base, const std::vector<std::string>& corpus);
  // For line-based texts: lines drawn from `dictionary` and the corpus, shuffled and mutated.
  std::string MixLines(const std::vector<std::string>& corpus,
                       const std::vector<std::string>& dictionary);

  size_t Below(size_t n) { return n == 0 ? 0 : size_t(rng_() % n); }
  bool OneIn(size_t n) { return Below(n) == 0; }
  uint64_t Next() { return rng_(); }

 private:
  void Once(std::string& s, const std::vector<std::string>& corpus);
  std::mt19937_64 rng_;
};

}  // namespace wildkin_fuzz
