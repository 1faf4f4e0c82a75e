/*
 * Turns records into a compact byte form and rebuilds them from it. The encoder walks a record
 * through EncodeFields, EncodeValue and EncodeList, which call one another for nested values; the
 * decoder mirrors them step by step over a bounds-checked Reader. Both sides must agree on the
 * order and width of what is written, because the bytes carry a kind in front of each value but no
 * field widths. Whole records start with a four-byte mark, single fields do not.
 */
#include "RecordCodec.h"

#include <cstring>
#include <new>
#include <variant>

#include "kw/plinth/KwDataBuild.h"

namespace kw::stores {
namespace {

// DecodeRecord refuses bytes that do not begin with this mark. Changing the layout without
// changing the mark would let old bytes be misread as new ones.
constexpr char kMagic[4] = {'K', 'W', 'R', '1'};
// The top record is at depth 0 and 64 is still accepted. A record inside a list counts twice: the
// list is one level down, the record in it two.
constexpr int kMaxDepth = 64;

class Writer {
 public:
  explicit Writer(std::string* out) : m_out(out) {}
  void U8(uint8_t v) { m_out->push_back(static_cast<char>(v)); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  // The length counts UTF-16 units, not bytes, and there is no terminator.
  void Text(std::u16string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) U16(static_cast<uint16_t>(c));
  }
  void Bytes(const std::vector<BYTE>& b) {
    U32(static_cast<uint32_t>(b.size()));
    m_out->append(reinterpret_cast<const char*>(b.data()), b.size());
  }

 private:
  // Little-endian on every host this builds for; written byte by byte to say so.
  void Raw(const void* v, size_t n) {
    // The copy lands in the low bytes of x only on a little-endian host; the loop then sends the
    // lowest byte first, so the 16-bit value 0x0102 is written as 02 01.
    uint64_t x = 0;
    std::memcpy(&x, v, n);
    for (size_t i = 0; i < n; ++i) m_out->push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
  }
  std::string* m_out;
};

bool EncodeValue(Writer& w, const KwValue& v, int depth, int dropLevels);

// Writes the field count and then key, kind and payload for each field kept, in the record's own
// order.
bool EncodeFields(Writer& w, IKwDataRead* record, int depth, int dropLevels) {
  if (depth > kMaxDepth) return false;
  long count = 0;
  if (FAILED(record->GetCount(&count)) || count < 0) return false;
  // Fields are gathered before anything is written because the count comes first and must not
  // include the ones skipped below.
  std::vector<std::pair<std::u16string, KwValue>> fields;
  for (long i = 0; i < count; ++i) {
    BSTR key = nullptr;
    if (FAILED(record->GetKeyAt(i, &key))) return false;
    std::u16string k(BstrView(key));
    SysFreeString(key);
    // dropLevels falls by one per nested record. Starting from 2, "@" keys are dropped in the
    // record and in the records in its fields; one level further down it is 0 and they are kept.
    if (dropLevels > 0 && !k.empty() && k[0] == u'@') continue;
    KwValue value;
    if (FAILED(ReadKwField(record, k.c_str(), &value))) return false;
    if (value.Kind() == KW_DATA_TYPE_INTERFACE) continue;
    fields.emplace_back(std::move(k), std::move(value));
  }
  w.U32(static_cast<uint32_t>(fields.size()));
  for (const auto& [k, v] : fields) {
    w.Text(k);
    if (!EncodeValue(w, v, depth, dropLevels - 1)) return false;
  }
  return true;
}

bool EncodeList(Writer& w, IKwArrayRead* list, int depth) {
  if (depth > kMaxDepth) return false;
  long count = 0;
  if (FAILED(list->GetCount(&count)) || count < 0) return false;
  std::vector<KwValue> items;
  for (long i = 0; i < count; ++i) {
    KwValue item;
    if (FAILED(ReadKwItem(list, i, &item))) return false;
    if (item.Kind() == KW_DATA_TYPE_INTERFACE) continue;
    items.push_back(std::move(item));
  }
  w.U32(static_cast<uint32_t>(items.size()));
  // Passing 0 means that records inside lists keep their "@" keys, whatever level the caller asked
  // for.
  for (const auto& item : items)
    if (!EncodeValue(w, item, depth, 0)) return false;
  return true;
}

// Writes the kind byte, then the payload. Nested records and lists have one more byte in front, 1
// for present and 0 for null, so that a null value survives as null.
bool EncodeValue(Writer& w, const KwValue& v, int depth, int dropLevels) {
  const KW_DATA_TYPE kind = v.Kind();
  w.U8(static_cast<uint8_t>(kind));
  switch (kind) {
    case KW_DATA_TYPE_BOOL: w.U32(static_cast<uint32_t>(v.Get<KwValue::BoolValue>()->v)); return true;
    case KW_DATA_TYPE_BYTE: w.U8(*v.Get<BYTE>()); return true;
    case KW_DATA_TYPE_WORD: w.U16(*v.Get<WORD>()); return true;
    case KW_DATA_TYPE_DWORD: w.U32(*v.Get<DWORD>()); return true;
    case KW_DATA_TYPE_INT: w.U32(static_cast<uint32_t>(*v.Get<int>())); return true;
    case KW_DATA_TYPE_INT64: w.U64(static_cast<uint64_t>(*v.Get<INT64>())); return true;
    case KW_DATA_TYPE_STR: w.Text(*v.Get<std::u16string>()); return true;
    case KW_DATA_TYPE_BUF: w.Bytes(v.Get<kw::Bytes>()->data); return true;
    case KW_DATA_TYPE_GUID: {
      const GUID& g = *v.Get<GUID>();
      w.U32(g.Data1);
      w.U16(g.Data2);
      w.U16(g.Data3);
      for (BYTE b : g.Data4) w.U8(b);
      return true;
    }
    case KW_DATA_TYPE_DATA: {
      const ComPtr<IKwData>& r = *v.Get<ComPtr<IKwData>>();
      w.U8(r ? 1 : 0);
      return !r || EncodeFields(w, r.get(), depth + 1, dropLevels);
    }
    case KW_DATA_TYPE_ARRAY: {
      const ComPtr<IKwArray>& l = *v.Get<ComPtr<IKwArray>>();
      w.U8(l ? 1 : 0);
      return !l || EncodeList(w, l.get(), depth + 1);
    }
    // Kinds not listed fail the whole encoding instead of being skipped. Interfaces do not get
    // here, as the callers filter them out.
    default:
      return false;
  }
}

// Reads from a view without copying it, so the bytes must outlive the reader. A read that would go
// past the end returns false, and m_pos never exceeds the size.
class Reader {
 public:
  explicit Reader(std::string_view in) : m_in(in) {}
  bool U8(uint8_t* v) { return Raw(v, 1); }
  bool U16(uint16_t* v) { return Raw(v, 2); }
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool U64(uint64_t* v) { return Raw(v, 8); }
  bool Text(std::u16string* s) {
    uint32_t n = 0;
    // Tested before the resize, so a damaged length cannot cause a huge allocation. Dividing what
    // is left avoids overflow in n * 2, and the reads in the loop below cannot fail after it.
    if (!U32(&n) || n > Left() / 2) return false;
    s->resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t c = 0;
      U16(&c);
      (*s)[i] = static_cast<char16_t>(c);
    }
    return true;
  }
  bool Bytes(std::vector<BYTE>* b) {
    uint32_t n = 0;
    if (!U32(&n) || n > Left()) return false;
    b->assign(reinterpret_cast<const BYTE*>(m_in.data() + m_pos), reinterpret_cast<const BYTE*>(m_in.data() + m_pos + n));
    m_pos += n;
    return true;
  }
  size_t Left() const { return m_in.size() - m_pos; }

 private:
  template <class T>
  bool Raw(T* v, size_t n) {
    if (Left() < n) return false;
    uint64_t x = 0;
    for (size_t i = 0; i < n; ++i) x |= uint64_t(static_cast<uint8_t>(m_in[m_pos + i])) << (8 * i);
    m_pos += n;
    *v = static_cast<T>(x);
    return true;
  }
  std::string_view m_in;
  size_t m_pos = 0;
};

bool DecodeFields(Reader& r, IKwData* record, int depth);
bool DecodeList(Reader& r, IKwArray* list, int depth);

// One value of kind into the record under key, or (key null) appended to list.
bool DecodeValue(Reader& r, uint8_t kind, IKwData* record, LPCWSTR key, IKwArray* list, int depth) {
  // Exactly one of record and list is set by the callers; record decides which one is used.
  auto put = [&](const KwValue& v) {
    return record ? SUCCEEDED(v.WriteTo(record, key)) : SUCCEEDED(v.AppendTo(list));
  };
  switch (kind) {
    case KW_DATA_TYPE_BOOL: { uint32_t v; return r.U32(&v) && put(KwValue::Bool(static_cast<BOOL>(v))); }
    case KW_DATA_TYPE_BYTE: { uint8_t v; return r.U8(&v) && put(KwValue(BYTE(v))); }
    case KW_DATA_TYPE_WORD: { uint16_t v; return r.U16(&v) && put(KwValue(WORD(v))); }
    case KW_DATA_TYPE_DWORD: { uint32_t v; return r.U32(&v) && put(KwValue(DWORD(v))); }
    case KW_DATA_TYPE_INT: { uint32_t v; return r.U32(&v) && put(KwValue(static_cast<int>(v))); }
    case KW_DATA_TYPE_INT64: { uint64_t v; return r.U64(&v) && put(KwValue(static_cast<INT64>(v))); }
    case KW_DATA_TYPE_STR: {
      std::u16string s;
      if (!r.Text(&s)) return false;
      // The length is passed along because the text may contain zero characters of its own.
      if (record) return SUCCEEDED(record->SetStrLen(key, s.c_str(), static_cast<DWORD>(s.size())));
      return put(KwValue(std::move(s)));
    }
    case KW_DATA_TYPE_BUF: {
      std::vector<BYTE> b;
      return r.Bytes(&b) && put(KwValue(kw::Bytes(std::move(b))));
    }
    case KW_DATA_TYPE_GUID: {
      GUID g;
      if (!r.U32(&g.Data1) || !r.U16(&g.Data2) || !r.U16(&g.Data3)) return false;
      for (BYTE& b : g.Data4)
        if (!r.U8(&b)) return false;
      return put(KwValue(g));
    }
    case KW_DATA_TYPE_DATA: {
      uint8_t present = 0;
      // Only 0 and 1 are accepted, which catches many damaged inputs early.
      if (!r.U8(&present) || present > 1) return false;
      if (!present) return record && SUCCEEDED(record->SetData(key, nullptr));
      ComPtr<IKwData> nested;
      if (!Util::Data::CreateKwData(nested.put())) return false;
      // The nested record is filled completely before it is attached, so a failure inside it
      // leaves no half-read record under key.
      return DecodeFields(r, nested.get(), depth + 1) && put(KwValue(nested));
    }
    case KW_DATA_TYPE_ARRAY: {
      uint8_t present = 0;
      if (!r.U8(&present) || present > 1 || !record) return false;  // lists hold no lists
      if (!present) return SUCCEEDED(record->SetArray(key, nullptr));
      ComPtr<IKwArray> nested;
      if (!Util::Data::CreateKwArray(nested.put())) return false;
      return DecodeList(r, nested.get(), depth + 1) && SUCCEEDED(record->SetArray(key, nested.get()));
    }
    default:
      return false;
  }
}

bool DecodeFields(Reader& r, IKwData* record, int depth) {
  if (depth > kMaxDepth) return false;
  uint32_t count = 0;
  // Every entry takes more than one byte, so a count larger than the bytes left is certainly wrong
  // and is refused before looping.
  if (!r.U32(&count) || count > r.Left()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::u16string key;
    uint8_t kind = 0;
    if (!r.Text(&key) || !r.U8(&kind)) return false;
    if (!DecodeValue(r, kind, record, key.c_str(), nullptr, depth)) return false;
  }
  return true;
}

bool DecodeList(Reader& r, IKwArray* list, int depth) {
  if (depth > kMaxDepth) return false;
  uint32_t count = 0;
  if (!r.U32(&count) || count > r.Left()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 0;
    if (!r.U8(&kind)) return false;
    // Lists accept only these three kinds. The test also keeps kinds that need a record and a key
    // away from DecodeValue, which gets neither here.
    if (kind != KW_DATA_TYPE_DWORD && kind != KW_DATA_TYPE_STR && kind != KW_DATA_TYPE_DATA) return false;
    if (!DecodeValue(r, kind, nullptr, nullptr, list, depth)) return false;
  }
  return true;
}

}  // namespace

// A record with the single DWORD field "a" = 1 takes 19 bytes: 4 for the mark, 4 for the count, 4
// + 2 for the key, 1 for the kind and 4 for the value. The work is done in a local string, so
// *bytes is untouched on failure.
bool EncodeRecord(IKwDataRead* record, std::string* bytes, int sessionLevels) {
  if (!record || !bytes) return false;
  try {
    std::string out(kMagic, sizeof kMagic);
    Writer w(&out);
    if (!EncodeFields(w, record, 0, sessionLevels)) return false;
    *bytes = std::move(out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

ComPtr<IKwData> DecodeRecord(std::string_view bytes) {
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return nullptr;
  try {
    ComPtr<IKwData> record;
    if (!Util::Data::CreateKwData(record.put())) return nullptr;
    Reader r(bytes.substr(sizeof kMagic));
    // Left-over bytes are refused too, so a record followed by anything else is not accepted as
    // whole.
    if (!DecodeFields(r, record.get(), 0) || r.Left() != 0) return nullptr;
    return record;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Returns true with *stored false for a field that is deliberately not kept; false means the field
// could not be read or encoded. *bytes is emptied early and filled only when *stored becomes true.
bool EncodeField(IKwDataRead* record, LPCWSTR key, std::string* bytes, bool* stored) {
  if (!record || !key || !bytes || !stored) return false;
  *stored = false;
  bytes->clear();
  if (key[0] == u'@') return true;
  BOOL exists = FALSE;
  if (FAILED(record->HasKey(key, &exists))) return false;
  if (!exists) return true;
  try {
    KwValue value;
    if (FAILED(ReadKwField(record, key, &value))) return false;
    if (value.Kind() == KW_DATA_TYPE_INTERFACE) return true;
    std::string out;
    Writer w(&out);
    // These are the depth and level EncodeFields would pass for a top-level field at sessionLevels
    // 1, so the bytes equal those inside a full record.
    if (!EncodeValue(w, value, 0, 0)) return false;
    *bytes = std::move(out);
    *stored = true;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool DecodeField(std::string_view bytes, LPCWSTR key, IKwData* record) {
  if (!key || !record) return false;
  try {
    Reader r(bytes);
    uint8_t kind = 0;
    // The key is not in the bytes; the caller supplies it. Depth starts at 0, as it does for a
    // field of a top-level record.
    return r.U8(&kind) && DecodeValue(r, kind, record, key, nullptr, 0) && r.Left() == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace kw::stores
