// The host's menu extension objects: a source that other components add items through, keyed by a
// menu key, and a binder that joins a menu, its key and a selection record. Both are made by their
// ids (class id = interface id) with CreatePlatformObject. Binding is journaled as "menuext.bind
// KEY {selection}".
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IVuMenuExtSource : IUnknown {
  KW_INTERFACE(IUnknown, "{1C32A23B-6DC4-41C5-958D-BA1F75E7ABE9}");
  virtual HRESULT SetMenuKey(REFGUID key) = 0;  // slot 8
};

struct IVuMenuExtBinder : IUnknown {
  KW_INTERFACE(IUnknown, "{A9DB1DFD-1075-40EA-8368-1B3BA7C4C384}");
  virtual HRESULT Bind(IUnknown* menu, DWORD flags) = 0;   // slot 7
  virtual HRESULT SetMenuKey(REFGUID key) = 0;             // slot 36
  virtual HRESULT SetSelection(IKwData* selection) = 0;    // slot 38
};
