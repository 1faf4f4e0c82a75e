// The contact selector's sink: its answer arrives as OnSetData.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct ISCSink : IUnknown {
  KW_INTERFACE(IUnknown, "{303AB589-F7ED-40DF-B51C-62CC6427C003}");
  virtual HRESULT OnInitFrame(IUnknown* frame) = 0;  // slot 3
  virtual HRESULT OnSetEvent(DWORD event) = 0;       // slot 4
  virtual HRESULT OnSetData(IKwData* data) = 0;      // slot 5: the chosen contacts
};
