/*
 * Wraps the plain records and lists of a stored root so that a change made through them is written
 * to the store at once. Getters hand nested records and lists out wrapped with the same root, so a
 * change deep inside still reaches the store; setters take wrappers off again, so plain objects
 * hold plain objects. A setter remembers the old state, changes the plain object and writes, and
 * puts the old state back if the write fails. The root's table maps a plain object to its live
 * wrapper, so two requests for one object share a wrapper.
 */
#include "StoredObjects.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/services/KwStoredRecordUpdate.h"

namespace kw::stores {
namespace {

// Answered by the wrappers only: gives the plain object, so that a wrapper stored into a record is
// stored as the plain object it wraps.
struct IKwStoredObject : IUnknown {
  KW_INTERFACE(IUnknown, "{277C04FC-58DE-4335-B8C5-06410C1DD3D8}");  // stand-in id
  // The pointer is borrowed: it carries no reference of its own and is good only while the wrapper
  // lives.
  virtual IUnknown* PlainObject() = 0;
};

// Returns the plain object behind a wrapper, and anything else as it came, null included. Setters
// need this because a stored wrapper would tie the plain data to a store and a root.
template <class I>
ComPtr<I> Unwrapped(I* value) {
  ComPtr<I> result(value);
  if (!value) return result;
  ComPtr<IKwStoredObject> stored;
  if (SUCCEEDED(value->QueryInterface(stored.put())) && stored) {
    ComPtr<I> plain;
    if (SUCCEEDED(stored->PlainObject()->QueryInterface(I::iid, plain.put_void())) && plain) result = plain;
  }
  return result;
}

// COM promises the same IUnknown pointer for one object whichever interface is asked, so this
// pointer can serve as a map key where interface pointers may differ.
IUnknown* IdentityOf(IUnknown* p) {
  ComPtr<IUnknown> id;
  if (FAILED(p->QueryInterface(IUnknown::iid, id.put_void())) || !id) return p;
  return id.get();  // the object stays alive through the caller's reference
}

// What every wrapper shares: the store, the root it writes, its plain object and its slot in the
// root's wrapper table.
class WrapperBase {
 protected:
  // m_top is worked out from m_root and so relies on m_root being declared, and thus set, before
  // it. It is decided once and stays fixed for the wrapper's life.
  WrapperBase(std::shared_ptr<AccountStore> store, std::shared_ptr<Root> root, IUnknown* identity)
      : m_store(std::move(store)),
        m_root(std::move(root)),
        m_identity(identity),
        m_top(m_root->inner && IdentityOf(m_root->inner.get()) == identity) {}

  // The table holds a bare pointer without a reference, so it does not keep wrappers alive. That
  // is why the wrappers take themselves out in FinalRelease.
  void Register(IUnknown* self) { m_root->wrappers[m_identity] = self; }
  void Unregister(IUnknown* self) {
    auto it = m_root->wrappers.find(m_identity);
    // Removes the slot only if it still names this wrapper, so that another one registered for the
    // same object is left alone.
    if (it != m_root->wrappers.end() && it->second == self) m_root->wrappers.erase(it);
  }
  // A change went through: write it. A write that fails (a read-only folder, a full disk) undoes the
  // change in memory too, or the next write that works would save what was refused. key is the
  // top-level field changed; null means the whole record (at the top) or something inside it.
  HRESULT Changed(HRESULT hr, const std::function<void()>& undo, LPCWSTR key = nullptr) {
    // A change that itself failed is neither written nor undone.
    if (FAILED(hr)) return hr;
    HRESULT written = S_OK;
    // Only the root's own record can be written by field. A change further down goes through
    // PersistNested, and key is ignored there, as it names a field of the nested record and not of
    // the root.
    if (!IsTop())
      written = m_store->PersistNested(*m_root);
    else if (key)
      written = m_store->PersistField(*m_root, key);
    else
      written = m_store->Persist(*m_root);
    if (FAILED(written)) {
      if (undo) undo();
      return written;
    }
    // The setter's own code is returned, so a success code other than S_OK reaches the caller.
    return hr;
  }
  // Several top-level fields changed together: one write.
  HRESULT ChangedFields(const std::vector<std::u16string>& keys, const std::function<void()>& undo) {
    const HRESULT written = IsTop() ? m_store->PersistFields(*m_root, keys) : m_store->PersistNested(*m_root);
    if (FAILED(written) && undo) undo();
    return written;
  }
  bool IsTop() const { return m_top; }
  HRESULT Wrap(IKwData* plain, IKwData** out) { return WrapRecord(m_store, m_root, plain, out); }
  HRESULT Wrap(IKwArray* plain, IKwArray** out) { return WrapList(m_store, m_root, plain, out); }
  // An interface value: a record or list is handed out wrapped.
  HRESULT WrapInterface(IUnknown* object, REFIID riid, void** value) {
    ComPtr<IKwData> record;
    if (SUCCEEDED(object->QueryInterface(record.put())) && record) {
      ComPtr<IKwData> wrapped;
      KW_RETURN_IF_FAILED(Wrap(record.get(), wrapped.put()));
      return wrapped->QueryInterface(riid, value);
    }
    ComPtr<IKwArray> list;
    if (SUCCEEDED(object->QueryInterface(list.put())) && list) {
      ComPtr<IKwArray> wrapped;
      KW_RETURN_IF_FAILED(Wrap(list.get(), wrapped.put()));
      return wrapped->QueryInterface(riid, value);
    }
    return object->QueryInterface(riid, value);
  }

  std::shared_ptr<AccountStore> m_store;
  std::shared_ptr<Root> m_root;
  IUnknown* m_identity;  // the plain object's identity; the plain object is held by the wrapper
  bool m_top;            // wraps the root's own record
};

// What a record held before a change: one field, or every field.
class RecordBefore {
 public:
  // The field key (absent or not).
  RecordBefore(IKwData* record, LPCWSTR key) : m_record(record), m_key(key ? key : u"") {
    // m_had stays false for a key that was absent, and Restore then removes the key that the
    // change added.
    if (key && Util::Data::CreateKwData(m_copy.put())) m_had = Util::Data::CopyKwDataField(record, key, m_copy.get());
  }
  // Every field, in order.
  explicit RecordBefore(IKwData* record) : m_record(record), m_whole(true) {
    if (Util::Data::CreateKwData(m_copy.put())) m_had = SUCCEEDED(record->CopyTo(m_copy.get()));
  }
  void Restore() const {
    if (m_whole) {
      // Without a full copy the record is left as it is; clearing it here would lose everything.
      if (!m_had) return;
      m_record->Clear();
      m_copy->CopyTo(m_record);
    } else if (m_had) {
      Util::Data::CopyKwDataField(m_copy.get(), m_key.c_str(), m_record);  // in place: the order stays
    } else {
      m_record->RemoveKey(m_key.c_str());
    }
  }

 private:
  // Not counted, so a snapshot must not outlive the record. The wrappers use snapshots only within
  // one method call, while m_plain holds the record.
  IKwData* m_record;
  std::u16string m_key;
  ComPtr<IKwData> m_copy;
  bool m_whole = false;
  bool m_had = false;
};

// What a list held before a change: every item, in order.
class ListBefore {
 public:
  explicit ListBefore(IKwArray* list) : m_list(list) {
    if (Util::Data::CreateKwArray(m_copy.put())) m_had = SUCCEEDED(list->CopyTo(m_copy.get()));
  }
  void Restore() const {
    if (!m_had) return;
    m_list->Clear();
    m_copy->CopyTo(m_list);
  }

 private:
  IKwArray* m_list;
  ComPtr<IKwArray> m_copy;
  bool m_had = false;
};

class CStoredRecord : public HostObject<IKwData, IKwDataReadEx, IKwStoredObject, IKwStoredRecordUpdate>,
                      private WrapperBase {
 public:
  // The base is initialised before m_plain, so the identity is read while plain still holds the
  // object; moving it first would leave nothing to ask.
  CStoredRecord(std::shared_ptr<AccountStore> store, std::shared_ptr<Root> root, ComPtr<IKwData> plain)
      : WrapperBase(std::move(store), std::move(root), IdentityOf(plain.get())), m_plain(std::move(plain)) {
    // Optional: m_plainEx stays null if the plain record has no typed reading, and GetValueType
    // then returns E_NOTIMPL.
    m_plain->QueryInterface(m_plainEx.put());
    // The class has several interface bases, so its IUnknown pointer depends on the cast.
    // Unregister compares pointers and must therefore use the same cast as here.
    Register(static_cast<IKwData*>(this));
  }
  void FinalRelease() override { Unregister(static_cast<IKwData*>(this)); }

  IUnknown* PlainObject() override { return m_plain.get(); }

  // IKwDataRead
  HRESULT GetBool(LPCWSTR key, BOOL* value) override { return m_plain->GetBool(key, value); }
  HRESULT GetByte(LPCWSTR key, BYTE* value) override { return m_plain->GetByte(key, value); }
  HRESULT GetWord(LPCWSTR key, WORD* value) override { return m_plain->GetWord(key, value); }
  HRESULT GetDWord(LPCWSTR key, DWORD* value) override { return m_plain->GetDWord(key, value); }
  HRESULT GetInt(LPCWSTR key, int* value) override { return m_plain->GetInt(key, value); }
  HRESULT GetInt64(LPCWSTR key, INT64* value) override { return m_plain->GetInt64(key, value); }
  HRESULT GetStr(LPCWSTR key, BSTR* value) override { return m_plain->GetStr(key, value); }
  HRESULT GetBuf(LPCWSTR key, IKwBuffer** value) override { return m_plain->GetBuf(key, value); }
  HRESULT GetData(LPCWSTR key, IKwData** value) override {
    if (!value) return E_POINTER;
    ComPtr<IKwData> plain;
    KW_RETURN_IF_FAILED(m_plain->GetData(key, plain.put()));
    if (!plain) return E_FAIL;
    // Wrapped with this record's root, so a change to the nested record writes that root.
    return Wrap(plain.get(), value);
  }
  HRESULT GetArray(LPCWSTR key, IKwArray** value) override {
    if (!value) return E_POINTER;
    ComPtr<IKwArray> plain;
    KW_RETURN_IF_FAILED(m_plain->GetArray(key, plain.put()));
    if (!plain) return E_FAIL;
    return Wrap(plain.get(), value);
  }
  HRESULT GetGuid(LPCWSTR key, GUID* value) override { return m_plain->GetGuid(key, value); }
  HRESULT GetInterface(LPCWSTR key, REFIID riid, void** value) override {
    if (!value) return E_POINTER;
    ComPtr<IUnknown> object;
    KW_RETURN_IF_FAILED(m_plain->GetInterface(key, IUnknown::iid, object.put_void()));
    if (!object) return E_FAIL;
    return WrapInterface(object.get(), riid, value);
  }
  // A target of the stores writes itself through its own setters.
  HRESULT CopyTo(IKwData* target) override { return m_plain->CopyTo(target); }
  HRESULT GetArrayRead(LPCWSTR key, IKwArray** value) override { return GetArray(key, value); }
  HRESULT HasKey(LPCWSTR key, BOOL* exists) override { return m_plain->HasKey(key, exists); }
  HRESULT GetCount(long* count) override { return m_plain->GetCount(count); }
  HRESULT GetKeyAt(long index, BSTR* key) override { return m_plain->GetKeyAt(index, key); }

  // IKwDataReadEx
  HRESULT GetValueType(LPCWSTR key, DWORD* type) override {
    return m_plainEx ? m_plainEx->GetValueType(key, type) : E_NOTIMPL;
  }

  // IKwData
  HRESULT SetBool(LPCWSTR key, BOOL value) override {
    return ChangeField(key, [&] { return m_plain->SetBool(key, value); });
  }
  HRESULT SetByte(LPCWSTR key, BYTE value) override {
    return ChangeField(key, [&] { return m_plain->SetByte(key, value); });
  }
  HRESULT SetWord(LPCWSTR key, WORD value) override {
    return ChangeField(key, [&] { return m_plain->SetWord(key, value); });
  }
  HRESULT SetDWord(LPCWSTR key, DWORD value) override {
    return ChangeField(key, [&] { return m_plain->SetDWord(key, value); });
  }
  HRESULT SetInt(LPCWSTR key, int value) override {
    return ChangeField(key, [&] { return m_plain->SetInt(key, value); });
  }
  HRESULT SetStr(LPCWSTR key, LPCWSTR value) override {
    return ChangeField(key, [&] { return m_plain->SetStr(key, value); });
  }
  HRESULT SetArray(LPCWSTR key, IKwArray* value) override {
    // The temporary from Unwrapped holds its reference until the end of the full statement, that
    // is, until SetArray has returned. The same holds for the other setters that unwrap.
    return ChangeField(key, [&] { return m_plain->SetArray(key, Unwrapped(value).get()); });
  }
  HRESULT SetInt64(LPCWSTR key, INT64 value) override {
    return ChangeField(key, [&] { return m_plain->SetInt64(key, value); });
  }
  HRESULT SetInterface(LPCWSTR key, IUnknown* value) override {
    return ChangeField(key, [&] { return m_plain->SetInterface(key, Unwrapped(value).get()); });
  }
  HRESULT SetData(LPCWSTR key, IKwData* value) override {
    return ChangeField(key, [&] { return m_plain->SetData(key, Unwrapped(value).get()); });
  }
  HRESULT SetBuf(LPCWSTR key, const BYTE* data, DWORD length) override {
    return ChangeField(key, [&] { return m_plain->SetBuf(key, data, length); });
  }
  HRESULT SetBuffer(LPCWSTR key, IKwBuffer* value) override {
    return ChangeField(key, [&] { return m_plain->SetBuffer(key, value); });
  }
  HRESULT SetGuid(LPCWSTR key, REFGUID value) override {
    return ChangeField(key, [&] { return m_plain->SetGuid(key, value); });
  }
  HRESULT SetStrLen(LPCWSTR key, LPCWSTR value, DWORD length) override {
    return ChangeField(key, [&] { return m_plain->SetStrLen(key, value, length); });
  }
  HRESULT RemoveKey(LPCWSTR key) override {
    // A snapshot of the whole record, although one key goes: setting a removed field again would
    // not bring back its place in the order.
    const RecordBefore before(m_plain.get());
    const HRESULT hr = m_plain->RemoveKey(key);
    // Only S_OK leads to a write. A failure or another success code is returned with the store
    // untouched.
    return hr == S_OK ? Changed(hr, [&] { before.Restore(); }, key) : hr;
  }
  HRESULT Clear() override {
    const RecordBefore before(m_plain.get());
    // No key is given, so at the top the whole record is written.
    return Changed(m_plain->Clear(), [&] { before.Restore(); });
  }
  // IKwStoredRecordUpdate
  HRESULT SetFields(IKwDataRead* values) override {
    if (!values) return E_INVALIDARG;
    long count = 0;
    KW_RETURN_IF_FAILED(values->GetCount(&count));
    std::vector<std::u16string> keys;
    keys.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) {
      BSTR key = nullptr;
      KW_RETURN_IF_FAILED(values->GetKeyAt(i, &key));
      keys.emplace_back(kw::BstrView(key));
      SysFreeString(key);
    }
    std::vector<std::unique_ptr<RecordBefore>> before;
    before.reserve(keys.size());
    // All snapshots are taken before any field changes, so each holds the state from before the
    // call.
    for (const auto& key : keys) before.push_back(std::make_unique<RecordBefore>(m_plain.get(), key.c_str()));
    auto undo = [&] {
      for (auto it = before.rbegin(); it != before.rend(); ++it) (*it)->Restore();
    };
    for (const auto& key : keys) {
      const HRESULT hr = CopyField(values, key.c_str());
      if (FAILED(hr)) {
        // Fields copied before the failing one are already in the plain record and have to be
        // taken back; nothing has been written yet.
        undo();
        return hr;
      }
    }
    return ChangedFields(keys, undo);
  }

  HRESULT GetOrCreateArray(LPCWSTR key, IKwArray** value) override {
    if (!key) return E_INVALIDARG;
    if (!value) return E_POINTER;
    BOOL existed = FALSE;
    KW_RETURN_IF_FAILED(m_plain->HasKey(key, &existed));
    ComPtr<IKwArray> plain;
    KW_RETURN_IF_FAILED(m_plain->GetOrCreateArray(key, plain.put()));
    // Only a newly made array is a change. If the key existed there is nothing to write, and if
    // the write fails the new key is removed again.
    if (!existed) KW_RETURN_IF_FAILED(Changed(S_OK, [&] { m_plain->RemoveKey(key); }, key));
    return Wrap(plain.get(), value);
  }

 private:
  // The snapshot must come before set() runs. set() is called while the arguments for Changed are
  // built, so the plain record has already changed when the write starts.
  template <class Set>
  HRESULT ChangeField(LPCWSTR key, Set&& set) {
    const RecordBefore before(m_plain.get(), key);
    return Changed(set(), [&] { before.Restore(); }, key);
  }

  // One field of values set on the plain record; a wrapper given as a value is stored as what it wraps.
  HRESULT CopyField(IKwDataRead* values, LPCWSTR key) {
    ComPtr<IKwDataReadEx> typed;
    DWORD type = KW_DATA_TYPE_NONE;
    if (SUCCEEDED(values->QueryInterface(typed.put())) && typed) typed->GetValueType(key, &type);
    if (type == KW_DATA_TYPE_DATA) {
      ComPtr<IKwData> record;
      // The result is not checked: a null record leaves the pointer empty and is stored as null
      // again.
      values->GetData(key, record.put());  // a stored null record reads as none
      return m_plain->SetData(key, Unwrapped(record.get()).get());
    }
    if (type == KW_DATA_TYPE_ARRAY) {
      ComPtr<IKwArray> list;
      values->GetArray(key, list.put());
      return m_plain->SetArray(key, Unwrapped(list.get()).get());
    }
    if (type == KW_DATA_TYPE_INTERFACE) {
      ComPtr<IUnknown> object;
      values->GetInterface(key, IUnknown::iid, object.put_void());
      return m_plain->SetInterface(key, Unwrapped(object.get()).get());
    }
    return Util::Data::CopyKwDataField(values, key, m_plain.get()) ? S_OK : E_FAIL;
  }

  ComPtr<IKwData> m_plain;
  ComPtr<IKwDataReadEx> m_plainEx;
};

// The list counterpart of CStoredRecord. Its changes pass no key, since an item has a position and
// not a field name.
class CStoredList : public HostObject<IKwArray, IKwStoredObject>, private WrapperBase {
 public:
  CStoredList(std::shared_ptr<AccountStore> store, std::shared_ptr<Root> root, ComPtr<IKwArray> plain)
      : WrapperBase(std::move(store), std::move(root), IdentityOf(plain.get())), m_plain(std::move(plain)) {
    Register(static_cast<IKwArray*>(this));
  }
  void FinalRelease() override { Unregister(static_cast<IKwArray*>(this)); }

  IUnknown* PlainObject() override { return m_plain.get(); }

  // IKwArrayRead
  HRESULT GetInterface(long index, REFIID riid, void** value) override {
    if (!value) return E_POINTER;
    ComPtr<IUnknown> object;
    KW_RETURN_IF_FAILED(m_plain->GetInterface(index, IUnknown::iid, object.put_void()));
    if (!object) return E_FAIL;
    return WrapInterface(object.get(), riid, value);
  }
  HRESULT GetData(long index, IKwData** value) override {
    if (!value) return E_POINTER;
    ComPtr<IKwData> plain;
    KW_RETURN_IF_FAILED(m_plain->GetData(index, plain.put()));
    if (!plain) return E_FAIL;
    return Wrap(plain.get(), value);
  }
  HRESULT GetCount(long* count) override { return m_plain->GetCount(count); }
  HRESULT CopyTo(IKwArray* target) override { return m_plain->CopyTo(target); }
  HRESULT GetDWord(long index, DWORD* value) override { return m_plain->GetDWord(index, value); }
  HRESULT GetStr(long index, BSTR* value) override { return m_plain->GetStr(index, value); }

  // IKwArray
  HRESULT AppendDWord(DWORD value) override { return Appended(m_plain->AppendDWord(value)); }
  HRESULT AppendData(IKwData* value) override { return Appended(m_plain->AppendData(Unwrapped(value).get())); }
  HRESULT Clear() override {
    const ListBefore before(m_plain.get());
    return Changed(m_plain->Clear(), [&] { before.Restore(); });
  }
  // The same as GetData, because the wrapper handed out already writes its own changes.
  HRESULT GetDataForChange(long index, IKwData** value) override { return GetData(index, value); }
  HRESULT AppendStr(LPCWSTR value) override { return Appended(m_plain->AppendStr(value)); }
  HRESULT AppendInterface(IUnknown* value) override {
    return Appended(m_plain->AppendInterface(Unwrapped(value).get()));
  }
  HRESULT RemoveAt(long index) override {
    // The whole list is kept, so that undoing puts the removed item back at its old position.
    const ListBefore before(m_plain.get());
    return Changed(m_plain->RemoveAt(index), [&] { before.Restore(); });
  }
  HRESULT InsertData(long index, IKwData* value) override {
    const ListBefore before(m_plain.get());
    return Changed(m_plain->InsertData(index, Unwrapped(value).get()), [&] { before.Restore(); });
  }

 private:
  // An item went on the end: a failed write takes it off again.
  HRESULT Appended(HRESULT hr) {
    return Changed(hr, [&] {
      long count = 0;
      if (SUCCEEDED(m_plain->GetCount(&count)) && count > 0) m_plain->RemoveAt(count - 1);
    });
  }

  ComPtr<IKwArray> m_plain;
};

template <class Wrapper, class I>
HRESULT WrapObject(const std::shared_ptr<AccountStore>& store, const std::shared_ptr<Root>& root, I* plain, I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!plain) return E_INVALIDARG;
  // Already a wrapper (of any root): hand it out as it is.
  ComPtr<IKwStoredObject> stored;
  // Without this test a wrapper would be wrapped again, and one change would pass through two
  // layers. It keeps its own root, even if that differs from the one given.
  if (SUCCEEDED(plain->QueryInterface(stored.put())) && stored) {
    plain->AddRef();
    *out = plain;
    return S_OK;
  }
  auto it = root->wrappers.find(IdentityOf(plain));
  // QueryInterface adds the caller's reference and picks the right interface from the IUnknown
  // pointer kept in the table.
  if (it != root->wrappers.end()) return it->second->QueryInterface(I::iid, reinterpret_cast<void**>(out));
  // The constructor enters the new wrapper in the root's table, so nothing is added to it here.
  ComPtr<Wrapper> wrapper = kw::MakeObject<Wrapper>(store, root, ComPtr<I>(plain));
  if (!wrapper) return E_OUTOFMEMORY;
  *out = static_cast<I*>(wrapper.Detach());
  return S_OK;
}

}  // namespace

HRESULT WrapRecord(const std::shared_ptr<AccountStore>& store, const std::shared_ptr<Root>& root, IKwData* plain,
                   IKwData** out) {
  return WrapObject<CStoredRecord>(store, root, plain, out);
}

HRESULT WrapList(const std::shared_ptr<AccountStore>& store, const std::shared_ptr<Root>& root, IKwArray* plain,
                 IKwArray** out) {
  return WrapObject<CStoredList>(store, root, plain, out);
}

}  // namespace kw::stores
