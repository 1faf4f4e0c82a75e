// The host's other web element type: a browser element with no cookie interface, which opens a
// URL with a flag. Pages it shows read the process's cookies (kw/plinth/InternetCookie.h).
//
// What the stand-in journals: "otherweb.navigate URL" (with " flags N" when N is not 0).
#pragma once

#include "kw/vu/VuElement.h"

#define KW_METHODS_IVuOtherWebBrowser(M, D) M(D, 193, Navigate, (BSTR url, DWORD flags), (url, flags))

struct IVuOtherWebBrowser : IVuElement {
  KW_INTERFACE(IVuElement, "{5C1E7A93-4B2D-4F68-9E0A-7D3B6C2F1E84}");  // stand-in id
  KW_DECLARE_METHODS(IVuOtherWebBrowser)
};
