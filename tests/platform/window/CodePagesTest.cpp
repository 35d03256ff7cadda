#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/window/CodePages.h"

namespace {

// One smaps entry: the header line and the three fields that say whether a page was written.
std::string Entry(const std::string& header, int private_dirty = 0, int anonymous = 0,
                  int shared_dirty = 0) {
  return header + "\n" + "Size:             105968 kB\n" + "Rss:               47636 kB\n" +
         "Shared_Clean:      47636 kB\n" + "Shared_Dirty:   " + std::to_string(shared_dirty) +
         " kB\n" + "Private_Clean:         0 kB\n" +
         "Private_Dirty:   " + std::to_string(private_dirty) + " kB\n" +
         "Anonymous:   " + std::to_string(anonymous) + " kB\n" + "VmFlags: rd ex mr mw me sd\n";
}

const char* kText =
    "7f1850c00000-7f185737c000 r-xp 00000000 fe:00 332525     /usr/lib/libLLVM-15.so.1";

// A process's mappings as the kernel lists them: the game's code, the code generator's code, its
// relocated tables and data, another version of it, the driver's code written to, JIT code.
std::string Process() {
  return Entry("55b579582000-55b579600000 r-xp 00000000 fe:00 11 /tmp/wildkin") + Entry(kText) +
         Entry("7f185737d000-7f1857b9b000 r--p 0677c000 fe:00 332525 /usr/lib/libLLVM-15.so.1",
               8292) +
         Entry("7f1857b9b000-7f1857be1000 rw-p 06f9a000 fe:00 332525 /usr/lib/libLLVM-15.so.1",
               52) +
         Entry("7f1860000000-7f1860100000 r-xp 00000000 fe:00 4242 /usr/lib/libLLVM-14.so.1") +
         Entry("7f1862000000-7f1862100000 r-xp 00000000 fe:00 77 /usr/lib/dri/swrast_dri.so", 4) +
         Entry("7f1861000000-7f1861100000 r-xp 00000000 00:00 0 ");
}

TEST(CodePages, TakesOnlyCleanExecutableMappingsOfTheLibrary) {
  const std::vector<wk::CodeMapping> found = wk::CleanCodeMappings(Process(), "libLLVM");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].start, 0x7f1850c00000u);
  EXPECT_EQ(found[0].end, 0x7f185737c000u);
  EXPECT_EQ(found[0].path, "/usr/lib/libLLVM-15.so.1");
  EXPECT_EQ(found[1].path, "/usr/lib/libLLVM-14.so.1");
}

TEST(CodePages, NoNameTakesTheCleanCodeOfEveryFile) {
  const std::vector<wk::CodeMapping> found = wk::CleanCodeMappings(Process(), "");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].path, "/tmp/wildkin");
  EXPECT_EQ(found[1].path, "/usr/lib/libLLVM-15.so.1");
  EXPECT_EQ(found[2].path, "/usr/lib/libLLVM-14.so.1");
}

// Anything that may hold bytes of its own, or is no plain file's code, is left alone.
struct Refused {
  const char* what;
  std::string entry;
};

class CodePagesRefuses : public testing::TestWithParam<Refused> {};

TEST_P(CodePagesRefuses, Mapping) {
  EXPECT_TRUE(wk::CleanCodeMappings(GetParam().entry, "libLLVM").empty()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    All, CodePagesRefuses,
    testing::Values(
        Refused{"written (relocated code)", Entry(kText, 4)},
        Refused{"anonymous pages in it", Entry(kText, 0, 8)},
        Refused{"shared and written", Entry(kText, 0, 0, 4)},
        Refused{"writable", Entry("7f1850c00000-7f185737c000 rwxp 00000000 fe:00 332525 "
                                  "/usr/lib/libLLVM-15.so.1")},
        Refused{"shared mapping", Entry("7f1850c00000-7f185737c000 r-xs 00000000 fe:00 332525 "
                                        "/usr/lib/libLLVM-15.so.1")},
        Refused{"file deleted", Entry(std::string(kText) + " (deleted)")},
        Refused{"no file", Entry("7f1850c00000-7f185737c000 r-xp 00000000 00:00 0 ")},
        Refused{"another library", Entry("7f1850c00000-7f185737c000 r-xp 00000000 fe:00 1 "
                                         "/usr/lib/libz3.so.4")},
        Refused{"library name only inside the folder",
                Entry("7f1850c00000-7f185737c000 r-xp 00000000 fe:00 1 /opt/libLLVM/libz3.so")},
        Refused{"fields missing", std::string(kText) + "\nRss: 4 kB\n"},
        Refused{
            "unreadable field",
            std::string(kText) + "\nPrivate_Dirty: x kB\nShared_Dirty: 0 kB\nAnonymous: 0 kB\n"},
        Refused{"header only", std::string(kText)}));

TEST(CodePages, EmptyOrBrokenTextFindsNothing) {
  EXPECT_TRUE(wk::CleanCodeMappings("", "libLLVM").empty());
  EXPECT_TRUE(wk::CleanCodeMappings("zz-yy r-xp 0 0 1 /usr/lib/libLLVM.so\nPrivate_Dirty: 0 kB\n",
                                    "libLLVM")
                  .empty());
  EXPECT_TRUE(wk::CleanCodeMappings(Entry("7f185737c000-7f1850c00000 r-xp 00000000 fe:00 1 "
                                          "/usr/lib/libLLVM-15.so.1"),
                                    "libLLVM")
                  .empty());
}

#if defined(__linux__)
// Letting go of the C library's own code in this very process: every call into it afterwards
// maps its pages again, and the program goes on as before.
TEST(CodePages, CodeLetGoRunsAsBefore) {
  ASSERT_GT(wk::ResidentBytes(), 0u);
  EXPECT_GT(wk::ReleaseCodePages({"libc.so", "libstdc++"}), 0u);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d %s", 42, "kin");
  EXPECT_STREQ(buf, "42 kin");
  EXPECT_EQ(std::strlen(buf), 6u);
  EXPECT_EQ(wk::ReleaseCodePages({"no-such-library-here"}), 0u);
}
#endif

TEST(CodeReleaseGate, DueOnceResidentGrowsAStepBeyondTheMostAfterARelease) {
  constexpr size_t MiB = size_t(1) << 20;
  wk::CodeReleaseGate gate(4 * MiB);
  EXPECT_TRUE(gate.Due(50 * MiB));  // never released yet
  gate.Released(50 * MiB);
  EXPECT_FALSE(gate.Due(53 * MiB));
  EXPECT_TRUE(gate.Due(55 * MiB));  // a compile mapped code again
  gate.Released(91 * MiB);          // the scene loaded meanwhile
  EXPECT_FALSE(gate.Due(80 * MiB));
  EXPECT_FALSE(gate.Due(94 * MiB));
  EXPECT_TRUE(gate.Due(96 * MiB));
  // A release that leaves less resident (a scene let go) keeps the higher mark: only growth past
  // the most held so far is worth a release.
  gate.Released(70 * MiB);
  EXPECT_FALSE(gate.Due(90 * MiB));
  EXPECT_TRUE(gate.Due(96 * MiB));
}

}  // namespace
