// One field of a record read for display: its text or its number, empty or 0 when the record has
// no such field.
#pragma once

#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

namespace Field {

inline CKwStringW Str(IKwDataRead* record, LPCWSTR key) {
  return CKwStringW(Util::Data::GetKwDataStr(record, key).c_str());
}

inline DWORD DWord(IKwDataRead* record, LPCWSTR key) {
  DWORD value = 0;
  if (FAILED(record->GetDWord(key, &value))) value = 0;
  return value;
}

}  // namespace Field
