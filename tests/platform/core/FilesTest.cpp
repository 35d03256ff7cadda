// Reading data files with limits, checking the shape of JSON before parsing, and replacing a file
// the way an editor saves it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/FileRead.h"
#include "platform/core/FileWrite.h"
#include "platform/core/JsonShape.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named after the process and the test so that parallel runs
// do not meet. SetUp clears it first, because a run that was killed may have left files under a
// process id that is now used again.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("wk_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Text(const std::string& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Put(const std::string& p, const std::string& text) { std::ofstream(p) << text; }
  // Names in the folder other than the ones given: leftovers of a failed write.
  std::vector<std::string> Others(std::initializer_list<const char*> known) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
    }
    // The order is whatever the directory iterator gives, so callers should test for emptiness or
    // sort first.
    return out;
  }
  fs::path dir_;
};

TEST_F(Files, ReadsRegularFilesWithinTheirCap) {
  Put(Path("a.json"), "12345");
  // The cap is inclusive: five bytes pass with a cap of 5 and are refused with a cap of 4.
  EXPECT_EQ(wk::ReadRegularFile(Path("a.json"), 5, "a test file").text, "12345");
  const wk::FileText big = wk::ReadRegularFile(Path("a.json"), 4, "a test file");
  EXPECT_FALSE(big.ok);
  EXPECT_EQ(big.error, Path("a.json") + ": is larger than the 4 bytes a test file may have");
  EXPECT_NE(wk::ReadRegularFile(Path("none"), 5, "x").error.find("cannot be opened"),
            std::string::npos);
  EXPECT_EQ(wk::ReadRegularFile(dir_.string(), 5, "x").error,
            dir_.string() + ": is a folder, not a file");
  // Opening a FIFO for reading normally waits for a writer, and none comes here. A reader that
  // simply opened it would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(wk::ReadRegularFile(Path("fifo"), 5, "x").error,
            Path("fifo") + ": is not a regular file");
  // This device never reaches an end, so a reader has to judge the kind of file and not wait for
  // the last byte.
  EXPECT_EQ(wk::ReadRegularFile("/dev/zero", 5, "x").error, "/dev/zero: is not a regular file");
}

TEST(CutForMessage, KeepsShortTextsAndCutsBetweenCharacters) {
  EXPECT_EQ(wk::CutForMessage("short"), "short");
  // The limit includes the dots: seven characters and three dots make ten.
  EXPECT_EQ(wk::CutForMessage(std::string(100, 'x'), 10), "xxxxxxx...");
  // "é" is two bytes; a cut never splits it.
  EXPECT_EQ(wk::CutForMessage("abcdeé" + std::string(20, 'z'), 9), "abcde...");
  EXPECT_EQ(wk::ByteSizeText(64u << 20), "64 MiB");
}

TEST(JsonShape, RefusesDeepNestingAndLongStringsAndRecordsSpans) {
  // The 257th bracket is the first one beyond 256 levels, and columns count from 1.
  EXPECT_EQ(wk::CheckJsonShape(std::string(300, '[') + std::string(300, ']'), {256, 100}),
            "line 1, column 257: nested deeper than 256 levels");
  // Column 7 of the second line is the opening quote of the long string, after a space, the three
  // characters of the key, the colon and another space.
  EXPECT_EQ(wk::CheckJsonShape("{\n \"k\": \"" + std::string(101, 's') + "\"}", {256, 100}),
            "line 2, column 7: a string longer than 100 bytes");
  EXPECT_EQ(wk::CheckJsonShape(R"({"a": "\"]]]]"})", {2, 100}), "");  // brackets in strings
  std::vector<wk::JsonSpan> spans;
  const std::string text = R"({"a": [1, 22], "b": {"c": "x"}})";
  ASSERT_EQ(wk::CheckJsonShape(text, {}, &spans), "");
  // The first span is the root object, and its count covers direct members only: "c" belongs to
  // the object under "b".
  ASSERT_EQ(spans[0].count, 2);
  // Spans refer to each other by index into the same vector: first_child leads down and next leads
  // to the following sibling.
  const wk::JsonSpan& a = spans[size_t(spans[0].first_child)];
  // key_begin to end covers the member with its key, while begin to end, used for b below, covers
  // the value alone.
  EXPECT_EQ(text.substr(a.key_begin, a.end - a.key_begin), R"("a": [1, 22])");
  EXPECT_EQ(a.count, 2);
  const wk::JsonSpan& b = spans[size_t(a.next)];
  EXPECT_EQ(text.substr(b.begin, b.end - b.begin), R"({"c": "x"})");
}

TEST_F(Files, ReplacingKeepsModeAndFollowsLinks) {
  Put(Path("scene.json"), "old");
  ASSERT_EQ(::chmod(Path("scene.json").c_str(), 0640), 0);
  // The link's target is relative and so is resolved from the link's own folder, not from the
  // working directory.
  ASSERT_EQ(::symlink("scene.json", Path("link.json").c_str()), 0);
  std::string error;
  ASSERT_TRUE(wk::ReplaceFileSafely(Path("link.json"), "new", error)) << error;
  struct stat st {};
  // lstat describes the link itself, where stat would follow it. Moving a new file over the link's
  // name would turn the link into a plain file and leave scene.json old.
  ASSERT_EQ(::lstat(Path("link.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // still a link
  EXPECT_EQ(Text(Path("scene.json")), "new");
  ASSERT_EQ(::stat(Path("scene.json").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(Others({"scene.json", "link.json"}).empty());
}

TEST_F(Files, APlantedTemporaryNameIsNeverFollowed) {
  Put(Path("scene.json"), "old");
  Put(Path("victim"), "keep me");
  // The likeliest name for a temporary is already taken by a link to another file. A writer that
  // opened it and wrote through it would overwrite victim.
  ASSERT_EQ(::symlink("victim", Path("scene.json.tmp").c_str()), 0);
  std::string error;
  ASSERT_TRUE(wk::ReplaceFileSafely(Path("scene.json"), "new", error)) << error;
  EXPECT_EQ(Text(Path("victim")), "keep me");
  EXPECT_EQ(Text(Path("scene.json")), "new");
}

TEST_F(Files, ReadOnlyTargetsAreRefused) {
  Put(Path("scene.json"), "old");
  // Renaming over a file needs write permission on the folder, not on the file, so the refusal has
  // to come from looking at the file's own mode.
  ASSERT_EQ(::chmod(Path("scene.json").c_str(), 0444), 0);
  std::string error;
  EXPECT_FALSE(wk::ReplaceFileSafely(Path("scene.json"), "new", error));
  EXPECT_EQ(error, Path("scene.json") + ": is read-only; not written");
  EXPECT_EQ(Text(Path("scene.json")), "old");
  ASSERT_EQ(::symlink("nowhere", Path("dangling.json").c_str()), 0);
  EXPECT_FALSE(wk::ReplaceFileSafely(Path("dangling.json"), "new", error));
  EXPECT_NE(error.find("is a link to nothing"), std::string::npos) << error;
  EXPECT_TRUE(Others({"scene.json", "dangling.json"}).empty());
}

// A disk that fills during the write: the old file stays whole and no temporary is left.
TEST_F(Files, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  Put(Path("scene.json"), "old");
  // The size limit is set in a child because it applies to a whole process, and an unprivileged
  // process cannot raise its hard limit again. The test runner itself stays unlimited.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {
      100, 100
    };
    ::setrlimit(RLIMIT_FSIZE, &lim);  // writes past 100 bytes fail as on a full disk
    std::string error;
    // 5000 bytes go well past the limit of 100. With SIGXFSZ ignored, the write returns an error
    // instead of the signal ending the child.
    const bool ok = wk::ReplaceFileSafely(Path("scene.json"), std::string(5000, 'x'), error);
    ::_exit(!ok && error.find("cannot be written") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The child's verdict arrives as its exit code. Checking WIFEXITED first makes a child that was
  // ended by a signal count as a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Text(Path("scene.json")), "old");
  EXPECT_TRUE(Others({"scene.json"}).empty());
}

}  // namespace
