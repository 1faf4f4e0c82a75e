// The sub-controls of a chat window: elements that take a logic (IAppChatFrameCtrl), one interface
// per control, each made by its id like any element kind.
#pragma once

#include "kw/chatframe/ChatFramePanel.h"

#define KW_METHODS_IAppChatFrameProfileCtrl(M, D)
struct IAppChatFrameProfileCtrl : IAppChatFrameCtrl {
  KW_INTERFACE(IAppChatFrameCtrl, "{F10F560A-DD63-48DA-8DE3-DC24E5BDE515}");
};

// The message area. 206 its message view (a rich edit, with a reference); 207 the quick bar's
// element and 208 the chat-frame type the quick bar is for (both with a reference; S_FALSE and null
// when none); 209 (stand-in slot) the quick bar's markup text.
#define KW_METHODS_IAppChatMsgCtrl(M, D)                                 \
  M(D, 206, GetMsgView, (IUnknown * *out), (out))                        \
  M(D, 207, GetQuickbarElement, (IUnknown * *out), (out))                \
  M(D, 208, GetQuickbarChatFrameType, (IUnknown * *out), (out))          \
  M(D, 209, SetQuickbarDuml, (BSTR duml), (duml))

struct IAppChatMsgCtrl : IAppChatFrameCtrl {
  KW_INTERFACE(IAppChatFrameCtrl, "{489F8B8B-A251-40C2-B1EE-B2550DC8C1FA}");
  KW_DECLARE_METHODS(IAppChatMsgCtrl)
};

// The tool bar. 194 builds the tool bar: it calls its logic's IAppChatFrameToolbarCtrlLogic::Create
// and answers S_OK.
#define KW_METHODS_IAppChatFrameToolbarCtrl(M, D) M(D, 194, CreateToolbar, (), ())

struct IAppChatFrameToolbarCtrl : IAppChatFrameCtrl {
  KW_INTERFACE(IAppChatFrameCtrl, "{7D052EDD-9035-496B-9387-014AB97C316B}");
  KW_DECLARE_METHODS(IAppChatFrameToolbarCtrl)
};

#define KW_METHODS_IAppChatFrameSubCtrlA(M, D)
#define KW_METHODS_IAppChatFrameSubCtrlB(M, D)
#define KW_METHODS_IAppChatFramePromptCtrl(M, D)
#define KW_METHODS_IAppChatFrameSideBarCtrl(M, D)

// The host's two further sub-controls (their logics: IAppChatFrameSubLogicA and B).
struct IAppChatFrameSubCtrlA : IAppChatFrameCtrl {
  KW_INTERFACE(IAppChatFrameCtrl, "{859C8671-CE50-4ECC-8754-706D45A1E9DB}");
};
struct IAppChatFrameSubCtrlB : IAppChatFrameCtrl {
  KW_INTERFACE(IAppChatFrameCtrl, "{CF18FB0D-3058-4547-9216-B8FCE29222F1}");
};
struct IAppChatFramePromptCtrl : IAppChatFrameCtrl {
  KW_INTERFACE(IAppChatFrameCtrl, "{200ACC43-30E6-468A-AC86-58DF9A7D9056}");
};
struct IAppChatFrameSideBarCtrl : IAppChatFrameCtrl {
  KW_INTERFACE(IAppChatFrameCtrl, "{4E7EF566-B8D4-4823-82FE-830D604A4545}");
};
