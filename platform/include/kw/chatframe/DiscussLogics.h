// The host's discussion sub-logics: the message area, its quick bar, the side bar and the profile
// area of a discussion chat window. The host's default objects of these ids are in the core's
// manifest from the start and after every kw::ResetPlatform(); the module's discussion logics wrap
// them. Their calls go to the chat-frame call log as "DiscussMsgLogic.InitQuickbar()",
// "DiscussSideBarLogic.Create(...)", "DiscussProfileLogic.OpenInfoPage(0)", ...
#pragma once

#include "kw/chatframe/SubLogics.h"

#define KW_METHODS_IAppDiscussChatMsgLogic(M, D)

struct IAppDiscussChatMsgLogic : IAppChatMsgLogic {
  KW_INTERFACE(IAppChatMsgLogic, "{22EFBFF4-5C53-46FF-88B9-81AF7D825110}");
};

#define KW_METHODS_IAppDiscussQuickbarLogic(M, D)

// The discussion quick bar: Init with the message control's two quick-bar values.
struct IAppDiscussQuickbarLogic : IAppChatFrameQuickbarLogic {
  KW_INTERFACE(IAppChatFrameQuickbarLogic, "{7A0E682F-5DB5-423A-AEA3-BE44A23CF887}");
};

// 28 the host's member-menu request, 29 a double click on a member of the list.
#define KW_METHODS_IAppDiscussSideBarLogic(M, D)              \
  M(D, 28, OnMemberMenu, (DWORD memberUin), (memberUin))     \
  M(D, 29, OnMemberDbClick, (DWORD memberUin), (memberUin))

struct IAppDiscussSideBarLogic : IAppChatFrameSideBarLogic {
  KW_INTERFACE(IAppChatFrameSideBarLogic, "{1FF1E634-352A-48AE-82D2-46BA18619663}");
  KW_DECLARE_METHODS(IAppDiscussSideBarLogic)
};

// 20 renames the discussion from the user's text; *result 0 when the rename was sent.
#define KW_METHODS_IAppDiscussProfileCtrlLogic(M, D) \
  M(D, 20, ModifyDiscussName, (BSTR name, LONG * result), (name, result))

struct IAppDiscussProfileCtrlLogic : IAppChatFrameProfileCtrlLogic {
  KW_INTERFACE(IAppChatFrameProfileCtrlLogic, "{1FD165F4-54CA-43A2-8949-F9A1A51B7367}");
  KW_DECLARE_METHODS(IAppDiscussProfileCtrlLogic)
};
