// GUIDs. Literals are written in their registry text form and parsed at compile time:
//   constexpr GUID CLSID_X = "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}"_guid;
// so that every id in the source can be found by searching for its text.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "kw/com/Types.h"

// Holds a 16-byte id as four numeric fields and gives it equality, ordering and hashing, so it can
// key sorted or hashed containers. Text enters through one parser, TryParseGuid, which answers
// malformed input with an empty optional. ParseGuid and the _guid suffix run that parser during
// compilation and turn the empty answer into a compile error.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    // Constant evaluation takes the field-by-field path below, because copying a GUID's raw bytes
    // into integers is not something a constant expression can rely on.
    if (!std::is_constant_evaluated()) {
      // Every QueryInterface compares ids: two words, not eleven fields.
      uint64_t x[2], y[2];
      __builtin_memcpy(x, &a, sizeof x);
      __builtin_memcpy(y, &b, sizeof y);
      // Each XOR is zero only when its words agree, so the OR is zero only when all 128 bits
      // match.
      return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
  // Orders by field value, not by memory bytes: Data1 0x100 sorts after 0x001, though a
  // little-endian byte comparison would say the opposite.
  friend constexpr std::strong_ordering operator<=>(const GUID& a, const GUID& b) {
    if (auto c = a.Data1 <=> b.Data1; c != 0) return c;
    if (auto c = a.Data2 <=> b.Data2; c != 0) return c;
    if (auto c = a.Data3 <=> b.Data3; c != 0) return c;
    for (int i = 0; i < 8; ++i)
      if (auto c = a.Data4[i] <=> b.Data4[i]; c != 0) return c;
    return std::strong_ordering::equal;
  }
};

// The word comparison reads exactly 16 bytes, so the fields (4 + 2 + 2 + 8) must leave no padding.
static_assert(sizeof(GUID) == 16, "a GUID compares as two words");

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace kw {
namespace detail {

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces.
constexpr std::optional<GUID> TryParseGuid(std::string_view s) {
  // Braces must come as a pair; a single one makes 37 characters, which the next length test
  // rejects.
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return std::nullopt;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return std::nullopt;
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
  uint8_t bytes[16] = {};
  int n = 0;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '-') {
      ++i;
      continue;
    }
    int hi = HexDigit(s[i]);
    int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  // Catches extra dashes that fall between digit pairs: two of them leave 30 digits, hence 15
  // bytes. The array cannot overflow, since four of the 36 characters are known to be dashes.
  if (n != 16) return std::nullopt;
  GUID g;
  g.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

}  // namespace detail

// Compile-time parse; a malformed text does not compile.
consteval GUID ParseGuid(std::string_view s) {
  auto g = detail::TryParseGuid(s);
  // Reaching a throw ends constant evaluation, which is what stops the build.
  if (!g) throw "malformed GUID literal";
  return *g;
}

std::optional<GUID> GuidFromString(std::string_view text);
std::optional<GUID> GuidFromString(std::u16string_view text);

// Registry form: upper-case hexadecimal, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidToString(const GUID& g, bool braces = true);
std::u16string GuidToWString(const GUID& g, bool braces = true);

}  // namespace kw

consteval GUID operator""_guid(const char* s, size_t n) { return kw::ParseGuid(std::string_view(s, n)); }

inline constexpr GUID GUID_NULL{};

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

template <>
struct std::hash<GUID> {
  size_t operator()(const GUID& g) const noexcept {
    uint64_t a = (uint64_t(g.Data1) << 32) | (uint64_t(g.Data2) << 16) | g.Data3;
    uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b = (b << 8) | g.Data4[i];
    // Multiplying by an odd constant loses no bits modulo 2^64, and keeps two ids with swapped
    // halves from hashing alike as a plain XOR would.
    return std::hash<uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};
