/*
 * Encodes text as hex after a repeating-key XOR, reverses that, and separately splits URL-style
 * parameter strings into name and value pairs. Both directions of the XOR work on UTF-8 bytes
 * rather than UTF-16 units, so text and key must pass through the same conversion each way.
 */
#include "kw/rbutil/CampusUrl.h"

#include <string>

#include "kw/plinth/Encode.h"
#include "kw/plinth/TextConvert.h"

namespace {


// Applying the same key twice restores the input, so both directions share this. The key repeats:
// with a two-byte key, byte 2 is combined with key byte 0 again.
std::string Xor(std::string bytes, const std::string& key) {
  if (key.empty()) return bytes;
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
  return bytes;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

namespace Util::Group::URL {

CKwStringW SymmetryEncryStr(const CKwStringW& text, CKwStringW key) {
  const std::string bytes = Xor(Util::Convert::WSToUtf8(text.View()), Util::Convert::WSToUtf8(key.View()));
  return Util::Encode::Encode16(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
}

}  // namespace Util::Group::URL

namespace kw {

CKwStringW SymmetryDecryStr(const CKwStringW& cipher, const CKwStringW& key) {
  const std::u16string_view hex = cipher.View();
  if (hex.size() % 2 != 0) return {};
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return {};
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  bytes = Xor(std::move(bytes), Util::Convert::WSToUtf8(key.View()));
  CKwStringW text = Util::Convert::Utf8ToWS(bytes);
  // Converting back must reproduce the bytes exactly; otherwise they were not valid UTF-8, as a
  // wrong key often causes, and the result is empty.
  if (Util::Convert::WSToUtf8(text.View()) != bytes) return {};
  return text;
}

}  // namespace kw

// Fills out with pairs in input order, repeats included, or leaves it empty on failure.
// "Uin=12&&b" gives ("uin", "12") and ("b", ""), since empty pieces are skipped.
BOOL ParseCorvaneProtParam(LPCWSTR text, std::vector<std::pair<CKwStringW, CKwStringW>>& out) {
  out.clear();
  if (!text || !*text) return FALSE;
  // Collects bytes rather than characters, because one character may span several escapes:
  // "%C3%A9" is a single letter only once both bytes are joined.
  auto decode = [](std::u16string_view part, std::string* bytes) {
    for (size_t i = 0; i < part.size(); ++i) {
      const char16_t c = part[i];
      if (c == u'%') {
        if (i + 2 >= part.size()) return false;
        const int hi = HexDigit(part[i + 1]), lo = HexDigit(part[i + 2]);
        if (hi < 0 || lo < 0) return false;
        bytes->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
      } else {
        *bytes += Util::Convert::WSToUtf8(std::u16string_view(&c, 1));
      }
    }
    return true;
  };
  const std::u16string_view all(text);
  size_t start = 0;
  while (start <= all.size()) {
    const size_t amp = all.find(u'&', start);
    const std::u16string_view pair = all.substr(start, amp == std::u16string_view::npos ? all.npos : amp - start);
    if (!pair.empty()) {
      const size_t eq = pair.find(u'=');
      std::string name, value;
      if (!decode(pair.substr(0, eq), &name) ||
          (eq != std::u16string_view::npos && !decode(pair.substr(eq + 1), &value)) || name.empty()) {
        out.clear();
        return FALSE;
      }
      for (auto& ch : name)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      out.emplace_back(Util::Convert::Utf8ToWS(name), Util::Convert::Utf8ToWS(value));
    }
    if (amp == std::u16string_view::npos) break;
    start = amp + 1;
  }
  return TRUE;
}

