// The element-extension host that a rich edit makes inside its text (IVuRichEdit slot 274): an
// element whose container takes the elements an owner places there. The host's slots are this
// stand-in's.
#pragma once

#include "kw/vu/VuElement.h"

struct IVuRichEditExtHost : IUnknown {
  KW_INTERFACE(IUnknown, "{5D7A3C10-8E2B-4F61-A9D4-3B6E0C1F2A77}");  // stand-in id
  // The element that holds what is placed in the host (with a reference); S_FALSE and null if none.
  virtual HRESULT GetContainer(IVuElement** container) = 0;
  // The two switches an owner turns on once its content is in place.
  virtual HRESULT SetAutoResize(BOOL on) = 0;
  virtual HRESULT SetVisible(BOOL on) = 0;
  virtual HRESULT SetWidth(LONG width) = 0;
};
