/*
 * Keeps one account's records and named nodes in an SQLite database and hands out one live Root
 * for each. Get opens the database once while somebody holds the store; FindRecord, OpenNode and
 * NodeValues load on first use and then answer from maps, so callers share the same objects. The
 * Persist calls write what a Root's inner holds at that moment, in one transaction: store records
 * as a row per field, node values as one blob. The connection is opened without SQLite's own mutex
 * and nothing here locks, so a store must not be used from two threads at once.
 */
#include "AccountStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>

#include "RecordCodec.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/services/UserStores.h"

namespace kw::stores {
namespace {

// Weak pointers, so the map does not keep a store open: its database closes when the last holder
// lets go. An expired entry stays until Get replaces it or a reset clears the map.
std::map<DWORD, std::weak_ptr<AccountStore>>& Registry() {
  static std::map<DWORD, std::weak_ptr<AccountStore>> registry;
  return registry;
}

// A store still held across a reset keeps its database; a new one is opened in the new root.
const bool g_registered = (kw::RegisterResetHook([] { Registry().clear(); }), true);

// Makes the folders of a path below the private root, entering no link.
bool MakeFoldersBelowRoot(const std::string& folder) {
  const std::string root = kw::FileRoot();
  if (folder.compare(0, root.size(), root) != 0) return false;
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  size_t pos = root.size();
  bool ok = true;
  // Each folder is opened relative to the descriptor of the one before, not by its full path, so a
  // parent renamed or replaced during the walk does not redirect it. With root /data and folder
  // /data/a/b, "a" is opened in the root and then "b" in "a".
  while (ok && pos < folder.size()) {
    while (pos < folder.size() && folder[pos] == '/') ++pos;
    const size_t end = folder.find('/', pos);
    const std::string name = folder.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? folder.size() : end;
    if (name.empty()) break;
    int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Another process may make the same folder between the two calls; EEXIST then counts as
    // success, and the second openat still refuses a link or a plain file.
    if (next < 0 && errno == ENOENT && (::mkdirat(dir, name.c_str(), 0700) == 0 || errno == EEXIST))
      next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    // next may be negative here; dir takes it over, so ok ends the loop and the close after it is
    // skipped.
    dir = next;
    ok = dir >= 0;
  }
  if (dir >= 0) ::close(dir);
  return ok;
}

// Holds a statement for one scope. When preparing failed m_stmt is null, each bind returns false
// and Step returns SQLITE_ERROR, so callers can chain the calls with && and test only the result.
// The column readers make no such check and belong after a Step that returned SQLITE_ROW.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
  }
  // A kept statement: reset and unbound when done with, not finalized.
  explicit Statement(sqlite3_stmt* kept) : m_stmt(kept), m_kept(true) {}
  // A kept statement goes back to its next user. The reset also ends the read that a SELECT still
  // standing on a row keeps open, and clearing the bindings lets go of the copies SQLite made of
  // the bound bytes.
  ~Statement() {
    if (!m_kept) {
      sqlite3_finalize(m_stmt);
    } else if (m_stmt) {
      sqlite3_reset(m_stmt);
      sqlite3_clear_bindings(m_stmt);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return m_stmt != nullptr; }
  sqlite3_stmt* get() const { return m_stmt; }

  // Texts are bound as their UTF-16 bytes, so that names match exactly whatever they hold.
  bool BindText(int i, const std::u16string& s) {
    // A null pointer would bind SQL NULL, which the NOT NULL columns refuse, so an empty text
    // passes a real pointer with length 0. SQLITE_TRANSIENT makes SQLite copy the bytes, so s need
    // not live until Step.
    return m_stmt && sqlite3_bind_blob(m_stmt, i, s.empty() ? static_cast<const void*>("") : s.data(),
                                       static_cast<int>(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool BindBlob(int i, const std::string& s) {
    return m_stmt && sqlite3_bind_blob(m_stmt, i, s.empty() ? "" : s.data(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool BindInt(int i, int64_t v) { return m_stmt && sqlite3_bind_int64(m_stmt, i, v) == SQLITE_OK; }
  int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
  std::string ColumnBlob(int i) {
    const void* p = sqlite3_column_blob(m_stmt, i);
    const int n = sqlite3_column_bytes(m_stmt, i);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  int64_t ColumnInt(int i) { return sqlite3_column_int64(m_stmt, i); }
  std::u16string ColumnText(int i) {
    const void* p = sqlite3_column_blob(m_stmt, i);
    const int n = sqlite3_column_bytes(m_stmt, i);
    // n counts bytes: 6 bytes give 3 units, and 7 also give 3, the odd one being dropped. The
    // bytes are copied with memcpy because a blob need not be aligned for char16_t.
    std::u16string s(static_cast<size_t>(n > 0 ? n : 0) / sizeof(char16_t), u'\0');
    if (p && !s.empty()) std::memcpy(s.data(), p, s.size() * sizeof(char16_t));
    return s;
  }
  // Copies nothing: the view points into SQLite's memory and ends with the next Step, reset or
  // finalize, so it must be compared or decoded while the statement still stands on its row.
  std::string_view ColumnView(int i) {
    const void* p = sqlite3_column_blob(m_stmt, i);
    const int n = sqlite3_column_bytes(m_stmt, i);
    return p && n > 0 ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
  bool m_kept = false;
};

// The value of a records row whose fields are rows of the fields table.
constexpr std::string_view kFieldRowsMark = "KWF1";

// The files beside a database that SQLite opens on its own.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

bool PlantedCompanion(int folder, const std::string& name) {
  struct stat st {};
  // A missing file is passed over, since fstatat fails for it. A link is examined itself and not
  // its target, so even a link to a plain file counts, as does a folder.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) return true;
  for (const char* suffix : kCompanions)
    if (::fstatat(folder, (name + suffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
      return true;
  return false;
}

// Renames the database and its companions to "<name>.damaged-YYYYMMDD-HHMMSS[-n]<suffix>" (links are
// renamed, never followed); the new base name, or empty when the database could not be moved.
std::string SetAside(int folder, const std::string& name) {
  const INT64 now = kw::Clock::UtcSeconds();
  INT64 year = 0;
  unsigned month = 0, day = 0;
  kw::CivilFromDays(now / 86400, &year, &month, &day);
  // Seconds into the day, split below: 3661 gives 3661 / 3600 = 1, 61 % 60 = 1 and 3661 % 60 = 1,
  // written as 010101.
  const INT64 secs = now % 86400;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04lld%02u%02u-%02lld%02lld%02lld", static_cast<long long>(year), month, day,
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  // Tries the stamped name alone, then with -1 up to -99. A name is taken when it or one of its
  // companions exists, because renameat would silently replace a file already there.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string aside = name + ".damaged-" + stamp;
    if (attempt > 0) aside += "-" + std::to_string(attempt);
    struct stat st {};
    bool taken = ::fstatat(folder, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    for (const char* suffix : kCompanions)
      taken = taken || ::fstatat(folder, (aside + suffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (taken) continue;
    // The database itself may be missing when only a companion was found, so ENOENT is no failure.
    if (::renameat(folder, name.c_str(), folder, aside.c_str()) != 0 && errno != ENOENT) return {};
    // A journal left under the old name would be taken by SQLite for the new database's own and
    // could be replayed into it. If one cannot be moved the result is empty, and Open then starts
    // no new database.
    for (const char* suffix : kCompanions) {
      if (::renameat(folder, (name + suffix).c_str(), folder, (aside + suffix).c_str()) != 0 && errno != ENOENT)
        return {};
    }
    return aside;
  }
  return {};
}

void LogSetAside(const std::u16string& path, const std::u16string& aside) {
  tagLogObj record;
  record.level = 2;
  record.line = __LINE__;
  record.time64 = kw::Clock::UtcSeconds();
  record.file = u"" __FILE__;
  record.function = u"AccountStore::Open";
  const kw::FmtArg args[] = {kw::FmtArg::Wide(path.c_str(), path.size()), kw::FmtArg::Wide(aside.c_str(), aside.size())};
  KwLog_DoKwLogVW(&record, u"Stores", u"store database %s is damaged: set aside as %s, a new one started", args);
}

// Encoded once, on first use. OpenNode stores these bytes for a new node, so NodeValues decodes it
// the same way as a filled one.
const std::string& EmptyRecordBytes() {
  static const std::string bytes = [] {
    std::string b;
    ComPtr<IKwData> empty;
    Util::Data::CreateKwData(empty.put());
    EncodeRecord(empty.get(), &b);
    return b;
  }();
  return bytes;
}

}  // namespace

std::shared_ptr<AccountStore> AccountStore::Find(DWORD accountUin) {
  auto it = Registry().find(accountUin);
  // lock() gives null once the last holder is gone, so an expired entry reads the same as none.
  return it == Registry().end() ? nullptr : it->second.lock();
}

std::shared_ptr<AccountStore> AccountStore::Get(DWORD accountUin) {
  if (auto existing = Find(accountUin)) return existing;
  std::shared_ptr<AccountStore> store(new AccountStore());
  if (!store->Open(accountUin)) return nullptr;
  // Entered only after Open succeeded, so a failed open is tried afresh on the next call. The
  // caller has to keep the returned pointer, since the registry does not hold the store.
  Registry()[accountUin] = store;
  return store;
}

AccountStore::~AccountStore() {
  m_records.clear();
  m_nodeValues.clear();
  // Statements go before the connection: with one left, sqlite3_close_v2 would keep the connection
  // alive until it is finalized.
  for (auto& [sql, stmt] : m_prepared) sqlite3_finalize(stmt);
  if (m_db) sqlite3_close_v2(m_db);
}

bool AccountStore::Open(DWORD accountUin) {
  std::string native;
  if (!kw::ResolvePath(kw::UserStoreDatabasePath(accountUin), &native, kw::PathUse::Write)) return false;
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos || !MakeFoldersBelowRoot(native.substr(0, slash))) return false;
  // Kept open through the whole attempt, so that the check for planted files and the renames act
  // on the same folder.
  const int folder = ::open(native.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  const std::string name = native.substr(slash + 1);
  // A database that cannot be read would leave both services failing for good, and a journal name
  // that is not a plain file (a planted link) would be followed: either way the files are set aside
  // under a dated name and a new database is started.
  bool damaged = PlantedCompanion(folder, name);
  if (!damaged) {
    const int rc = OpenDatabase(native);
    if (rc == SQLITE_OK) {
      ::close(folder);
      return true;
    }
    // Only these two codes mean that the contents are bad. A locked database or a full disk also
    // fails the open, but the files stay where they are, so a passing trouble does not cost the
    // account its records.
    damaged = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
    // sqlite3_open_v2 can leave a handle even when it fails, and the handle has to be closed
    // before the files under it are renamed.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
  bool ok = false;
  if (damaged) {
    const std::string aside = SetAside(folder, name);
    if (!aside.empty()) {
      LogSetAside(Util::Convert::Utf8ToWS(native).str(), Util::Convert::Utf8ToWS(aside).str());
      // The one retry, on a name that is now free. If it fails too, Get returns null and the
      // destructor closes whatever handle is left.
      ok = OpenDatabase(native) == SQLITE_OK;
    }
  }
  ::close(folder);
  return ok;
}

int AccountStore::OpenDatabase(const std::string& native) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(native.c_str(), &m_db, flags, nullptr);
  if (rc != SQLITE_OK) return rc;
  ::chmod(native.c_str(), 0600);
  // Waits up to 2000 ms for another connection's lock before a call gives up with SQLITE_BUSY.
  sqlite3_busy_timeout(m_db, 2000);
  const char* const setup[] = {
      "PRAGMA synchronous=FULL",
      "CREATE TABLE IF NOT EXISTS records(module BLOB NOT NULL, store BLOB NOT NULL, k INTEGER NOT NULL,"
      " v BLOB NOT NULL, PRIMARY KEY(module, store, k))",
      "CREATE TABLE IF NOT EXISTS nodes(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL,"
      " v BLOB NOT NULL, UNIQUE(parent, name))",
      // The top-level fields of the records whose value is the field-rows mark, in pos order.
      "CREATE TABLE IF NOT EXISTS fields(rid INTEGER NOT NULL, key BLOB NOT NULL, pos INTEGER NOT NULL,"
      " v BLOB NOT NULL, PRIMARY KEY(rid, key)) WITHOUT ROWID",
  };
  // sqlite3_open_v2 does not read the contents yet, so a file that is no database first shows
  // itself in these statements. IF NOT EXISTS lets the same list run on new and existing files.
  for (const char* sql : setup) {
    rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  // Every page is checked once here, so that a damaged file shows itself at open rather than failing
  // every read and write of the run: counting rows reads only the tree, not what its pages hold.
  bool intact = false;
  rc = sqlite3_exec(
      m_db, "PRAGMA quick_check(1)",
      [](void* out, int columns, char** values, char**) {
        *static_cast<bool*>(out) = columns == 1 && values[0] && std::strcmp(values[0], "ok") == 0;
        return 0;
      },
      &intact, nullptr);
  if (rc != SQLITE_OK) return rc;
  return intact ? SQLITE_OK : SQLITE_CORRUPT;
}

bool AccountStore::Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// BEGIN IMMEDIATE takes the write lock at once, so waiting for another writer happens before write
// runs and not halfway through it. write must not call a method that starts a transaction: SQLite
// does not nest BEGIN, and the inner call would return E_FAIL.
HRESULT AccountStore::WriteInTransaction(const std::function<bool()>& write) {
  if (!Exec("BEGIN IMMEDIATE")) return E_FAIL;
  if (!write() || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return E_FAIL;
  }
  return S_OK;
}

// The map compares the pointer, not the text, so sql must live as long as the store. Two Statement
// objects must not hold the same one at a time, since they would share its bindings and position.
// A failed prepare is not kept and gives null, which Statement turns into failed binds.
sqlite3_stmt* AccountStore::Prepared(const char* sql) {
  if (auto it = m_prepared.find(sql); it != m_prepared.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
  m_prepared[sql] = stmt;
  return stmt;
}

// Brings one row in line with the record in memory. When EncodeField reports nothing stored for
// key, the row is deleted, and deleting a row that is not there still succeeds. Callers run this
// inside WriteInTransaction.
bool AccountStore::WriteFieldRow(Root& root, LPCWSTR key) {
  std::string bytes;
  bool stored = false;
  if (!EncodeField(root.inner.get(), key, &bytes, &stored)) return false;
  const std::u16string name(key);
  if (!stored) {
    Statement st(Prepared("DELETE FROM fields WHERE rid = ? AND key = ?"));
    return st.BindInt(1, root.rowId) && st.BindText(2, name) && st.Step() == SQLITE_DONE;
  }
  // A field written again keeps its place; a new one goes after the others, as in the record.
  Statement st(Prepared("INSERT INTO fields(rid, key, pos, v) VALUES(?, ?, ?, ?)"
                        " ON CONFLICT(rid, key) DO UPDATE SET v = excluded.v"));
  // nextPos moves on even when the row exists: with rows at 0, 1, 2 and nextPos 3, writing the
  // middle one again leaves it at 1 and nextPos at 4. Gaps are allowed, as loading only sorts by
  // pos.
  return st.BindInt(1, root.rowId) && st.BindText(2, name) && st.BindInt(3, root.nextPos++) &&
         st.BindBlob(4, bytes) && st.Step() == SQLITE_DONE;
}

HRESULT AccountStore::Persist(Root& root) {
  if (!root.inner) return E_FAIL;
  if (root.kind == Root::Kind::NodeValues) {
    // A node's values hold records of their own; their "@" keys are session keys too.
    std::string bytes;
    if (!EncodeRecord(root.inner.get(), &bytes, 2)) return E_FAIL;
    return WriteInTransaction([&] {
      Statement st(Prepared("UPDATE nodes SET v = ? WHERE id = ?"));
      // Updating a missing row is no error to SQLite, so the change count tells whether the node
      // was there.
      return st.BindBlob(1, bytes) && st.BindInt(2, root.nodeId) && st.Step() == SQLITE_DONE &&
             sqlite3_changes(m_db) == 1;
    });
  }
  long count = 0;
  if (FAILED(root.inner->GetCount(&count))) return E_FAIL;
  // The keys are read before the transaction starts, so a failure here leaves without touching the
  // database.
  std::vector<std::u16string> keys;
  keys.reserve(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) {
    BSTR key = nullptr;
    if (FAILED(root.inner->GetKeyAt(i, &key))) return E_FAIL;
    keys.emplace_back(kw::BstrView(key));
    SysFreeString(key);
  }
  const int64_t nextPos = root.nextPos;
  const HRESULT hr = WriteInTransaction([&] {
    Statement clear(Prepared("DELETE FROM fields WHERE rid = ?"));
    if (!clear.BindInt(1, root.rowId) || clear.Step() != SQLITE_DONE) return false;
    // The old rows are gone at this point, so positions start from 0 again, in the order GetKeyAt
    // gave, and earlier gaps close.
    root.nextPos = 0;
    for (const auto& key : keys)
      if (!WriteFieldRow(root, key.c_str())) return false;
    // A record from an older store turns into field rows here, in the same transaction.
    Statement mark(Prepared("UPDATE records SET v = ? WHERE rowid = ?"));
    return mark.BindBlob(1, std::string(kFieldRowsMark)) && mark.BindInt(2, root.rowId) &&
           mark.Step() == SQLITE_DONE && sqlite3_changes(m_db) == 1;
  });
  // The Root has to match what the database holds: fieldRows is set only after the commit, and a
  // rollback gives nextPos its old value back.
  if (SUCCEEDED(hr)) {
    root.fieldRows = true;
  } else {
    root.nextPos = nextPos;
  }
  return hr;
}

HRESULT AccountStore::PersistField(Root& root, LPCWSTR key) {
  // A record still kept as one value has no rows to change, so it takes the full Persist, which
  // turns it into rows; later calls then write a single row.
  if (root.kind != Root::Kind::StoreRecord || !root.fieldRows || !key) return Persist(root);
  if (!root.inner) return E_FAIL;
  return WriteInTransaction([&] { return WriteFieldRow(root, key); });
}

HRESULT AccountStore::PersistFields(Root& root, const std::vector<std::u16string>& keys) {
  if (root.kind != Root::Kind::StoreRecord || !root.fieldRows) return Persist(root);
  if (!root.inner) return E_FAIL;
  const int64_t nextPos = root.nextPos;
  const HRESULT hr = WriteInTransaction([&] {
    for (const auto& key : keys)
      if (!WriteFieldRow(root, key.c_str())) return false;
    return true;
  });
  // The rows that took these positions were rolled back.
  if (FAILED(hr)) root.nextPos = nextPos;
  return hr;
}

// The caller does not say where the change happened, so each top-level field of type data or array
// is written again and the plain ones are left alone. When the record does not offer IKwDataReadEx
// the types cannot be asked, and the whole record is written instead.
HRESULT AccountStore::PersistNested(Root& root) {
  if (root.kind != Root::Kind::StoreRecord || !root.fieldRows) return Persist(root);
  if (!root.inner) return E_FAIL;
  ComPtr<IKwDataReadEx> types;
  long count = 0;
  if (FAILED(root.inner->QueryInterface(types.put())) || !types || FAILED(root.inner->GetCount(&count)))
    return Persist(root);
  std::vector<std::u16string> holders;
  for (long i = 0; i < count; ++i) {
    BSTR key = nullptr;
    if (FAILED(root.inner->GetKeyAt(i, &key))) return E_FAIL;
    std::u16string k(kw::BstrView(key));
    SysFreeString(key);
    DWORD type = 0;
    if (FAILED(types->GetValueType(k.c_str(), &type))) return E_FAIL;
    if (type == KW_DATA_TYPE_DATA || type == KW_DATA_TYPE_ARRAY) holders.push_back(std::move(k));
  }
  return WriteInTransaction([&] {
    for (const auto& key : holders)
      if (!WriteFieldRow(root, key.c_str())) return false;
    return true;
  });
}

// Loaded records stay in m_records while the store lives, so two callers asking for the same one
// get the same Root and see each other's changes. A Root enters the map only once it is loaded or
// inserted, so a failure is not remembered.
HRESULT AccountStore::FindRecord(const std::u16string& module, const std::u16string& store, DWORD key, bool create,
                                 std::shared_ptr<Root>* out) {
  const auto id = std::make_tuple(module, store, key);
  if (auto it = m_records.find(id); it != m_records.end()) {
    *out = it->second;
    return S_OK;
  }
  auto root = std::make_shared<Root>();
  root->kind = Root::Kind::StoreRecord;
  root->module = module;
  root->store = store;
  root->key = key;

  Statement st(Prepared("SELECT rowid, v FROM records WHERE module = ? AND store = ? AND k = ?"));
  if (!st.BindText(1, module) || !st.BindText(2, store) || !st.BindInt(3, key)) return E_FAIL;
  const int rc = st.Step();
  if (rc == SQLITE_ROW) {
    root->rowId = st.ColumnInt(0);
    // Two stored forms: the mark sends the reader to the fields table, and any other value is the
    // encoded record itself, which keeps that form until it is next written.
    if (st.ColumnView(1) == kFieldRowsMark) {
      if (!Util::Data::CreateKwData(root->inner.put())) return E_OUTOFMEMORY;
      root->fieldRows = true;
      Statement rows(Prepared("SELECT key, pos, v FROM fields WHERE rid = ? ORDER BY pos"));
      if (!rows.BindInt(1, root->rowId)) return E_FAIL;
      int step = SQLITE_ROW;
      while ((step = rows.Step()) == SQLITE_ROW) {
        const std::u16string field = rows.ColumnText(0);
        // Rows at 0, 2 and 5 leave nextPos at 6, so a new field sorts after those already there.
        root->nextPos = std::max(root->nextPos, rows.ColumnInt(1) + 1);
        // A damaged record is not overwritten with an empty one.
        if (!DecodeField(rows.ColumnView(2), field.c_str(), root->inner.get())) return E_FAIL;
      }
      // Any other ending means that some fields were not read. Handing out the partial record
      // would let a later Persist delete the rest.
      if (step != SQLITE_DONE) return E_FAIL;
    } else {
      root->inner = DecodeRecord(st.ColumnBlob(1));
      if (!root->inner) return E_FAIL;
    }
  } else if (rc != SQLITE_DONE || !create) {
    // Only SQLITE_DONE says that the record is missing; a read error must not lead to an insert.
    return E_FAIL;
  } else {
    if (!Util::Data::CreateKwData(root->inner.put())) return E_OUTOFMEMORY;
    // The new row holds the mark and has no field rows, which reads back as an empty record.
    KW_RETURN_IF_FAILED(WriteInTransaction([&] {
      Statement made(Prepared("INSERT INTO records(module, store, k, v) VALUES(?, ?, ?, ?)"));
      if (!made.BindText(1, module) || !made.BindText(2, store) || !made.BindInt(3, key) ||
          !made.BindBlob(4, std::string(kFieldRowsMark)) || made.Step() != SQLITE_DONE)
        return false;
      root->rowId = sqlite3_last_insert_rowid(m_db);
      return true;
    }));
    root->fieldRows = true;
  }
  m_records[id] = root;
  *out = std::move(root);
  return S_OK;
}

// Looks in the map, then in the table, and inserts last. SQLite picks the id itself as the insert
// leaves it out, starting from 1 in an empty table, so 0 stays free for the top level.
HRESULT AccountStore::OpenNode(int64_t parent, const std::u16string& name, int64_t* id) {
  const auto key = std::make_pair(parent, name);
  if (auto it = m_nodeIds.find(key); it != m_nodeIds.end()) {
    *id = it->second;
    return S_OK;
  }
  {
    // Prepared for this call alone, as the answer goes into m_nodeIds and the same name is not
    // looked up again. The block ends the SELECT before the transaction below begins.
    Statement st(m_db, "SELECT id FROM nodes WHERE parent = ? AND name = ?");
    if (!st.BindInt(1, parent) || !st.BindText(2, name)) return E_FAIL;
    const int rc = st.Step();
    if (rc == SQLITE_ROW) {
      *id = st.ColumnInt(0);
      m_nodeIds[key] = *id;
      return S_OK;
    }
    if (rc != SQLITE_DONE) return E_FAIL;
  }
  int64_t made = 0;
  KW_RETURN_IF_FAILED(WriteInTransaction([&] {
    Statement st(m_db, "INSERT INTO nodes(parent, name, v) VALUES(?, ?, ?)");
    if (!st.BindInt(1, parent) || !st.BindText(2, name) || !st.BindBlob(3, EmptyRecordBytes()) ||
        st.Step() != SQLITE_DONE)
      return false;
    made = sqlite3_last_insert_rowid(m_db);
    return true;
  }));
  // Remembered only after the commit, since the id of a rolled back insert would name no row.
  m_nodeIds[key] = made;
  *id = made;
  return S_OK;
}

HRESULT AccountStore::NodeValues(int64_t id, std::shared_ptr<Root>* out) {
  if (auto it = m_nodeValues.find(id); it != m_nodeValues.end()) {
    *out = it->second;
    return S_OK;
  }
  Statement st(m_db, "SELECT v FROM nodes WHERE id = ?");
  // An id without a row fails here rather than making one; nodes are made by OpenNode.
  if (!st.BindInt(1, id) || st.Step() != SQLITE_ROW) return E_FAIL;
  auto root = std::make_shared<Root>();
  root->kind = Root::Kind::NodeValues;
  root->nodeId = id;
  root->inner = DecodeRecord(st.ColumnBlob(0));
  if (!root->inner) return E_FAIL;
  m_nodeValues[id] = root;
  *out = std::move(root);
  return S_OK;
}

// Changes only the records loaded in memory and writes nothing to the database.
void AccountStore::DropSessionKeys() {
  auto drop = [](IKwData* record) {
    long count = 0;
    if (!record || FAILED(record->GetCount(&count))) return;
    // Names are gathered first, since removing inside the loop could shift the indexes: with @a
    // and @b, removing index 0 would move @b to 0 while the loop goes on to 1.
    std::vector<std::u16string> keys;
    for (long i = 0; i < count; ++i) {
      BSTR key = nullptr;
      if (SUCCEEDED(record->GetKeyAt(i, &key))) {
        std::u16string k(kw::BstrView(key));
        SysFreeString(key);
        if (!k.empty() && k[0] == u'@') keys.push_back(std::move(k));
      }
    }
    for (const auto& k : keys) record->RemoveKey(k.c_str());
  };
  for (auto& [id, root] : m_records) drop(root->inner.get());
  for (auto& [id, root] : m_nodeValues) {
    drop(root->inner.get());
    // The records directly under a node's values are what callers treat as records.
    long count = 0;
    // Counted after the drop above, which may have removed keys.
    if (FAILED(root->inner->GetCount(&count))) continue;
    for (long i = 0; i < count; ++i) {
      BSTR key = nullptr;
      if (FAILED(root->inner->GetKeyAt(i, &key))) continue;
      ComPtr<IKwData> nested;
      if (SUCCEEDED(root->inner->GetData(key, nested.put())) && nested) drop(nested.get());
      SysFreeString(key);
    }
  }
}

bool AccountStore::LimitPages(long pages) {
  const std::string sql = "PRAGMA max_page_count=" + std::to_string(pages > 0 ? pages : 1073741823L);
  return Exec(sql.c_str());
}

}  // namespace kw::stores
