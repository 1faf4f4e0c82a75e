#include "kw/plinth/Secrets.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "kw/plinth/Platform.h"

namespace kw {
namespace {

std::vector<std::string>& Known() {
  static std::vector<std::string> known;
  return known;
}
const bool registered = (RegisterResetHook([] { Known().clear(); }), true);

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool IsQueryValueEnd(char c) { return c == '&' || c == '#' || c == ' ' || c == '"' || c == '\'' || c == ';'; }

}  // namespace

void RegisterSecret(std::string_view secretUtf8) {
  // Very short values would mask ordinary text; real keys are long.
  if (secretUtf8.size() < 4) return;
  std::string s(secretUtf8);
  if (std::find(Known().begin(), Known().end(), s) == Known().end()) Known().push_back(std::move(s));
}

void RegisterSecret(std::u16string_view secret) { RegisterSecret(ToUtf8(secret)); }

void ClearSecrets() { Known().clear(); }

std::string MaskSecrets(std::string_view utf8) {
  std::string out(utf8);
  for (const auto& s : Known()) {
    for (size_t pos = out.find(s); pos != std::string::npos; pos = out.find(s, pos + 3)) out.replace(pos, s.size(), "***");
  }
  for (const char* name : {"clientkey=", "KEY=", "key="}) {
    const std::string n(name);
    for (size_t pos = out.find(n); pos != std::string::npos; pos = out.find(n, pos + 1)) {
      // Only whole query names: "monkey=" is not a key.
      if (pos > 0 && (std::isalnum(static_cast<unsigned char>(out[pos - 1])) || out[pos - 1] == '_')) continue;
      size_t start = pos + n.size();
      size_t end = start;
      while (end < out.size() && !IsQueryValueEnd(out[end])) ++end;
      if (end > start && out.compare(start, end - start, "***") != 0) out.replace(start, end - start, "***");
    }
  }
  return out;
}

std::u16string MaskSecrets(std::u16string_view text) {
  std::string masked = MaskSecrets(ToUtf8(text));
  // Masking only replaces ASCII runs, so a byte-wise widening of ASCII is enough where nothing changed.
  if (masked == ToUtf8(text)) return std::u16string(text);
  std::u16string out;
  for (size_t i = 0; i < masked.size();) {
    unsigned char c = masked[i];
    uint32_t cp;
    int len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; len = 3; }
    else { cp = c & 0x07; len = 4; }
    for (int k = 1; k < len && i + k < masked.size(); ++k) cp = (cp << 6) | (masked[i + k] & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

}  // namespace kw
