// The chat session behind a chat window.
#pragma once

#include "kw/chatframe/ChatFrameComponent.h"
#include "kw/chatframe/ChatFramePanel.h"

// 5 Init with the session's chat-frame type; 6 that type; 8, 9 the chat view the window attached
// (kept with a reference until the session closes); 10 closes the session; 11 whether the window
// may close (the default answers TRUE); 13 the session's state flags (0 while open, 1 once closed),
// which the host's session also answers on IRbChatSessionSecond slot 10.
#define KW_METHODS_IRbChatSession(M, D)                                             \
  M(D, 5, Init, (IUnknown * chatFrameType, DWORD param), (chatFrameType, param))    \
  M(D, 6, GetChatFrameType, (IUnknown * *out), (out))                               \
  M(D, 8, AttachChatView, (IUnknown * view, DWORD param), (view, param))            \
  M(D, 9, GetChatView, (IUnknown * *out), (out))                                    \
  M(D, 10, CloseSession, (BOOL force), (force))                                     \
  M(D, 11, ConfirmCanClose, (BOOL * canClose), (canClose))                          \
  M(D, 13, GetSessionFlags, (DWORD * flags), (flags))

struct IRbChatSession : IAppChatFrameComponent {
  KW_INTERFACE(IAppChatFrameComponent, "{8579A315-65D7-4F99-B156-DB91FA9A8805}");
  KW_DECLARE_METHODS(IRbChatSession)
};

// Slots 7 to 9 are never called by name. 10 the session's state flags as IRbChatSession's slot 13
// gives them; a decorator reaches it through its inner object's own IRbChatSessionSecond.
#define KW_METHODS_IRbChatSessionSecond(M, D) M(D, 10, GetSessionFlagsSecond, (DWORD * flags), (flags))

struct IRbChatSessionSecond : IDispatch {
  KW_INTERFACE(IDispatch, "{5A6EE5D6-808A-4746-8519-D7236752DFCC}");
  KW_DECLARE_METHODS(IRbChatSessionSecond)
};
