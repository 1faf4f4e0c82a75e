// The tray's question to the module: does a group's pending count show the message-box icon.
#pragma once

#include "kw/com/Unknown.h"

struct IKwTrayMgrExt : IUnknown {
  KW_INTERFACE(IUnknown, "{E1B4E0B1-05FB-4772-90EA-3AAEF77F96F7}");
  virtual HRESULT IsShowMsgBoxIconByGroup(DWORD value, BOOL* show) = 0;  // slot 3
};
