/*
 * Picks one of two creation routes for a decorator's inner object; the platform route turns
 * success with a null object into E_FAIL.
 */
#include "Frame/VuDelegatingBase.h"

#include "Frame/PlatformCore.h"
#include "kw/vu/UtilVu.h"

namespace VuDelegation {

HRESULT CreateInner(REFCLSID id, bool element, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (element) return Util::Vu::CreateObject(id, id, out);
  if (!CreatePlatformObject(id, id, out) || !*out) {
    *out = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace VuDelegation
