// The two per-account store services and the objects they open.
#include <memory>
#include <string>

#include "AccountStore.h"
#include "StoredObjects.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/UserStores.h"

namespace kw::stores {
namespace {

// Serves each account's persistent stores through two services that share the shape of holding one
// AccountStore and handing it to the objects they open. The data store service opens named stores
// whose records are found by number; the storage service opens a tree of named nodes, each with
// one record of values. Reads and writes both go through the wrappers from WrapRecord, so a change
// made by a caller reaches the stored record without a separate save call. Out pointers for
// objects are cleared before any other work.
bool IsName(LPCWSTR name) { return name && *name; }

class CDataStore : public HostObject<IKwDataStore> {
 public:
  CDataStore(std::shared_ptr<AccountStore> store, std::u16string module, std::u16string name)
      : m_store(std::move(store)), m_module(std::move(module)), m_name(std::move(name)) {}

  HRESULT GetRecord(DWORD key, IKwData** record) override { return Get(key, false, record); }
  HRESULT GetOrCreateRecord(DWORD key, IKwData** record) override { return Get(key, true, record); }

 private:
  // Looks the record up again on each call, with create telling FindRecord whether a missing one
  // may be made. A failed lookup returns its own code and leaves *record null.
  HRESULT Get(DWORD key, bool create, IKwData** record) {
    if (!record) return E_POINTER;
    *record = nullptr;
    std::shared_ptr<Root> root;
    KW_RETURN_IF_FAILED(m_store->FindRecord(m_module, m_name, key, create, &root));
    // The wrapper is given the root as well as the plain record, because a change has to be
    // written back as part of the whole root.
    return WrapRecord(m_store, root, root->inner.get(), record);
  }

  std::shared_ptr<AccountStore> m_store;
  std::u16string m_module;
  std::u16string m_name;
};

class CUserDataStoreService : public HostObject<IKwUserDataStore> {
 public:
  explicit CUserDataStoreService(std::shared_ptr<AccountStore> store) : m_store(std::move(store)) {}

  HRESULT OpenStore(LPCWSTR moduleName, LPCWSTR storeName, IKwDataStore** store) override {
    if (!store) return E_POINTER;
    *store = nullptr;
    // Null and empty names are both refused here, so a CDataStore never carries an empty module or
    // store name.
    if (!IsName(moduleName) || !IsName(storeName)) return E_INVALIDARG;
    // Only the names are recorded, copied into strings so that the caller's buffers need not
    // outlive the call. The AccountStore is first asked for anything when a record is fetched, so
    // a successful open says nothing about what the store holds.
    auto opened = kw::MakeObject<CDataStore>(m_store, std::u16string(moduleName), std::u16string(storeName));
    if (!opened) return E_OUTOFMEMORY;
    *store = opened.Detach();
    return S_OK;
  }

 private:
  std::shared_ptr<AccountStore> m_store;
};

// A node keeps just its id and the shared store. Every value call fetches the values record afresh
// through GetValues and passes the work on, so several objects opened for one id hold no state
// that could drift apart.
class CStorageNode : public HostObject<IKwStorageNode> {
 public:
  CStorageNode(std::shared_ptr<AccountStore> store, int64_t id) : m_store(std::move(store)), m_id(id) {}

  // Does the same as CreateChildNode: both go through Child to OpenNode, and the result does not
  // tell whether the node was there before.
  HRESULT GetChildNode(LPCWSTR name, IKwStorageNode** child) override { return Child(name, child); }
  HRESULT CreateChildNode(LPCWSTR name, IKwStorageNode** child) override { return Child(name, child); }

  HRESULT GetStr(LPCWSTR key, BSTR* value) override {
    ComPtr<IKwData> values;
    KW_RETURN_IF_FAILED(GetValues(values.put()));
    return values->GetStr(key, value);
  }
  HRESULT SetStr(LPCWSTR key, LPCWSTR value) override {
    ComPtr<IKwData> values;
    KW_RETURN_IF_FAILED(GetValues(values.put()));
    return values->SetStr(key, value);
  }
  // Gets the record under key, making an empty one when there is none, so despite its name this
  // call can write. For example, a key that holds a number gives E_FAIL and keeps its value, while
  // an absent key gets a new record.
  HRESULT GetData(LPCWSTR key, IKwData** record) override {
    if (!record) return E_POINTER;
    *record = nullptr;
    // Checked here because key is used for several calls below; unlike node names, an empty key is
    // let through.
    if (!key) return E_INVALIDARG;
    ComPtr<IKwData> values;
    KW_RETURN_IF_FAILED(GetValues(values.put()));
    BOOL exists = FALSE;
    KW_RETURN_IF_FAILED(values->HasKey(key, &exists));
    if (exists) {
      // A stored null record counts as missing; another kind is not replaced.
      DWORD kind = 0;
      ComPtr<IKwDataReadEx> typed;
      if (SUCCEEDED(values->QueryInterface(typed.put())) && SUCCEEDED(typed->GetValueType(key, &kind)) &&
          kind != KW_DATA_TYPE_DATA)
        return E_FAIL;
      if (SUCCEEDED(values->GetData(key, record)) && *record) return S_OK;
    }
    ComPtr<IKwData> made;
    if (!Util::Data::CreateKwData(made.put())) return E_OUTOFMEMORY;
    // The new record is stored first and then read back through the wrapper. Returning made itself
    // would give the caller a plain record whose later changes are not written by the store.
    KW_RETURN_IF_FAILED(values->SetData(key, made.get()));
    return values->GetData(key, record);
  }
  HRESULT GetArray(LPCWSTR key, IKwArray** list) override {
    ComPtr<IKwData> values;
    KW_RETURN_IF_FAILED(GetValues(values.put()));
    return values->GetArray(key, list);
  }
  HRESULT GetOrCreateArray(LPCWSTR key, IKwArray** list) override {
    ComPtr<IKwData> values;
    KW_RETURN_IF_FAILED(GetValues(values.put()));
    return values->GetOrCreateArray(key, list);
  }
  HRESULT GetDWord(LPCWSTR key, DWORD* value) override {
    ComPtr<IKwData> values;
    KW_RETURN_IF_FAILED(GetValues(values.put()));
    return values->GetDWord(key, value);
  }
  HRESULT SetDWord(LPCWSTR key, DWORD value) override {
    ComPtr<IKwData> values;
    KW_RETURN_IF_FAILED(GetValues(values.put()));
    return values->SetDWord(key, value);
  }
  HRESULT RemoveKey(LPCWSTR key) override {
    ComPtr<IKwData> values;
    KW_RETURN_IF_FAILED(GetValues(values.put()));
    return values->RemoveKey(key);
  }
  // The shared step under all the value calls: finds the root for this node's id and wraps its top
  // record. Callers outside may also use it to work on the whole record at once.
  HRESULT GetValues(IKwData** values) override {
    if (!values) return E_POINTER;
    *values = nullptr;
    std::shared_ptr<Root> root;
    KW_RETURN_IF_FAILED(m_store->NodeValues(m_id, &root));
    return WrapRecord(m_store, root, root->inner.get(), values);
  }

 private:
  HRESULT Child(LPCWSTR name, IKwStorageNode** child) {
    if (!child) return E_POINTER;
    *child = nullptr;
    if (!IsName(name)) return E_INVALIDARG;
    int64_t id = 0;
    // This node's id is the parent for the lookup, so the same name under two nodes is looked up
    // separately.
    KW_RETURN_IF_FAILED(m_store->OpenNode(m_id, name, &id));
    auto node = kw::MakeObject<CStorageNode>(m_store, id);
    if (!node) return E_OUTOFMEMORY;
    *child = node.Detach();
    return S_OK;
  }

  std::shared_ptr<AccountStore> m_store;
  int64_t m_id;
};

class CUserStorageService : public HostObject<IKwUserStorage> {
 public:
  explicit CUserStorageService(std::shared_ptr<AccountStore> store) : m_store(std::move(store)) {}

  // Opens a top-level node. The two unnamed DWORD arguments are accepted and ignored.
  HRESULT OpenNode(LPCWSTR name, DWORD, DWORD, IKwStorageNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    if (!IsName(name)) return E_INVALIDARG;
    int64_t id = 0;
    // Parent 0 stands for the top of the tree; children pass their own node's id instead.
    KW_RETURN_IF_FAILED(m_store->OpenNode(0, name, &id));
    auto opened = kw::MakeObject<CStorageNode>(m_store, id);
    if (!opened) return E_OUTOFMEMORY;
    *node = opened.Detach();
    return S_OK;
  }

 private:
  std::shared_ptr<AccountStore> m_store;
};

// Builds either service over the account's store. The local pointer holds one reference and
// QueryInterface adds the caller's, so when riid is not supported the new object is released on
// return and *ppv stays without an object.
template <class Service>
HRESULT CreateService(DWORD accountUin, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  std::shared_ptr<AccountStore> store = AccountStore::Get(accountUin);
  // No store for the account fails the creation as a whole, so the services can use m_store
  // without a null check.
  if (!store) return E_FAIL;
  auto service = kw::MakeObject<Service>(store);
  if (!service) return E_OUTOFMEMORY;
  return service->QueryInterface(riid, ppv);
}

}  // namespace
}  // namespace kw::stores

namespace kw {

HRESULT CreateUserDataStoreService(DWORD accountUin, REFIID riid, void** ppv) {
  return stores::CreateService<stores::CUserDataStoreService>(accountUin, riid, ppv);
}

HRESULT CreateUserStorageService(DWORD accountUin, REFIID riid, void** ppv) {
  return stores::CreateService<stores::CUserStorageService>(accountUin, riid, ppv);
}

// Registers both services for one account. The lambdas take accountUin by value because they run
// after this function has returned; each run builds a new service object.
void MapUserStoreServices(DWORD accountUin) {
  MapService(IKwUserDataStore::iid,
             [accountUin](REFIID riid, void** ppv) { return CreateUserDataStoreService(accountUin, riid, ppv); });
  MapService(IKwUserStorage::iid,
             [accountUin](REFIID riid, void** ppv) { return CreateUserStorageService(accountUin, riid, ppv); });
}

// Uses Find where CreateService uses Get, and does nothing when no store is found for the account.
void StartNewStoreSession(DWORD accountUin) {
  if (auto store = stores::AccountStore::Find(accountUin)) store->DropSessionKeys();
}

// The account number is the file name, which gives every account a database file of its own.
std::u16string UserStoreDatabasePath(DWORD accountUin) {
  return u"UserDataRoot:\\Stores\\" + Util::Convert::DWordToStr(accountUin).str() + u".db";
}

namespace test {
// Returns false both when no store is found and when the store refuses the limit, so a test should
// check the result before relying on it.
bool LimitStoreDatabasePages(DWORD accountUin, long pages) {
  auto store = stores::AccountStore::Find(accountUin);
  return store && store->LimitPages(pages);
}
}  // namespace test

}  // namespace kw
