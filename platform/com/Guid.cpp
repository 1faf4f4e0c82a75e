/*
 * Converts GUIDs to and from text; the wide versions go through the narrow ones, so both share one
 * format.
 */
#include "kw/com/Guid.h"

#include <cstdio>

namespace kw {

std::optional<GUID> GuidFromString(std::string_view text) { return detail::TryParseGuid(text); }

std::optional<GUID> GuidFromString(std::u16string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) {
    // Without this check the cast would drop the high byte, and U+0141 would pass as 'A'.
    if (c > 0x7F) return std::nullopt;
    narrow.push_back(static_cast<char>(c));
  }
  return detail::TryParseGuid(narrow);
}

std::string GuidToString(const GUID& g, bool braces) {
  // The text takes 36 characters and a terminator, so 37 of the 40 bytes are used.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return braces ? "{" + std::string(buf) + "}" : std::string(buf);
}

std::u16string GuidToWString(const GUID& g, bool braces) {
  std::string s = GuidToString(g, braces);
  // The digits and dashes are ASCII, so widening one by one is exact.
  return std::u16string(s.begin(), s.end());
}

}  // namespace kw
