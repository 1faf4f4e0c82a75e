// The platform's records, lists and byte buffers.
#include "kw/plinth/KwData.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataBuild.h"

namespace {

using kw::ComPtr;
using kw::KwValue;

// No exception may cross an interface; the only one the containers throw is bad_alloc.
template <class F>
HRESULT Guarded(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT HandOutBstr(std::u16string_view text, BSTR* out) {
  BSTR b = kw::AllocBstr(text);
  if (!b) return E_OUTOFMEMORY;
  *out = b;
  return S_OK;
}

// Queries into a temporary so that a failed query leaves the caller's out as it was.
HRESULT QueryInto(IUnknown* object, REFIID riid, void** out) {
  void* p = nullptr;
  const HRESULT hr = object->QueryInterface(riid, &p);
  if (FAILED(hr)) return hr;
  *out = p;
  return hr;
}

class CKwBufferObject : public kw::HostObject<IKwBuffer> {
 public:
  HRESULT GetData(BYTE** data) override {
    if (!data) return E_POINTER;
    *data = bytes_.empty() ? nullptr : bytes_.data();
    return S_OK;
  }
  HRESULT GetLength(DWORD* size) override { return GetSize(size); }
  HRESULT CopyFrom(IKwBuffer* source) override {
    if (!source) return E_INVALIDARG;
    if (kw::SameObject(source, this)) return S_OK;
    return Guarded([&] {
      DWORD length = 0;
      BYTE* data = nullptr;
      KW_RETURN_IF_FAILED(source->GetLength(&length));
      KW_RETURN_IF_FAILED(source->GetData(&data));
      if (length && !data) return E_FAIL;
      std::vector<BYTE> copy(data, data + length);
      bytes_.swap(copy);
      return S_OK;
    });
  }
  HRESULT SetData(const BYTE* data, DWORD length) override {
    return Guarded([&] {
      // Built aside first: data may point into this buffer.
      std::vector<BYTE> copy = data ? std::vector<BYTE>(data, data + length) : std::vector<BYTE>(length, 0);
      bytes_.swap(copy);
      return S_OK;
    });
  }
  HRESULT GetSize(DWORD* size) override {
    if (!size) return E_POINTER;
    *size = static_cast<DWORD>(bytes_.size());
    return S_OK;
  }
  HRESULT Append(const BYTE* data, DWORD length) override {
    if (length > std::numeric_limits<DWORD>::max() - bytes_.size()) return E_INVALIDARG;
    return Guarded([&] {
      std::vector<BYTE> added = data ? std::vector<BYTE>(data, data + length) : std::vector<BYTE>(length, 0);
      bytes_.insert(bytes_.end(), added.begin(), added.end());
      return S_OK;
    });
  }

 private:
  std::vector<BYTE> bytes_;
};

// List items are KwValues of four kinds only: DWORD, text, record, interface.
class CKwArrayObject : public kw::HostObject<IKwArray> {
 public:
  HRESULT GetInterface(long index, REFIID riid, void** value) override {
    if (!value) return E_POINTER;
    const KwValue* item = At(index);
    if (!item) return E_INVALIDARG;
    if (auto* r = item->Get<ComPtr<IKwData>>()) return QueryInto(r->get(), riid, value);
    if (auto* o = item->Get<ComPtr<IUnknown>>()) return QueryInto(o->get(), riid, value);
    return E_FAIL;
  }
  HRESULT GetData(long index, IKwData** value) override {
    if (!value) return E_POINTER;
    const KwValue* item = At(index);
    if (!item) return E_INVALIDARG;
    auto* r = item->Get<ComPtr<IKwData>>();
    if (!r) return E_FAIL;
    return r->CopyTo(value);
  }
  HRESULT GetCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(items_.size());
    return S_OK;
  }
  HRESULT CopyTo(IKwArray* target) override {
    if (!target) return E_INVALIDARG;
    return Guarded([&] {
      // A snapshot: the target may be this list, or change it while appending.
      const std::vector<KwValue> items = items_;
      for (const KwValue& item : items) KW_RETURN_IF_FAILED(item.AppendTo(target));
      return S_OK;
    });
  }
  HRESULT GetDWord(long index, DWORD* value) override {
    if (!value) return E_POINTER;
    const KwValue* item = At(index);
    if (!item) return E_INVALIDARG;
    auto* v = item->Get<DWORD>();
    if (!v) return E_FAIL;
    *value = *v;
    return S_OK;
  }
  HRESULT GetStr(long index, BSTR* value) override {
    if (!value) return E_POINTER;
    const KwValue* item = At(index);
    if (!item) return E_INVALIDARG;
    auto* v = item->Get<std::u16string>();
    if (!v) return E_FAIL;
    return HandOutBstr(*v, value);
  }

  HRESULT AppendDWord(DWORD value) override { return Add(KwValue(value)); }
  HRESULT AppendData(IKwData* value) override {
    if (!value) return E_INVALIDARG;
    return Add(KwValue(value));
  }
  HRESULT Clear() override {
    // Items are released after the list is consistent: a released item may call back into it.
    std::vector<KwValue> old;
    old.swap(items_);
    return S_OK;
  }
  HRESULT GetDataForChange(long index, IKwData** value) override { return GetData(index, value); }
  HRESULT AppendStr(LPCWSTR value) override {
    return Guarded([&] { return Add(KwValue(value)); });
  }
  HRESULT AppendInterface(IUnknown* value) override {
    if (!value) return E_INVALIDARG;
    return Add(KwValue(kw::Object{value}));
  }
  HRESULT RemoveAt(long index) override {
    if (!At(index)) return E_INVALIDARG;
    KwValue old = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    return S_OK;
  }
  HRESULT InsertData(long index, IKwData* value) override {
    if (!value) return E_INVALIDARG;
    if (index < 0 || static_cast<size_t>(index) > items_.size()) return E_INVALIDARG;
    return Guarded([&] {
      items_.insert(items_.begin() + index, KwValue(value));
      return S_OK;
    });
  }

 private:
  const KwValue* At(long index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
    return &items_[static_cast<size_t>(index)];
  }
  HRESULT Add(KwValue v) {
    return Guarded([&] {
      items_.push_back(std::move(v));
      return S_OK;
    });
  }

  std::vector<KwValue> items_;
};

class CKwDataObject : public kw::HostObject<IKwData, IKwDataReadEx> {
 public:
  // IKwDataRead
  HRESULT GetBool(LPCWSTR key, BOOL* value) override {
    if (key && !value) return E_POINTER;
    KwValue::BoolValue b;
    KW_RETURN_IF_FAILED(GetScalar(key, &b));
    *value = b.v;
    return S_OK;
  }
  HRESULT GetByte(LPCWSTR key, BYTE* value) override { return GetScalar(key, value); }
  HRESULT GetWord(LPCWSTR key, WORD* value) override { return GetScalar(key, value); }
  HRESULT GetDWord(LPCWSTR key, DWORD* value) override { return GetScalar(key, value); }
  HRESULT GetInt(LPCWSTR key, int* value) override { return GetScalar(key, value); }
  HRESULT GetInt64(LPCWSTR key, INT64* value) override { return GetScalar(key, value); }
  HRESULT GetGuid(LPCWSTR key, GUID* value) override { return GetScalar(key, value); }
  HRESULT GetStr(LPCWSTR key, BSTR* value) override {
    const std::u16string* text = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, &text));
    return HandOutBstr(*text, value);
  }
  HRESULT GetBuf(LPCWSTR key, IKwBuffer** value) override {
    const kw::Bytes* bytes = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, &bytes));
    auto buffer = kw::MakeObject<CKwBufferObject>();
    if (!buffer) return E_OUTOFMEMORY;
    KW_RETURN_IF_FAILED(buffer->SetData(bytes->data.data(), static_cast<DWORD>(bytes->data.size())));
    *value = buffer.Detach();
    return S_OK;
  }
  HRESULT GetData(LPCWSTR key, IKwData** value) override { return GetObject(key, value); }
  HRESULT GetArray(LPCWSTR key, IKwArray** value) override { return GetObject(key, value); }
  HRESULT GetInterface(LPCWSTR key, REFIID riid, void** value) override {
    const ComPtr<IUnknown>* object = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, &object));
    if (!*object) return E_FAIL;
    return QueryInto(object->get(), riid, value);
  }
  HRESULT CopyTo(IKwData* target) override {
    if (!target) return E_INVALIDARG;
    if (kw::SameObject(target, static_cast<IKwData*>(this))) return S_OK;
    return Guarded([&] {
      // A snapshot: the target may change this record while it is written (it may hold it).
      const auto fields = fields_;
      const std::u16string keys = keys_;
      for (const Field& f : fields) {
        const std::u16string key(keys, f.at, f.len);
        KW_RETURN_IF_FAILED(f.value.WriteTo(target, key.c_str()));
      }
      return S_OK;
    });
  }
  HRESULT GetArrayRead(LPCWSTR key, IKwArray** value) override { return GetArray(key, value); }
  HRESULT HasKey(LPCWSTR key, BOOL* exists) override {
    if (!key) return E_INVALIDARG;
    if (!exists) return E_POINTER;
    return Guarded([&] {
      *exists = Find(key) ? TRUE : FALSE;
      return S_OK;
    });
  }
  HRESULT GetCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(fields_.size());
    return S_OK;
  }
  HRESULT GetKeyAt(long index, BSTR* key) override {
    if (!key) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= fields_.size()) return E_INVALIDARG;
    return HandOutBstr(KeyOf(fields_[static_cast<size_t>(index)]), key);
  }

  // IKwDataReadEx
  HRESULT GetValueType(LPCWSTR key, DWORD* type) override {
    if (!key) return E_INVALIDARG;
    if (!type) return E_POINTER;
    return Guarded([&] {
      const KwValue* v = Find(key);
      if (!v) return E_FAIL;
      *type = v->Kind();
      return S_OK;
    });
  }

  // IKwData
  HRESULT SetBool(LPCWSTR key, BOOL value) override { return Put(key, [&] { return KwValue::Bool(value); }); }
  HRESULT SetByte(LPCWSTR key, BYTE value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetWord(LPCWSTR key, WORD value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetDWord(LPCWSTR key, DWORD value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetInt(LPCWSTR key, int value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetStr(LPCWSTR key, LPCWSTR value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetArray(LPCWSTR key, IKwArray* value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetInt64(LPCWSTR key, INT64 value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetInterface(LPCWSTR key, IUnknown* value) override {
    return Put(key, [&] { return KwValue(kw::Object{value}); });
  }
  HRESULT SetData(LPCWSTR key, IKwData* value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetBuf(LPCWSTR key, const BYTE* data, DWORD length) override {
    if (!data && length) return E_INVALIDARG;
    return Put(key, [&] { return KwValue(kw::Bytes(data, data ? length : 0)); });
  }
  HRESULT SetBuffer(LPCWSTR key, IKwBuffer* value) override {
    if (!value) return E_INVALIDARG;
    DWORD length = 0;
    BYTE* data = nullptr;
    KW_RETURN_IF_FAILED(value->GetLength(&length));
    KW_RETURN_IF_FAILED(value->GetData(&data));
    if (length && !data) return E_FAIL;
    return Put(key, [&] { return KwValue(kw::Bytes(data, length)); });
  }
  HRESULT SetGuid(LPCWSTR key, REFGUID value) override { return Put(key, [&] { return KwValue(value); }); }
  HRESULT SetStrLen(LPCWSTR key, LPCWSTR value, DWORD length) override {
    if (!value && length) return E_INVALIDARG;
    return Put(key, [&] { return KwValue(std::u16string(value ? value : u"", length)); });
  }
  HRESULT RemoveKey(LPCWSTR key) override {
    if (!key) return E_INVALIDARG;
    return Guarded([&] {
      const size_t pos = Position(key);
      if (pos == kNone) return S_FALSE;
      KwValue old = std::move(fields_[pos].value);
      const Field gone = {fields_[pos].at, fields_[pos].len, KwValue()};
      if (index_) {
        index_->erase(std::u16string(KeyOf(gone)));
        for (auto& [k, i] : *index_)
          if (i > pos) --i;
      }
      keys_.erase(gone.at, gone.len);
      for (Field& f : fields_)
        if (f.at > gone.at) f.at -= gone.len;
      fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(pos));
      return S_OK;
    });
  }
  HRESULT Clear() override {
    // Values are released after the record is consistent: a released value may call back into it.
    std::vector<Field> old;
    old.swap(fields_);
    keys_.clear();
    index_.reset();
    return S_OK;
  }
  HRESULT GetOrCreateArray(LPCWSTR key, IKwArray** value) override {
    if (!key) return E_INVALIDARG;
    if (!value) return E_POINTER;
    return Guarded([&] {
      if (const KwValue* v = Find(key)) {
        auto* list = v->Get<ComPtr<IKwArray>>();
        if (!list) return E_FAIL;
        if (*list) return list->CopyTo(value);
      }
      auto created = kw::MakeObject<CKwArrayObject>();
      if (!created) return E_OUTOFMEMORY;
      ComPtr<IKwArray> list(created.get());
      KW_RETURN_IF_FAILED(Put(key, [&] { return KwValue(list); }));
      *value = list.Detach();
      return S_OK;
    });
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Records with fewer fields than this are searched in order, without the index: most records are
  // small, and a search of a few keys costs less than hashing one.
  static constexpr size_t kIndexFrom = 16;

  size_t Position(std::u16string_view key) const {
    if (!index_) {
      for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].len == key.size() && KeyOf(fields_[i]) == key) return i;
      return kNone;
    }
    auto it = index_->find(std::u16string(key));
    return it == index_->end() ? kNone : it->second;
  }
  const KwValue* Find(LPCWSTR key) const {
    const size_t pos = Position(key);
    return pos == kNone ? nullptr : &fields_[pos].value;
  }

  // The stored T under key, after the argument checks every getter shares.
  template <class T, class Out>
  HRESULT Lookup(LPCWSTR key, Out* out, const T** found) const {
    if (!key) return E_INVALIDARG;
    if (!out) return E_POINTER;
    return Guarded([&] {
      const KwValue* v = Find(key);
      if (!v) return E_FAIL;
      *found = v->Get<T>();
      return *found ? S_OK : E_FAIL;
    });
  }
  template <class T>
  HRESULT GetScalar(LPCWSTR key, T* value) const {
    const T* found = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, &found));
    *value = *found;
    return S_OK;
  }
  template <class I>
  HRESULT GetObject(LPCWSTR key, I** value) const {
    const ComPtr<I>* found = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, &found));
    if (!*found) return E_FAIL;  // a stored null reads as absent
    return found->CopyTo(value);
  }

  // Adds key at the end or replaces its value in place; make builds the value (it may throw).
  template <class Make>
  HRESULT Put(LPCWSTR key, Make&& make) {
    if (!key) return E_INVALIDARG;
    const std::u16string_view name(key);  // measured once for the search and the new key
    return Guarded([&] {
      KwValue value = make();
      if (const size_t pos = Position(name); pos != kNone) {
        // The old value goes after the new one is in: releasing it may call back into this record.
        KwValue old = std::exchange(fields_[pos].value, std::move(value));
        return S_OK;
      }
      if (fields_.size() == fields_.capacity())
        fields_.reserve(std::max(kFirstFields, fields_.size() + fields_.size() / 2));
      if (keys_.size() + name.size() > keys_.capacity())
        keys_.reserve(std::max<size_t>({keys_.capacity() * 2, keys_.size() + name.size(), kFirstKeys}));
      // The index holds every key or none; it is made whole, aside, when the record grows past
      // the size where searching in order stops paying.
      if (index_) {
        index_->emplace(std::u16string(name), fields_.size());
      } else if (fields_.size() + 1 >= kIndexFrom) {
        auto index = std::make_unique<Index>();
        for (size_t i = 0; i < fields_.size(); ++i) index->emplace(std::u16string(KeyOf(fields_[i])), i);
        index->emplace(std::u16string(name), fields_.size());
        index_ = std::move(index);
      }
      const size_t at = keys_.size();
      keys_.append(name);                                  // cannot throw after the reserve
      // nor this one
      fields_.push_back(Field{static_cast<uint32_t>(at), static_cast<uint32_t>(name.size()), std::move(value)});
      return S_OK;
    });
  }

  // A field: its key (keys_ from at, len characters) and its value. The keys of a record are kept
  // together in one text, so that a record of a few fields makes one key allocation, not one each.
  struct Field {
    uint32_t at;
    uint32_t len;
    KwValue value;
  };
  // The first field block holds a typical record whole, so it is made once; a larger one grows by
  // half, as records rarely grow far past their first few fields.
  static constexpr size_t kFirstFields = 6;
  static constexpr size_t kFirstKeys = 64;  // characters: the keys of a typical record
  std::u16string_view KeyOf(const Field& f) const { return std::u16string_view(keys_).substr(f.at, f.len); }

  std::vector<Field> fields_;
  std::u16string keys_;
  using Index = std::unordered_map<std::u16string, size_t>;
  std::unique_ptr<Index> index_;  // none while the record is small
};

template <class T, class I>
BOOL CreateObjectAs(I** out) {
  if (!out) return FALSE;
  auto object = kw::MakeObject<T>();
  if (!object) return FALSE;
  *out = object.Detach();
  return TRUE;
}

// Frees a BSTR out of a getter whatever happens after.
struct BstrOut {
  BSTR b = nullptr;
  ~BstrOut() { SysFreeString(b); }
};

}  // namespace

namespace Util::Data {

BOOL CreateKwData(IKwData** out) { return CreateObjectAs<CKwDataObject>(out); }
BOOL CreateKwArray(IKwArray** out) { return CreateObjectAs<CKwArrayObject>(out); }
BOOL CreateKwBuffer(IKwBuffer** out) { return CreateObjectAs<CKwBufferObject>(out); }

std::u16string GetKwDataStr(IKwDataRead* data, LPCWSTR key) {
  std::u16string text;
  GetKwDataStr(data, key, text);
  return text;
}

BOOL GetKwDataStr(IKwDataRead* data, LPCWSTR key, std::u16string& out) {
  if (!data || !key) return FALSE;
  BstrOut text;
  if (FAILED(data->GetStr(key, &text.b))) return FALSE;
  out.assign(kw::BstrView(text.b));
  return TRUE;
}

BOOL GetKwDataBuf(IKwDataRead* data, LPCWSTR key, IKwBuffer** out) {
  if (!data || !key || !out) return FALSE;
  IKwBuffer* buffer = nullptr;
  if (FAILED(data->GetBuf(key, &buffer)) || !buffer) return FALSE;
  *out = buffer;
  return TRUE;
}

BOOL CopyKwDataField(IKwDataRead* source, LPCWSTR key, IKwData* target) {
  if (!source || !key || !target) return FALSE;
  KwValue value;
  if (FAILED(kw::ReadKwField(source, key, &value))) return FALSE;
  return SUCCEEDED(value.WriteTo(target, key)) ? TRUE : FALSE;
}

BOOL EqualStr(IKwDataRead* data, LPCWSTR key, LPCWSTR text) {
  if (!data || !key) return FALSE;
  BstrOut stored;
  if (FAILED(data->GetStr(key, &stored.b))) return FALSE;
  return kw::BstrView(stored.b) == std::u16string_view(text ? text : u"") ? TRUE : FALSE;
}

}  // namespace Util::Data
