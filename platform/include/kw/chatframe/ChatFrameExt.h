// The chat-frame framework's extension point and the factory through which the host gets a chat
// window's parts from a component.
#pragma once

#include "kw/chatframe/ChatFrameType.h"

// Extension point: every extension registered on it hears the windows' events. id is the group
// uin or the discussion id of the window.
#define KW_METHODS_IChatFrameExt(M, D)                                                             \
  M(D, 3, OnEvent, (DWORD id, DWORD eventType, IKwData * data), (id, eventType, data))             \
  M(D, 4, OnComfirmCanCloseCF, (DWORD id, DWORD reserved, BOOL * canClose), (id, reserved, canClose))

struct IChatFrameExt : IUnknown {
  KW_INTERFACE(IUnknown, "{D5A768FA-E015-4C0B-967A-82A208EA765D}");
  KW_DECLARE_METHODS(IChatFrameExt)
};

// A component's sink for making the parts of a window of a chat-frame type (an IRbChatFrameType).
#define KW_METHODS_IAppChatFrameComponetFactory(M, D)                                                     \
  M(D, 3, CreateChatSession, (IUnknown * chatFrameType, DWORD param, IUnknown** session),                 \
    (chatFrameType, param, session))                                                                      \
  M(D, 4, CreateChatView, (IUnknown * chatFrameType, DWORD param, IUnknown** view), (chatFrameType, param, view))

struct IAppChatFrameComponetFactory : IUnknown {
  KW_INTERFACE(IUnknown, "{3890C64A-BFC3-4444-ABB0-15D41254DC89}");
  KW_DECLARE_METHODS(IAppChatFrameComponetFactory)
};
