// CAppGroupQuickbarLogic: the group chat window's quick bar, the strip of buttons above the input
// box. It decorates the host's group quick bar: the message-setting button pops up the
// message-setting menu and shows whether messages or pictures are held back (brought up to date by
// group event 3), and clicks on the message-view button are counted.
#pragma once

#include "ChatFrame/Group/Advisor/GroupMsgConfigMenuAdvisor.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/com/ComPtr.h"

inline constexpr CLSID CLSID_AppGroupQuickbarLogic = "{A107ADC0-0C9C-4AA5-9842-7856435405EC}"_guid;

// The logic's own id, the one the message logic creates it by.
struct IGroupQuickbarLogic : IAppGroupQuickbarLogic {
  KW_INTERFACE(IAppGroupQuickbarLogic, "{8832270A-1D0E-4F67-8C1B-84870076E049}");
};

// The quick bar's two buttons, named in the host's markup.
inline constexpr const char16_t* kQuickbarMsgSettingButton = u"9AD21608-66C7-45AA-941A-FF3F153ED0D8";
inline constexpr const char16_t* kQuickbarMessageViewButton = u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63";

class CAppGroupQuickbarLogic
    : public CVuDelegatingBase<IAppGroupQuickbarLogic, IGroupQuickbarLogic, IProvideClassInfo> {
 public:
  CAppGroupQuickbarLogic();
  ~CAppGroupQuickbarLogic() override;

  // IAppChatFrameQuickbarLogic
  HRESULT Init(IUnknown* element, IUnknown* chatFrameType) override;

  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data);
  HRESULT OnMsgSettingButton(IKwData* param);
  HRESULT OnMessageView(IKwData* param);

 private:
  void UpdateMsgSettingButton();

  DWORD m_dwGroupUin = 0;
  CVuEventListenerHelper<CAppGroupQuickbarLogic> m_vuEvents{this};
  kw::ComPtr<IVuElement> m_msgSettingButton;
  CSinkHolder<CKwGroupEventExt<CAppGroupQuickbarLogic>> m_groupEvent{this};
  CGroupMsgConfigMenuAdvisor m_advisor;
  bool m_bGroupEventRegistered = false;
};
