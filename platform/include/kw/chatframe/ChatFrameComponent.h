// The base of every chat-frame part (frame types, sessions, logics): the component chain.
// Slots count from 0; 0 to 2 are IUnknown.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/vu/VuMethods.h"

// 3 SetOuter: the decorating object, kept without a reference; the part's calls back into its
// decorator go there. 4 the framework's component parameter (one value, kept).
#define KW_METHODS_IAppChatFrameComponent(M, D)    \
  M(D, 3, SetOuter, (IUnknown * outer), (outer))   \
  M(D, 4, SetComponentParam, (DWORD param), (param))

struct IAppChatFrameComponent : IUnknown {
  KW_INTERFACE(IUnknown, "{2BACDCC6-2118-4360-8735-4CDE031E464C}");
  KW_DECLARE_METHODS(IAppChatFrameComponent)
};

// A window part's logic. 5 Init with the window's chat-frame type (an IRbChatFrameType) and a
// parameter; 6 that type with a reference (S_FALSE and null before Init); 7, 8 the chat view
// (the panel control's IAppChatView or the control itself), kept with a reference.
#define KW_METHODS_IAppChatFrameLogic(M, D)                                                \
  M(D, 5, Init, (IUnknown * chatFrameType, DWORD param), (chatFrameType, param))            \
  M(D, 6, GetChatFrameType, (IUnknown * *out), (out))                                       \
  M(D, 7, SetChatView, (IUnknown * view), (view))                                           \
  M(D, 8, GetChatView, (IUnknown * *out), (out))

struct IAppChatFrameLogic : IAppChatFrameComponent {
  KW_INTERFACE(IAppChatFrameComponent, "{7FCE0E02-49B6-4108-8848-9F642A15223A}");
  KW_DECLARE_METHODS(IAppChatFrameLogic)
};
