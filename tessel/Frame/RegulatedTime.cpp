#include "Frame/RegulatedTime.h"

#include "kw/plinth/TimeLocale.h"

DWORD GetRegulatedTime32() {
  INT64 t = 0;
  Util::Time::GetRegulatedTime(&t);  // always answers; its flag says nothing more
  return static_cast<DWORD>(static_cast<UINT64>(t) & 0xFFFFFFFFu);
}
