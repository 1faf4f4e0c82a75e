#include "GToolbar/GToolbarText.h"

#include "kw/plinth/TextConvert.h"

int DecimalValue(std::u16string_view text) { return Util::Convert::StrToInt(text); }

WORD ButtonIdFromText(std::u16string_view text) {
  const int value = DecimalValue(text);
  return (value >= 1 && value <= 0xFFFF) ? static_cast<WORD>(value) : 0;
}

CKwStringW RecordText(IKwDataRead* record, LPCWSTR key) {
  if (!record) return CKwStringW();
  return CKwStringW(Util::Data::GetKwDataStr(record, key));
}

BOOL IsWebAddress(std::u16string_view url) {
  auto startsWith = [&](std::u16string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  size_t hostStart = 0;
  if (startsWith(u"https://"))
    hostStart = 8;
  else if (startsWith(u"http://"))
    hostStart = 7;
  else
    return FALSE;
  if (hostStart >= url.size() || url[hostStart] == u'/') return FALSE;
  for (char16_t c : url)
    if (c <= 0x20 || c == 0x7F) return FALSE;
  return TRUE;
}
