// CAppDiscussChatMsgLogic: the logic of a discussion chat window's message area. It decorates the
// host's discussion message logic and adds the discussion quick bar, the answers to the host's
// message-behaviour questions, the member menu on a click of a member's name and the discussion's
// security tip from server configuration.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/DiscussLogics.h"

inline constexpr CLSID CLSID_AppDiscussChatMsgLogic = "{946DDA46-6B5A-44B0-B999-D0110C9C68A0}"_guid;

// The logic's own id, the one the discussion panel logic creates it by.
struct IDiscussChatMsgLogic : IAppDiscussChatMsgLogic {
  KW_INTERFACE(IAppDiscussChatMsgLogic, "{691F492A-93D3-41D3-A199-63690111598E}");
};

class CAppDiscussChatMsgLogic : public CVuDelegatingBase<IAppDiscussChatMsgLogic, IDiscussChatMsgLogic,
                                                         IAppChatFrameEventHandler, IProvideClassInfo> {
 public:
  CAppDiscussChatMsgLogic();

  // IAppChatMsgLogic
  HRESULT InitQuickbar() override;
  HRESULT GetMsgBehavior(BSTR routeName, BSTR subtype, BSTR key, BSTR flagName, BOOL* decided,
                         IKwData* routeData) override;
  HRESULT OnClickLink(IKwData* link) override;
  HRESULT GetSecurityTips(BSTR* text) override;
};
