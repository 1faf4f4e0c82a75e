// Events of an embedded web browser, as the platform's browser-event advise hands them on.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/com/Variant.h"
#include "kw/vu/VuIE.h"

struct IKwWebBrowserEvents : IUnknown {
  KW_INTERFACE(IUnknown, "{5CF117A4-5618-4D5A-96C6-52899EDE5DA9}");
  // browser: the dispatch object of the navigating browser (a frame's own, or the top one).
  virtual HRESULT BeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                  VARIANT* postData, VARIANT_BOOL* cancel) = 0;                       // slot 3
  virtual HRESULT NavigateError(IDispatch* browser, VARIANT* url, VARIANT* frame, VARIANT* statusCode,
                                VARIANT_BOOL* cancel) = 0;                                            // slot 4
  virtual HRESULT DocumentComplete(IDispatch* browser, VARIANT* url) = 0;                             // slot 5
  virtual HRESULT NavigateComplete2(IDispatch* browser, VARIANT* url) = 0;                            // slot 6
  virtual HRESULT NewWindow2(IDispatch** newBrowser, VARIANT_BOOL* cancel) = 0;                       // slot 7
  virtual HRESULT NewWindow3(IDispatch** newBrowser, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext,
                             BSTR url) = 0;                                                           // slot 8
  virtual HRESULT DownloadBegin() = 0;                                                                // slot 9
  virtual HRESULT DownloadComplete() = 0;                                                             // slot 10
  virtual HRESULT ProgressChange(LONG progress, LONG progressMax) = 0;                                // slot 11
  virtual HRESULT CommandStateChange(LONG command, VARIANT_BOOL enable) = 0;                          // slot 12
  virtual HRESULT OnDragStart() = 0;                                                                  // slot 13
  virtual HRESULT OnDrag() = 0;                                                                       // slot 14
  virtual HRESULT OnDragEnd() = 0;                                                                    // slot 15
  virtual HRESULT OnDragEnter() = 0;                                                                  // slot 16
  virtual HRESULT OnDragOver() = 0;                                                                   // slot 17
  virtual HRESULT OnDragLeave() = 0;                                                                  // slot 18
  virtual HRESULT OnDrop() = 0;                                                                       // slot 19
};

namespace Util::IEEvent {

// Advises events on the browser: every later event of the browser reaches events until the browser
// closes with its element (releasing the connection object does not end the advise). connection
// (may be null) gets a new object with one reference; cookie numbers the advise. E_INVALIDARG for
// a null browser or events, E_NOINTERFACE for a browser that is not a web element's.
HRESULT AdviseWebBrowser(IWebBrowser2* browser, IKwWebBrowserEvents* events, IUnknown** connection, DWORD& cookie);

}  // namespace Util::IEEvent
