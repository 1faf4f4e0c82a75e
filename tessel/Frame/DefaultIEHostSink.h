// CDefaultIEHostSink: the host sink handed to an embedded web element whose owner wants nothing from
// its page: no context menu (answered as shown), message boxes refused, the rest "not implemented"
// or success without effect. No state but its reference count; it holds the module lock while it
// lives.
#pragma once

#include "Frame/Module.h"
#include "kw/vu/VuIE.h"

class CDefaultIEHostSink : public CModuleObject<IIEHostSink> {
 public:
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;                                          // slot 3
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) override;  // slot 4
  HRESULT OnDocComplete() override;                                                                    // slot 5
  HRESULT ShowContextMenu(DWORD id, POINT* pt, IUnknown* commandTarget, IDispatch* reserved) override;   // slot 6
  HRESULT OnClickFocus() override;                                                                     // slot 7
  HRESULT OnShowMessage() override;                                                                    // slot 8
  HRESULT OnRefresh() override;                                                                        // slot 9
  HRESULT OnGetDropTarget(IUnknown* dropTarget, IUnknown** out) override;                              // slot 10
  HRESULT OnScriptError() override;                                                                    // slot 11
};

// A new CDefaultIEHostSink in *out with one reference. FALSE for a null out, and with *out null when
// the object cannot be made.
BOOL CreateDefaultIEHostSink(IUnknown** out);
