// Power-loss durability of the settings store. A killed process loses nothing the kernel already
// has, so the kill test cannot tell a store that syncs each commit from one that leaves it in
// the page cache. Here SQLite goes through a file layer that remembers what each file held at
// its last sync; a cut throws away everything written since, as losing power would, and the
// store is opened again from what is left.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/prefs_store.h"
#include "support/test_dir.h"

namespace fs = std::filesystem;
using platform::PrefsStore;

namespace {

// Passes every call to the system's file layer and keeps, per file, what it held at its last
// sync: the part that would outlive a power cut. Writes and truncations since are kept aside
// and folded into that copy by the next sync. While `cut` is set, writes, truncations, syncs
// and deletions do nothing, so a connection closed after the cut leaves no trace.
struct SyncedFiles {
  struct Change {
    sqlite3_int64 at;
    std::string bytes;
    bool truncate;
  };
  struct Durable {
    std::optional<std::string> bytes;  // none: the file does not outlive a cut
    std::vector<Change> unsynced;
  };
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_io_methods methods{};
  static inline bool cut = false;
  static inline std::map<std::string, Durable> files;

  struct File {
    sqlite3_file base;
    sqlite3_file* inner;
    Durable* durable;
  };
  static sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }
  static void Keep(sqlite3_file* f, Change c) {
    if (auto* d = reinterpret_cast<File*>(f)->durable) d->unsynced.push_back(std::move(c));
  }

  static void Install() {
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "lc-synced-files";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    sqlite3_vfs_register(&vfs, 1);
  }
  static void Uninstall() {
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(real, 1);
    files.clear();
  }

  static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<File*>(file);
    f->inner = reinterpret_cast<sqlite3_file*>(f + 1);
    f->durable = nullptr;
    const int rc = real->xOpen(real, name, f->inner, flags, outFlags);
    if (rc != SQLITE_OK || !f->inner->pMethods) {
      file->pMethods = nullptr;
      return rc;
    }
    if (name) {
      // What is on disk when a file is first opened has outlived every cut before.
      auto [it, fresh] = files.try_emplace(name);
      if (fresh || !it->second.bytes) it->second = {Contents(f->inner), {}};
      f->durable = &it->second;
    }
    if (methods.iVersion == 0) InitMethods(*f->inner->pMethods);
    file->pMethods = &methods;
    return rc;
  }
  static int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (cut) return SQLITE_OK;
    files[name] = {};
    return real->xDelete(real, name, syncDir);
  }

  static void InitMethods(const sqlite3_io_methods& in) {
    methods = in;
    methods.xClose = [](sqlite3_file* f) { return Inner(f)->pMethods->xClose(Inner(f)); };
    methods.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return Inner(f)->pMethods->xRead(Inner(f), p, n, at); };
    methods.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
      if (cut) return SQLITE_OK;
      Keep(f, {at, std::string(static_cast<const char*>(p), static_cast<size_t>(n)), false});
      return Inner(f)->pMethods->xWrite(Inner(f), p, n, at);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      if (cut) return SQLITE_OK;
      Keep(f, {size, {}, true});
      return Inner(f)->pMethods->xTruncate(Inner(f), size);
    };
    // The copy is what counts, so the system's own sync is not needed (and would cost the time
    // of a real disk flush per commit).
    methods.xSync = [](sqlite3_file* f, int) {
      auto* d = reinterpret_cast<File*>(f)->durable;
      if (cut || !d) return SQLITE_OK;
      std::string& bytes = d->bytes ? *d->bytes : d->bytes.emplace();
      for (const Change& c : d->unsynced) {
        const auto at = static_cast<size_t>(c.at);
        if (c.truncate) {
          bytes.resize(at);
        } else {
          if (bytes.size() < at + c.bytes.size()) bytes.resize(at + c.bytes.size());
          bytes.replace(at, c.bytes.size(), c.bytes);
        }
      }
      d->unsynced.clear();
      return SQLITE_OK;
    };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return Inner(f)->pMethods->xFileSize(Inner(f), size); };
    methods.xLock = [](sqlite3_file* f, int level) { return Inner(f)->pMethods->xLock(Inner(f), level); };
    methods.xUnlock = [](sqlite3_file* f, int level) { return Inner(f)->pMethods->xUnlock(Inner(f), level); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* out) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out); };
    methods.xFileControl = [](sqlite3_file* f, int op, void* arg) { return Inner(f)->pMethods->xFileControl(Inner(f), op, arg); };
    methods.xSectorSize = [](sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); };
    // The wal-index lives in shared memory and is rebuilt after a cut. Version 2 leaves out
    // memory-mapped reads, so every change to a file goes through xWrite.
    methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** p) {
      return Inner(f)->pMethods->xShmMap(Inner(f), region, size, extend, p);
    };
    methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) { return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags); };
    methods.xShmBarrier = [](sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); };
    methods.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return Inner(f)->pMethods->xShmUnmap(Inner(f), deleteFlag); };
    methods.iVersion = 2;
  }

  static std::string Contents(sqlite3_file* f) {
    sqlite3_int64 size = 0;
    f->pMethods->xFileSize(f, &size);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0) f->pMethods->xRead(f, bytes.data(), static_cast<int>(size), 0);
    return bytes;
  }

  /// After the connections are closed: every file as it was at its last sync (gone if it was
  /// never synced since it was made), and no wal-index.
  static void RestoreSynced() {
    for (const auto& [path, d] : files) {
      std::error_code ec;
      if (!d.bytes) {
        fs::remove(path, ec);
      } else {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(d.bytes->data(), static_cast<std::streamsize>(d.bytes->size()));
      }
      fs::remove(path + "-shm", ec);
    }
    files.clear();
  }
};

struct CutCase {
  const char* name;
  int writes;  // each a counter then a note, as the game writes a value then another
};

class PowerLoss : public ::testing::TestWithParam<CutCase> {
 protected:
  void SetUp() override { SyncedFiles::Install(); }
  void TearDown() override {
    SyncedFiles::cut = false;
    SyncedFiles::Uninstall();
  }
};

std::string Note(int n) { return "note " + std::to_string(n) + std::string(static_cast<size_t>(n * 37 % 1500), 'x'); }

}  // namespace

TEST_P(PowerLoss, EveryWriteThatReturnedSurvivesACutAfterIt) {
  const CutCase c = GetParam();
  const fs::path file = lc_test::FreshTestDir("lc-power") / "prefs.sqlite";
  platform::Log::SetQuiet(true);
  // Two sessions, each ended by a cut: the second starts from what the first one left.
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    {
      PrefsStore store(file);
      const int from = store.GetInt("counter", 0);
      for (int n = from + 1; n <= from + c.writes; ++n) {
        store.SetInt("counter", n);
        store.SetString("note", Note(n));
      }
      SyncedFiles::cut = true;
    }  // the connection closes after the power has gone
    SyncedFiles::RestoreSynced();
    SyncedFiles::cut = false;

    PrefsStore store(file);
    EXPECT_TRUE(store.CheckIntegrity());
    EXPECT_EQ(store.GetInt("counter", 0), (session + 1) * c.writes);
    EXPECT_EQ(store.GetString("note", "").substr(0, 12), Note((session + 1) * c.writes).substr(0, 12));
  }
  platform::Log::SetQuiet(false);
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
}

// Past a thousand pages the log is copied back into the database (a checkpoint) and begun anew.
INSTANTIATE_TEST_SUITE_P(Cuts, PowerLoss,
                         ::testing::Values(CutCase{"AfterOneWrite", 1}, CutCase{"AfterFortyWrites", 40},
                                           CutCase{"AfterACheckpoint", 700}),
                         [](const auto& info) { return std::string(info.param.name); });
