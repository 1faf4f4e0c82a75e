// Typed record values and builders, for tests, the host's world and scenario data:
//
//   auto rec = kw::MakeRecord({{u"dwGroupUin", DWORD(5)}, {u"strText", u"x"}, {u"bShow", true},
//                              {u"bufXml", kw::Bytes("<m/>")},
//                              {u"arItems", kw::MakeList({DWORD(1), u"a", kw::MakeRecord({})})}});
//
// A KwValue's kind follows the C++ type it is made from: bool is BOOL (as 0 or 1; KwValue::Bool for
// other BOOL values), BYTE, WORD, DWORD, int, INT64 (or long long), text from char16_t strings,
// Bytes, GUID, records (IKwData), lists (IKwArray) and interfaces (any other IUnknown, or
// kw::Object to store a record or list as a plain interface). A null ComPtr<IKwData> (or list, or
// object) is a null value of that kind. Integer types without a kind (char, short, unsigned long)
// do not compile.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

namespace kw {

// The bytes of a buffer value: kw::Bytes{0x3c, 0x6d} or kw::Bytes("text").
struct Bytes {
  std::vector<BYTE> data;

  Bytes() = default;
  Bytes(std::initializer_list<BYTE> bytes) : data(bytes) {}
  explicit Bytes(std::string_view text) : data(text.begin(), text.end()) {}
  Bytes(const BYTE* bytes, size_t length) : data(bytes, bytes + length) {}
  explicit Bytes(std::vector<BYTE> bytes) : data(std::move(bytes)) {}

  friend bool operator==(const Bytes&, const Bytes&) = default;
};

// An interface value, whatever the object is.
struct Object {
  ComPtr<IUnknown> p;
};

class KwValue {
 public:
  struct BoolValue {
    BOOL v = FALSE;
    friend bool operator==(const BoolValue&, const BoolValue&) = default;
  };
  using Storage = std::variant<BoolValue, BYTE, WORD, DWORD, int, INT64, std::u16string, Bytes,
                               ComPtr<IKwData>, ComPtr<IKwArray>, GUID, ComPtr<IUnknown>>;

  KwValue() : v_(DWORD(0)) {}

  template <class T>
    requires std::integral<T>
  KwValue(T v) : v_(FromIntegral(v)) {}
  static KwValue Bool(BOOL v) { return KwValue(Storage(BoolValue{v})); }

  KwValue(const char16_t* text) : v_(std::u16string(text ? text : u"")) {}
  KwValue(std::u16string text) : v_(std::move(text)) {}
  KwValue(std::u16string_view text) : v_(std::u16string(text)) {}
  KwValue(Bytes bytes) : v_(std::move(bytes)) {}
  KwValue(const GUID& guid) : v_(guid) {}
  // A record for IKwData (and what derives from it), a list for IKwArray, else an interface.
  template <class T>
    requires std::is_base_of_v<IUnknown, T>
  KwValue(T* p) : v_(FromPointer(p)) {}
  template <class T>
    requires std::is_base_of_v<IUnknown, T>
  KwValue(const ComPtr<T>& p) : v_(FromPointer(p.get())) {}
  KwValue(Object object) : v_(std::move(object.p)) {}
  // A bare null has no kind: write ComPtr<IKwData>() and the like.
  KwValue(std::nullptr_t) = delete;

  KW_DATA_TYPE Kind() const;
  // The stored value when it is of type T (BoolValue for BOOL), else null.
  template <class T>
  const T* Get() const {
    return std::get_if<T>(&v_);
  }
  const Storage& storage() const { return v_; }

  // Stores the value under key with the setter of its kind (bytes and text copied, objects shared).
  HRESULT WriteTo(IKwData* target, LPCWSTR key) const;
  // Appends the value to a list; only DWORDs, texts, records and interfaces can be list items.
  HRESULT AppendTo(IKwArray* target) const;

  // Same kind and value; objects compare by identity.
  friend bool operator==(const KwValue& a, const KwValue& b);

 private:
  explicit KwValue(Storage v) : v_(std::move(v)) {}

  template <class T>
  static Storage FromIntegral(T v) {
    if constexpr (std::is_same_v<T, bool>) {
      return BoolValue{v ? TRUE : FALSE};
    } else if constexpr (std::is_same_v<T, BYTE> || std::is_same_v<T, WORD> || std::is_same_v<T, DWORD> ||
                         std::is_same_v<T, int> || std::is_same_v<T, INT64>) {
      return v;
    } else if constexpr (std::is_same_v<T, long long> && sizeof(long long) == sizeof(INT64)) {
      return static_cast<INT64>(v);
    } else {
      static_assert(sizeof(T) == 0, "no record kind for this integer type");
    }
  }

  template <class T>
  static Storage FromPointer(T* p) {
    if constexpr (std::is_base_of_v<IKwData, T>) {
      return ComPtr<IKwData>(p);
    } else if constexpr (std::is_base_of_v<IKwArray, T>) {
      return ComPtr<IKwArray>(p);
    } else {
      return ComPtr<IUnknown>(static_cast<IUnknown*>(p));
    }
  }

  Storage v_;
};

struct KwField {
  std::u16string key;
  KwValue value;
};

// A new record with the fields in the order given (a repeated key replaces the earlier value in
// its place); null only when memory runs out or a value cannot be stored.
ComPtr<IKwData> MakeRecord(std::initializer_list<KwField> fields);
ComPtr<IKwData> MakeRecord(const std::vector<KwField>& fields);
// A new list of the items given; null when an item is of a kind a list cannot hold.
ComPtr<IKwArray> MakeList(std::initializer_list<KwValue> items);
ComPtr<IKwArray> MakeList(const std::vector<KwValue>& items);

// The value of one field of any record, whatever its kind; E_FAIL when the key is absent. A
// stored null record, list or interface reads as a null value of its kind.
HRESULT ReadKwField(IKwDataRead* data, LPCWSTR key, KwValue* out);
// One item of any list, whatever its kind; E_INVALIDARG for a bad index.
HRESULT ReadKwItem(IKwArrayRead* list, long index, KwValue* out);

}  // namespace kw
