// Type-tagged formatter arguments. Every argument of a printf-style call is turned into a FmtArg
// by its static type, so no object ever travels through C varargs and a conversion can check
// that it was given the kind it reads. Text arguments are views: they must outlive the call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kw {

struct FmtArg {
  enum class Kind : uint8_t { Int, UInt, Float, WStr, AStr, Ptr };

  Kind kind = Kind::Int;
  // For Int/UInt: the width of the source type in bytes (a 32-bit %d of a 64-bit value truncates
  // exactly as the same cast would).
  uint8_t bytes = 4;
  // Text arguments: null pointer prints "(null)".
  bool isNull = false;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const void* p;
    const char16_t* w;
    const char* a;
  };
  size_t len = 0;  // text length in code units

  constexpr FmtArg() : i(0) {}

  static constexpr FmtArg Signed(int64_t v, uint8_t bytes) {
    FmtArg f;
    f.kind = Kind::Int;
    f.bytes = bytes;
    f.i = v;
    return f;
  }
  static constexpr FmtArg Unsigned(uint64_t v, uint8_t bytes) {
    FmtArg f;
    f.kind = Kind::UInt;
    f.bytes = bytes;
    f.u = v;
    return f;
  }
  static constexpr FmtArg Float(double v) {
    FmtArg f;
    f.kind = Kind::Float;
    f.bytes = 8;
    f.d = v;
    return f;
  }
  static constexpr FmtArg Pointer(const void* v) {
    FmtArg f;
    f.kind = Kind::Ptr;
    f.bytes = sizeof(void*);
    f.p = v;
    return f;
  }
  static constexpr FmtArg Wide(const char16_t* s, size_t n) {
    FmtArg f;
    f.kind = Kind::WStr;
    f.w = s;
    f.len = n;
    f.isNull = s == nullptr;
    return f;
  }
  static constexpr FmtArg Narrow(const char* s, size_t n) {
    FmtArg f;
    f.kind = Kind::AStr;
    f.a = s;
    f.len = n;
    f.isNull = s == nullptr;
    return f;
  }
};

using FmtArgs = std::span<const FmtArg>;

// Markers written in place of a conversion that cannot be satisfied.
inline constexpr std::u16string_view kFmtMismatchMarker = u"(?)";
inline constexpr std::u16string_view kFmtMissingMarker = u"(missing)";

// The formatting engines. FormatInto appends to out; wide formats read %s as wide text and %S
// as narrow text, narrow formats the other way round (Windows printf semantics).
void FormatInto(std::u16string& out, std::u16string_view fmt, FmtArgs args);
void FormatInto(std::string& out, std::string_view fmt, FmtArgs args);

// ---- Tagging by static type ----------------------------------------------------------------

inline FmtArg ToFmtArg(bool v) { return FmtArg::Signed(v ? 1 : 0, 4); }
inline FmtArg ToFmtArg(char v) { return FmtArg::Signed(v, 1); }
inline FmtArg ToFmtArg(signed char v) { return FmtArg::Signed(v, 1); }
inline FmtArg ToFmtArg(unsigned char v) { return FmtArg::Unsigned(v, 1); }
inline FmtArg ToFmtArg(char16_t v) { return FmtArg::Unsigned(v, 2); }
inline FmtArg ToFmtArg(char32_t v) { return FmtArg::Unsigned(v, 4); }
inline FmtArg ToFmtArg(short v) { return FmtArg::Signed(v, 2); }
inline FmtArg ToFmtArg(unsigned short v) { return FmtArg::Unsigned(v, 2); }
inline FmtArg ToFmtArg(int v) { return FmtArg::Signed(v, 4); }
inline FmtArg ToFmtArg(unsigned int v) { return FmtArg::Unsigned(v, 4); }
inline FmtArg ToFmtArg(long v) { return FmtArg::Signed(v, sizeof(long)); }
inline FmtArg ToFmtArg(unsigned long v) { return FmtArg::Unsigned(v, sizeof(long)); }
inline FmtArg ToFmtArg(long long v) { return FmtArg::Signed(v, 8); }
inline FmtArg ToFmtArg(unsigned long long v) { return FmtArg::Unsigned(v, 8); }
inline FmtArg ToFmtArg(float v) { return FmtArg::Float(v); }
inline FmtArg ToFmtArg(double v) { return FmtArg::Float(v); }
inline FmtArg ToFmtArg(long double v) { return FmtArg::Float(static_cast<double>(v)); }
inline FmtArg ToFmtArg(std::nullptr_t) { return FmtArg::Pointer(nullptr); }

inline FmtArg ToFmtArg(const char16_t* s) {
  return FmtArg::Wide(s, s ? std::char_traits<char16_t>::length(s) : 0);
}
inline FmtArg ToFmtArg(char16_t* s) { return ToFmtArg(static_cast<const char16_t*>(s)); }
inline FmtArg ToFmtArg(const char* s) { return FmtArg::Narrow(s, s ? std::char_traits<char>::length(s) : 0); }
inline FmtArg ToFmtArg(char* s) { return ToFmtArg(static_cast<const char*>(s)); }
inline FmtArg ToFmtArg(std::u16string_view s) { return FmtArg::Wide(s.data(), s.size()); }
inline FmtArg ToFmtArg(const std::u16string& s) { return FmtArg::Wide(s.data(), s.size()); }
inline FmtArg ToFmtArg(std::string_view s) { return FmtArg::Narrow(s.data(), s.size()); }
inline FmtArg ToFmtArg(const std::string& s) { return FmtArg::Narrow(s.data(), s.size()); }

// Any other object pointer prints as a pointer.
template <class T>
  requires(!std::is_same_v<std::remove_cv_t<T>, char16_t> && !std::is_same_v<std::remove_cv_t<T>, char>)
inline FmtArg ToFmtArg(T* p) {
  return FmtArg::Pointer(static_cast<const void*>(p));
}

// Enumerations print as their underlying integer.
template <class E>
  requires std::is_enum_v<E>
inline FmtArg ToFmtArg(E e) {
  return ToFmtArg(static_cast<std::underlying_type_t<E>>(e));
}

// Tags a call's arguments. The tags view text arguments, so the array must not outlive them: an
// owning temporary (a CKwStringW or std::u16string made in the call) is refused at compile time,
// because its text would be gone before the array is used.
template <class... A>
inline std::array<FmtArg, sizeof...(A)> TagArgs(A&&... args) {
  static_assert(((std::is_lvalue_reference_v<A> || std::is_trivially_destructible_v<std::remove_reference_t<A>>) && ...),
                "TagArgs: keep owning text arguments in variables; the tags only view them");
  return std::array<FmtArg, sizeof...(A)>{ToFmtArg(args)...};
}

}  // namespace kw
