/*
 * Adapts the kw GUID text helpers to Windows-style signatures; a failed parse returns FALSE and
 * leaves *out untouched.
 */
#include "kw/plinth/ComUtil.h"

namespace Util::Com {

BOOL GuidFromString(LPCWSTR text, GUID* out) {
  if (!text || !out) return FALSE;
  const auto g = kw::GuidFromString(std::u16string_view(text));
  if (!g) return FALSE;
  *out = *g;
  return TRUE;
}

CKwStringW GuidToString(REFGUID guid) { return CKwStringW(kw::GuidToWString(guid, true)); }

}  // namespace Util::Com
