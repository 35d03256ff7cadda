// Mutated scene, template, animation controller, sound clip, script and settings files through the
// real loaders, for a fixed time with a fixed seed: no crash, no hang, no sanitizer report. A
// failing case is written to the build folder as fuzz-case-<loader>.bin before the run dies, and
// WILDKIN_FUZZ_REPLAY=FILE runs only that file. WILDKIN_FUZZ_SECONDS (per loader) and
// WILDKIN_FUZZ_SEED change the run; the defaults are what the test suite runs.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Mutator.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/animation/AnimatorController.h"
#include "platform/app/Script.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/SceneFile.h"
#include "platform/storage/SettingsStore.h"
#include "support/TestWorld.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define WILDKIN_FUZZ_SANITIZED 1
#endif

namespace fs = std::filesystem;

namespace {

#ifdef WILDKIN_FUZZ_SANITIZED
constexpr double kDefaultSeconds = 10;  // per loader: six loaders, about a minute in all
#else
constexpr double kDefaultSeconds = 2;
#endif
// Far beyond any sound case, even under the sanitizers: a case this slow is a hang.
constexpr int kHangSeconds = 30;

// The case under test, for the crash and hang reports. Plain globals: the signal handler and the
// sanitizer's death callback may only read them.
const std::string* g_case = nullptr;
char g_case_path[4096] = {};
std::atomic<int64_t> g_case_started_ms{0};

void WriteCase() {
  if (!g_case || !g_case_path[0]) return;
  const int fd = ::open(g_case_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const char* p = g_case->data();
  size_t left = g_case->size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
  ::close(fd);
  static const char kSaid[] = "\nfuzz: the failing case is in ";
  (void)!::write(2, kSaid, sizeof kSaid - 1);
  (void)!::write(2, g_case_path, std::strlen(g_case_path));
  (void)!::write(2, "\n", 1);
}

#ifndef WILDKIN_FUZZ_SANITIZED
void OnFatalSignal(int sig) {
  WriteCase();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}
#endif

void InstallCrashReport() {
  static bool installed = false;
  if (installed) return;
  installed = true;
#ifdef WILDKIN_FUZZ_SANITIZED
  __sanitizer_set_death_callback(WriteCase);
  // GCC links the UndefinedBehaviorSanitizer as a library of its own, with its own callback.
  if (void* ubsan = ::dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD))
    if (auto set = reinterpret_cast<void (*)(void (*)())>(
            ::dlsym(ubsan, "__sanitizer_set_death_callback")))
      set(WriteCase);
#else
  // Stack overflows (deep nesting) need their own stack to report from.
  static std::vector<char> alt(1 << 16);
  stack_t ss{};
  ss.ss_sp = alt.data();
  ss.ss_size = alt.size();
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_ONSTACK;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);
#endif
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> Corpus(const std::string& kind) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(WILDKIN_FUZZ_CORPUS) / kind))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());  // the same order everywhere, for the same cases
  std::vector<std::string> out;
  for (const fs::path& p : files) out.push_back(ReadFile(p));
  return out;
}

double Seconds() {
  const char* s = std::getenv("WILDKIN_FUZZ_SECONDS");
  return s ? std::atof(s) : kDefaultSeconds;
}

uint64_t Seed(const std::string& kind) {
  const char* s = std::getenv("WILDKIN_FUZZ_SEED");
  uint64_t seed = s ? std::strtoull(s, nullptr, 10) : 20261223;
  for (char c : kind) seed = seed * 131 + uint64_t(c);
  return seed;
}

// Runs `one` on the corpus files as they are, then on mutations until the time is up; a case
// that runs longer than kHangSeconds stops the program with its input saved.
void Fuzz(const std::string& kind, const std::function<std::string(wildkin_fuzz::Mutator&)>& make,
          const std::function<void(const std::string&)>& one) {
  InstallCrashReport();
  std::snprintf(g_case_path, sizeof g_case_path, "%s/fuzz-case-%s.bin", WILDKIN_BINARY_DIR,
                kind.c_str());
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const int64_t started = g_case_started_ms;
      if (started && NowMs() - started > kHangSeconds * 1000) {
        std::fprintf(stderr, "fuzz: a %s case ran longer than %d s\n", kind.c_str(), kHangSeconds);
        WriteCase();
        std::_Exit(3);
      }
    }
  });
  // WILDKIN_FUZZ_KEEP_SLOWEST=1 writes the slowest case to fuzz-slowest-<loader>.bin.
  const bool keep_slowest = std::getenv("WILDKIN_FUZZ_KEEP_SLOWEST") != nullptr;
  std::string slowest;
  int64_t slowest_ms = -1;
  size_t slowest_size = 0;
  auto run = [&](const std::string& input) {
    g_case = &input;
    const int64_t t0 = NowMs();
    g_case_started_ms = t0;
    one(input);
    g_case_started_ms = 0;
    g_case = nullptr;
    if (NowMs() - t0 > slowest_ms) {
      slowest_ms = NowMs() - t0;
      slowest_size = input.size();
      if (keep_slowest) slowest = input;
    }
  };
  uint64_t cases = 0;
  if (const char* replay = std::getenv("WILDKIN_FUZZ_REPLAY")) {
    run(ReadFile(replay));
    cases = 1;
  } else {
    wildkin_fuzz::Mutator m(Seed(kind));
    for (const std::string& seed : Corpus(kind)) run(seed), ++cases;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds());
    while (std::chrono::steady_clock::now() < end) {
      const std::string input = make(m);
      run(input);
      ++cases;
    }
  }
  done = true;
  watchdog.join();
  if (keep_slowest)
    std::ofstream(std::string(WILDKIN_BINARY_DIR) + "/fuzz-slowest-" + kind + ".bin",
                  std::ios::binary)
        << slowest;
  std::printf("fuzz %s: %llu cases, the slowest %lld ms (%zu bytes)\n", kind.c_str(),
              static_cast<unsigned long long>(cases), static_cast<long long>(slowest_ms),
              slowest_size);
  testing::Test::RecordProperty("cases", std::to_string(cases));
}

// Files the cases are written to: on a memory file system when there is one, because the disk
// is slow and the settings store syncs every save to it.
fs::path ScratchBase() {
  return fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

class LoaderFuzz : public testing::Test {
 protected:
  void SetUp() override { tw = std::make_unique<TestWorld>(); }
  void TearDown() override { tw.reset(); }
  // Loaders log their refusals; thousands of cases must not pile up captured lines.
  void ForgetLog() { tw->log().Clear(); }
  std::unique_ptr<TestWorld> tw;
};

TEST_F(LoaderFuzz, SceneFiles) {
  const std::vector<std::string> corpus = Corpus("scene");
  Fuzz(
      "scene",
      [&](wildkin_fuzz::Mutator& m) { return m.Mutate(corpus[m.Below(corpus.size())], corpus); },
      [&](const std::string& text) {
        wk::SceneLoad r = wk::LoadSceneJson(text, "fuzz.json", "fuzz");
        EXPECT_TRUE(r.ok() || !r.error().empty());
        ForgetLog();
      });
}

TEST_F(LoaderFuzz, TemplateFiles) {
  const std::vector<std::string> corpus = Corpus("template");
  Fuzz(
      "template",
      [&](wildkin_fuzz::Mutator& m) { return m.Mutate(corpus[m.Below(corpus.size())], corpus); },
      [&](const std::string& text) {
        wk::TemplateLoad r = wk::LoadTemplateJson(text, "fuzz.json");
        EXPECT_TRUE(r.ok() || !r.error().empty());
        ForgetLog();
      });
}

TEST_F(LoaderFuzz, AnimationControllerFiles) {
  const std::vector<std::string> corpus = Corpus("controller");
  Fuzz(
      "controller",
      [&](wildkin_fuzz::Mutator& m) { return m.Mutate(corpus[m.Below(corpus.size())], corpus); },
      [&](const std::string& text) {
        wk::ControllerLoadResult r = wk::LoadControllerJson(text, "fuzz.json");
        EXPECT_TRUE(r.ok() || !r.error().empty());
        ForgetLog();
      });
}

TEST_F(LoaderFuzz, SoundClips) {
  const std::vector<std::string> corpus = Corpus("clip");
  Fuzz(
      "clip",
      [&](wildkin_fuzz::Mutator& m) { return m.Mutate(corpus[m.Below(corpus.size())], corpus); },
      [&](const std::string& bytes) {
        const wk::WavDecode r = wk::DecodeWav(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "fuzz.wav");
        EXPECT_TRUE(r || !r.error().empty());
        if (r) {  // what the mixer reads
          EXPECT_GT(r->channels, 0);
          EXPECT_EQ(r->samples.size() % size_t(r->channels), 0u);
        }
      });
}

TEST_F(LoaderFuzz, ScriptFiles) {
  const std::vector<std::string> corpus = Corpus("script");
  const std::vector<std::string> dictionary{"0 pref GoldCurrent 2147483647",
                                            "0 pref PlayerLevel -5",
                                            "1 call MenuController.LoadLevel -5",
                                            "1 call MenuController.LoadLevel abc",
                                            "1 call MainConroller.Play maybe",
                                            "1 call Loading.LoadLevel game",
                                            "2 call NoSuchType.Go",
                                            "1 axis Horizontal -1",
                                            "1 key Escape",
                                            "1 press MenuCanvas/LevelPanel/Levels/Block_1/3",
                                            "1e7 key J",
                                            "-1 key J",
                                            "0.5 call MenuController.Swipe 2147483647"};
  const fs::path file = ScratchBase() / ("wildkin-fuzz-" + std::to_string(::getpid()) + ".script");
  Fuzz(
      "script", [&](wildkin_fuzz::Mutator& m) { return m.MixLines(corpus, dictionary); },
      [&](const std::string& text) {
        const wk::ScriptParse p = wk::ParseScript(text, "fuzz.script");
        EXPECT_TRUE(p.ok() || !p.error().empty());  // a script with an error runs nothing
        if (p.ok()) wk::CheckScriptCalls(*p, "fuzz.script");
        // Now and then through the file reader too.
        if (text.size() % 16 == 0) {
          std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
          (void)wk::LoadScriptFile(file.string());
        }
        ForgetLog();
      });
  fs::remove(file);
}

// Settings files: a save made by the store from a corpus table, then rows rewritten through SQL
// with values of the wrong kind or range, and now and then bytes of the file itself changed;
// then the store opens it and the progression store loads from it.
class SettingsFuzz : public LoaderFuzz {
 protected:
  struct Row {
    std::string key, kind, value;
  };
  static std::vector<std::vector<Row>> Tables() {
    std::vector<std::vector<Row>> out;
    for (const std::string& text : Corpus("settings")) {
      std::vector<Row> rows;
      std::istringstream in(text);
      for (Row r; in >> r.key >> r.kind >> r.value;) rows.push_back(r);
      out.push_back(rows);
    }
    return out;
  }
};

TEST_F(SettingsFuzz, SettingsFiles) {
  const std::vector<std::vector<Row>> tables = Tables();
  const fs::path dir = ScratchBase() / ("wildkin-fuzz-settings-" + std::to_string(::getpid()));
  const fs::path db = dir / "settings.db";
  const std::vector<std::string> keys{
      "GoldCurrent", "GoldTotal",  "PlayerLevel",  "HigestLevel", "TutorialCompleted",
      "ChildCount",  "AllyCount",  "HealthLevel",  "HungerLevel", "EnergyLevel",
      "DamageLevel", "ArmorLevel", "RegenHpLevel", "TamedAllies", "Achivka"};
  const std::vector<int64_t> odd{0,
                                 -1,
                                 1,
                                 30,
                                 31,
                                 2147483647,
                                 -2147483648LL,
                                 2147483648LL,
                                 1LL << 40,
                                 -(1LL << 40),
                                 43000000,
                                 INT64_MAX,
                                 INT64_MIN};
  // The case is the file as the store finds it; it is made here, before it is opened.
  std::string file_bytes;
  auto make = [&](wildkin_fuzz::Mutator& m) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      auto store = wk::OpenSqliteStore(db.string());
      for (const Row& r : tables[m.Below(tables.size())]) {
        if (r.kind == "int")
          store->SetInt(r.key, std::atoi(r.value.c_str()));
        else
          store->SetString(r.key, r.value);
      }
      store->Save();
    }
    sqlite3* h = nullptr;
    if (sqlite3_open(db.string().c_str(), &h) == SQLITE_OK) {
      for (size_t k = 0, n = 1 + m.Below(4); k < n; ++k) {
        sqlite3_stmt* st = nullptr;
        const char* sql = m.OneIn(4) ? "INSERT OR REPLACE INTO settings(key, kind, ival, sval) "
                                       "VALUES(?1, ?2, ?3, ?4)"
                                     : "UPDATE settings SET kind = ?2, ival = ?3, sval = ?4 "
                                       "WHERE key = ?1";
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK) {
          const std::string key = keys[m.Below(keys.size())];
          sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int64(st, 2, m.OneIn(3) ? int64_t(m.Below(5)) - 1 : int64_t(m.Below(2)));
          switch (m.Below(5)) {
            case 0:
              sqlite3_bind_null(st, 3);
              break;
            case 1:
              sqlite3_bind_text(st, 3, "12abc", -1, SQLITE_STATIC);
              break;
            case 2:
              sqlite3_bind_double(st, 3, 1e300);
              break;
            case 3:
              sqlite3_bind_blob(st, 3, "\x01\x02", 2, SQLITE_STATIC);
              break;
            default:
              sqlite3_bind_int64(st, 3, odd[m.Below(odd.size())]);
              break;
          }
          if (m.OneIn(2))
            sqlite3_bind_null(st, 4);
          else
            sqlite3_bind_text(st, 4, std::string(m.Below(3) * 50, 'x').c_str(), -1,
                              SQLITE_TRANSIENT);
          sqlite3_step(st);
        }
        sqlite3_finalize(st);
      }
      sqlite3_close(h);
    }
    file_bytes = ReadFile(db);
    if (m.OneIn(3)) {
      file_bytes = m.Mutate(file_bytes, {});
      std::ofstream(db, std::ios::binary | std::ios::trunc) << file_bytes;
    }
    return file_bytes;
  };
  Fuzz("settings", make, [&](const std::string& bytes) {
    if (!fs::exists(db)) {  // a replayed or a corpus case: put it in place first
      fs::create_directories(dir);
      std::ofstream(db, std::ios::binary | std::ios::trunc) << bytes;
    }
    {
      auto store = wk::OpenSqliteStore(db.string());
      wk::Prefs::Install(store.get());
      wildkin_testing::ResetStaticData();
      StaticData::Load();
      // What play does next with what was read: kills and wins add experience and gold.
      StaticData::ExpTotal();
      StaticData::AddExp(50);
      StaticData::AddGold(50);
      for (const std::string& k : keys) {
        store->GetInt(k, 7);
        store->GetString(k, "d");
      }
      store->SetInt("GoldCurrent", StaticData::GoldCurrent);
      store->Save();
      wk::Prefs::Install(&tw->store());
    }
    fs::remove_all(dir);
    ForgetLog();
  });
  wildkin_testing::ResetStaticData();
}

}  // namespace
