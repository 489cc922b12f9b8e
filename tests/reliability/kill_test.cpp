// Crash safety of the settings store: a writer process is killed with SIGKILL at a random
// moment, a few hundred times over one file. After every kill the file opens without being
// set aside, passes the full integrity check, and holds every value whose write had returned
// (or the one write after it, which may have committed before its acknowledgement went out).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/prefs_store.h"

namespace fs = std::filesystem;
using platform::PrefsStore;

namespace {

// Every write to the store is synced; on a RAM folder a sync is free, which lets a few hundred
// kills run in seconds. A killed process loses nothing the kernel already has, so the page
// cache is all a SIGKILL test needs.
fs::path FreshDir() {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path dir = base / ("lc_kill_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Note(int n) { return "note " + std::to_string(n) + std::string(static_cast<size_t>(n * 37 % 1500), 'x'); }
int NoteNumber(const std::string& note) { return note.empty() ? 0 : std::stoi(note.substr(5)); }

// The writer: numbers go on from what the file holds; after each write returns, its number is
// acknowledged on the pipe (positive for the counter, negative for the note).
[[noreturn]] void Writer(const fs::path& file, int ack) {
  platform::Log::SetQuiet(true);
  PrefsStore store(file);
  for (int n = store.GetInt("counter", 0) + 1;; ++n) {
    store.SetInt("counter", n);
    if (::write(ack, &n, sizeof n) != sizeof n) ::_exit(3);
    store.SetString("note", Note(n));
    const int done = -n;
    if (::write(ack, &done, sizeof done) != sizeof done) ::_exit(3);
  }
}

std::string IntegrityVerdict(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    else
      verdict = sqlite3_errmsg(db);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return verdict;
}

bool SetAsideFilesExist(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(KillTest, EveryAcknowledgedWriteSurvivesSigkill) {
  constexpr int kRuns = 300;
  const fs::path dir = FreshDir();
  const fs::path file = dir / "prefs.sqlite";
  std::mt19937 rng(20261229);
  // Mostly while writing, sometimes while the store is still opening.
  std::uniform_int_distribution<int> delayUs(0, 12000);

  int lastCounter = 0, lastNote = 0;  // acknowledged so far, over all runs
  int corrupt = 0, lost = 0, setAside = 0, killedWhileWriting = 0;
  for (int run = 0; run < kRuns; ++run) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      Writer(file, fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself, status " << status;
    int n = 0, acks = 0, counterAckedNow = 0;
    while (::read(fds[0], &n, sizeof n) == sizeof n) {
      ++acks;
      if (n > 0) lastCounter = counterAckedNow = n;
      else lastNote = -n;
    }
    ::close(fds[0]);
    if (acks > 0) ++killedWhileWriting;

    const std::string verdict = IntegrityVerdict(file);
    if (fs::exists(file) && verdict != "ok") {
      ++corrupt;
      ADD_FAILURE() << "run " << run << ": integrity_check says " << verdict;
    }
    platform::Log::SetQuiet(true);
    int counter = 0, note = 0;
    {
      PrefsStore store(file);
      EXPECT_TRUE(store.CheckIntegrity());
      counter = store.GetInt("counter", 0);
      note = NoteNumber(store.GetString("note", ""));
    }
    platform::Log::SetQuiet(false);
    if (SetAsideFilesExist(dir)) {
      ++setAside;
      ADD_FAILURE() << "run " << run << ": the store set the file aside as damaged";
      break;
    }
    if (counter != lastCounter && counter != lastCounter + 1) {
      ++lost;
      ADD_FAILURE() << "run " << run << ": counter " << counter << ", acknowledged " << lastCounter;
    }
    // The note written after counter n is note n, so the one that may have committed unacknowledged
    // is the last acknowledged counter's (numbers jump where a run ended between the two writes).
    if (note != lastNote && (counterAckedNow == 0 || note != counterAckedNow)) {
      ++lost;
      ADD_FAILURE() << "run " << run << ": note " << note << ", acknowledged " << lastNote;
    }
    // The next writer goes on from what is there, acknowledged or not.
    lastCounter = counter;
    lastNote = note;
  }
  std::printf("kill test: %d runs (%d killed after writing), %d acknowledged writes of the counter, "
              "%d corrupt databases, %d lost acknowledged writes, %d set aside\n",
              kRuns, killedWhileWriting, lastCounter, corrupt, lost, setAside);
  EXPECT_GT(killedWhileWriting, kRuns / 2) << "too few kills landed while writing to test anything";
  fs::remove_all(dir);
}
