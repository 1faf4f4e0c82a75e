#include "Frame/LogMask.h"

#include <string>

#include "Frame/WideScan.h"
#include "kw/basalt/KeyFmt.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/SignAndUrl.h"

namespace {

// Shorter values would mask ordinary text; the keys are long.
constexpr size_t kShortestSecret = 4;

void ReplaceAll(std::u16string& text, const CKwStringW& secret) {
  if (secret.GetLength() < static_cast<int>(kShortestSecret)) return;
  const std::u16string_view s = secret.View();
  for (size_t pos = text.find(s); pos != std::u16string::npos; pos = text.find(s, pos + 3))
    text.replace(pos, s.size(), u"***");
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
bool IsValueEnd(char16_t c) {
  return c == u'&' || c == u'#' || c == u' ' || c == u'"' || c == u'\'' || c == u';' || c == u'\r' || c == u'\n';
}

// Masks the value after every whole "key=" ("clientkey=" ends in it too, as does "KEY=").
// Candidates are found by their "=", which most texts hold few of.
void MaskKeyItems(std::u16string& text) {
  constexpr std::u16string_view kName = u"key=";
  for (size_t equals = WideScan::Find(text, u'=', kName.size() - 1); equals != std::u16string::npos;
       equals = WideScan::Find(text, u'=', equals + 1)) {
    const size_t pos = equals - (kName.size() - 1);
    bool match = true;
    for (size_t i = 0; i + 1 < kName.size() && match; ++i) match = Lower(text[pos + i]) == kName[i];
    if (!match) continue;
    // "monkey=" is no key; "clientkey=" is.
    if (pos > 0 && IsNameChar(text[pos - 1])) {
      const bool client = pos >= 6 && [&] {
        constexpr std::u16string_view kClient = u"client";
        for (size_t i = 0; i < kClient.size(); ++i)
          if (Lower(text[pos - 6 + i]) != kClient[i]) return false;
        return pos == 6 || !IsNameChar(text[pos - 7]);
      }();
      if (!client) continue;
    }
    const size_t start = pos + kName.size();
    size_t end = start;
    while (end < text.size() && !IsValueEnd(text[end])) ++end;
    if (end > start && text.compare(start, end - start, u"***") != 0) text.replace(start, end - start, u"***");
    // The next name starts after this one's "=".
    equals = start + kName.size() - 1;
  }
}

}  // namespace

CKwStringW MaskSecretsForLog(std::u16string_view text) {
  std::u16string masked(text);
  ReplaceAll(masked, Util::Misc::Get32ByteValueAddedSign());
  // Kept between calls: setting the key again costs no allocation.
  thread_local CFmtString fmt;
  Util::URL::GetKeyFmt(fmt);
  ReplaceAll(masked, fmt.DoFormat(u"$KEY$"));
  MaskKeyItems(masked);
  return CKwStringW(std::move(masked));
}
