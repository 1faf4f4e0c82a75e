/*
 * Adds the group behaviour to an inner chat-message logic: several overrides do their group part
 * and pass the call on with CallInner, while the quickbar and security tips are handled here
 * alone. Received messages go through the offline-tip and picture handlers before the inner logic.
 * InitMsgView puts an empty element host at the start of the message view, and ShowLatestDync
 * fills it only when the display check answers yes for this group. Group events arrive for every
 * group and are sorted out by number. The control, rich edit and group number are looked up anew
 * on each use, so they follow the current view and frame type.
 */
#include "ChatFrame/Group/MsgCtrl/AppGroupChatMsgLogic.h"

#include <string>

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "ChatFrame/Discuss/SecurityTips.h"
#include "ChatFrame/Group/Advisor/GroupMemberMenu.h"
#include "ChatFrame/Group/BlueBar.h"
#include "ChatFrame/Group/Handler/DelayPic/DelayPicHandler.h"
#include "ChatFrame/Group/Handler/OfflineMsgTipHandler.h"
#include "Frame/BundleString.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Include/IGroupChatFrameDyncExtMgr.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuElementExtHost.h"
#include "kw/vu/VuExtElement.h"
#include "kw/vu/VuKinds.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupChatMsgLogic, CAppGroupChatMsgLogic);

namespace {

constexpr DWORD kGroupEventCreatorChanged = 10;
constexpr DWORD kGroupEventSendPicFailed = 0x15;
constexpr LCID kLcidChinese = 0x804;

}  // namespace

CAppGroupChatMsgLogic::CAppGroupChatMsgLogic() : CVuDelegatingBase(IAppGroupChatMsgLogic::iid) {
  m_groupEvent->SetOnGroupEvent(&CAppGroupChatMsgLogic::OnGroupEvent);
  // Registered without a filter record, which is why OnGroupEvent has to compare the group number
  // itself. The callback is set first, so an event arriving at once finds it.
  m_bGroupEventRegistered = RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, m_groupEvent.GetInterface());
  m_dyncCheck->SetOnCheckDyncDisplayResult(&CAppGroupChatMsgLogic::OnCheckDyncDisplayResult);
  m_offlineTip = kw::MakeObject<COfflineMsgTipHandler>();
  m_delayPic = kw::MakeObject<CDelayPicHandler>();
}

CAppGroupChatMsgLogic::~CAppGroupChatMsgLogic() {
  // The sink is unregistered and the callbacks cleared before any member is released, so no event
  // or late check answer runs on a half-destroyed object.
  if (m_bGroupEventRegistered) UnregisterPlatformSink(IKwGroupEvent::iid, m_groupEvent.GetInterface());
  m_groupEvent.ClearHandlers();
  m_dyncCheck.ClearHandlers();
  m_latestDyncHost = nullptr;
  m_delayPic = nullptr;
  m_offlineTip = nullptr;
  m_dyncCheck.Detach();
  m_groupEvent.Detach();
}

HRESULT CAppGroupChatMsgLogic::SetChatView(IUnknown* view) {
  // A null view means the window is letting its control go. The tip handler holds a counted
  // reference to that control and would keep it alive, so it drops it before the inner logic is
  // told.
  if (!view && m_offlineTip) m_offlineTip->Detach();
  return CallInner(&IAppChatFrameLogic::SetChatView, view);
}

HRESULT CAppGroupChatMsgLogic::OnInitComplete() {
  // The inner logic completes first, and its result is what the caller gets, whatever happens with
  // the two handlers.
  const HRESULT hr = CallInner(&IAppChatMsgLogic::OnInitComplete);
  if (m_offlineTip) {
    kw::ComPtr<IAppChatMsgCtrl> ctrl = GetMsgCtrl();
    // The control may be null here; the tip handler accepts that and then ignores messages.
    m_offlineTip->Attach(ctrl.get());
  }
  if (m_delayPic) {
    kw::ComPtr<IUnknown> type;
    GetChatFrameType(type.put());
    auto frameType = type.query<IRbChatFrameType>();
    m_delayPic->Attach(frameType.get());
  }
  return hr;
}

HRESULT CAppGroupChatMsgLogic::OnRecvMessage(IKwData* message) {
  // Both handlers may drop the last reference to this window's parts; stay alive through them.
  kw::ComPtr<IUnknown> self(this->Identity());
  if (m_offlineTip) m_offlineTip->OnRecvMessage(message);
  // Runs before the inner logic receives the message, so the pictures already carry their
  // placeholders and links by then.
  if (m_delayPic) m_delayPic->OnRecvMessage(message);
  return CallInner(&IAppChatMsgLogic::OnRecvMessage, message);
}

HRESULT CAppGroupChatMsgLogic::InitQuickbar() {
  kw::ComPtr<IAppChatMsgCtrl> ctrl = GetMsgCtrl();
  if (!ctrl) return E_FAIL;
  const CKwStringW duml = PathKeyPlatformDuml() + u"ChatFrame\\Quickbar.xml|Quickbar_Group";
  // The group layout is set before the quickbar's element is asked for.
  ctrl->SetQuickbarDuml(CKwBSTR(duml));
  kw::ComPtr<IUnknown> element;
  kw::ComPtr<IUnknown> type;
  ctrl->GetQuickbarElement(element.put());
  ctrl->GetQuickbarChatFrameType(type.put());
  kw::ComPtr<IAppChatFrameQuickbarLogic> quickbar;
  if (CreatePlatformObject(ID_GroupQuickbarLogic, ID_GroupQuickbarLogic, quickbar.put_void()) && quickbar)
    quickbar->Init(element.get(), type.get());
  // Called even when the quickbar logic could not be made, in which case it passes null. The inner
  // InitQuickbar is not called.
  SetQuickbarLogic(quickbar.get());
  return 0;
}

HRESULT CAppGroupChatMsgLogic::OnClickLink(IKwData* link) {
  if (!link) return E_INVALIDARG;
  DWORD msg = 0;
  GUID linkId = GUID_NULL;
  link->GetDWord(LinkClickData::dwMsg, &msg);
  link->GetGuid(LinkClickData::guidLink, &linkId);
  // Both the link id and the message number must match; any other click is left entirely to the
  // inner logic.
  if (linkId != LinkClickData::kLinkMemberName || msg != LinkClickData::kMsgMemberName)
    return CallInner(&IAppChatMsgLogic::OnClickLink, link);

  kw::ComPtr<IKwData> item;
  // Past this point the click counts as handled: a missing item, an unknown group or an unknown
  // member returns 0 without opening a menu, and only a missing group service is an error.
  if (FAILED(link->GetInterface(LinkClickData::pIDataInfo, IKwData::iid, item.put_void())) || !item) return 0;
  const std::u16string key = Util::Data::GetKwDataStr(item.get(), u"key");
  const DWORD memberUin = Util::Convert::StrToDWord(key);
  kw::ComPtr<IKwGroupListService> groups;
  if (!GetGroupListService(groups.put()) || !groups) return E_FAIL;
  const DWORD groupUin = GetGroupUin();
  kw::ComPtr<IKwGroup> group;
  if (FAILED(groups->GetGroup(groupUin, group.put())) || !group) return 0;
  // The member menu is about a member of this window's group; anyone else opens nothing.
  kw::ComPtr<IKwData> member;
  const bool found = SUCCEEDED(group->GetMemberInfo(memberUin, member.put())) && member;
  // CheckUinValid answers 0 for a number it accepts, so the comparison with 0 is the passing case.
  // The check is made on the text, while the member lookup used the converted number.
  if (Util::Misc::CheckUinValid(key.c_str()) == 0 && found) ShowGroupMemberMenu(groupUin, memberUin);
  return 0;
}

HRESULT CAppGroupChatMsgLogic::GetSecurityTips(BSTR* text) {
  return ReadSecurityTips(u"Group", text, u"CAppGroupChatMsgLogic::GetSecurityTips");
}

HRESULT CAppGroupChatMsgLogic::InitMsgView() {
  CallInner(&IAppChatMsgLogic::InitMsgView);
  kw::ComPtr<IVuRichEdit> edit = GetRichEdit();
  if (!edit) return E_FAIL;

  LONG savedStart = 0, savedEnd = 0;
  edit->GetSel(&savedStart, &savedEnd);
  // The host is created with an empty selection at position 0, so it belongs at the very start of
  // the text. The user's selection is saved before and put back after.
  edit->SetSel(0, 0);
  m_latestDyncHost = nullptr;
  edit->CreateElementExtHost(CKwBSTR(GetResourceNamespace()), GUID_NULL, 0, m_latestDyncHost.put());
  LONG start = 0, end = 0;
  edit->GetSel(&start, &end);
  edit->UpdateCaret(0);
  // Uses the selection end read after the host was created, so the caret is moved from there
  // before the old selection returns.
  edit->MoveCaret(0, end, 1);
  edit->SetSel(savedStart, savedEnd);

  kw::ComPtr<IGroupChatFrameDyncExtMgr> dync;
  // S_FALSE: the group was checked already and no answer will come.
  if (GetPlatformService(IGroupChatFrameDyncExtMgr::iid, dync.put()) && dync)
    dync->CheckDyncDisplay(GetGroupUin(), m_dyncCheck.GetInterface());
  return 0;
}

HRESULT CAppGroupChatMsgLogic::OnCheckDyncDisplayResult(DWORD groupUin, BOOL show) {
  // An answer for another group, or one that says not to show, leaves the host as it is.
  if (groupUin == GetGroupUin() && show) ShowLatestDync();
  return 0;
}

void CAppGroupChatMsgLogic::ShowLatestDync() {
  auto host = m_latestDyncHost.query<IVuRichEditExtHost>();
  kw::ComPtr<IVuElement> container;
  // Nothing can be shown without the host InitMsgView made, for instance when creating it failed.
  if (!host || FAILED(host->GetContainer(container.put())) || !container) return;

  kw::ComPtr<IUnknown> type;
  GetChatFrameType(type.put());
  auto groupType = type.query<IRbGroupChatFrameType>();
  kw::ComPtr<IKwData> props;
  if (!Util::Data::CreateKwData(props.put()) || !props) return;
  props->SetStr(LatestDyncElementProps::bsType, LatestDyncElementProps::kTypeValue);
  props->SetInterface(LatestDyncElementProps::interfaceCFType, groupType.get());

  kw::ComPtr<IVuPanel> panel;
  if (!CreatePlatformObject(IVuPanel::iid, IVuPanel::iid, panel.put()) || !panel) return;
  // The nesting is host container, then panel, then the extension element. The element gets its id
  // and properties before Create, and the panel is laid out once it has its content.
  panel->Create(container.get(), 0);
  panel->SetAnchor(CKwBSTR(u"TOPLEFT,RIGHT"));
  panel->SetAutoHeight(1);
  panel->SetAutoWidth(0);
  panel->SetMargins(RECT{0, 0, 0, 0});
  kw::ComPtr<IVuExtElement> ext;
  if (!CreatePlatformObject(ID_GroupLatestDyncExtElement, ID_GroupLatestDyncExtElement, ext.put_void()) || !ext)
    return;
  ext->SetExtId(ELEMENTEXT_GroupLatestDync);
  ext->SetProperties(props.get());
  ext->SetFlags(1, 1);
  ext->Create(panel.get(), 0);
  panel->Layout();

  host->SetAutoResize(1);
  // Reached only when the panel and the element were both made, so a failure above never makes an
  // empty host visible.
  host->SetVisible(1);
  if (kw::ComPtr<IVuRichEdit> edit = GetRichEdit()) {
    // The width is that of the rich edit at this moment: edges at 10 and 410 give 400. If the
    // rectangle cannot be read, the host keeps its own width.
    RECT rect{};
    if (SUCCEEDED(edit->GetRect(&rect))) host->SetWidth(rect.right - rect.left);
  }
}

HRESULT CAppGroupChatMsgLogic::OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data) {
  if (groupUin != GetGroupUin()) return E_FAIL;
  if (eventId == kGroupEventCreatorChanged) WriteCreatorChangeTip(data);
  if (eventId == kGroupEventSendPicFailed && NLS::GetLCID() == kLcidChinese && data) {
    // The error text only decides whether the bar appears; it is not shown itself. An event
    // without it gives no bar.
    if (!Util::Data::GetKwDataStr(data, u"strPicError").empty()) {
      kw::ComPtr<IKwData> bar;
      if (SUCCEEDED(BlueBar::MakeBlueBarRecord(LoadBundleString(u"CF_GROUP_BLUEBAR_SEND_PIC_FAIL"),
                                               {CKwStringW(LoadBundleString(u"GROUP_BLUEBAR_UPLOAD_PHOTO"))},
                                               bar.put()))) {
        kw::ComPtr<IUnknown> type;
        GetChatFrameType(type.put());
        // Sent as an event on the frame type, unlike the offline tip, which hands the same bar
        // event to the frame it finds among the control's parents.
        Util::RbChatSession::ChatFrameEvent(type.get(), BlueBar::kEventShowBar, bar.get());
      }
    }
  }
  return 0;
}

void CAppGroupChatMsgLogic::WriteCreatorChangeTip(IKwData* data) {
  if (!data) return;
  DWORD oldCreator = 0, newCreator = 0;
  // A number missing from the record stays 0, and the tip is still written with whatever names
  // that gives.
  data->GetDWord(u"dwOldCreator", &oldCreator);
  data->GetDWord(u"dwNewCreator", &newCreator);
  const CKwStringW oldName = Util::Contact::GetCombineName(oldCreator, Util::Account::GetAccountName(oldCreator));
  const CKwStringW newName = Util::Contact::GetCombineName(newCreator, Util::Account::GetAccountName(newCreator));
  CFmtString fmt;
  fmt.PropertyStr(u"OLD", oldName.GetString());
  fmt.PropertyStr(u"NEW", newName.GetString());
  // The bundle text is a template; the OLD and NEW properties set above fill its places.
  const CKwStringW text = fmt.DoFormat(LoadBundleString(u"IDS_AIO_GROUP_ADMINCHANGE"));
  kw::ComPtr<IUnknown> type;
  GetChatFrameType(type.put());
  Util::RbChatSession::WriteMsgTipInChatSession(type.get(), 0, text.GetString(), 0);
}

DWORD CAppGroupChatMsgLogic::GetGroupUin() {
  kw::ComPtr<IUnknown> type;
  // Callers get 0 when there is no frame type, when it is not a group's, or when it cannot give
  // its number.
  if (FAILED(GetChatFrameType(type.put())) || !type) return 0;
  auto groupType = type.query<IRbGroupChatFrameType>();
  DWORD uin = 0;
  if (!groupType || FAILED(groupType->GetUin(&uin))) return 0;
  return uin;
}

kw::ComPtr<IAppChatMsgCtrl> CAppGroupChatMsgLogic::GetMsgCtrl() {
  kw::ComPtr<IUnknown> view;
  if (FAILED(GetChatView(view.put())) || !view) return nullptr;
  return view.query<IAppChatMsgCtrl>();
}

kw::ComPtr<IVuRichEdit> CAppGroupChatMsgLogic::GetRichEdit() {
  kw::ComPtr<IAppChatMsgCtrl> ctrl = GetMsgCtrl();
  kw::ComPtr<IUnknown> view;
  // Two steps lead to the edit, from the chat view to the message control and from its message
  // view to the rich edit. Either may be missing, so callers must test the result for null.
  if (!ctrl || FAILED(ctrl->GetMsgView(view.put())) || !view) return nullptr;
  return view.query<IVuRichEdit>();
}
