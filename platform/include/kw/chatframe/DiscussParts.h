// The host objects a discussion chat window's panel logic makes besides the group ones: the
// initial-size notice it sends the view, and the host's discussion tool-bar logic.
//
// Both are in the core's manifest from the start and after every kw::ResetPlatform(). Their calls
// go to the chat-frame call log as "InitialSize.SetFlag(0)", "InitialSize.SetSize(650x400)",
// "DiscussToolbarLogic.Init(...)", ...
#pragma once

#include "kw/chatframe/SubLogics.h"

// The notice of a window's first size: 3 a flag, 4 the size (by value). The view is handed it
// through IAppChatFrameEventHandler::HandleEventEx.
#define KW_METHODS_IAppChatFrameInitialSize(M, D) \
  M(D, 3, SetFlag, (DWORD flag), (flag))          \
  M(D, 4, SetSize, (SIZE size), (size))

struct IAppChatFrameInitialSize : IUnknown {
  KW_INTERFACE(IUnknown, "{354FE995-C31E-486B-9A22-A572D6B38F88}");
  KW_DECLARE_METHODS(IAppChatFrameInitialSize)
};

#define KW_METHODS_IAppDiscussToolbarCtrlLogic(M, D)

struct IAppDiscussToolbarCtrlLogic : IAppChatFrameToolbarCtrlLogic {
  KW_INTERFACE(IAppChatFrameToolbarCtrlLogic, "{77822C40-EC83-4B0F-B08C-3A876A483880}");
};

namespace kw::chatframe {

// Maps the two objects (done at load and after each reset).
void RegisterDiscussParts();

}  // namespace kw::chatframe
