// The platform service that takes a chat view and a command for it; the group tool bar's chat-view
// button calls it with command 13.
#pragma once

#include "kw/com/Unknown.h"

struct IChatViewHostService : IUnknown {
  KW_INTERFACE(IUnknown, "{07DB8089-163A-4804-BD31-1E70CD5683A2}");
  virtual HRESULT CallChatView(IUnknown* chatView, DWORD command, DWORD groupUin, DWORD reserved) = 0;  // slot 3
};
