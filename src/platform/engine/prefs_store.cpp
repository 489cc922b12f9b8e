// The persistent key-value store on SQLite.
//
// One table, one row per key. The connection stays in autocommit mode, so every Set is its own
// transaction, committed before it returns. WAL journal with synchronous=FULL: a returned write
// survives a killed process and a power cut (about 200 µs a write here, against 35 µs for NORMAL,
// which survives a killed process but may lose the last writes on power loss).
//
// A file that SQLite calls not a database or corrupt, or that fails integrity_check, is renamed to
// "<name>.damaged-<YYYYMMDD-HHMMSS>" (its -wal and -shm files follow it, so the pair still opens
// together) and a fresh store is created, with one log line. A file SQLite opens but will not
// write (a write version newer than it knows, a journal it may not write), though this process
// may replace it, is set aside the same way, and the values it still reads go to the fresh
// store. Nothing is ever deleted. Other
// failures (locked, unreadable, no space) are not damage: the file is left alone and the
// store runs in memory for this run, with one error line.
#include "platform/prefs_store.h"

#include <sqlite3.h>

#include <unistd.h>

#include <ctime>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/app.h"
#include "platform/engine/service_slot.h"
#include "platform/log.h"

namespace platform {
namespace {

enum Kind : int { kInt = 1, kReal = 2, kText = 3 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " int INTEGER,"
    " real REAL,"
    " text TEXT)";

/// A failure while opening; `damaged` tells a bad file from a bad situation, `readOnly` a file
/// SQLite reads but will not write (a write version it does not know, a journal it may not
/// write), whose values can still be carried over.
struct OpenFailure : std::runtime_error {
  bool damaged;
  bool readOnly = false;
  OpenFailure(const std::string& what, bool isDamaged) : std::runtime_error(what), damaged(isDamaged) {}
};

/// One stored row, as carried from a store that cannot be written to a fresh one.
struct StoredRow {
  std::string key;
  int kind;
  sqlite3_int64 i;
  double r;
  std::string text;
};

bool IsDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

std::string Text(const unsigned char* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

}  // namespace

struct PrefsStore::Impl {
  std::filesystem::path file;
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  mutable std::mutex mutex;

  ~Impl() { Close(); }

  void Close() {
    sqlite3_finalize(get);
    sqlite3_finalize(put);
    sqlite3_close_v2(db);
    get = put = nullptr;
    db = nullptr;
  }

  void Fail(int rc, const std::string& what) {
    std::string msg = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    throw OpenFailure(msg, IsDamageCode(rc));
  }

  void Exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string msg = std::string(sql) + ": " + (err ? err : sqlite3_errstr(rc));
      sqlite3_free(err);
      throw OpenFailure(msg, IsDamageCode(rc));
    }
  }

  /// Opens `path` (":memory:" for the fallback) and checks it; throws OpenFailure.
  void Open(const std::string& path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "open");
    sqlite3_busy_timeout(db, 2000);
    // The full check, not quick_check: that one misses a key index that has lost rows, which
    // makes reads miss values and writes add second rows. The store is a few pages.
    sqlite3_stmt* check = nullptr;
    int crc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    if (crc != SQLITE_OK) Fail(crc, "integrity_check");
    std::string verdict;
    while ((crc = sqlite3_step(check)) == SQLITE_ROW)
      if (verdict.empty()) verdict = Text(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
    if (crc != SQLITE_DONE) Fail(crc, "integrity_check");
    if (verdict != "ok") throw OpenFailure("integrity_check: " + verdict, true);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
    Exec(kSchema);
    // A database of someone else's with a "prefs" table of another shape is not a store.
    int prc = sqlite3_prepare_v3(db, "SELECT kind, int, real, text FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get, nullptr);
    if (prc != SQLITE_OK) throw OpenFailure(std::string("schema: ") + sqlite3_errmsg(db), true);
    prc = sqlite3_prepare_v3(db,
                             "INSERT INTO prefs (key, kind, int, real, text) VALUES (?1, ?2, ?3, ?4, ?5)"
                             " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int = excluded.int,"
                             " real = excluded.real, text = excluded.text",
                             -1, SQLITE_PREPARE_PERSISTENT, &put, nullptr);
    if (prc != SQLITE_OK) throw OpenFailure(std::string("schema: ") + sqlite3_errmsg(db), true);
    ProbeWrite();
  }

  /// A write rolled back at once: SQLite may open a file it then refuses every write to.
  void ProbeWrite() {
    char* err = nullptr;
    int rc = sqlite3_exec(db, "SAVEPOINT probe; PRAGMA user_version = 0", nullptr, nullptr, &err);
    const std::string why = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    sqlite3_exec(db, "ROLLBACK TO probe; RELEASE probe", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) rc = SQLITE_READONLY;
    if (rc == SQLITE_OK) return;
    OpenFailure failure("write check: " + why, IsDamageCode(rc));
    failure.readOnly = (rc & 0xff) == SQLITE_READONLY;
    throw failure;
  }

  /// Every row the open connection can still read.
  std::vector<StoredRow> ReadableRows() const {
    std::vector<StoredRow> rows;
    sqlite3_stmt* s = nullptr;
    if (!db || sqlite3_prepare_v2(db, "SELECT key, kind, int, real, text FROM prefs", -1, &s, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
      rows.push_back({Text(sqlite3_column_text(s, 0)), sqlite3_column_int(s, 1), sqlite3_column_int64(s, 2),
                      sqlite3_column_double(s, 3), t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, 4))) : std::string()});
    }
    sqlite3_finalize(s);
    return rows;
  }

  void CarryOver(const std::vector<StoredRow>& rows) {
    for (const auto& row : rows) {
      sqlite3_bind_text(put, 1, row.key.data(), static_cast<int>(row.key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(put, 2, row.kind);
      sqlite3_bind_int64(put, 3, row.i);
      sqlite3_bind_double(put, 4, row.r);
      sqlite3_bind_text(put, 5, row.text.data(), static_cast<int>(row.text.size()), SQLITE_TRANSIENT);
      sqlite3_step(put);
      sqlite3_reset(put);
      sqlite3_clear_bindings(put);
    }
  }

  /// True when this process may replace the file: it can write the file and its folder.
  bool Ours() const {
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return ::access(file.c_str(), W_OK) == 0 && ::access(dir.c_str(), W_OK | X_OK) == 0;
  }

  /// Renames the file and its journal companions aside; returns the new name of the file.
  std::filesystem::path SetAside() {
    const std::string base = file.string() + ".damaged-" + Timestamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec) || std::filesystem::exists(target + "-wal", ec); ++n)
      target = base + "-" + std::to_string(n);
    std::filesystem::rename(file, target, ec);
    if (ec) throw std::system_error(ec, "cannot rename " + file.string());
    for (const char* suffix : {"-wal", "-shm"}) {
      const std::filesystem::path companion = file.string() + suffix;
      if (std::filesystem::exists(companion, ec)) std::filesystem::rename(companion, target + suffix, ec);
    }
    return target;
  }

  void OpenFile() {
    try {
      Open(file.string());
      return;
    } catch (const OpenFailure& first) {
      // A store we may replace but SQLite will not write is set aside as a damaged one is;
      // what it still reads is carried to the fresh store (or to memory, when it is not ours).
      const std::vector<StoredRow> rows = first.readOnly ? ReadableRows() : std::vector<StoredRow>();
      Close();
      if (!first.damaged && !(first.readOnly && Ours())) {
        OpenInMemory(first.what());
        CarryOver(rows);
        return;
      }
      std::filesystem::path aside;
      try {
        aside = SetAside();
        Open(file.string());
      } catch (const std::exception& second) {
        Close();
        OpenInMemory(std::string(first.what()) + "; then " + second.what());
        CarryOver(rows);
        return;
      }
      CarryOver(rows);
      Log::Error("PrefsStore: " + file.string() + (first.readOnly ? " opens read-only (" : " is damaged (") + first.what() +
                 "); moved it to " + aside.string() + " and started a fresh store" +
                 (first.readOnly ? " with the " + std::to_string(rows.size()) + " value(s) it still read" : ""));
    }
  }

  void OpenInMemory(const std::string& why) {
    Log::Error("PrefsStore: cannot use " + file.string() + " (" + why + "); settings are kept in memory for this run");
    try {
      Open(":memory:");
    } catch (const std::exception& e) {
      Close();
      throw std::runtime_error(std::string("PrefsStore: no store at all: ") + e.what());
    }
  }

  /// Runs `fn` with the row of `key` bound, or returns false when there is none.
  template <class Fn>
  bool Row(std::string_view key, Fn&& fn) const {
    std::lock_guard lock(mutex);
    sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(get) == SQLITE_ROW;
    if (found) fn(get);
    sqlite3_reset(get);
    sqlite3_clear_bindings(get);
    return found;
  }

  template <class Bind>
  void Put(std::string_view key, Kind kind, Bind&& bind) {
    std::lock_guard lock(mutex);
    sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(put, 2, kind);
    bind(put);
    const int rc = sqlite3_step(put);
    sqlite3_reset(put);
    sqlite3_clear_bindings(put);
    if (rc != SQLITE_DONE) Log::Error("PrefsStore: writing \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(db));
  }
};

PrefsStore::PrefsStore(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  impl_->OpenFile();
}

PrefsStore::~PrefsStore() = default;

// A value stored under another kind reads as absent, as the caller's default.
int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  int v = defaultValue;
  impl_->Row(key, [&](sqlite3_stmt* s) {
    if (sqlite3_column_int(s, 0) == kInt) v = static_cast<int>(sqlite3_column_int64(s, 1));
  });
  return v;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  float v = defaultValue;
  impl_->Row(key, [&](sqlite3_stmt* s) {
    if (sqlite3_column_int(s, 0) == kReal) v = static_cast<float>(sqlite3_column_double(s, 2));
  });
  return v;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::string v(defaultValue);
  impl_->Row(key, [&](sqlite3_stmt* s) {
    if (sqlite3_column_int(s, 0) != kText) return;
    // As UTF-8 whatever the file's text encoding (a blob read would hand over UTF-16 bytes);
    // the byte count after the text read keeps embedded NULs.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
    v = bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(s, 3))) : std::string();
  });
  return v;
}

void PrefsStore::SetInt(std::string_view key, int value) {
  impl_->Put(key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); });
}

void PrefsStore::SetFloat(std::string_view key, float value) {
  impl_->Put(key, kReal, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 4, value); });
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  impl_->Put(key, kText, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 5, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

bool PrefsStore::HasKey(std::string_view key) const {
  return impl_->Row(key, [](sqlite3_stmt*) {});
}

bool PrefsStore::CheckIntegrity() const {
  std::lock_guard lock(impl_->mutex);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(impl_->db, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK) return false;
  const bool ok = sqlite3_step(s) == SQLITE_ROW && Text(sqlite3_column_text(s, 0)) == "ok";
  sqlite3_finalize(s);
  return ok;
}

const std::filesystem::path& PrefsStore::file() const { return impl_->file; }

PrefsStore& PrefsStore::Default() {
  return ServiceSlot<PrefsStore>::GetOrMake([] { return std::make_unique<PrefsStore>(Application::persistentDataPath() / "prefs.sqlite"); });
}

void PrefsStore::SetDefault(std::unique_ptr<PrefsStore> store) { ServiceSlot<PrefsStore>::Set(std::move(store)); }

}  // namespace platform
