#include "AccountStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "RecordCodec.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/UserStores.h"

namespace kw::stores {
namespace {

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
  while (ok && pos < folder.size()) {
    while (pos < folder.size() && folder[pos] == '/') ++pos;
    const size_t end = folder.find('/', pos);
    const std::string name = folder.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? folder.size() : end;
    if (name.empty()) break;
    int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && (::mkdirat(dir, name.c_str(), 0700) == 0 || errno == EEXIST))
      next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
    ok = dir >= 0;
  }
  if (dir >= 0) ::close(dir);
  return ok;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return m_stmt != nullptr; }
  sqlite3_stmt* get() const { return m_stmt; }

  // Texts are bound as their UTF-16 bytes, so that names match exactly whatever they hold.
  bool BindText(int i, const std::u16string& s) {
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

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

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
  return it == Registry().end() ? nullptr : it->second.lock();
}

std::shared_ptr<AccountStore> AccountStore::Get(DWORD accountUin) {
  if (auto existing = Find(accountUin)) return existing;
  std::shared_ptr<AccountStore> store(new AccountStore());
  if (!store->Open(accountUin)) return nullptr;
  Registry()[accountUin] = store;
  return store;
}

AccountStore::~AccountStore() {
  m_records.clear();
  m_nodeValues.clear();
  if (m_db) sqlite3_close_v2(m_db);
}

bool AccountStore::Open(DWORD accountUin) {
  std::string native;
  if (!kw::ResolvePath(kw::UserStoreDatabasePath(accountUin), &native, kw::PathUse::Write)) return false;
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos || !MakeFoldersBelowRoot(native.substr(0, slash))) return false;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(native.c_str(), &m_db, flags, nullptr) != SQLITE_OK) return false;
  ::chmod(native.c_str(), 0600);
  sqlite3_busy_timeout(m_db, 2000);
  return Exec("PRAGMA synchronous=FULL") &&
         Exec("CREATE TABLE IF NOT EXISTS records(module BLOB NOT NULL, store BLOB NOT NULL, k INTEGER NOT NULL,"
              " v BLOB NOT NULL, PRIMARY KEY(module, store, k))") &&
         Exec("CREATE TABLE IF NOT EXISTS nodes(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL,"
              " v BLOB NOT NULL, UNIQUE(parent, name))");
}

bool AccountStore::Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

HRESULT AccountStore::WriteInTransaction(const std::function<bool()>& write) {
  if (!Exec("BEGIN IMMEDIATE")) return E_FAIL;
  if (!write() || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return E_FAIL;
  }
  return S_OK;
}

HRESULT AccountStore::Persist(const Root& root) {
  std::string bytes;
  // A node's values hold records of their own; their "@" keys are session keys too.
  const int sessionLevels = root.kind == Root::Kind::NodeValues ? 2 : 1;
  if (!root.inner || !EncodeRecord(root.inner.get(), &bytes, sessionLevels)) return E_FAIL;
  return WriteInTransaction([&] {
    if (root.kind == Root::Kind::StoreRecord) {
      Statement st(m_db, "INSERT OR REPLACE INTO records(module, store, k, v) VALUES(?, ?, ?, ?)");
      return st.BindText(1, root.module) && st.BindText(2, root.store) && st.BindInt(3, root.key) &&
             st.BindBlob(4, bytes) && st.Step() == SQLITE_DONE;
    }
    Statement st(m_db, "UPDATE nodes SET v = ? WHERE id = ?");
    return st.BindBlob(1, bytes) && st.BindInt(2, root.nodeId) && st.Step() == SQLITE_DONE &&
           sqlite3_changes(m_db) == 1;
  });
}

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

  Statement st(m_db, "SELECT v FROM records WHERE module = ? AND store = ? AND k = ?");
  if (!st.BindText(1, module) || !st.BindText(2, store) || !st.BindInt(3, key)) return E_FAIL;
  const int rc = st.Step();
  if (rc == SQLITE_ROW) {
    root->inner = DecodeRecord(st.ColumnBlob(0));
    // A damaged record is not overwritten with an empty one.
    if (!root->inner) return E_FAIL;
  } else if (rc != SQLITE_DONE || !create) {
    return E_FAIL;
  } else {
    if (!Util::Data::CreateKwData(root->inner.put())) return E_OUTOFMEMORY;
    KW_RETURN_IF_FAILED(Persist(*root));
  }
  m_records[id] = root;
  *out = std::move(root);
  return S_OK;
}

HRESULT AccountStore::OpenNode(int64_t parent, const std::u16string& name, int64_t* id) {
  const auto key = std::make_pair(parent, name);
  if (auto it = m_nodeIds.find(key); it != m_nodeIds.end()) {
    *id = it->second;
    return S_OK;
  }
  {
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

void AccountStore::DropSessionKeys() {
  auto drop = [](IKwData* record) {
    long count = 0;
    if (!record || FAILED(record->GetCount(&count))) return;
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
