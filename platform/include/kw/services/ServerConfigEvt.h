// Updates of the server-pushed common configuration (items addressed by type and subtype).
#pragma once

#include "kw/com/Unknown.h"

struct ICommonServerConfigEvt : IUnknown {
  KW_INTERFACE(IUnknown, "{CB7D5F5B-36C5-4116-AEA2-15EC1B4C70DF}");
  virtual HRESULT OnConfigUpdate(WORD type, DWORD subType, DWORD kind) = 0;  // slot 3
};
