// One account's store database and its live records, shared by both store services of the account
// and by every record handed out from them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kw::stores {

// One stored record: a store's record of a key, or a node's values. inner is the plain record the
// handed-out objects wrap. A node's values are written whole on every change; a store record is kept
// one row per top-level field, so that writing one field costs the same whatever the record holds.
struct Root {
  enum class Kind { StoreRecord, NodeValues };
  Kind kind = Kind::StoreRecord;
  std::u16string module;  // StoreRecord
  std::u16string store;   // StoreRecord
  DWORD key = 0;          // StoreRecord
  int64_t nodeId = 0;     // NodeValues
  int64_t rowId = 0;      // StoreRecord: its row in the records table
  bool fieldRows = false; // StoreRecord: its fields are rows (else one whole value from an older store)
  int64_t nextPos = 0;    // StoreRecord: the position a new field row takes
  ComPtr<IKwData> inner;
  // The live wrapper of each plain record or list inside (identity of the plain object to the
  // wrapper's; neither is held), so that a record read twice is the same object.
  std::unordered_map<IUnknown*, IUnknown*> wrappers;
};

class AccountStore {
 public:
  // The account's store, opened (and its database made) on first use and shared while held.
  static std::shared_ptr<AccountStore> Get(DWORD accountUin);
  // The store when one is open.
  static std::shared_ptr<AccountStore> Find(DWORD accountUin);

  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  // Each write is one transaction; a failure leaves the stored record as it was.
  // The whole record.
  HRESULT Persist(Root& root);
  // One top-level field of the record, changed or removed.
  HRESULT PersistField(Root& root, LPCWSTR key);
  // Several top-level fields of the record, changed or removed, in one transaction.
  HRESULT PersistFields(Root& root, const std::vector<std::u16string>& keys);
  // A record or list somewhere inside the record: every top-level field that holds one (a record may
  // be held under more than one key).
  HRESULT PersistNested(Root& root);

  // The record of (module, store, key): E_FAIL when missing and create is false; made (empty) and
  // stored when missing and create is true.
  HRESULT FindRecord(const std::u16string& module, const std::u16string& store, DWORD key, bool create,
                     std::shared_ptr<Root>* out);
  // The node name under parent (0 for the top level), made when missing.
  HRESULT OpenNode(int64_t parent, const std::u16string& name, int64_t* id);
  HRESULT NodeValues(int64_t id, std::shared_ptr<Root>* out);

  // Drops the "@" fields of every live record.
  void DropSessionKeys();
  bool LimitPages(long pages);

 private:
  AccountStore() = default;
  bool Open(DWORD accountUin);
  // Opens (or makes) the database and its tables: an SQLite result code.
  int OpenDatabase(const std::string& native);
  bool Exec(const char* sql);
  HRESULT WriteInTransaction(const std::function<bool()>& write);
  // The prepared statement of sql (a literal), kept for the life of the database.
  sqlite3_stmt* Prepared(const char* sql);
  bool WriteFieldRow(Root& root, LPCWSTR key);
  std::shared_ptr<Root> Adopt(std::shared_ptr<Root> root);

  sqlite3* m_db = nullptr;
  std::map<const char*, sqlite3_stmt*> m_prepared;
  std::map<std::tuple<std::u16string, std::u16string, DWORD>, std::shared_ptr<Root>> m_records;
  std::map<std::pair<int64_t, std::u16string>, int64_t> m_nodeIds;
  std::map<int64_t, std::shared_ptr<Root>> m_nodeValues;
};

}  // namespace kw::stores
