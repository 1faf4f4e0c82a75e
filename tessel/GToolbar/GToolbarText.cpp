/*
 * Turns configuration texts into numbers, 16-bit ids and string fields; "65536" and "-3" both give
 * id 0, as a null record gives an empty text.
 */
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
