// The registry on SQLite: one database per user (or a private in-memory one), one
// connection per process, every write in its own IMMEDIATE transaction so that
// processes writing at the same time wait for each other instead of losing writes.
// A batch groups the calls between KelvRegistryBeginBatch and KelvRegistryEndBatch: a
// write batch is one IMMEDIATE transaction in which each write is a savepoint, a read
// batch one snapshot, and a probe batch compares the writes with what is stored
// instead of making them.
//
// Tables: reg_keys(id, parent, name, fold) where fold is the name with ASCII letters
// in capitals (the case-insensitive identity of a key among its siblings), and
// reg_values(id, key, name, fold, type, data). Ids are AUTOINCREMENT so a deleted key's
// id never comes back: a handle to it reports ERROR_KEY_DELETED for good. Names are
// stored as UTF-8 (converted from code page 1252) so the database reads well in any
// SQLite tool; data are stored as the exact bytes given. Stamps live in
// kelv_stamps(name, data), made with the first stamp, together with the triggers that
// empty it on every change to the other two tables: being part of the file, they fire
// for every writer of it, whatever it knows of stamps.
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codepage.h"
#include "handle_table.h"
#include "win32/registry.h"

namespace {

using kelv::core::HandleTable;

constexpr int64_t kClassesRootId = 1;
constexpr int64_t kCurrentUserId = 2;
constexpr int64_t kLocalMachineId = 3;
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// Long enough for another process's registration of every class to finish.
constexpr int kBusyTimeoutMs = 15000;
constexpr const char* kMemory = ":memory:";

// key is negative for a key that a probe batch would have created: it has no row.
constexpr int64_t kProbedKey = -1;
struct KeyHandle {
  int64_t key;
  REGSAM access;
};

// A prepared statement kept for reuse with the open connection; busy while a
// Statement uses it.
struct CachedStatement {
  sqlite3_stmt* stmt = nullptr;
  bool busy = false;
};

struct RegistryState {
  std::mutex mutex;
  sqlite3* db = nullptr;
  // Prepared statements of db by their SQL text (each text is a literal of this file).
  std::unordered_map<const char*, CachedStatement> statements;
  pid_t pid = 0;            // the process that opened db
  bool configured = false;  // location chosen
  std::string location;
  std::string error;  // the last reason the registry could not be used
  // Connections to files inherited over fork: never used or closed (closing one could
  // disturb the parent's locks), but kept reachable.
  std::vector<sqlite3*> inherited;
  HandleTable<KeyHandle> handles{kelv::core::kKeyTag};
  // The batch under way (0: none) and what happened inside it.
  DWORD batch = 0;
  bool batchBroken = false;  // a write failed: the rest of the batch fails too
  std::string batchError;
  DWORD batchChanges = 0;
};

// Never destroyed, and the connection stays open until the process ends: modules save
// their settings from ELF destructors after static destructors have run.
RegistryState& State() {
  static RegistryState& s = *new RegistryState;
  return s;
}

// ---- SQLite helpers -----------------------------------------------------------------

// A statement for one use. Statements on the open connection come from its cache
// (preparing costs more than running these small queries); others are prepared anew.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    RegistryState& s = State();
    if (db == s.db && db) {
      CachedStatement& c = s.statements[sql];
      if (!c.busy) {
        if (!c.stmt) rc_ = sqlite3_prepare_v2(db, sql, -1, &c.stmt, nullptr);
        if (c.stmt) {
          c.busy = true;
          cached_ = &c;
          stmt_ = c.stmt;
          return;
        }
      }
    }
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() {
    if (cached_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
      cached_->busy = false;
    } else {
      sqlite3_finalize(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK || rc_ == SQLITE_ROW || rc_ == SQLITE_DONE; }
  Statement& Bind(int index, int64_t value) {
    if (ok()) rc_ = sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    if (ok())
      rc_ = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const void* data, size_t size) {
    // A null pointer would bind NULL; an empty value is a zero-length blob.
    if (ok()) {
      rc_ = size == 0
                ? sqlite3_bind_zeroblob(stmt_, index, 0)
                : sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
    }
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() {
    if (!ok()) return rc_;
    rc_ = sqlite3_step(stmt_);
    return rc_;
  }
  int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : "";
  }
  std::string_view Blob(int column) {
    const void* p = sqlite3_column_blob(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  CachedStatement* cached_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Finalizes the cached statements of the open connection before it closes.
void DropStatements(RegistryState& s, bool finalize) {
  if (finalize) {
    for (auto& [sql, c] : s.statements) sqlite3_finalize(c.stmt);
  }
  s.statements.clear();
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A transaction that rolls back unless committed. Writers take the write lock at the
// start (IMMEDIATE), waiting up to the busy timeout for other processes. Inside a
// write batch it is a savepoint of the batch, so a failed write leaves nothing behind
// while the batch goes on; once the batch has lost its transaction (SQLite rolls it
// back on a full disk, for one) no write may start, or it would commit on its own.
class Transaction {
 public:
  Transaction(sqlite3* db, bool write) : db_(db) {
    const RegistryState& s = State();
    nested_ = s.batch != 0 && db == s.db;
    if (!nested_) {
      began_ = Exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
    } else if (!s.batchBroken && !sqlite3_get_autocommit(db)) {
      began_ = Exec(db, "SAVEPOINT kelv_write");
    }
  }
  ~Transaction() {
    if (!began_ || committed_) return;
    Exec(db_, nested_ ? "ROLLBACK TO kelv_write" : "ROLLBACK");
    if (nested_) Exec(db_, "RELEASE kelv_write");
  }
  bool began() const { return began_; }
  bool Commit() {
    committed_ = began_ && Exec(db_, nested_ ? "RELEASE kelv_write" : "COMMIT");
    return committed_;
  }

 private:
  sqlite3* db_;
  bool nested_ = false;
  bool began_ = false;
  bool committed_ = false;
};

bool Probing(const RegistryState& s) {
  return s.batch == KELV_BATCH_PROBE;
}

// ---- opening ------------------------------------------------------------------------

bool MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// The location at first use; folders of the default locations are created.
std::string DefaultLocation() {
  const char* env = std::getenv("KELVANE_REGISTRY");
  if (env && *env) return env;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string folder =
      (xdg && *xdg == '/') ? std::string(xdg) + "/kelvane" : HomeFolder() + "/.config/kelvane";
  MakeFolders(folder);
  return folder + "/registry.db";
}

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "INSERT OR IGNORE INTO reg_keys(id, parent, name, fold) VALUES"
    " (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),"
    " (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE');";

// Made with the first stamp: the stamps' table and the triggers that clear it (a value
// written again with the same type and bytes changes nothing and keeps the stamps), and
// an index that hands a key's values out in their enumeration order without sorting
// them for every index asked for.
const char* kStampSchema =
    "CREATE INDEX IF NOT EXISTS kelv_values_in_order ON reg_values(key, id);"
    "CREATE TABLE IF NOT EXISTS kelv_stamps(name TEXT PRIMARY KEY, data BLOB NOT NULL);"
    "CREATE TRIGGER IF NOT EXISTS kelv_key_made AFTER INSERT ON reg_keys"
    " BEGIN DELETE FROM kelv_stamps; END;"
    "CREATE TRIGGER IF NOT EXISTS kelv_key_changed AFTER UPDATE ON reg_keys"
    " BEGIN DELETE FROM kelv_stamps; END;"
    "CREATE TRIGGER IF NOT EXISTS kelv_key_deleted AFTER DELETE ON reg_keys"
    " BEGIN DELETE FROM kelv_stamps; END;"
    "CREATE TRIGGER IF NOT EXISTS kelv_value_made AFTER INSERT ON reg_values"
    " BEGIN DELETE FROM kelv_stamps; END;"
    "CREATE TRIGGER IF NOT EXISTS kelv_value_changed AFTER UPDATE ON reg_values"
    " WHEN OLD.type IS NOT NEW.type OR OLD.data IS NOT NEW.data OR OLD.fold IS NOT NEW.fold"
    " OR OLD.key IS NOT NEW.key BEGIN DELETE FROM kelv_stamps; END;"
    "CREATE TRIGGER IF NOT EXISTS kelv_value_deleted AFTER DELETE ON reg_values"
    " BEGIN DELETE FROM kelv_stamps; END;";

// SQLite's message with the system's reason behind it, when there is one.
std::string Reason(sqlite3* db) {
  std::string text = db ? sqlite3_errmsg(db) : "out of memory";
  if (int err = db ? sqlite3_system_errno(db) : 0; err != 0) {
    text += std::string(" (") + std::strerror(err) + ")";
  }
  return text;
}

// SQLite names the file it could not open last (often the log beside the registry); when
// the registry or its folder cannot be written, that is the reason to give.
std::string WhyNotWritable(const std::string& location) {
  if (location == kMemory) return "";
  std::string folder = location.substr(0, location.rfind('/') + 1);
  for (const std::string& path : {location, folder.empty() ? std::string(".") : folder}) {
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) {
      return "; " + path + ": " + std::strerror(errno);
    }
  }
  return "";
}

LONG OpenFailed(RegistryState& s, sqlite3* db, const std::string& why) {
  s.error = "cannot open the registry " + s.location + ": " + why;
  if (db) sqlite3_close_v2(db);
  s.db = nullptr;
  return ERROR_CANTOPEN;
}

bool Busy(int rc) {
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Puts a file registry in write-ahead-log mode once, when it is new. Switching needs the
// file to itself, and SQLite does not wait for that under the busy timeout, so a switch
// that finds the file busy (other processes opening the same new registry) is tried
// again until the timeout has passed.
bool EnsureWal(sqlite3* db) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (const char* sql : {"PRAGMA journal_mode", "PRAGMA journal_mode=WAL"}) {
    for (;;) {
      Statement mode(db, sql);
      int rc = mode.Step();
      if (rc == SQLITE_ROW) {
        if (mode.Text(0) == "wal") return true;
        break;
      }
      if (!Busy(rc) || std::chrono::steady_clock::now() > deadline) return false;
      sqlite3_sleep(10);
    }
  }
  return false;
}

// 1 when the tables exist, 0 when not, -1 when the file cannot be read.
int HasSchema(sqlite3* db) {
  Statement q(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('reg_keys', 'reg_values')");
  int rc = q.Step();
  if (rc != SQLITE_ROW) return -1;
  return q.Int(0) == 2 ? 1 : 0;
}

// Opens the connection if needed; the caller holds the mutex.
LONG EnsureOpenLocked(RegistryState& s) {
  if (s.db && s.pid != getpid() && s.location != kMemory) {
    // A forked child must not share its parent's connection to a file: leave that one
    // alone and open a fresh one.
    s.inherited.push_back(s.db);
    DropStatements(s, false);
    s.db = nullptr;
    s.batch = 0;
  }
  if (s.db) return ERROR_SUCCESS;
  if (!s.configured) {
    s.location = DefaultLocation();
    s.configured = true;
  }
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(s.location.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    return OpenFailed(s, db, Reason(db) + WhyNotWritable(s.location));
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 0);
  if (s.location != kMemory) {
    if (!EnsureWal(db)) return OpenFailed(s, db, Reason(db) + WhyNotWritable(s.location));
    if (!Exec(db, "PRAGMA synchronous=NORMAL")) return OpenFailed(s, db, Reason(db));
  }
  // The tables are made once; a registry that exists is only read here, so a read-only
  // one still opens for reading.
  int schema = HasSchema(db);
  if (schema < 0) return OpenFailed(s, db, Reason(db));
  if (schema == 0) {
    Transaction t(db, true);
    if (!t.began() || !Exec(db, kSchema) || !t.Commit()) return OpenFailed(s, db, Reason(db));
  }
  s.db = db;
  s.pid = getpid();
  s.error.clear();
  return ERROR_SUCCESS;
}

LONG IoFailed(RegistryState& s) {
  s.error = std::string("registry ") + s.location + ": " + Reason(s.db);
  if (s.batch == KELV_BATCH_WRITE && !s.batchBroken) {
    s.batchBroken = true;
    s.batchError = s.error;
  }
  return ERROR_REGISTRY_IO_FAILED;
}

// ---- names --------------------------------------------------------------------------

std::string Fold(const std::string& utf8) {
  std::string out = utf8;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

struct Name {
  std::string text;  // UTF-8
  std::string fold;
};

Name MakeName(const char* ansi) {
  Name n;
  n.text = kelv::core::Cp1252ToUtf8(ansi ? ansi : "");
  n.fold = Fold(n.text);
  return n;
}

// Splits a key path into its names. ERROR_BAD_PATHNAME for a leading or doubled
// separator, ERROR_INVALID_PARAMETER for a name over 255 characters. One trailing
// separator is allowed.
LONG SplitPath(const char* path, std::vector<Name>* out) {
  out->clear();
  if (!path || !*path) return ERROR_SUCCESS;
  std::string_view rest(path);
  if (rest.front() == '\\') return ERROR_BAD_PATHNAME;
  if (rest.back() == '\\') rest.remove_suffix(1);
  while (!rest.empty()) {
    size_t cut = rest.find('\\');
    std::string part(rest.substr(0, cut));
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    out->push_back(MakeName(part.c_str()));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return ERROR_SUCCESS;
}

// Copies a 1252 name into a caller's buffer (capacity in characters, terminator
// included): ERROR_MORE_DATA when it does not fit.
LONG CopyName(const std::string& utf8, LPSTR buffer, LPDWORD length) {
  std::string ansi = kelv::core::Utf8ToCp1252(utf8);
  if (ansi.size() + 1 > *length) return ERROR_MORE_DATA;
  std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
  *length = static_cast<DWORD>(ansi.size());
  return ERROR_SUCCESS;
}

// ---- keys ---------------------------------------------------------------------------

std::optional<KeyHandle> RootOf(HKEY key) {
  if (reinterpret_cast<uintptr_t>(key) > 0xFFFFFFFFu) return std::nullopt;
  switch (HandleToULong(key)) {
    case 0x80000000u:
      return KeyHandle{kClassesRootId, KEY_ALL_ACCESS};
    case 0x80000001u:
      return KeyHandle{kCurrentUserId, KEY_ALL_ACCESS};
    case 0x80000002u:
      return KeyHandle{kLocalMachineId, KEY_ALL_ACCESS};
    default:
      return std::nullopt;
  }
}

bool IsRootHandle(HKEY key) {
  return RootOf(key).has_value();
}

// Resolves a handle; the caller holds the mutex.
std::optional<KeyHandle> Resolve(RegistryState& s, HKEY key) {
  if (auto root = RootOf(key)) return root;
  if (KeyHandle* h = s.handles.Find(key)) return *h;
  return std::nullopt;
}

// 1: the key exists, 0: it does not, -1: the database failed.
int KeyExists(sqlite3* db, int64_t id) {
  Statement q(db, "SELECT 1 FROM reg_keys WHERE id = ?");
  int rc = q.Bind(1, id).Step();
  return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

// The child named n of parent: its id, 0 when missing, -1 on a database failure.
int64_t FindChild(sqlite3* db, int64_t parent, const Name& n) {
  Statement q(db, "SELECT id FROM reg_keys WHERE parent = ? AND fold = ?");
  int rc = q.Bind(1, parent).Bind(2, n.fold).Step();
  return rc == SQLITE_ROW ? q.Int(0) : rc == SQLITE_DONE ? 0 : -1;
}

// Follows path from base. Returns the deepest key found and how many names matched.
struct Walk {
  int64_t key;
  size_t matched;
  bool failed;
};
Walk WalkPath(sqlite3* db, int64_t base, const std::vector<Name>& path) {
  Walk w{base, 0, false};
  for (const Name& n : path) {
    int64_t child = FindChild(db, w.key, n);
    if (child < 0) return {w.key, w.matched, true};
    if (child == 0) break;
    w.key = child;
    ++w.matched;
  }
  return w;
}

HKEY NewHandle(RegistryState& s, int64_t key, REGSAM access) {
  uint32_t h = s.handles.Add(KeyHandle{key, access});
  return h ? HandleFromULong<HKEY>(h) : nullptr;
}

// Common start of every call on a key handle: open the registry, resolve the handle,
// check the rights and that the key still exists.
struct Target {
  LONG status;
  KeyHandle key;
};
Target Begin(RegistryState& s, HKEY key, REGSAM needed) {
  std::optional<KeyHandle> h = Resolve(s, key);
  if (!h) return {ERROR_INVALID_HANDLE, {}};
  if (LONG rc = EnsureOpenLocked(s); rc != ERROR_SUCCESS) return {rc, {}};
  if ((h->access & needed) != needed) return {ERROR_ACCESS_DENIED, {}};
  if (h->key == kProbedKey) return {Probing(s) ? LONG{ERROR_SUCCESS} : LONG{ERROR_KEY_DELETED}, *h};
  int exists = KeyExists(s.db, h->key);
  if (exists < 0) return {IoFailed(s), {}};
  if (exists == 0) return {ERROR_KEY_DELETED, {}};
  return {ERROR_SUCCESS, *h};
}

// Reads one value row: type and data. 0 when missing, -1 on failure.
struct ValueRow {
  DWORD type;
  std::string data;
};
int ReadValue(sqlite3* db, int64_t key, const Name& n, ValueRow* row) {
  Statement q(db, "SELECT type, data FROM reg_values WHERE key = ? AND fold = ?");
  int rc = q.Bind(1, key).Bind(2, n.fold).Step();
  if (rc == SQLITE_DONE) return 0;
  if (rc != SQLITE_ROW) return -1;
  row->type = static_cast<DWORD>(q.Int(0));
  row->data = std::string(q.Blob(1));
  return 1;
}

// Hands a value to the caller with the RegQueryValueEx conventions.
LONG DeliverValue(const ValueRow& row, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = row.type;
  if (!size) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(row.data.size());
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, row.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" WINBASEAPI LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                                           DWORD options, REGSAM access,
                                           const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                           LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (options & ~REG_OPTION_VOLATILE) return ERROR_INVALID_PARAMETER;
  std::vector<Name> path;
  if (LONG rc = SplitPath(subKey, &path); rc != ERROR_SUCCESS) return rc;
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, 0);
  if (t.status != ERROR_SUCCESS) return t.status;

  Walk w = t.key.key == kProbedKey ? Walk{kProbedKey, 0, false} : WalkPath(s.db, t.key.key, path);
  if (w.failed) return IoFailed(s);
  bool createdAny = false;
  if (w.matched < path.size() && Probing(s)) {
    // The keys would be made: hand out a key without a row.
    if (!(t.key.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    ++s.batchChanges;
    w.key = kProbedKey;
    createdAny = true;
  } else if (w.matched < path.size()) {
    if (!(t.key.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    Transaction txn(s.db, true);
    if (!txn.began()) return IoFailed(s);
    // Walk again inside the transaction: another process may have changed the tree.
    int exists = KeyExists(s.db, t.key.key);
    if (exists < 0) return IoFailed(s);
    if (exists == 0) return ERROR_KEY_DELETED;
    w = WalkPath(s.db, t.key.key, path);
    if (w.failed) return IoFailed(s);
    for (size_t i = w.matched; i < path.size(); ++i) {
      Statement insert(s.db, "INSERT INTO reg_keys(parent, name, fold) VALUES (?, ?, ?)");
      if (insert.Bind(1, w.key).Bind(2, path[i].text).Bind(3, path[i].fold).Step() != SQLITE_DONE) {
        return IoFailed(s);
      }
      w.key = sqlite3_last_insert_rowid(s.db);
      createdAny = true;
    }
    if (!txn.Commit()) return IoFailed(s);
  }
  HKEY h = NewHandle(s, w.key, access);
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  *result = h;
  if (disposition) *disposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

extern "C" WINBASEAPI LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access,
                                         PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<Name> path;
  if (LONG rc = SplitPath(subKey, &path); rc != ERROR_SUCCESS) return rc;
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, 0);
  if (t.status != ERROR_SUCCESS) return t.status;
  Walk w = WalkPath(s.db, t.key.key, path);
  if (w.failed) return IoFailed(s);
  if (w.matched < path.size()) return ERROR_FILE_NOT_FOUND;
  HKEY h = NewHandle(s, w.key, access);
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  *result = h;
  return ERROR_SUCCESS;
}

extern "C" WINBASEAPI LONG RegCloseKey(HKEY key) {
  if (IsRootHandle(key)) return ERROR_SUCCESS;
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  return s.handles.Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

extern "C" WINBASEAPI LONG RegFlushKey(HKEY key) {
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, 0);
  if (t.status != ERROR_SUCCESS) return t.status;
  if (s.location != kMemory) {
    sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return ERROR_SUCCESS;
}

extern "C" WINBASEAPI LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::vector<Name> path;
  if (LONG rc = SplitPath(subKey, &path); rc != ERROR_SUCCESS) return rc;
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, 0);
  if (t.status != ERROR_SUCCESS) return t.status;
  if (t.key.key == kProbedKey) return ERROR_FILE_NOT_FOUND;
  Transaction txn(s.db, !Probing(s));
  if (!txn.began()) return IoFailed(s);
  int exists = KeyExists(s.db, t.key.key);
  if (exists < 0) return IoFailed(s);
  if (exists == 0) return ERROR_KEY_DELETED;
  Walk w = WalkPath(s.db, t.key.key, path);
  if (w.failed) return IoFailed(s);
  if (w.matched < path.size()) return ERROR_FILE_NOT_FOUND;
  if (w.key <= kLocalMachineId) return ERROR_ACCESS_DENIED;
  Statement children(s.db, "SELECT 1 FROM reg_keys WHERE parent = ? LIMIT 1");
  int rc = children.Bind(1, w.key).Step();
  if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  if (rc != SQLITE_DONE) return IoFailed(s);
  if (Probing(s)) {
    ++s.batchChanges;
    return ERROR_SUCCESS;
  }
  Statement values(s.db, "DELETE FROM reg_values WHERE key = ?");
  Statement self(s.db, "DELETE FROM reg_keys WHERE id = ?");
  if (values.Bind(1, w.key).Step() != SQLITE_DONE || self.Bind(1, w.key).Step() != SQLITE_DONE ||
      !txn.Commit()) {
    return IoFailed(s);
  }
  return ERROR_SUCCESS;
}

extern "C" WINBASEAPI LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                                          const BYTE* data, DWORD size) {
  if (!data && size > 0) return ERROR_INVALID_PARAMETER;
  if (valueName && std::strlen(valueName) > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  Name n = MakeName(valueName);
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, KEY_SET_VALUE);
  if (t.status != ERROR_SUCCESS) return t.status;
  if (Probing(s)) {
    ValueRow row{};
    int found = t.key.key == kProbedKey ? 0 : ReadValue(s.db, t.key.key, n, &row);
    if (found < 0) return IoFailed(s);
    if (found == 0 || row.type != type ||
        row.data != std::string_view(reinterpret_cast<const char*>(data), data ? size : 0)) {
      ++s.batchChanges;
    }
    return ERROR_SUCCESS;
  }
  Transaction txn(s.db, true);
  if (!txn.began()) return IoFailed(s);
  int exists = KeyExists(s.db, t.key.key);
  if (exists < 0) return IoFailed(s);
  if (exists == 0) return ERROR_KEY_DELETED;
  // Update in place so that a value keeps its place in the enumeration order.
  Statement update(s.db, "UPDATE reg_values SET type = ?, data = ? WHERE key = ? AND fold = ?");
  if (update.Bind(1, type).BindBlob(2, data, size).Bind(3, t.key.key).Bind(4, n.fold).Step() !=
      SQLITE_DONE) {
    return IoFailed(s);
  }
  if (sqlite3_changes(s.db) == 0) {
    Statement insert(s.db,
                     "INSERT INTO reg_values(key, name, fold, type, data) VALUES (?, ?, ?, ?, ?)");
    if (insert.Bind(1, t.key.key)
            .Bind(2, n.text)
            .Bind(3, n.fold)
            .Bind(4, type)
            .BindBlob(5, data, size)
            .Step() != SQLITE_DONE) {
      return IoFailed(s);
    }
  }
  return txn.Commit() ? ERROR_SUCCESS : IoFailed(s);
}

extern "C" WINBASEAPI LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved,
                                            LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  Name n = MakeName(valueName);
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, KEY_QUERY_VALUE);
  if (t.status != ERROR_SUCCESS) return t.status;
  ValueRow row;
  int found = ReadValue(s.db, t.key.key, n, &row);
  if (found < 0) return IoFailed(s);
  if (found == 0) return ERROR_FILE_NOT_FOUND;
  return DeliverValue(row, type, data, size);
}

extern "C" WINBASEAPI LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  Name n = MakeName(valueName);
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, KEY_SET_VALUE);
  if (t.status != ERROR_SUCCESS) return t.status;
  if (t.key.key == kProbedKey) return ERROR_FILE_NOT_FOUND;
  if (Probing(s)) {
    ValueRow row{};
    int found = ReadValue(s.db, t.key.key, n, &row);
    if (found < 0) return IoFailed(s);
    s.batchChanges += found;
    return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }
  Transaction txn(s.db, true);
  if (!txn.began()) return IoFailed(s);
  Statement del(s.db, "DELETE FROM reg_values WHERE key = ? AND fold = ?");
  if (del.Bind(1, t.key.key).Bind(2, n.fold).Step() != SQLITE_DONE) return IoFailed(s);
  bool deleted = sqlite3_changes(s.db) > 0;
  if (!txn.Commit()) return IoFailed(s);
  return deleted ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

extern "C" WINBASEAPI LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                                         LPDWORD reserved, LPSTR keyClass, LPDWORD classLength,
                                         PFILETIME lastWriteTime) {
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, KEY_ENUMERATE_SUB_KEYS);
  if (t.status != ERROR_SUCCESS) return t.status;
  Statement q(s.db,
              "SELECT name FROM reg_keys WHERE parent = ? ORDER BY fold, id LIMIT 1 OFFSET ?");
  int rc = q.Bind(1, t.key.key).Bind(2, index).Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return IoFailed(s);
  if (LONG copy = CopyName(q.Text(0), name, nameLength); copy != ERROR_SUCCESS) return copy;
  if (keyClass && classLength && *classLength > 0) keyClass[0] = 0;
  if (classLength) *classLength = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

extern "C" WINBASEAPI LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                                         LPDWORD reserved, LPDWORD type, LPBYTE data,
                                         LPDWORD dataSize) {
  if (!name || !nameLength || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, KEY_QUERY_VALUE);
  if (t.status != ERROR_SUCCESS) return t.status;
  Statement q(s.db,
              "SELECT name, type, data FROM reg_values WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
  int rc = q.Bind(1, t.key.key).Bind(2, index).Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return IoFailed(s);
  if (LONG copy = CopyName(q.Text(0), name, nameLength); copy != ERROR_SUCCESS) return copy;
  ValueRow row{static_cast<DWORD>(q.Int(1)), std::string(q.Blob(2))};
  return DeliverValue(row, type, data, dataSize);
}

extern "C" WINBASEAPI LONG RegQueryInfoKeyA(
    HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
    LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
    LPDWORD maxValueLength, LPDWORD securityDescriptorLength, PFILETIME lastWriteTime) {
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  Target t = Begin(s, key, KEY_QUERY_VALUE);
  if (t.status != ERROR_SUCCESS) return t.status;
  Transaction txn(s.db, false);  // one consistent view of both tables
  if (!txn.began()) return IoFailed(s);
  DWORD keyCount = 0, keyLongest = 0, valueCount = 0, nameLongest = 0, dataLongest = 0;
  Statement keys(s.db, "SELECT name FROM reg_keys WHERE parent = ?");
  keys.Bind(1, t.key.key);
  int rc;
  while ((rc = keys.Step()) == SQLITE_ROW) {
    ++keyCount;
    keyLongest = std::max<DWORD>(keyLongest,
                                 static_cast<DWORD>(kelv::core::Utf8ToCp1252(keys.Text(0)).size()));
  }
  if (rc != SQLITE_DONE) return IoFailed(s);
  Statement vals(s.db, "SELECT name, length(data) FROM reg_values WHERE key = ?");
  vals.Bind(1, t.key.key);
  while ((rc = vals.Step()) == SQLITE_ROW) {
    ++valueCount;
    nameLongest = std::max<DWORD>(
        nameLongest, static_cast<DWORD>(kelv::core::Utf8ToCp1252(vals.Text(0)).size()));
    dataLongest = std::max<DWORD>(dataLongest, static_cast<DWORD>(vals.Int(1)));
  }
  if (rc != SQLITE_DONE) return IoFailed(s);
  if (keyClass && classLength && *classLength > 0) keyClass[0] = 0;
  if (classLength) *classLength = 0;
  if (subKeys) *subKeys = keyCount;
  if (maxSubKeyLength) *maxSubKeyLength = keyLongest;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = valueCount;
  if (maxValueNameLength) *maxValueNameLength = nameLongest;
  if (maxValueLength) *maxValueLength = dataLongest;
  if (securityDescriptorLength) *securityDescriptorLength = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

extern "C" WINBASEAPI LONG KelvRegistryOpen(const char* location) {
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.db && (s.pid == getpid() || s.location == kMemory)) {
    DropStatements(s, true);
    sqlite3_close_v2(s.db);  // a private in-memory database is safe to close in a child too
  } else if (s.db) {
    DropStatements(s, false);
    s.inherited.push_back(s.db);
  }
  s.db = nullptr;
  s.batch = 0;
  s.handles.Clear();
  s.location = location ? std::string(location) : DefaultLocation();
  s.configured = true;
  return EnsureOpenLocked(s);
}

extern "C" WINBASEAPI LONG KelvRegistryBeginBatch(DWORD kind) {
  if (kind != KELV_BATCH_WRITE && kind != KELV_BATCH_READ && kind != KELV_BATCH_PROBE) {
    return ERROR_INVALID_PARAMETER;
  }
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  if (LONG rc = EnsureOpenLocked(s); rc != ERROR_SUCCESS) return rc;
  if (s.batch != 0) return ERROR_BUSY;
  if (!Exec(s.db, kind == KELV_BATCH_WRITE ? "BEGIN IMMEDIATE" : "BEGIN")) return IoFailed(s);
  if (kind != KELV_BATCH_WRITE) {
    // The snapshot starts at the first read: take it now.
    Statement first(s.db, "SELECT 1 FROM reg_keys LIMIT 1");
    if (int rc = first.Step(); rc != SQLITE_ROW && rc != SQLITE_DONE) {
      LONG failed = IoFailed(s);
      Exec(s.db, "ROLLBACK");
      return failed;
    }
  }
  s.batch = kind;
  s.batchBroken = false;
  s.batchError.clear();
  s.batchChanges = 0;
  return ERROR_SUCCESS;
}

extern "C" WINBASEAPI LONG KelvRegistryEndBatch(BOOL commit, LPDWORD changes) {
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.batch == 0 || !s.db || s.pid != getpid()) return ERROR_INVALID_FUNCTION;
  const DWORD kind = s.batch;
  if (changes) *changes = s.batchChanges;
  LONG result = ERROR_SUCCESS;
  if (kind == KELV_BATCH_WRITE && s.batchBroken) {
    s.error = s.batchError;
    result = ERROR_REGISTRY_IO_FAILED;
  } else if (kind == KELV_BATCH_WRITE && commit) {
    if (!Exec(s.db, "COMMIT")) result = IoFailed(s);
  }
  if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
  s.batch = 0;
  s.batchBroken = false;
  s.batchError.clear();
  return result;
}

namespace {

// A stamp's data: 1 when found, 0 when there is none (or no table of stamps yet), -1
// when the database failed.
int ReadStamp(RegistryState& s, const std::string& name, std::string* data) {
  Statement q(s.db, "SELECT data FROM kelv_stamps WHERE name = ?");
  // Before the first stamp the table does not exist and the statement cannot be made.
  if (!q.ok()) return 0;
  int rc = q.Bind(1, name).Step();
  if (rc == SQLITE_DONE) return 0;
  if (rc != SQLITE_ROW) return -1;
  *data = std::string(q.Blob(0));
  return 1;
}

}  // namespace

extern "C" WINBASEAPI LONG KelvRegistrySetStamp(LPCSTR name, LPCSTR text) {
  if (!name || !text) return ERROR_INVALID_PARAMETER;
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  if (LONG rc = EnsureOpenLocked(s); rc != ERROR_SUCCESS) return rc;
  if (s.batch == KELV_BATCH_READ) return ERROR_INVALID_FUNCTION;
  const std::string key = kelv::core::Cp1252ToUtf8(name);
  const std::string data = text;
  if (Probing(s)) {
    std::string stored;
    const int found = ReadStamp(s, key, &stored);
    if (found < 0) return IoFailed(s);
    if (found == 0 || stored != data) ++s.batchChanges;
    return ERROR_SUCCESS;
  }
  Transaction txn(s.db, true);
  if (!txn.began() || !Exec(s.db, kStampSchema)) return IoFailed(s);
  Statement put(s.db, "INSERT OR REPLACE INTO kelv_stamps(name, data) VALUES (?, ?)");
  if (put.Bind(1, key).BindBlob(2, data.data(), data.size()).Step() != SQLITE_DONE) {
    return IoFailed(s);
  }
  return txn.Commit() ? ERROR_SUCCESS : IoFailed(s);
}

extern "C" WINBASEAPI LONG KelvRegistryGetStamp(LPCSTR name, LPSTR text, LPDWORD size) {
  if (!name || !size || (text == nullptr && *size != 0)) return ERROR_INVALID_PARAMETER;
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  if (LONG rc = EnsureOpenLocked(s); rc != ERROR_SUCCESS) return rc;
  std::string data;
  const int found = ReadStamp(s, kelv::core::Cp1252ToUtf8(name), &data);
  if (found < 0) return IoFailed(s);
  if (found == 0) return ERROR_FILE_NOT_FOUND;
  const DWORD needed = static_cast<DWORD>(data.size() + 1);
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(text, data.c_str(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

extern "C" WINBASEAPI const char* KelvRegistryLastError() {
  // A copy per thread, so the pointer stays valid while other threads use the registry.
  thread_local char text[1024];
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  std::snprintf(text, sizeof text, "%s", s.error.c_str());
  return text;
}

extern "C" WINBASEAPI const char* KelvRegistryLocation() {
  thread_local char text[4096];
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.configured) {
    s.location = DefaultLocation();
    s.configured = true;
  }
  std::snprintf(text, sizeof text, "%s", s.location.c_str());
  return text;
}

namespace {

// When the process ends the connection closes, which checkpoints the write-ahead log into
// the registry and removes it when no other process has the registry open. This runs
// after the module's own destructors (the module depends on this library), which may
// still save settings.
__attribute__((destructor)) void CloseAtExit() {
  RegistryState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.db || s.pid != getpid()) return;
  if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
  DropStatements(s, true);
  sqlite3_busy_timeout(s.db, 0);
  sqlite3_close_v2(s.db);
  s.db = nullptr;
}

}  // namespace
