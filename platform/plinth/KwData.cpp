// The platform's records, lists and byte buffers.
#include "kw/plinth/KwData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataBuild.h"
#include "KwDataRoom.h"
#include "TextScan.h"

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

// List items are of four kinds only: DWORD, text, record, interface; 16 bytes each.
class CKwArrayObject : public kw::HostObject<IKwArray> {
 public:
  ~CKwArrayObject() override { ReleaseItems(items_.data(), items_.size()); }

  HRESULT GetInterface(long index, REFIID riid, void** value) override {
    if (!value) return E_POINTER;
    const Item* item = At(index);
    if (!item) return E_INVALIDARG;
    if (item->kind != KW_DATA_TYPE_DATA && item->kind != KW_DATA_TYPE_INTERFACE) return E_FAIL;
    return QueryInto(item->object, riid, value);
  }
  HRESULT GetData(long index, IKwData** value) override {
    if (!value) return E_POINTER;
    const Item* item = At(index);
    if (!item) return E_INVALIDARG;
    if (item->kind != KW_DATA_TYPE_DATA) return E_FAIL;
    item->object->AddRef();
    *value = static_cast<IKwData*>(item->object);
    return S_OK;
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
      std::vector<KwValue> items;
      items.reserve(items_.size());
      for (const Item& item : items_) items.push_back(ValueOf(item));
      for (const KwValue& item : items) KW_RETURN_IF_FAILED(item.AppendTo(target));
      return S_OK;
    });
  }
  HRESULT GetDWord(long index, DWORD* value) override {
    if (!value) return E_POINTER;
    const Item* item = At(index);
    if (!item) return E_INVALIDARG;
    if (item->kind != KW_DATA_TYPE_DWORD) return E_FAIL;
    *value = item->number;
    return S_OK;
  }
  HRESULT GetStr(long index, BSTR* value) override {
    if (!value) return E_POINTER;
    const Item* item = At(index);
    if (!item) return E_INVALIDARG;
    if (item->kind != KW_DATA_TYPE_STR) return E_FAIL;
    return HandOutBstr(*item->text, value);
  }

  HRESULT AppendDWord(DWORD value) override {
    Item item{KW_DATA_TYPE_DWORD, value, {}};
    return Add(item);
  }
  HRESULT AppendData(IKwData* value) override {
    if (!value) return E_INVALIDARG;
    return AddObject(KW_DATA_TYPE_DATA, value);
  }
  HRESULT Clear() override {
    // Items are released after the list is consistent: a released item may call back into it.
    std::vector<Item> old;
    old.swap(items_);
    ReleaseItems(old.data(), old.size());
    return S_OK;
  }
  HRESULT GetDataForChange(long index, IKwData** value) override { return GetData(index, value); }
  HRESULT AppendStr(LPCWSTR value) override {
    return Guarded([&] {
      Item item{KW_DATA_TYPE_STR, 0, {}};
      item.text = new std::u16string(value ? value : u"");
      const HRESULT hr = Add(item);
      if (FAILED(hr)) delete item.text;
      return hr;
    });
  }
  HRESULT AppendInterface(IUnknown* value) override {
    if (!value) return E_INVALIDARG;
    return AddObject(KW_DATA_TYPE_INTERFACE, value);
  }
  HRESULT RemoveAt(long index) override {
    if (!At(index)) return E_INVALIDARG;
    const Item old = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    ReleaseItems(&old, 1);
    return S_OK;
  }
  HRESULT InsertData(long index, IKwData* value) override {
    if (!value) return E_INVALIDARG;
    if (index < 0 || static_cast<size_t>(index) > items_.size()) return E_INVALIDARG;
    return Guarded([&] {
      Item item{KW_DATA_TYPE_DATA, 0, {}};
      item.object = value;
      items_.insert(items_.begin() + index, item);
      value->AddRef();
      return S_OK;
    });
  }

 private:
  struct Item {
    DWORD kind;
    DWORD number;
    union {
      IUnknown* object;  // records and interfaces, held
      std::u16string* text;
    };
  };
  static_assert(sizeof(Item) == 16);

  static KwValue ValueOf(const Item& item) {
    switch (item.kind) {
      case KW_DATA_TYPE_DWORD: return KwValue(item.number);
      case KW_DATA_TYPE_STR: return KwValue(*item.text);
      case KW_DATA_TYPE_DATA: return KwValue(ComPtr<IKwData>(static_cast<IKwData*>(item.object)));
      default: return KwValue(kw::Object{ComPtr<IUnknown>(item.object)});
    }
  }
  static void ReleaseItems(const Item* items, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (items[i].kind == KW_DATA_TYPE_STR)
        delete items[i].text;
      else if (items[i].kind != KW_DATA_TYPE_DWORD)
        items[i].object->Release();
    }
  }
  const Item* At(long index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
    return &items_[static_cast<size_t>(index)];
  }
  HRESULT Add(const Item& item) {
    return Guarded([&] {
      items_.push_back(item);
      return S_OK;
    });
  }
  HRESULT AddObject(DWORD kind, IUnknown* object) {
    Item item{kind, 0, {}};
    item.object = object;
    KW_RETURN_IF_FAILED(Add(item));
    object->AddRef();
    return S_OK;
  }

  std::vector<Item> items_;
};

// ---- Records -------------------------------------------------------------------------------------
//
// A record keeps its fields in one heap block: a slot per field from the front, in field order, and
// the characters and bytes of keys and values from the back. A text whose characters all fit in a
// byte (nearly every key, most values) is kept one byte per character. Values too large to share
// the block get a block of their own. What a replaced or removed field leaves behind is squeezed
// out when the block next grows, or once it outweighs what is still in use.

// A slot's kind byte: the value kind (a KW_DATA_TYPE) and where its key and value are kept.
constexpr uint8_t kKindMask = 0x0F;
constexpr uint8_t kKeyWide = 0x10;    // the key is kept in UTF-16
constexpr uint8_t kValueWide = 0x20;  // the text is kept in UTF-16
constexpr uint8_t kOwnBlock = 0x40;   // the text or bytes are in a block of their own
constexpr uint8_t kLongKey = 0x80;    // the key's length (u32) is kept in front of its characters

struct Slot {
  uint32_t keyOff;  // key position: this many bytes before the block's end
  uint16_t keyLen;  // characters; kLongKey when it does not fit
  uint8_t bits;
  uint8_t tag;      // a few bits of the key, so that a search passes most other keys unread
  uint32_t a, b;    // the value (a pointer takes both); for kept contents, a is its position (as
                    // keyOff) and b its length
};
static_assert(sizeof(Slot) == 16 && offsetof(Slot, b) == offsetof(Slot, a) + 4);

void* PointerOf(const Slot& s) {
  void* p = nullptr;
  std::memcpy(&p, reinterpret_cast<const BYTE*>(&s) + offsetof(Slot, a), sizeof p);
  return p;
}
void SetPointer(Slot& s, const void* p) { std::memcpy(reinterpret_cast<BYTE*>(&s) + offsetof(Slot, a), &p, sizeof p); }

constexpr size_t kOwnFrom = 256;           // bytes: larger values get a block of their own
constexpr size_t kFirstBlock = 184;        // bytes: slots and contents of a typical small record
constexpr size_t kSmallBlock = 1024;       // bytes: blocks below this grow by what they need
constexpr size_t kSmallSlack = 48;         // bytes: room left after such a growth
constexpr size_t kIndexFrom = 16;          // fields: smaller records are searched in order
constexpr size_t kMaxBlock = 0xFFFFFFF0u;  // positions are 32-bit

// A value's own block: its length in bytes, then the bytes.
struct OwnBlock {
  uint32_t size;
  BYTE* data() { return reinterpret_cast<BYTE*>(this + 1); }
};

// A key as a caller passes it, measured once.
struct Key {
  const char16_t* p;
  size_t len;
  uint8_t tag;
  bool narrow;  // every character below 256
};

uint8_t TagOf(const char16_t* p, size_t len) {
  return len ? static_cast<uint8_t>(p[len - 1] * 7u + p[len / 2]) : 0;
}

bool Narrow(const char16_t* p, size_t n) {
  char16_t any = 0;
  for (size_t i = 0; i < n; ++i) any |= p[i];
  return any < 0x100;
}

Key Measure(const char16_t* key) {
  bool narrow = true;
  const size_t n = kw::text::Length(key, &narrow);
  return Key{key, n, TagOf(key, n), narrow};
}

void NarrowInto(BYTE* out, const char16_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(p[i]);
}

void WidenInto(char16_t* out, const BYTE* p, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = p[i];
}

uint32_t HashOf(const char16_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}
uint32_t HashOf(const BYTE* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// What a setter stores: the kind and either a scalar, contents to copy or an object to hold.
struct NewValue {
  uint8_t kind = KW_DATA_TYPE_NONE;
  uint32_t a = 0, b = 0;
  const char16_t* text = nullptr;  // text of length count
  const BYTE* bytes = nullptr;     // bytes (a GUID included) of length count
  size_t count = 0;
  IUnknown* object = nullptr;      // records, lists and interfaces; may be null
};

template <class T>
uint32_t Bits32(T v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, sizeof v);
  return u;
}

class CKwDataObject : public kw::HostObject<IKwData, IKwDataReadEx> {
 public:
  ~CKwDataObject() override {
    ReleaseValues(Slots(), count_);
    std::free(block_);
    std::free(index_);
  }

  // IKwDataRead
  HRESULT GetBool(LPCWSTR key, BOOL* value) override {
    if (key && !value) return E_POINTER;
    return GetScalar(key, KW_DATA_TYPE_BOOL, value);
  }
  HRESULT GetByte(LPCWSTR key, BYTE* value) override { return GetScalar(key, KW_DATA_TYPE_BYTE, value); }
  HRESULT GetWord(LPCWSTR key, WORD* value) override { return GetScalar(key, KW_DATA_TYPE_WORD, value); }
  HRESULT GetDWord(LPCWSTR key, DWORD* value) override { return GetScalar(key, KW_DATA_TYPE_DWORD, value); }
  HRESULT GetInt(LPCWSTR key, int* value) override { return GetScalar(key, KW_DATA_TYPE_INT, value); }
  HRESULT GetInt64(LPCWSTR key, INT64* value) override { return GetScalar(key, KW_DATA_TYPE_INT64, value); }
  HRESULT GetGuid(LPCWSTR key, GUID* value) override { return GetScalar(key, KW_DATA_TYPE_GUID, value); }
  HRESULT GetStr(LPCWSTR key, BSTR* value) override {
    const Slot* s = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, KW_DATA_TYPE_STR, &s));
    const size_t n = Count(*s);
    BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (!b) return E_OUTOFMEMORY;
    if (s->bits & kValueWide)
      std::memcpy(b, Contents(*s), n * sizeof(char16_t));
    else
      WidenInto(b, Contents(*s), n);
    *value = b;
    return S_OK;
  }
  HRESULT GetBuf(LPCWSTR key, IKwBuffer** value) override {
    const Slot* s = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, KW_DATA_TYPE_BUF, &s));
    auto buffer = kw::MakeObject<CKwBufferObject>();
    if (!buffer) return E_OUTOFMEMORY;
    KW_RETURN_IF_FAILED(buffer->SetData(Contents(*s), static_cast<DWORD>(Count(*s))));
    *value = buffer.Detach();
    return S_OK;
  }
  HRESULT GetData(LPCWSTR key, IKwData** value) override { return GetObject(key, KW_DATA_TYPE_DATA, value); }
  HRESULT GetArray(LPCWSTR key, IKwArray** value) override { return GetObject(key, KW_DATA_TYPE_ARRAY, value); }
  HRESULT GetInterface(LPCWSTR key, REFIID riid, void** value) override {
    const Slot* s = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, KW_DATA_TYPE_INTERFACE, &s));
    IUnknown* object = ObjectOf(*s);
    if (!object) return E_FAIL;
    return QueryInto(object, riid, value);
  }
  HRESULT CopyTo(IKwData* target) override {
    if (!target) return E_INVALIDARG;
    if (kw::SameObject(target, static_cast<IKwData*>(this))) return S_OK;
    return Guarded([&] {
      // A snapshot: the target may change this record while it is written (it may hold it).
      std::vector<kw::KwField> fields;
      fields.reserve(count_);
      for (size_t i = 0; i < count_; ++i) fields.push_back(kw::KwField{KeyText(SlotAt(i)), ValueOf(SlotAt(i))});
      for (const kw::KwField& f : fields) KW_RETURN_IF_FAILED(f.value.WriteTo(target, f.key.c_str()));
      return S_OK;
    });
  }
  HRESULT GetArrayRead(LPCWSTR key, IKwArray** value) override { return GetArray(key, value); }
  HRESULT HasKey(LPCWSTR key, BOOL* exists) override {
    if (!key) return E_INVALIDARG;
    if (!exists) return E_POINTER;
    *exists = Find(Measure(key)) != kNone ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT GetCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(count_);
    return S_OK;
  }
  HRESULT GetKeyAt(long index, BSTR* key) override {
    if (!key) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= count_) return E_INVALIDARG;
    return Guarded([&] { return HandOutBstr(KeyText(SlotAt(static_cast<size_t>(index))), key); });
  }

  // A new record's first block, sized for the fields it is about to be given: each one's slot,
  // key and kept contents, texts taken as one byte a character. What does not fit then grows the
  // block as any write would.
  bool MakeRoomFor(const std::vector<kw::KwField>& fields) {
    size_t bytes = 0;
    for (const kw::KwField& f : fields) {
      bytes += sizeof(Slot) + KeyBytes(f.key.size(), false);
      size_t kept = 0;
      if (const auto* text = f.value.Get<std::u16string>())
        kept = text->size();
      else if (const auto* data = f.value.Get<kw::Bytes>())
        kept = data->data.size();
      else if (f.value.Get<GUID>())
        kept = sizeof(GUID);
      if (kept <= kOwnFrom) bytes += kept;
    }
    if (block_ || !bytes) return true;
    return bytes <= kMaxBlock && Rebuild(WholeChunk(bytes));
  }

  // IKwDataReadEx
  HRESULT GetValueType(LPCWSTR key, DWORD* type) override {
    if (!key) return E_INVALIDARG;
    if (!type) return E_POINTER;
    const size_t pos = Find(Measure(key));
    if (pos == kNone) return E_FAIL;
    *type = SlotAt(pos).bits & kKindMask;
    return S_OK;
  }

  // IKwData
  HRESULT SetBool(LPCWSTR key, BOOL value) override { return Put(key, Scalar(KW_DATA_TYPE_BOOL, Bits32(value))); }
  HRESULT SetByte(LPCWSTR key, BYTE value) override { return Put(key, Scalar(KW_DATA_TYPE_BYTE, value)); }
  HRESULT SetWord(LPCWSTR key, WORD value) override { return Put(key, Scalar(KW_DATA_TYPE_WORD, value)); }
  HRESULT SetDWord(LPCWSTR key, DWORD value) override { return Put(key, Scalar(KW_DATA_TYPE_DWORD, value)); }
  HRESULT SetInt(LPCWSTR key, int value) override { return Put(key, Scalar(KW_DATA_TYPE_INT, Bits32(value))); }
  HRESULT SetStr(LPCWSTR key, LPCWSTR value) override {
    NewValue v = Text(value ? value : u"", 0);
    v.count = kw::text::Length(v.text);
    return Put(key, v);
  }
  HRESULT SetArray(LPCWSTR key, IKwArray* value) override { return Put(key, Object(KW_DATA_TYPE_ARRAY, value)); }
  HRESULT SetInt64(LPCWSTR key, INT64 value) override {
    NewValue v = Scalar(KW_DATA_TYPE_INT64, static_cast<uint32_t>(static_cast<UINT64>(value)));
    v.b = static_cast<uint32_t>(static_cast<UINT64>(value) >> 32);
    return Put(key, v);
  }
  HRESULT SetInterface(LPCWSTR key, IUnknown* value) override { return Put(key, Object(KW_DATA_TYPE_INTERFACE, value)); }
  HRESULT SetData(LPCWSTR key, IKwData* value) override { return Put(key, Object(KW_DATA_TYPE_DATA, value)); }
  HRESULT SetBuf(LPCWSTR key, const BYTE* data, DWORD length) override {
    if (!data && length) return E_INVALIDARG;
    return Put(key, Bytes(KW_DATA_TYPE_BUF, data, data ? length : 0));
  }
  HRESULT SetBuffer(LPCWSTR key, IKwBuffer* value) override {
    if (!value) return E_INVALIDARG;
    DWORD length = 0;
    BYTE* data = nullptr;
    KW_RETURN_IF_FAILED(value->GetLength(&length));
    KW_RETURN_IF_FAILED(value->GetData(&data));
    if (length && !data) return E_FAIL;
    return Put(key, Bytes(KW_DATA_TYPE_BUF, data, length));
  }
  HRESULT SetGuid(LPCWSTR key, REFGUID value) override {
    return Put(key, Bytes(KW_DATA_TYPE_GUID, reinterpret_cast<const BYTE*>(&value), sizeof(GUID)));
  }
  HRESULT SetStrLen(LPCWSTR key, LPCWSTR value, DWORD length) override {
    if (!value && length) return E_INVALIDARG;
    return Put(key, Text(value ? value : u"", length));
  }
  HRESULT RemoveKey(LPCWSTR key) override {
    if (!key) return E_INVALIDARG;
    const size_t pos = Find(Measure(key));
    if (pos == kNone) return S_FALSE;
    Slot* slots = Slots();
    const Slot gone = slots[pos];
    garbage_ += KeptBytes(gone);
    std::memmove(slots + pos, slots + pos + 1, (count_ - pos - 1) * sizeof(Slot));
    --count_;
    if (index_) Reindex(indexMask_ + 1);
    Squeeze();
    // Released last: releasing the value may call back into this record.
    ReleaseValues(&gone, 1);
    return S_OK;
  }
  HRESULT Clear() override {
    // Values are released after the record is consistent: a released value may call back into it.
    BYTE* old = block_;
    const size_t count = count_;
    block_ = nullptr;
    count_ = 0;
    end_ = nullptr;
    kept_ = garbage_ = 0;
    std::free(index_);
    index_ = nullptr;
    indexMask_ = 0;
    ReleaseValues(reinterpret_cast<const Slot*>(old), count);
    std::free(old);
    return S_OK;
  }
  HRESULT GetOrCreateArray(LPCWSTR key, IKwArray** value) override {
    if (!key) return E_INVALIDARG;
    if (!value) return E_POINTER;
    const size_t pos = Find(Measure(key));
    if (pos != kNone) {
      const Slot& s = SlotAt(pos);
      if ((s.bits & kKindMask) != KW_DATA_TYPE_ARRAY) return E_FAIL;
      if (IUnknown* list = ObjectOf(s)) {
        list->AddRef();
        *value = static_cast<IKwArray*>(list);
        return S_OK;
      }
    }
    auto created = kw::MakeObject<CKwArrayObject>();
    if (!created) return E_OUTOFMEMORY;
    ComPtr<IKwArray> list(created.get());
    KW_RETURN_IF_FAILED(Put(key, Object(KW_DATA_TYPE_ARRAY, list.get())));
    *value = list.Detach();
    return S_OK;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  static NewValue Scalar(uint8_t kind, uint32_t a) {
    NewValue v;
    v.kind = kind;
    v.a = a;
    return v;
  }
  static NewValue Text(const char16_t* text, size_t count) {
    NewValue v;
    v.kind = KW_DATA_TYPE_STR;
    v.text = text;
    v.count = count;
    return v;
  }
  static NewValue Bytes(uint8_t kind, const BYTE* bytes, size_t count) {
    NewValue v;
    v.kind = kind;
    v.bytes = bytes;
    v.count = count;
    return v;
  }
  static NewValue Object(uint8_t kind, IUnknown* object) {
    NewValue v;
    v.kind = kind;
    v.object = object;
    return v;
  }

  Slot* Slots() const { return reinterpret_cast<Slot*>(block_); }
  const Slot& SlotAt(size_t i) const { return Slots()[i]; }
  BYTE* At(uint32_t off) const { return end_ - off; }
  size_t Cap() const { return static_cast<size_t>(end_ - block_); }

  static IUnknown* ObjectOf(const Slot& s) { return static_cast<IUnknown*>(PointerOf(s)); }
  static OwnBlock* OwnOf(const Slot& s) { return static_cast<OwnBlock*>(PointerOf(s)); }
  static bool HoldsObject(uint8_t bits) {
    const uint8_t kind = bits & kKindMask;
    return kind == KW_DATA_TYPE_DATA || kind == KW_DATA_TYPE_ARRAY || kind == KW_DATA_TYPE_INTERFACE;
  }
  static bool HoldsContents(uint8_t bits) {
    const uint8_t kind = bits & kKindMask;
    return kind == KW_DATA_TYPE_STR || kind == KW_DATA_TYPE_BUF || kind == KW_DATA_TYPE_GUID;
  }
  // The bytes of a text, bytes or GUID value.
  const BYTE* Contents(const Slot& s) const { return s.bits & kOwnBlock ? OwnOf(s)->data() : At(s.a); }
  // The characters of a text, the bytes of bytes.
  static size_t Count(const Slot& s) {
    if (!(s.bits & kOwnBlock)) return s.b;
    const size_t size = OwnOf(s)->size;
    return s.bits & kValueWide ? size / 2 : size;
  }
  // The bytes a kept (not own-block) value takes.
  static size_t ContentBytes(const Slot& s) {
    const uint8_t kind = s.bits & kKindMask;
    if (kind == KW_DATA_TYPE_GUID) return sizeof(GUID);
    return kind == KW_DATA_TYPE_STR && (s.bits & kValueWide) ? size_t{s.b} * 2 : s.b;
  }
  // The bytes a slot's key and value take at the back of the block.
  static size_t KeyBytes(size_t len, bool wide) { return (wide ? len * 2 : len) + (len >= 0xFFFF ? 4 : 0); }
  size_t KeyLength(const Slot& s) const {
    if (!(s.bits & kLongKey)) return s.keyLen;
    uint32_t n = 0;
    std::memcpy(&n, At(s.keyOff), sizeof n);
    return n;
  }
  const BYTE* KeyChars(const Slot& s) const { return At(s.keyOff) + (s.bits & kLongKey ? 4 : 0); }
  size_t KeptBytes(const Slot& s) const {
    size_t n = KeyBytes(KeyLength(s), s.bits & kKeyWide);
    if (HoldsContents(s.bits) && !(s.bits & kOwnBlock)) n += ContentBytes(s);
    return n;
  }

  std::u16string KeyText(const Slot& s) const {
    const size_t n = KeyLength(s);
    std::u16string text(n, u'\0');
    if (s.bits & kKeyWide)
      std::memcpy(text.data(), KeyChars(s), n * 2);
    else
      WidenInto(text.data(), KeyChars(s), n);
    return text;
  }

  kw::KwValue ValueOf(const Slot& s) const {
    switch (s.bits & kKindMask) {
      case KW_DATA_TYPE_BOOL: return kw::KwValue::Bool(static_cast<BOOL>(s.a));
      case KW_DATA_TYPE_BYTE: return kw::KwValue(static_cast<BYTE>(s.a));
      case KW_DATA_TYPE_WORD: return kw::KwValue(static_cast<WORD>(s.a));
      case KW_DATA_TYPE_DWORD: return kw::KwValue(static_cast<DWORD>(s.a));
      case KW_DATA_TYPE_INT: return kw::KwValue(static_cast<int>(s.a));
      case KW_DATA_TYPE_INT64: return kw::KwValue(static_cast<INT64>(UINT64{s.b} << 32 | s.a));
      case KW_DATA_TYPE_GUID: {
        GUID g{};
        std::memcpy(&g, Contents(s), sizeof g);
        return kw::KwValue(g);
      }
      case KW_DATA_TYPE_STR: {
        std::u16string text(Count(s), u'\0');
        if (s.bits & kValueWide)
          std::memcpy(text.data(), Contents(s), text.size() * 2);
        else
          WidenInto(text.data(), Contents(s), text.size());
        return kw::KwValue(std::move(text));
      }
      case KW_DATA_TYPE_BUF: return kw::KwValue(kw::Bytes(Contents(s), Count(s)));
      case KW_DATA_TYPE_DATA: return kw::KwValue(ComPtr<IKwData>(static_cast<IKwData*>(ObjectOf(s))));
      case KW_DATA_TYPE_ARRAY: return kw::KwValue(ComPtr<IKwArray>(static_cast<IKwArray*>(ObjectOf(s))));
      default: return kw::KwValue(kw::Object{ComPtr<IUnknown>(ObjectOf(s))});
    }
  }

  bool KeyIs(const Slot& s, const Key& k) const {
    if (s.tag != k.tag || s.keyLen != std::min<size_t>(k.len, 0xFFFF)) return false;
    if ((s.bits & kLongKey) && KeyLength(s) != k.len) return false;
    const BYTE* chars = KeyChars(s);
    if (s.bits & kKeyWide) return std::memcmp(chars, k.p, k.len * 2) == 0;
    if (!k.narrow) return false;
    for (size_t i = 0; i < k.len; ++i)
      if (chars[i] != k.p[i]) return false;
    return true;
  }
  // Wide keys are hashed from their characters, which need not be aligned.
  static uint32_t HashOfWide(const BYTE* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
      char16_t c;
      std::memcpy(&c, p + 2 * i, 2);
      h = (h ^ c) * 16777619u;
    }
    return h;
  }
  uint32_t StoredHash(const Slot& s) const {
    return s.bits & kKeyWide ? HashOfWide(KeyChars(s), KeyLength(s)) : HashOf(KeyChars(s), KeyLength(s));
  }

  size_t Find(const Key& k) const {
    const Slot* slots = Slots();
    if (!index_) {
      for (size_t i = 0; i < count_; ++i)
        if (KeyIs(slots[i], k)) return i;
      return kNone;
    }
    for (uint32_t i = HashOf(k.p, k.len) & indexMask_;; i = (i + 1) & indexMask_) {
      const uint32_t entry = index_[i];
      if (!entry) return kNone;
      if (KeyIs(slots[entry - 1], k)) return entry - 1;
    }
  }
  // A new index of size entries (a power of two) over every field; false when memory runs out.
  bool Reindex(size_t size) {
    auto* table = static_cast<uint32_t*>(std::calloc(size, sizeof(uint32_t)));
    if (!table) return false;
    const uint32_t mask = static_cast<uint32_t>(size - 1);
    for (size_t pos = 0; pos < count_; ++pos) {
      uint32_t i = StoredHash(SlotAt(pos)) & mask;
      while (table[i]) i = (i + 1) & mask;
      table[i] = static_cast<uint32_t>(pos + 1);
    }
    std::free(index_);
    index_ = table;
    indexMask_ = mask;
    return true;
  }

  template <class T>
  HRESULT Lookup(LPCWSTR key, T* out, uint8_t kind, const Slot** found) const {
    if (!key) return E_INVALIDARG;
    if (!out) return E_POINTER;
    const size_t pos = Find(Measure(key));
    if (pos == kNone || (SlotAt(pos).bits & kKindMask) != kind) return E_FAIL;
    *found = &SlotAt(pos);
    return S_OK;
  }
  template <class T>
  HRESULT GetScalar(LPCWSTR key, uint8_t kind, T* value) const {
    const Slot* s = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, kind, &s));
    if constexpr (std::is_same_v<T, GUID>) {
      std::memcpy(value, Contents(*s), sizeof(GUID));
    } else if constexpr (std::is_same_v<T, INT64>) {
      *value = static_cast<INT64>(UINT64{s->b} << 32 | s->a);
    } else {
      *value = static_cast<T>(s->a);
    }
    return S_OK;
  }
  template <class I>
  HRESULT GetObject(LPCWSTR key, uint8_t kind, I** value) const {
    const Slot* s = nullptr;
    KW_RETURN_IF_FAILED(Lookup(key, value, kind, &s));
    IUnknown* object = ObjectOf(*s);
    if (!object) return E_FAIL;  // a stored null reads as absent
    object->AddRef();
    *value = static_cast<I*>(object);
    return S_OK;
  }

  // The size of at least n bytes that fills the allocator's chunk (16-byte steps, 8 taken).
  static size_t WholeChunk(size_t n) { return ((n + 8 + 15) & ~size_t{15}) - 8; }
  // Makes room for extra more bytes, squeezing out what is no longer used.
  bool Reserve(size_t extra) {
    if (Cap() - count_ * sizeof(Slot) - kept_ >= extra) return true;
    const size_t live = count_ * sizeof(Slot) + kept_ - garbage_;
    if (extra > kMaxBlock - live) return false;
    // A small record grows by what it needs and a little more: most records stop after a few
    // fields, and half a block left over on each of them adds up over a large list.
    const size_t cap = Cap();
    const size_t grown = cap < kSmallBlock ? live + extra + kSmallSlack : cap + cap / 2;
    const size_t want = std::max({grown, live + extra, kFirstBlock});
    return Rebuild(std::min(WholeChunk(want), kMaxBlock));
  }
  // Moves the fields into a new block of cap bytes, their kept contents packed at its back.
  bool Rebuild(size_t cap) {
    auto* block = static_cast<BYTE*>(std::malloc(cap));
    if (!block) return false;
    const size_t slotBytes = count_ * sizeof(Slot);
    if (slotBytes) std::memcpy(block, block_, slotBytes);
    size_t kept = 0;
    if (!garbage_) {
      if (kept_) std::memcpy(block + cap - kept_, end_ - kept_, kept_);
      kept = kept_;
    } else {
      auto* slots = reinterpret_cast<Slot*>(block);
      auto move = [&](uint32_t off, size_t n) {
        kept += n;
        std::memcpy(block + cap - kept, At(off), n);
        return static_cast<uint32_t>(kept);
      };
      for (size_t i = 0; i < count_; ++i) {
        Slot& s = slots[i];
        s.keyOff = move(s.keyOff, KeyBytes(KeyLength(s), s.bits & kKeyWide));
        if (HoldsContents(s.bits) && !(s.bits & kOwnBlock)) s.a = move(s.a, ContentBytes(s));
      }
    }
    std::free(block_);
    block_ = block;
    end_ = block + cap;
    kept_ = kept;
    garbage_ = 0;
    return true;
  }
  // Squeezes the block once what is left behind outweighs what is kept.
  void Squeeze() {
    if (garbage_ < 256 || size_t{garbage_} * 2 < kept_) return;
    const size_t live = count_ * sizeof(Slot) + kept_ - garbage_;
    Rebuild(std::max(WholeChunk(live), kFirstBlock));  // a failure keeps the old block
  }
  // The stored form of a value: its slot bits and value, and what is to be copied to the back of
  // the block (or into its own block).
  struct Stored {
    uint8_t bits = 0;
    size_t bytes = 0;  // kept at the back of the block
    OwnBlock* own = nullptr;
  };
  static bool Prepare(const NewValue& v, Stored* st) {
    st->bits = v.kind;
    size_t bytes = 0;
    if (v.text) {
      if (v.count > 0xFFFFFFFFu) return false;
      const bool wide = !Narrow(v.text, v.count);
      if (wide) st->bits |= kValueWide;
      bytes = wide ? v.count * 2 : v.count;
    } else if (v.bytes || v.kind == KW_DATA_TYPE_BUF || v.kind == KW_DATA_TYPE_GUID) {
      if (v.count > 0xFFFFFFFFu) return false;
      bytes = v.count;
    } else {
      return true;
    }
    if (bytes > kOwnFrom && v.kind != KW_DATA_TYPE_GUID) {
      if (bytes > 0xFFFFFFFFu - sizeof(OwnBlock)) return false;
      st->own = static_cast<OwnBlock*>(std::malloc(sizeof(OwnBlock) + bytes));
      if (!st->own) return false;
      st->own->size = static_cast<uint32_t>(bytes);
      Fill(v, st->bits, st->own->data());
      st->bits |= kOwnBlock;
    } else {
      st->bytes = bytes;
    }
    return true;
  }
  static void Fill(const NewValue& v, uint8_t bits, BYTE* out) {
    if (v.text) {
      if (bits & kValueWide)
        std::memcpy(out, v.text, v.count * 2);
      else
        NarrowInto(out, v.text, v.count);
    } else if (v.count) {
      std::memcpy(out, v.bytes, v.count);
    }
  }
  // Writes the value into slot s (its key part already set); room for st.bytes is reserved.
  void WriteValue(Slot& s, const NewValue& v, const Stored& st) {
    s.bits = static_cast<uint8_t>((s.bits & (kKeyWide | kLongKey)) | st.bits);
    s.a = v.a;
    s.b = v.b;
    if (v.object || HoldsObject(v.kind)) {
      if (v.object) v.object->AddRef();
      SetPointer(s, v.object);
    } else if (st.own) {
      SetPointer(s, st.own);  // the length is the block's
    } else if (v.text || v.bytes || v.kind == KW_DATA_TYPE_BUF || v.kind == KW_DATA_TYPE_GUID) {
      kept_ += st.bytes;
      Fill(v, st.bits, end_ - kept_);
      s.a = static_cast<uint32_t>(kept_);
      s.b = static_cast<uint32_t>(v.count);
    }
  }

  // Adds key at the end or replaces its value in place.
  HRESULT Put(LPCWSTR key, const NewValue& v) {
    if (!key) return E_INVALIDARG;
    const Key k = Measure(key);
    Stored st;
    if (!Prepare(v, &st)) return E_OUTOFMEMORY;
    const size_t pos = Find(k);
    if (pos != kNone) {
      if (!Reserve(st.bytes)) {
        std::free(st.own);
        return E_OUTOFMEMORY;
      }
      Slot& s = Slots()[pos];
      const Slot old = s;
      if (HoldsContents(old.bits) && !(old.bits & kOwnBlock)) garbage_ += ContentBytes(old);
      WriteValue(s, v, st);
      Squeeze();
      // The old value goes after the new one is in: releasing it may call back into this record.
      ReleaseValues(&old, 1);
      return S_OK;
    }
    const bool keyWide = !k.narrow;
    const size_t keyBytes = KeyBytes(k.len, keyWide);
    if (k.len > 0xFFFFFFFFu || count_ >= 0xFFFFFFFu || !Reserve(sizeof(Slot) + keyBytes + st.bytes) ||
        (count_ + 1 >= kIndexFrom && !index_ && !Reindex(64)) ||
        (index_ && (count_ + 1) * 2 > indexMask_ + 1 && !Reindex((indexMask_ + 1) * 2))) {
      std::free(st.own);
      return E_OUTOFMEMORY;
    }
    Slot& s = Slots()[count_];
    s.bits = keyWide ? kKeyWide : 0;
    s.tag = k.tag;
    if (k.len >= 0xFFFF) {
      s.bits |= kLongKey;
      s.keyLen = 0xFFFF;
      const uint32_t n = static_cast<uint32_t>(k.len);
      kept_ += keyBytes;
      std::memcpy(end_ - kept_, &n, sizeof n);
      BYTE* chars = end_ - kept_ + 4;
      if (keyWide)
        std::memcpy(chars, k.p, k.len * 2);
      else
        NarrowInto(chars, k.p, k.len);
    } else {
      s.keyLen = static_cast<uint16_t>(k.len);
      kept_ += keyBytes;
      if (keyWide)
        std::memcpy(end_ - kept_, k.p, k.len * 2);
      else
        NarrowInto(end_ - kept_, k.p, k.len);
    }
    s.keyOff = static_cast<uint32_t>(kept_);
    WriteValue(s, v, st);
    ++count_;
    if (index_) {
      uint32_t i = HashOf(k.p, k.len) & indexMask_;
      while (index_[i]) i = (i + 1) & indexMask_;
      index_[i] = static_cast<uint32_t>(count_);
    }
    return S_OK;
  }

  // Releases the objects and frees the own blocks of count slots.
  static void ReleaseValues(const Slot* slots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Slot& s = slots[i];
      if (HoldsObject(s.bits)) {
        if (IUnknown* p = ObjectOf(s)) p->Release();
      } else if (s.bits & kOwnBlock) {
        std::free(OwnOf(s));
      }
    }
  }

  // Positions and sizes are 32-bit (kMaxBlock): a list holds many small records.
  BYTE* block_ = nullptr;
  BYTE* end_ = nullptr;        // the block's end; positions count back from it
  uint32_t* index_ = nullptr;  // open addressing, position + 1 per entry; only for large records
  uint32_t count_ = 0;
  uint32_t kept_ = 0;     // bytes in use at the back of the block, what is left behind included
  uint32_t garbage_ = 0;  // bytes at the back no field refers to any more
  uint32_t indexMask_ = 0;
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

namespace kw::detail {

ComPtr<IKwData> CreateRecordFor(const std::vector<KwField>& fields) {
  auto record = kw::MakeObject<CKwDataObject>();
  if (!record || !record->MakeRoomFor(fields)) return nullptr;
  return ComPtr<IKwData>(static_cast<IKwData*>(record.get()));
}

}  // namespace kw::detail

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
