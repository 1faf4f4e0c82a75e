// CAppGroupChatFramePromptCtrlLogic: the logic of a group chat window's prompt bar. It decorates
// the host's prompt logic and acts on clicks on two bar items itself (upload to the group album,
// more messages); every other click, and every click without data, goes to the host's logic.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/SubLogics.h"

inline constexpr CLSID CLSID_AppGroupChatFramePromptCtrlLogic = "{DD66E404-DBFB-4215-A02D-600A7EAE289E}"_guid;

// The logic's own id, the one the panel logic creates it by.
struct IAppGroupChatFramePromptCtrlLogicOwn : IAppGroupChatFramePromptCtrlLogic {
  KW_INTERFACE(IAppGroupChatFramePromptCtrlLogic, "{9066095E-5596-44F7-990A-936D99018EC9}");
};

class CAppGroupChatFramePromptCtrlLogic
    : public CVuDelegatingBase<IAppGroupChatFramePromptCtrlLogic, IAppGroupChatFramePromptCtrlLogicOwn,
                               IProvideClassInfo> {
 public:
  CAppGroupChatFramePromptCtrlLogic();

  // IAppGroupChatFramePromptCtrlLogic
  HRESULT OnItemClick(IKwData* click) override;

 private:
  // S_OK when the click was one of ours and its page was opened; E_NOTIMPL otherwise.
  HRESULT DoItemAction(IKwData* click);
  DWORD GetGroupUin();
};
