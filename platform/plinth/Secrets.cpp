#include "kw/plinth/Secrets.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "kw/plinth/KwString.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

std::vector<std::string>& Known() {
  static std::vector<std::string> known;
  return known;
}
const bool registered = (RegisterResetHook([] { Known().clear(); }), true);

bool IsQueryValueEnd(char c) { return c == '&' || c == '#' || c == ' ' || c == '"' || c == '\'' || c == ';'; }

}  // namespace

void RegisterSecret(std::string_view secretUtf8) {
  // Very short values would mask ordinary text; real keys are long.
  if (secretUtf8.size() < 4) return;
  std::string s(secretUtf8);
  if (std::find(Known().begin(), Known().end(), s) == Known().end()) Known().push_back(std::move(s));
}

void RegisterSecret(std::u16string_view secret) { RegisterSecret(Util::Convert::WSToUtf8(secret)); }

void ClearSecrets() { Known().clear(); }

std::string MaskSecrets(std::string_view utf8) {
  std::string out(utf8);
  MaskSecretsInPlace(out);
  return out;
}

void MaskSecretsInPlace(std::string& out) {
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
}

namespace {
// Most lines hold nothing to mask: no secret is registered and no key name appears.
bool NothingToMask(std::u16string_view text) {
  if (!Known().empty()) return false;
  // One pass for "key=" and "KEY=" ("clientkey=" ends in one of them).
  for (size_t i = 3; i < text.size(); ++i) {
    if (text[i] != u'=') continue;
    const char16_t k = text[i - 3], e = text[i - 2], y = text[i - 1];
    if ((k == u'k' && e == u'e' && y == u'y') || (k == u'K' && e == u'E' && y == u'Y')) return false;
  }
  return true;
}
}  // namespace

void MaskSecretsInPlace(std::u16string& text) {
  if (!NothingToMask(text)) text = MaskSecrets(std::u16string_view(text));
}

std::u16string MaskSecrets(std::u16string_view text) {
  if (NothingToMask(text)) return std::u16string(text);
  const std::string utf8 = Util::Convert::WSToUtf8(text);
  std::string masked = MaskSecrets(utf8);
  if (masked == utf8) return std::u16string(text);
  return Util::Convert::Utf8ToWS(masked).str();
}

}  // namespace kw
