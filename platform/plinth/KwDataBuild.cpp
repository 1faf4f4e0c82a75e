/*
 * Converts between KwValue, a variant over twelve data kinds, and the platform's keyed records and
 * indexed lists. On the way in, MakeRecord and MakeList create a container and let each value
 * write itself through WriteTo or AppendTo; the first failure drops the container and yields null.
 * On the way out, ReadKwField and ReadKwItem turn a stored entry back into a KwValue, by its
 * reported kind where the record can tell it and otherwise by trying getters in a fixed order.
 */
#include "kw/plinth/KwDataBuild.h"

#include <iterator>
#include <limits>
#include <new>

#include "KwDataRoom.h"

namespace kw {
namespace {

// Merges several lambdas into one overload set, so std::visit picks the handler by the type of the
// active alternative.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// Indexed by the variant's index, so the order must match the alternatives of KwValue::Storage:
// index 3 has to be the DWORD one. The assert below catches a differing count, not a swapped pair.
// ReadKwField also probes in this order, so moving an entry can change which getter wins.
constexpr KW_DATA_TYPE kKinds[] = {
    KW_DATA_TYPE_BOOL, KW_DATA_TYPE_BYTE, KW_DATA_TYPE_WORD, KW_DATA_TYPE_DWORD,
    KW_DATA_TYPE_INT,  KW_DATA_TYPE_INT64, KW_DATA_TYPE_STR, KW_DATA_TYPE_BUF,
    KW_DATA_TYPE_DATA, KW_DATA_TYPE_ARRAY, KW_DATA_TYPE_GUID, KW_DATA_TYPE_INTERFACE,
};
static_assert(std::size(kKinds) == std::variant_size_v<KwValue::Storage>);

// Frees the string on each way out, including when building the KwValue throws. SysFreeString
// accepts null, so a getter that set nothing is fine.
struct BstrOut {
  BSTR b = nullptr;
  ~BstrOut() { SysFreeString(b); }
};

// Reads key as the given kind. When the kind is known to be stored, a failed object read is a
// stored null.
HRESULT ReadAs(IKwDataRead* data, LPCWSTR key, DWORD kind, bool stored, KwValue* out) {
  // Each case assigns *out only once its reads are done, so a failure return leaves the caller's
  // value as it was.
  switch (kind) {
    case KW_DATA_TYPE_BOOL: {
      // BOOL is a typedef of int, so the value goes through the Bool factory; overloading alone
      // could not tell it from KW_DATA_TYPE_INT.
      BOOL v = FALSE;
      KW_RETURN_IF_FAILED(data->GetBool(key, &v));
      *out = KwValue::Bool(v);
      return S_OK;
    }
    case KW_DATA_TYPE_BYTE: {
      BYTE v = 0;
      KW_RETURN_IF_FAILED(data->GetByte(key, &v));
      *out = KwValue(v);
      return S_OK;
    }
    case KW_DATA_TYPE_WORD: {
      WORD v = 0;
      KW_RETURN_IF_FAILED(data->GetWord(key, &v));
      *out = KwValue(v);
      return S_OK;
    }
    case KW_DATA_TYPE_DWORD: {
      DWORD v = 0;
      KW_RETURN_IF_FAILED(data->GetDWord(key, &v));
      *out = KwValue(v);
      return S_OK;
    }
    case KW_DATA_TYPE_INT: {
      int v = 0;
      KW_RETURN_IF_FAILED(data->GetInt(key, &v));
      *out = KwValue(v);
      return S_OK;
    }
    case KW_DATA_TYPE_INT64: {
      INT64 v = 0;
      KW_RETURN_IF_FAILED(data->GetInt64(key, &v));
      *out = KwValue(v);
      return S_OK;
    }
    case KW_DATA_TYPE_STR: {
      BstrOut text;
      KW_RETURN_IF_FAILED(data->GetStr(key, &text.b));
      *out = KwValue(BstrView(text.b));
      return S_OK;
    }
    case KW_DATA_TYPE_BUF: {
      ComPtr<IKwBuffer> buffer;
      KW_RETURN_IF_FAILED(data->GetBuf(key, buffer.put()));
      if (!buffer) return E_FAIL;
      DWORD length = 0;
      BYTE* bytes = nullptr;
      KW_RETURN_IF_FAILED(buffer->GetLength(&length));
      KW_RETURN_IF_FAILED(buffer->GetData(&bytes));
      // A null pointer is accepted only with length 0, which gives empty Bytes; length 4 with null
      // is an error.
      if (length && !bytes) return E_FAIL;
      *out = KwValue(Bytes(bytes, length));
      return S_OK;
    }
    case KW_DATA_TYPE_DATA: {
      ComPtr<IKwData> record;
      // While probing, a failure here must be returned so that the caller moves on to the next
      // kind.
      const HRESULT hr = data->GetData(key, record.put());
      if (FAILED(hr) && !stored) return hr;
      *out = KwValue(record);
      return S_OK;
    }
    case KW_DATA_TYPE_ARRAY: {
      ComPtr<IKwArray> list;
      const HRESULT hr = data->GetArray(key, list.put());
      if (FAILED(hr) && !stored) return hr;
      *out = KwValue(list);
      return S_OK;
    }
    case KW_DATA_TYPE_GUID: {
      GUID v{};
      KW_RETURN_IF_FAILED(data->GetGuid(key, &v));
      *out = KwValue(v);
      return S_OK;
    }
    case KW_DATA_TYPE_INTERFACE: {
      ComPtr<IUnknown> object;
      const HRESULT hr = data->GetInterface(key, IUnknown::iid, object.put_void());
      if (FAILED(hr) && !stored) return hr;
      *out = KwValue(Object{object});
      return S_OK;
    }
    default:
      return E_FAIL;
  }
}

}  // namespace

KW_DATA_TYPE KwValue::Kind() const { return kKinds[v_.index()]; }

HRESULT KwValue::WriteTo(IKwData* target, LPCWSTR key) const {
  if (!target || !key) return E_INVALIDARG;
  return std::visit(
      Overload{
          [&](const BoolValue& v) { return target->SetBool(key, v.v); },
          [&](BYTE v) { return target->SetByte(key, v); },
          [&](WORD v) { return target->SetWord(key, v); },
          [&](DWORD v) { return target->SetDWord(key, v); },
          [&](int v) { return target->SetInt(key, v); },
          [&](INT64 v) { return target->SetInt64(key, v); },
          [&](const std::u16string& v) {
            // The cast below would wrap a larger size: 4294967296 characters would be passed as
            // length 0.
            if (v.size() > std::numeric_limits<DWORD>::max()) return E_INVALIDARG;
            // The length is passed explicitly, not left to a terminator, hence no check for U+0000
            // as in AppendTo.
            return target->SetStrLen(key, v.c_str(), static_cast<DWORD>(v.size()));
          },
          [&](const Bytes& v) {
            if (v.data.size() > std::numeric_limits<DWORD>::max()) return E_INVALIDARG;
            return target->SetBuf(key, v.data.empty() ? nullptr : v.data.data(), static_cast<DWORD>(v.data.size()));
          },
          [&](const ComPtr<IKwData>& v) { return target->SetData(key, v.get()); },
          [&](const ComPtr<IKwArray>& v) { return target->SetArray(key, v.get()); },
          [&](const GUID& v) { return target->SetGuid(key, v); },
          [&](const ComPtr<IUnknown>& v) { return target->SetInterface(key, v.get()); },
      },
      v_);
}

// Lists take four kinds: DWORD, text, record and interface. Other kinds are refused, not
// converted, so an int 5 returns E_INVALIDARG and does not become DWORD 5.
HRESULT KwValue::AppendTo(IKwArray* target) const {
  if (!target) return E_INVALIDARG;
  if (auto* v = Get<DWORD>()) return target->AppendDWord(*v);
  if (auto* v = Get<std::u16string>()) {
    // A list text goes in as a terminated string: one with a U+0000 would lose its tail.
    if (v->find(u'\0') != std::u16string::npos) return E_INVALIDARG;
    return target->AppendStr(v->c_str());
  }
  if (auto* v = Get<ComPtr<IKwData>>()) return target->AppendData(v->get());
  if (auto* v = Get<ComPtr<IUnknown>>()) return target->AppendInterface(v->get());
  return E_INVALIDARG;
}

// Values of different kinds are never equal: DWORD 5 differs from int 5.
bool operator==(const KwValue& a, const KwValue& b) {
  if (a.v_.index() != b.v_.index()) return false;
  return std::visit(
      [&](const auto& va) {
        using T = std::decay_t<decltype(va)>;
        // The indexes already match, so get_if cannot return null here.
        const T& vb = *std::get_if<T>(&b.v_);
        if constexpr (std::is_same_v<T, ComPtr<IKwData>> || std::is_same_v<T, ComPtr<IKwArray>> ||
                      std::is_same_v<T, ComPtr<IUnknown>>) {
          return SameObject(va.get(), vb.get());
        } else {
          return va == vb;
        }
      },
      a.v_);
}

ComPtr<IKwData> MakeRecord(std::initializer_list<KwField> fields) {
  // The explicit vector selects the other overload; passing the initializer_list on would call
  // this function again without end.
  return MakeRecord(std::vector<KwField>(fields));
}

ComPtr<IKwData> MakeRecord(const std::vector<KwField>& fields) {
  ComPtr<IKwData> record = detail::CreateRecordFor(fields);
  if (!record) return nullptr;
  for (const KwField& f : fields)
    if (FAILED(f.value.WriteTo(record.get(), f.key.c_str()))) return nullptr;
  return record;
}

ComPtr<IKwArray> MakeList(std::initializer_list<KwValue> items) { return MakeList(std::vector<KwValue>(items)); }

ComPtr<IKwArray> MakeList(const std::vector<KwValue>& items) {
  ComPtr<IKwArray> list;
  // CreateKwArray returns a true value on success, unlike the HRESULT calls around it, where S_OK
  // is 0.
  if (!Util::Data::CreateKwArray(list.put())) return nullptr;
  // Items are appended in order, and one refused item voids the list: a DWORD followed by a Bool
  // gives null.
  for (const KwValue& item : items)
    if (FAILED(item.AppendTo(list.get()))) return nullptr;
  return list;
}

HRESULT ReadKwField(IKwDataRead* data, LPCWSTR key, KwValue* out) {
  if (!data || !key) return E_INVALIDARG;
  if (!out) return E_POINTER;
  // Copying text or bytes allocates, so bad_alloc is turned into an HRESULT here.
  try {
    ComPtr<IKwDataReadEx> typed;
    if (SUCCEEDED(data->QueryInterface(typed.put())) && typed) {
      DWORD kind = KW_DATA_TYPE_NONE;
      // A failed kind lookup is final and does not fall back to probing. After a successful one,
      // ReadAs is told the value is stored, so a null record comes back as a null value, not as an
      // error.
      KW_RETURN_IF_FAILED(typed->GetValueType(key, &kind));
      return ReadAs(data, key, kind, true, out);
    }
    // A record that cannot tell kinds: the first getter that answers decides.
    for (KW_DATA_TYPE kind : kKinds)
      if (SUCCEEDED(ReadAs(data, key, kind, false, out))) return S_OK;
    // No getter answered. Without kinds, a missing key and a stored null whose getter fails look
    // the same.
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ReadKwItem(IKwArrayRead* list, long index, KwValue* out) {
  if (!list) return E_INVALIDARG;
  if (!out) return E_POINTER;
  try {
    long count = 0;
    KW_RETURN_IF_FAILED(list->GetCount(&count));
    // With count 3, indexes 0 to 2 pass.
    if (index < 0 || index >= count) return E_INVALIDARG;
    // The getters are tried for the same four kinds AppendTo can write, and the first to succeed
    // decides.
    DWORD number = 0;
    if (SUCCEEDED(list->GetDWord(index, &number))) {
      *out = KwValue(number);
      return S_OK;
    }
    BstrOut text;
    if (SUCCEEDED(list->GetStr(index, &text.b))) {
      *out = KwValue(BstrView(text.b));
      return S_OK;
    }
    ComPtr<IKwData> record;
    // Tried before the interface getter, because a record is a COM object too and could otherwise
    // be taken for a plain one. A null result does not count as a match, so a null item ends in
    // E_FAIL, unlike a null field in a record that reports kinds.
    if (SUCCEEDED(list->GetData(index, record.put())) && record) {
      *out = KwValue(record);
      return S_OK;
    }
    ComPtr<IUnknown> object;
    if (SUCCEEDED(list->GetInterface(index, IUnknown::iid, object.put_void())) && object) {
      *out = KwValue(Object{object});
      return S_OK;
    }
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace kw
