// CAppGroupChatMsgLogic: the logic of a group chat window's message area. It decorates the host's
// group message logic and adds the offline-message and delayed-picture handlers it owns, the group
// quick bar, the member menu on a click of a member's name, the group's security tip from server
// configuration, the latest group feed at the top of the message view, and the tip line and bar
// of two group events (creator changed, sending a picture failed).
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/com/ComPtr.h"

class COfflineMsgTipHandler;
class CDelayPicHandler;
struct IVuRichEdit;

inline constexpr CLSID CLSID_AppGroupChatMsgLogic = "{5A435EE4-D69D-4C26-A34B-3AD7AFF4CBCA}"_guid;

// The logic's own id, the one the panel logic creates it by.
struct IGroupChatMsgLogic : IAppGroupChatMsgLogic {
  KW_INTERFACE(IAppGroupChatMsgLogic, "{40F547C7-CB0F-4D94-9CD3-63EC719927BF}");
};

// LinkClickData: what travels with a click on a link in a chat message.
namespace LinkClickData {
inline constexpr const char16_t* dwMsg = u"dwMsg";            // DWORD: the kind of click
inline constexpr const char16_t* guidLink = u"guidLink";      // GUID: the link clicked
inline constexpr const char16_t* pIDataInfo = u"pIDataInfo";  // IKwData: the link's item
inline constexpr DWORD kMsgMemberName = 0x202;
inline constexpr DWORD kMsgDelayPic = 0x6D;
inline constexpr GUID kLinkMemberName = "{ED030633-393C-4471-9470-8F85CD434C2B}"_guid;
inline constexpr GUID kLinkGroupSpaceMsg = "{95991DEA-A1FE-46FE-A3EF-780AF481F613}"_guid;
inline constexpr GUID kLinkPassThrough = "{4D26DF00-33A5-4855-B312-763C7AC5698F}"_guid;
// The link route: filters registered on IKwDataRouteFilter for this route see every click.
inline constexpr const char16_t* kLinkRouteName = u"strLinkRouteName";
inline constexpr const char16_t* bClickLinkProc = u"bClickLinkProc";  // in the route state
}  // namespace LinkClickData

// The quick bar logic's own id (the platform makes it).
inline constexpr GUID ID_GroupQuickbarLogic = "{8832270A-1D0E-4F67-8C1B-84870076E049}"_guid;

class CAppGroupChatMsgLogic
    : public CVuDelegatingBase<IAppGroupChatMsgLogic, IGroupChatMsgLogic, IAppChatFrameEventHandler> {
 public:
  CAppGroupChatMsgLogic();
  ~CAppGroupChatMsgLogic() override;

  // IAppChatFrameLogic
  HRESULT SetChatView(IUnknown* view) override;
  // IAppChatMsgLogic
  HRESULT OnInitComplete() override;
  HRESULT InitMsgView() override;
  HRESULT InitQuickbar() override;
  HRESULT OnRecvMessage(IKwData* message) override;
  HRESULT OnClickLink(IKwData* link) override;
  HRESULT GetSecurityTips(BSTR* text) override;

  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data);
  HRESULT OnCheckDyncDisplayResult(DWORD groupUin, BOOL show);

 private:
  DWORD GetGroupUin();
  kw::ComPtr<IAppChatMsgCtrl> GetMsgCtrl();
  kw::ComPtr<IVuRichEdit> GetRichEdit();
  void ShowLatestDync();
  void WriteCreatorChangeTip(IKwData* data);

  CSinkHolder<CKwGroupEventExt<CAppGroupChatMsgLogic>> m_groupEvent{this};
  CSinkHolder<CDyncDisplayCheckSink<CAppGroupChatMsgLogic>> m_dyncCheck{this};
  kw::ComPtr<COfflineMsgTipHandler> m_offlineTip;
  kw::ComPtr<CDelayPicHandler> m_delayPic;
  kw::ComPtr<IUnknown> m_latestDyncHost;
  bool m_bGroupEventRegistered = false;
};
