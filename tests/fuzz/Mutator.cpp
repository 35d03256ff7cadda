/*
 * Turns existing texts into broken or extreme ones by drawing random choices from one generator.
 * Mutate copies a base text and passes it through Once one to four times, so a later change can
 * land on already damaged text, and then cuts the result to a maximum size. MixLines builds a
 * fresh text from whole lines and hands about two thirds of its results to Mutate. The random
 * draws advance one shared state, so adding, removing or reordering a draw changes the cases that
 * follow for a given seed.
 */
#include "Mutator.h"

#include <algorithm>
#include <array>

namespace wildkin_fuzz {

namespace {

// Values at or just past the limits of common number types, such as 2147483648, one above the
// largest signed 32-bit integer, and 1e309, too large for a double. Some entries, like 1e, .5 and
// 0x10, are not valid JSON numbers at all. The array size is written out, so it has to change with
// the list: too large a size would add empty entries.
constexpr std::array<std::string_view, 24> kOddNumbers{"0",
                                                       "-0",
                                                       "-1",
                                                       "1e308",
                                                       "1e309",
                                                       "-1e309",
                                                       "1e-400",
                                                       "2147483647",
                                                       "2147483648",
                                                       "-2147483648",
                                                       "-2147483649",
                                                       "4294967296",
                                                       "1099511627776",
                                                       "99999999999999999999999",
                                                       "9223372036854775807",
                                                       "18446744073709551616",
                                                       "0.30000001192092896",
                                                       "NaN",
                                                       "Infinity",
                                                       "1e",
                                                       "-",
                                                       ".5",
                                                       "0x10",
                                                       "3.4028236e38"};

constexpr std::array<std::string_view, 20> kTokens{"{",
                                                   "}",
                                                   "[",
                                                   "]",
                                                   ",",
                                                   ":",
                                                   "\"",
                                                   "\\",
                                                   "\\u0000",
                                                   "\\ud800",
                                                   "null",
                                                   "true",
                                                   "false",
                                                   "\"children\":[",
                                                   "\"components\":[{\"type\":",
                                                   "\"template\":\"",
                                                   "\n",
                                                   "#",
                                                   "\xff\xfe",
                                                   "\"type\":\"Shape\","};

}  // namespace

// Applies one random change to s in place. Some draws change nothing, for example a splice with an
// empty corpus or a deletion at the very end.
void Mutator::Once(std::string& s, const std::vector<std::string>& corpus) {
  // May equal s.size(), so insertions can also append, and an empty string gives 0.
  const size_t pos = Below(s.size() + 1);
  // Draws 0 to 10; 10 falls to default, so a new case also needs a larger bound here.
  switch (Below(11)) {
    case 0:  // flip a few bits
      // The empty check matters because Below(0) returns 0, which is not a valid position to
      // change in an empty string.
      for (size_t k = 0, n = 1 + Below(8); k < n && !s.empty(); ++k)
        s[Below(s.size())] ^= char(1u << Below(8));
      break;
    case 1:  // truncate
      s.resize(pos);
      break;
    case 2: {  // delete a chunk
      // Deletes 1 to 64 bytes, limited to what is left: at pos 95 of 100 at most 5 go.
      const size_t len = std::min(s.size() - std::min(pos, s.size()), 1 + Below(64));
      s.erase(std::min(pos, s.size()), len);
      break;
    }
    case 3: {  // splice a piece of another file
      if (corpus.empty()) break;
      const std::string& other = corpus[Below(corpus.size())];
      const size_t from = Below(other.size() + 1);
      // Between 0 and 512 bytes, and no more than other holds after from.
      const size_t len = Below(std::min<size_t>(other.size() - from, 512) + 1);
      s.insert(pos, other, from, len);
      break;
    }
    case 4: {  // a token of the formats
      const std::string_view t = kTokens[Below(kTokens.size())];
      s.insert(pos, t);
      break;
    }
    case 5: {  // replace a run of digits with an odd number
      auto first = std::find_if(s.begin() + std::min(pos, s.size()), s.end(),
                                [](char c) { return c >= '0' && c <= '9'; });
      // With no digit from pos onward, the number is inserted at pos instead.
      if (first == s.end()) {
        s.insert(pos, kOddNumbers[Below(kOddNumbers.size())]);
        break;
      }
      // Takes in the point, exponent and inner minus signs, so 12.5e-3 is replaced as a whole. The
      // run starts at a digit, so a minus before it stays: -12 can become --1.
      auto last = std::find_if(first, s.end(), [](char c) {
        return !((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == '-');
      });
      s.replace(first, last, kOddNumbers[Below(kOddNumbers.size())]);
      break;
    }
    case 6: {  // deep nesting: lists, objects or children, where the format allows them
      static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kNests{
          {{"[", "]"}, {"{\"a\":", "}"}, {"{\"name\":\"n\",\"children\":[", "]}"}}};
      const size_t which = Below(kNests.size());
      const auto& [open, close] = kNests[which];
      // One time in four 20000 to 99999 levels, enough to strain recursive code, otherwise 1 to
      // 300.
      const size_t depth = OneIn(4) ? 20000 + Below(80000) : 1 + Below(300);
      std::string nest;
      nest.reserve(depth * (open.size() + close.size()) + 1);
      for (size_t k = 0; k < depth; ++k) nest += open;
      // One nest in four is left open, which leaves its brackets unbalanced.
      const bool closed = !OneIn(4);
      if (closed)
        for (size_t k = 0; k < depth; ++k) nest += close;
      // Children go into a list of entities, lists into a list field: valid JSON that the
      // loader walks, not text the parser refuses at once.
      const std::string_view anchor = which == 2 ? "children\": [" : "\": [";
      // Looks from pos first and then from the start, so a match before pos is found too.
      size_t at = s.find(anchor, pos);
      if (at == std::string::npos) at = s.find(anchor);
      // Even with a list at hand, one in five goes in at pos, wherever that falls.
      if (at == std::string::npos || OneIn(5)) {
        s.insert(pos, nest);
        break;
      }
      at += anchor.size();
      const size_t next = s.find_first_not_of(" \n\t", at);
      // A list that already has an element needs a comma after the nest: two levels put into "a":
      // [1] give "a": [[[]],1]. An empty list needs none.
      if (closed && next != std::string::npos && s[next] != ']') nest += ',';
      s.insert(at, nest);
      break;
    }
    case 7: {  // a long string or a long run of one byte
      const size_t len = OneIn(4) ? 100000 + Below(400000) : 1 + Below(5000);
      s.insert(pos,
               OneIn(2) ? "\"" + std::string(len, 'a') + "\"" : std::string(len, char(Next())));
      break;
    }
    case 8: {  // repeat a chunk
      const size_t start = Below(s.size() + 1);
      // The chunk is a copy, so the insertions below cannot alter it while they repeat it.
      const std::string chunk = s.substr(start, 1 + Below(128));
      for (size_t k = 0, n = 1 + Below(200); k < n; ++k) s.insert(pos, chunk);
      break;
    }
    case 9:  // a random byte
      s.insert(pos, 1, char(Next()));
      break;
    default: {  // swap two chunks
      if (s.size() < 4) break;
      const size_t a = Below(s.size() / 2), b = s.size() / 2 + Below(s.size() / 2);
      // Limiting the length to b - a keeps the ranges apart, as swap_ranges requires, and s.size()
      // - b keeps the second inside the string. With size 10, a = 3 and b = 6, at most 3 bytes are
      // swapped.
      const size_t len = std::min({size_t(1 + Below(64)), b - a, s.size() - b});
      std::swap_ranges(s.begin() + a, s.begin() + a + len, s.begin() + b);
      break;
    }
  }
}

std::string Mutator::Mutate(const std::string& base, const std::vector<std::string>& corpus) {
  std::string s = base;
  // The size is limited after the last change, not between changes, so s can grow beyond the cap
  // on the way.
  for (size_t k = 0, n = 1 + Below(4); k < n; ++k) Once(s, corpus);
  // Keep cases under a few megabytes: bigger inputs only test the caps, which a few cases do.
  if (s.size() > (4u << 20)) s.resize(4u << 20);
  return s;
}

// Draws with replacement, so a line can occur several times. Corpus lines and dictionary entries
// are equally likely one by one, so a large corpus outweighs a small dictionary.
std::string Mutator::MixLines(const std::vector<std::string>& corpus,
                              const std::vector<std::string>& dictionary) {
  std::vector<std::string> lines;
  for (const std::string& text : corpus) {
    size_t b = 0;
    while (b < text.size()) {
      size_t e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      lines.push_back(text.substr(b, e - b));
      // Skips the newline. A text that ends in one adds no empty last line, but blank lines inside
      // are kept: "a\n\nb" gives "a", "" and "b".
      b = e + 1;
    }
  }
  lines.insert(lines.end(), dictionary.begin(), dictionary.end());
  std::string out;
  // Picks 1 to 12 lines; without any lines the text stays empty.
  for (size_t k = 0, n = 1 + Below(12); k < n && !lines.empty(); ++k) {
    out += lines[Below(lines.size())];
    out += '\n';
  }
  return OneIn(3) ? out : Mutate(out, corpus);
}

}  // namespace wildkin_fuzz
