// wildkin-edit run as a level designer runs it, on copies of scene files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class EditTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side out of each other's folder. The
    // remove_all below clears what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() /
           ("wk_edit_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool; its exit code, with stderr kept in `err_`.
  int Edit(const std::string& file, const std::string& path, const std::string& command) {
    // Stderr goes into the test's own folder and is removed once read, so a later count of that
    // folder's entries sees only what the test and the tool left there.
    const std::string err = (dir_ / "stderr.txt").string();
    // Single quotes carry labels with spaces, such as "Instatuate Here", through the shell as one
    // argument; an argument must therefore hold no single quote itself. The data folder lies under
    // dir_, so the tool's store goes away with the test.
    const std::string cmd = std::string(WILDKIN_BINARY_DIR) + "/wildkin-edit '" + file + "' '" +
                            path + "' '" + command + "' --data-dir '" + (dir_ / "data").string() +
                            "' 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    err_ = Text(err);
    fs::remove(err);
    // std::system returns a wait status, not the exit code, so it is unpacked here. A shell ended
    // by a signal gives -1, which no test expects as a result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Binary mode keeps each byte as it is on disk, which the byte-for-byte comparisons need. A file
  // that cannot be opened reads as an empty string.
  static std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string Put(const char* name, const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // tool is started on it.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
  std::string err_;
};

// The pool of a scene laid out one value a line, as game.json is.
constexpr const char* kPool = R"({
 "entities": [
  {
   "name": "Game",
   "children": [
    {
     "name": "Pool",
     "components": [
      {
       "type": "MonoPull",
       "key": "Wolf",
       "Here": "Spot"
      }
     ],
     "children": [
      {
       "name": "Wolf",
       "children": [
        {
         "name": "WolfTemplate",
         "active": false,
         "position": [
          1.5,
          0,
          0
         ]
        }
       ]
      }
     ]
    }
   ]
  },
  {
   "name": "Spot",
   "position": [
    0.3,
    0,
    0
   ]
  }
 ]
}
)";

TEST_F(EditTool, ACommandThatChangesNothingLeavesTheGameSceneByteForByte) {
  const std::string original = Text(fs::path(WILDKIN_CONTENT_DIR) / "scenes/game.json");
  const std::string file = Put("game.json", original);
  EXPECT_EQ(Edit(file, "Game/Pool", "PrintHash"), 0) << err_;
  EXPECT_TRUE(Text(file) == original);
  EXPECT_NE(err_.find("nothing changed"), std::string::npos) << err_;
  // One entry means the scene alone: neither a temporary file nor a data folder was left beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(EditTool, ACopyUnderHereIsTheOnlyChange) {
  const std::string file = Put("pool.json", kPool);
  ASSERT_EQ(Edit(file, "Game/Pool", "Instatuate Here"), 0) << err_;
  // Spot gains one child, written after its last key in the file's layout; nothing else moves.
  std::string expect = kPool;
  // The value 0.3 occurs once in kPool, so this finds Spot's position array. The insertion point
  // is just past its closing bracket, where a comma can still follow.
  const std::string spot_end = "    0.3,\n    0,\n    0\n   ]";
  const size_t at = expect.find(spot_end) + spot_end.size();
  // The copy stays where the template stood in the world: 1.5 less Spot's own 0.3 gives a local x
  // of 1.2. Its numbers are newly written, hence 0.0, while the untouched ones around it keep
  // their plain 0.
  expect.insert(at, R"(,
   "children": [
    {
     "name": "WolfTemplate",
     "active": false,
     "position": [
      1.2,
      0.0,
      0.0
     ]
    }
   ])");
  EXPECT_EQ(Text(file), expect);
}

// "SetHealthHungred" sets each pooled animal's first health and hunger gains from its max_hp:
// the diff is those two numbers.
TEST_F(EditTool, AChangedFieldIsTheWholeDiff) {
  constexpr const char* kAnimals = R"({
  "entities": [
    {
      "name": "Pool",
      "components": [{"type": "MonoPull", "key": "Boar"}],
      "children": [
        {
          "name": "Boar",
          "children": [
            {
              "name": "BoarTemplate",
              "active": false,
              "components": [
                {
                  "type": "NPCBehaviour",
                  "max_hp": 90,
                  "values": [
                    {"type": 0, "value": 10},
                    {"type": 1, "value": 20},
                    {"type": 2, "value": 5}
                  ]
                }
              ]
            }
          ]
        }
      ]
    }
  ]
}
)";
  const std::string file = Put("animals.json", kAnimals);
  ASSERT_EQ(Edit(file, "Pool", "SetHealthHungred"), 0) << err_;
  std::string expect = kAnimals;
  // With max_hp 90 the health gain becomes half, 45, and the hunger gain a third, 30; the type 2
  // entry keeps its 5. Each search text is 24 characters long, so the replacement covers the whole
  // object.
  expect.replace(expect.find(R"({"type": 0, "value": 10})"), 24, R"({"type": 0, "value": 45})");
  expect.replace(expect.find(R"({"type": 1, "value": 20})"), 24, R"({"type": 1, "value": 30})");
  EXPECT_EQ(Text(file), expect);
}

TEST_F(EditTool, ALoggedErrorFailsAndWritesNothing) {
  std::string no_here = kPool;
  // The comma before the key goes too, so the scene is still valid JSON and the failure comes from
  // the command, not from parsing.
  const std::string here = ",\n       \"Here\": \"Spot\"";
  no_here.erase(no_here.find(here), here.size());
  const std::string file = Put("pool.json", no_here);
  EXPECT_EQ(Edit(file, "Game/Pool", "Instatuate Here"), 1);
  EXPECT_NE(err_.find("MonoPull: \"Here\" is not set"), std::string::npos) << err_;
  EXPECT_NE(err_.find("was not written"), std::string::npos) << err_;
  EXPECT_EQ(Text(file), no_here);
}

TEST_F(EditTool, ReadOnlyScenesAreRefusedAndLinksWrittenThrough) {
  const std::string file = Put("pool.json", kPool);
  // The folder stays writable, so replacing the file by a rename would succeed in spite of this
  // mode; the text check below would catch that.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(Edit(file, "Game/Pool", "Instatuate Here"), 1);
  EXPECT_NE(err_.find("is read-only; not written"), std::string::npos) << err_;
  EXPECT_EQ(Text(file), kPool);

  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const std::string link = (dir_ / "link.json").string();
  // A relative target is resolved from the link's own folder, so it finds pool.json whatever the
  // current folder is.
  ASSERT_EQ(::symlink("pool.json", link.c_str()), 0);
  ASSERT_EQ(Edit(link, "Game/Pool", "Instatuate Here"), 0) << err_;
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it. A tool that renamed a new file
  // over the link would leave a regular file here and fail the next check.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(Text(file), kPool);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits. The 0640 set above must survive the write, which a new file
  // made with default permissions would not show.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(EditTool, BadScenesAndPathsFail) {
  EXPECT_EQ(Edit((dir_ / "none.json").string(), "Game/Pool", "PrintHash"), 1);
  EXPECT_NE(err_.find("cannot be opened"), std::string::npos) << err_;
  EXPECT_EQ(Edit(dir_.string(), "Game/Pool", "PrintHash"), 1);
  EXPECT_NE(err_.find("is a folder, not a file"), std::string::npos) << err_;
  const std::string file = Put("pool.json", kPool);
  // Paths start at the root of the scene: Pool is a child of Game, so its bare name does not reach
  // it.
  EXPECT_EQ(Edit(file, "Pool", "PrintHash"), 1);
  EXPECT_NE(err_.find("no MonoPull on \"Pool\""), std::string::npos) << err_;
}

}  // namespace
