// The web element: IVuIE : IVuWebBrowser : IVuElement, one object made by either id. Its page
// reaches the module through the host sink the module sets (IIEHostSink).
//
// What the stand-in journals: "web.navigate URL" (with " flags N" when N is not 0 and " restricted"
// in the restricted mode), "web.restricted on|off",
// "web.script NAME("arg", ...)" and "web.cookie URL NAME=VALUE" (values pass the secret mask).
#pragma once

#include "kw/com/Variant.h"
#include "kw/vu/VuElement.h"

// The page's host: the page's external object (Invoke, GetIDsOfNames) and the browser's questions.
// A class that implements this next to IDispatch must define Invoke and GetIDsOfNames itself: the
// two share IDispatch's names and arguments.
#define KW_METHODS_IIEHostSink(M, D)                                                                  \
  M(D, 3, Invoke,                                                                                     \
    (DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,          \
     EXCEPINFO* excepInfo, UINT* argErr),                                                             \
    (dispid, riid, lcid, flags, params, result, excepInfo, argErr))                                   \
  M(D, 4, GetIDsOfNames, (REFIID riid, LPOLESTR * names, UINT count, LCID lcid, DISPID * dispids),    \
    (riid, names, count, lcid, dispids))                                                              \
  M(D, 5, OnDocComplete, (), ())                                                                      \
  M(D, 6, ShowContextMenu, (DWORD id, POINT * pt, IUnknown * commandTarget, IDispatch * reserved),    \
    (id, pt, commandTarget, reserved))                                                                \
  M(D, 7, OnClickFocus, (), ())                                                                       \
  M(D, 8, OnShowMessage, (), ())                                                                      \
  M(D, 9, OnRefresh, (), ())                                                                          \
  M(D, 10, OnGetDropTarget, (IUnknown * dropTarget, IUnknown * *out), (dropTarget, out))              \
  M(D, 11, OnScriptError, (), ())

struct IIEHostSink : IUnknown {
  KW_INTERFACE(IUnknown, "{420CCE46-EB35-4ABB-BB0A-7B7F2C751A19}");
  KW_DECLARE_METHODS(IIEHostSink)
};

// Opens a URL in the element (flags 0 unless a caller says otherwise). As a browser does, Navigate
// only starts the navigation: the advised browser sinks hear BeforeNavigate2 inside the call (and
// may cancel it); the page loads from the loop after the call has returned, and only then does the
// location change, with NavigateComplete2, DocumentComplete and the host sink's OnDocComplete. A
// Navigate that has not completed is replaced by a later one. 209 (stand-in slot) the URL the
// element shows now (empty before the first navigation completed).
#define KW_METHODS_IVuWebBrowser(M, D)                             \
  M(D, 208, Navigate, (BSTR url, DWORD flags), (url, flags))       \
  M(D, 209, GetLocationURL, (BSTR * url), (url))

struct IVuWebBrowser : IVuElement {
  KW_INTERFACE(IVuElement, "{98D2202C-F969-4186-87A6-5008E5BCDED8}");
  KW_DECLARE_METHODS(IVuWebBrowser)
};

// The browser object of a web element: one per element, the same object on every ask. The module
// only compares it and advises browser events on it (kw/vu/WebBrowserEvents.h).
struct IWebBrowser2 : IDispatch {
  KW_INTERFACE(IDispatch, "{3E9C5A14-7B20-4D6F-8A41-C0D2E5F61B37}");  // stand-in id
  virtual HRESULT GetLocationURL(BSTR* url) = 0;  // slot 7: the address the element shows
};

// 190 gives the element's browser object; 191 sets the host sink (kept with a reference until the element closes); 196 calls a script
// function of the page with count texts as arguments and, when result is given, writes the value
// the page answers (VT_EMPTY unless a test scripted one); 221 sets a cookie for url; 222 switches
// the restricted mode, in which a page the element loads runs in the internet zone (no script
// access to local files), whatever the address it came from.
#define KW_METHODS_IVuIE(M, D)                                                                   \
  M(D, 190, GetWebBrowser, (IWebBrowser2 * *browser), (browser))                                 \
  M(D, 191, SetHostSink, (IIEHostSink * sink), (sink))                                           \
  M(D, 196, CallScript, (BSTR name, long count, BSTR* args, VARIANT* result), (name, count, args, result)) \
  M(D, 221, SetCookie, (BSTR url, BSTR name, BSTR value), (url, name, value))                   \
  M(D, 222, SetRestrictedMode, (BOOL restricted), (restricted))

struct IVuIE : IVuWebBrowser {
  KW_INTERFACE(IVuWebBrowser, "{6F3B89BA-3A7D-4E0F-A53F-874FAB545654}");
  KW_DECLARE_METHODS(IVuIE)
};
