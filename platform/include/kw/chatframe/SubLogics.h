// The logics of a chat window's sub-controls (profile area, message area, tool bar, prompt bar, side
// bar, quick bar and the host's own two), each on IAppChatFrameLogic, and the message-area helper.
// The window's panel logic gives each sub-control its logic (IAppChatFramePanelLogic::AttachLogic).
// Slot numbers that the callers do not fix are this stand-in's and say so.
#pragma once

#include "kw/chatframe/ChatFrameComponent.h"
#include "kw/com/Bstr.h"

// ---- profile area ----------------------------------------------------------------------------

// 14 ends the area; 17 builds it under its root element; 19 opens the information page, with a
// text the window's logic may hand on (a discussion's stored name; the group logic reads none).
#define KW_METHODS_IAppChatFrameProfileCtrlLogic(M, D)        \
  M(D, 14, Uninit, (), ())                                    \
  M(D, 17, InitProfile, (IUnknown * profileRoot), (profileRoot)) \
  M(D, 19, OpenInfoPage, (BSTR text), (text))

struct IAppChatFrameProfileCtrlLogic : IAppChatFrameLogic {
  KW_INTERFACE(IAppChatFrameLogic, "{7BBD34F1-BB3A-44DA-BE79-2DB3BF5ACAFC}");
  KW_DECLARE_METHODS(IAppChatFrameProfileCtrlLogic)
};

#define KW_METHODS_IAppGroupProfileCtrlLogic(M, D) M(D, 20, GetGroupTitle, (BSTR * title), (title))

struct IAppGroupProfileCtrlLogic : IAppChatFrameProfileCtrlLogic {
  KW_INTERFACE(IAppChatFrameProfileCtrlLogic, "{7B49438E-D23A-447F-83E7-52139277F207}");
  KW_DECLARE_METHODS(IAppGroupProfileCtrlLogic)
};

// ---- message area ----------------------------------------------------------------------------

// Stand-in slots from 9, in the callers' order: 9 the message-area helper object (from
// IAppChatMsgLogicHelper); 10 the area is built; 11 builds the message view; 12 builds the quick
// bar; 13 takes the quick-bar logic (null when none could be made); 14 a received message record;
// 15 the behaviour of a routed message for one flag (*decided 1: decided); 16 a click on a message
// link (a LinkClickData record); 17 the security tip text of the chat.
#define KW_METHODS_IAppChatMsgLogic(M, D)                                                                 \
  M(D, 9, SetMsgLogicHelper, (IUnknown * helper), (helper))                                              \
  M(D, 10, OnInitComplete, (), ())                                                                       \
  M(D, 11, InitMsgView, (), ())                                                                          \
  M(D, 12, InitQuickbar, (), ())                                                                         \
  M(D, 13, SetQuickbarLogic, (IUnknown * quickbarLogic), (quickbarLogic))                                \
  M(D, 14, OnRecvMessage, (IKwData * message), (message))                                                \
  M(D, 15, GetMsgBehavior,                                                                               \
    (BSTR routeName, BSTR subtype, BSTR key, BSTR flagName, BOOL * decided, IKwData * routeData),         \
    (routeName, subtype, key, flagName, decided, routeData))                                             \
  M(D, 16, OnClickLink, (IKwData * link), (link))                                                        \
  M(D, 17, GetSecurityTips, (BSTR * text), (text))

struct IAppChatMsgLogic : IAppChatFrameLogic {
  KW_INTERFACE(IAppChatFrameLogic, "{5E165052-91B6-4925-938A-EBBB3A4969CE}");
  KW_DECLARE_METHODS(IAppChatMsgLogic)
};

#define KW_METHODS_IAppGroupChatMsgLogic(M, D)

struct IAppGroupChatMsgLogic : IAppChatMsgLogic {
  KW_INTERFACE(IAppChatMsgLogic, "{B6587CEC-849D-43AA-B08D-46C88336752B}");
};

// The host object made for the message area before its logic is attached: 8 takes the window's
// chat-frame type.
#define KW_METHODS_IAppChatMsgLogicHelper(M, D) M(D, 8, SetChatFrameType, (IUnknown * chatFrameType), (chatFrameType))

struct IAppChatMsgLogicHelper : IUnknown {
  KW_INTERFACE(IUnknown, "{BFA25289-7072-47AB-AC5B-36A35FE75122}");
  KW_DECLARE_METHODS(IAppChatMsgLogicHelper)
};

// ---- tool bar ----------------------------------------------------------------------------------

// 10 builds the tool bar; the tool-bar control calls it once the logic is attached.
#define KW_METHODS_IAppChatFrameToolbarCtrlLogic(M, D) M(D, 10, Create, (), ())

struct IAppChatFrameToolbarCtrlLogic : IAppChatFrameLogic {
  KW_INTERFACE(IAppChatFrameLogic, "{7FDA61E7-EF91-4707-A8A5-E3ED5DCA1457}");
  KW_DECLARE_METHODS(IAppChatFrameToolbarCtrlLogic)
};

#define KW_METHODS_IAppGroupToolbarCtrlLogic(M, D)

struct IAppGroupToolbarCtrlLogic : IAppChatFrameToolbarCtrlLogic {
  KW_INTERFACE(IAppChatFrameToolbarCtrlLogic, "{92F6774C-C7C3-49A0-B9C8-003BFEDD2DD6}");
};

// ---- prompt bar --------------------------------------------------------------------------------

// 9 hides the bar, 10 shows a bar record (stand-in names); 11 a click on a bar item
// ({"strId", "strText"}).
#define KW_METHODS_IAppGroupChatFramePromptCtrlLogic(M, D) \
  M(D, 9, HideBar, (), ())                                 \
  M(D, 10, ShowBar, (IKwData * bar), (bar))                \
  M(D, 11, OnItemClick, (IKwData * click), (click))

struct IAppGroupChatFramePromptCtrlLogic : IAppChatFrameLogic {
  KW_INTERFACE(IAppChatFrameLogic, "{52AEC8D6-ED3A-4D04-92F7-DC366D8A0D39}");
  KW_DECLARE_METHODS(IAppGroupChatFramePromptCtrlLogic)
};

// ---- side bar ----------------------------------------------------------------------------------

// 21 builds the side bar under parent.
#define KW_METHODS_IAppChatFrameSideBarLogic(M, D) \
  M(D, 21, Create, (IUnknown * parent, DWORD param), (parent, param))

struct IAppChatFrameSideBarLogic : IAppChatFrameLogic {
  KW_INTERFACE(IAppChatFrameLogic, "{977289AD-5A4B-4F14-8765-4BEA28755064}");
  KW_DECLARE_METHODS(IAppChatFrameSideBarLogic)
};

// 29, 30 the member list and the home page's web element (with a reference; S_FALSE and null
// before Create); 32 to 34 apply the home page's status and size and show the search box; 35 to 39
// the module's own operations (the default answers them with E_NOTIMPL).
#define KW_METHODS_IAppGroupSideBarLogic(M, D)                                   \
  M(D, 29, GetMemberList, (IUnknown * *out), (out))                              \
  M(D, 30, GetMiniportalIE, (IUnknown * *out), (out))                            \
  M(D, 32, ApplyMiniportalStatus, (int status, BOOL apply), (status, apply))     \
  M(D, 33, ApplyMiniportalSize, (int first, int second), (first, second))        \
  M(D, 34, ShowSearchEdit, (BOOL show), (show))                                  \
  M(D, 35, SetMiniportalStatus, (DWORD param, int status), (param, status))      \
  M(D, 36, SetMiniportalIE, (IUnknown * webElement), (webElement))               \
  M(D, 37, ReportClick19, (), ())                                                \
  M(D, 38, ReportClick20, (), ())                                                \
  M(D, 39, GetSearchDataSink, (IUnknown * *out), (out))

struct IAppGroupSideBarLogic : IAppChatFrameSideBarLogic {
  KW_INTERFACE(IAppChatFrameSideBarLogic, "{8FEFF115-43BC-43F9-991B-8B863DA22B9D}");
  KW_DECLARE_METHODS(IAppGroupSideBarLogic)
};

// ---- quick bar ----------------------------------------------------------------------------------

// 5 Init with the quick bar's element and the chat-frame type.
#define KW_METHODS_IAppChatFrameQuickbarLogic(M, D) \
  M(D, 5, Init, (IUnknown * element, IUnknown * chatFrameType), (element, chatFrameType))

struct IAppChatFrameQuickbarLogic : IAppChatFrameComponent {
  KW_INTERFACE(IAppChatFrameComponent, "{1ED9E369-3456-45D3-A32F-3349C7DDA74B}");
  KW_DECLARE_METHODS(IAppChatFrameQuickbarLogic)
};

#define KW_METHODS_IAppGroupQuickbarLogic(M, D)

struct IAppGroupQuickbarLogic : IAppChatFrameQuickbarLogic {
  KW_INTERFACE(IAppChatFrameQuickbarLogic, "{07EB090A-E8E9-4C74-B410-7DBFCC48E23F}");
};

// ---- the host's two further sub-logics ---------------------------------------------------------

// 12 a mode value (the panel logic passes 0 after Init).
#define KW_METHODS_IAppChatFrameSubLogicA(M, D) M(D, 12, SetMode, (DWORD mode), (mode))

struct IAppChatFrameSubLogicA : IAppChatFrameLogic {
  KW_INTERFACE(IAppChatFrameLogic, "{8EEBB124-8409-4ADD-9C9D-C502618B1C81}");
  KW_DECLARE_METHODS(IAppChatFrameSubLogicA)
};

#define KW_METHODS_IAppChatFrameSubLogicB(M, D)

struct IAppChatFrameSubLogicB : IAppChatFrameLogic {
  KW_INTERFACE(IAppChatFrameLogic, "{CC6DF75C-012B-4F8C-8F92-3BE336C43AA3}");
};
