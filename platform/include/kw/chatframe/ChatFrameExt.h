// Chat-frame extensions: the chat-frame event point, and the factory through which the chat-frame
// manager of a chat type makes its sessions and views.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IChatFrameExt : IUnknown {
  KW_INTERFACE(IUnknown, "{D5A768FA-E015-4C0B-967A-82A208EA765D}");
  // id: the group uin or discussion id of the window.
  virtual HRESULT OnEvent(DWORD id, DWORD eventType, IKwData* data) = 0;         // slot 3
  virtual HRESULT OnComfirmCanCloseCF(DWORD id, DWORD value, BOOL* canClose) = 0;  // slot 4
};

struct IAppChatFrameComponetFactory : IUnknown {
  KW_INTERFACE(IUnknown, "{3890C64A-BFC3-4444-ABB0-15D41254DC89}");
  // chatFrameType: the chat-frame type object, queried for its type interfaces.
  virtual HRESULT CreateChatSession(IUnknown* chatFrameType, DWORD param, IUnknown** session) = 0;  // slot 3
  virtual HRESULT CreateChatView(IUnknown* chatFrameType, DWORD param, IUnknown** view) = 0;        // slot 4
};
