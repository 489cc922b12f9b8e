// The persistent key-value store: values survive a reopen and a killed writer, a damaged file
// is set aside (never deleted) with one log line, and the default store lives in the data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/app.h"
#include "platform/log.h"
#include "platform/prefs_store.h"
#include "support/test_dir.h"

namespace fs = std::filesystem;
using platform::PrefsStore;

namespace {

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = lc_test::FreshTestDir("lc-prefs");
    file_ = dir_ / "prefs.sqlite";
    // Ordinary log lines are dropped, so the tests can count errors exactly.
    platform::Log::SetListener([this](bool isError, std::string_view line) {
      if (isError) errors_.emplace_back(line);
    });
  }
  void TearDown() override {
    // The listener captures this fixture and must be gone before the fixture is destroyed.
    platform::Log::SetListener(nullptr);
    fs::remove_all(dir_);
  }
  // rfind with position 0 tests for a prefix, so the live prefs.sqlite and its side files are not
  // counted.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0) found.push_back(e.path());
    return found;
  }

  fs::path dir_, file_;
  std::vector<std::string> errors_;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(PrefsStoreTest, ValuesSurviveAReopenAndAbsentKeysReadTheDefault) {
  {
    // The inner scope closes this store, so the values below are read from the file by a second
    // one.
    PrefsStore store(file_);
    store.SetInt("Sound", 0);
    // The smallest int, written as a subtraction because 2147483648 does not fit an int literal.
    store.SetInt("gold", -2147483647 - 1);
    store.SetFloat("volume", 0.3f);
    store.SetString("DailyRefresh", "2026-12-29 22:44:11");
    store.SetString("empty", "");
    store.SetInt("Sound", 1);  // overwrite in place
  }
  PrefsStore store(file_);
  EXPECT_EQ(store.GetInt("Sound", 7), 1);
  EXPECT_EQ(store.GetInt("gold", 7), -2147483647 - 1);
  // Exact equality is meant: the float must come back bit for bit, without a detour through
  // rounded text.
  EXPECT_EQ(store.GetFloat("volume", 1.f), 0.3f);
  EXPECT_EQ(store.GetString("DailyRefresh", "x"), "2026-12-29 22:44:11");
  EXPECT_EQ(store.GetString("empty", "x"), "");
  EXPECT_TRUE(store.HasKey("empty"));
  // Absent keys, and keys stored under another kind, give the caller's default.
  EXPECT_FALSE(store.HasKey("Music"));
  EXPECT_EQ(store.GetInt("Music", 1), 1);
  EXPECT_EQ(store.GetFloat("Music", 2.5f), 2.5f);
  EXPECT_EQ(store.GetString("Music", "dflt"), "dflt");
  EXPECT_EQ(store.GetInt("volume", 4), 4);
  EXPECT_EQ(store.GetString("Sound", "s"), "s");
  EXPECT_TRUE(store.CheckIntegrity());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PrefsStoreTest, ADamagedFileIsSetAsideAndTheDefaultsReadBack) {
  {
    PrefsStore store(file_);
    store.SetInt("Sound", 0);
  }
  // Garbage over the whole file, as a bad disk or a stray write would leave it.
  const std::string garbage(8192, '\x5a');
  { std::ofstream(file_, std::ios::binary | std::ios::trunc) << garbage; }

  {
    PrefsStore store(file_);
    EXPECT_EQ(store.GetInt("Sound", 1), 1);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("damaged"), std::string::npos) << errors_[0];
    store.SetInt("Music", 0);
  }
  const auto aside = Aside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadAll(aside[0]), garbage);
  const std::string stamp = aside[0].filename().string().substr(std::string("prefs.sqlite.damaged-").size());
  EXPECT_EQ(stamp.size(), 15u) << stamp;  // YYYYMMDD-HHMMSS
  EXPECT_EQ(stamp[8], '-');

  // The fresh store is a real one: it keeps its writes, and reopening it logs nothing.
  PrefsStore again(file_);
  EXPECT_EQ(again.GetInt("Music", 1), 0);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(Aside().size(), 1u);
}

// The child writes numbered keys and sends one byte down the pipe after each SetInt returns. The
// parent kills it after 200 bytes and then expects those 200 keys. The child may have got further,
// and nothing is claimed about keys past the last byte read.
TEST_F(PrefsStoreTest, AReturnedWriteSurvivesAKilledProcess) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    PrefsStore store(file_);
    // The loop has no end of its own: the child leaves by the kill, or through _exit when the pipe
    // fails. _exit also keeps it from running the test program's exit handlers a second time.
    for (int i = 0;; ++i) {
      store.SetInt("k" + std::to_string(i), i);
      const char ack = 1;
      if (write(fds[1], &ack, 1) != 1) _exit(1);
    }
  }
  // With the parent's write end closed, read returns 0 if the child dies early instead of blocking
  // for good.
  close(fds[1]);
  int acknowledged = 0;
  char ack;
  while (acknowledged < 200 && read(fds[0], &ack, 1) == 1) ++acknowledged;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  // Confirms that the kill ended the child, since a child that left through _exit(1) would prove
  // nothing about sudden death.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(acknowledged, 200);

  // Opened only after waitpid, so the writer is gone and cannot change the file during the checks.
  PrefsStore store(file_);
  EXPECT_TRUE(store.CheckIntegrity());
  for (int i = 0; i < acknowledged; ++i) ASSERT_EQ(store.GetInt("k" + std::to_string(i), -1), i) << "key k" << i;
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(Aside().empty());
}

TEST_F(PrefsStoreTest, TheDefaultStoreOpensInThePlayersDataFolder) {
  const fs::path data = dir_ / "nested" / "data";
  platform::Application::SetPersistentDataPath(data);
  // Drops the current default store, so the next Default() opens one at the path just set. The
  // same call below forces a reopen, which makes the value come from the file.
  PrefsStore::SetDefault(nullptr);
  PrefsStore::Default().SetInt("FirstPlay", 0);
  EXPECT_EQ(PrefsStore::Default().file(), data / "prefs.sqlite");
  EXPECT_TRUE(fs::exists(data / "prefs.sqlite"));
  PrefsStore::SetDefault(nullptr);
  EXPECT_EQ(PrefsStore::Default().GetInt("FirstPlay", 1), 0);
  // Lets go of the store before TearDown deletes the folder it lives in.
  PrefsStore::SetDefault(nullptr);
}

}  // namespace
