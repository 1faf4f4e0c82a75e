/*
 * Shows one campus member's card: head image, name and campus labels, plus a panel filled by
 * contact-tip extensions. Create loads the markup once and finds the fixed elements; ShowMember
 * then runs per member, drops the old extension panel, fills the labels through FillCard and
 * builds a new panel and host. Later changes come in as head updates from the user info service,
 * update queries from the extension host, and messages in OnMessage, which fits the card to the
 * panel's height and toggles the refresh icon. Create must come before ShowMember, or FillCard
 * declines and the labels stay unfilled.
 */
#include "CampusGroup/CampusGroupUserTipWin.h"

#include <string>

#include "CampusGroup/CampusRequest.h"
#include "Frame/BundleString.h"
#include "Frame/DataReport.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/VuElementHelpers.h"
#include "Include/ICampusGroupInfoMgr.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/Cursor.h"
#include "kw/plinth/KwString.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/rbutil/GroupUrl.h"
#include "kw/vu/VuLookupKinds.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupUserTipWin, CKwCampusGroupUserTipWin);

namespace {

constexpr LPCWSTR kPerfSource = u"App/Tessel/CampusGroup/CampusGroupUserTipWin";

using kw::ComPtr;

// The point whose contact-tip extensions the card's extension host builds into its panel.
constexpr GUID ContactTipExtPoint = "{FC924F13-E8D0-47CE-94E6-6B2B9B6BEB26}"_guid;

constexpr DWORD kLinkClick = 1;
constexpr DWORD kImageClick = 0x1003;
constexpr auto kMemberPage = static_cast<Util::Group::URL::CampusGroupURLType>(11);
constexpr LPCWSTR kCampusClickReport = u"CC2BA29D-61BC-494A-9DCE-5E56A7A26165";

// A null record reads as an empty text, so callers need no test of their own.
CKwStringW Text(IKwDataRead* record, LPCWSTR key) {
  return record ? CKwStringW(Util::Data::GetKwDataStr(record, key).c_str()) : CKwStringW();
}

// A null record reads as 0. FillCard takes a uin of 0, and the join line a time of 0, as not set.
DWORD Number(IKwDataRead* record, LPCWSTR key) {
  DWORD value = 0;
  if (record) record->GetDWord(key, &value);
  return value;
}

// The element's message source takes (or lets go of) the listener; nothing for a null element.
void ListenToMessages(IUnknown* element, IVuMessageListener* listener, bool listen) {
  ComPtr<IVuMessageSource> source;
  if (!element || FAILED(element->QueryInterface(IVuMessageSource::iid, source.put_void())) || !source) return;
  if (listen)
    source->AddMessageListener(listener);
  else
    source->RemoveMessageListener(listener);
}

CKwStringW MemberName(DWORD groupId, DWORD uin) {
  return Util::Contact::GetCombineName(uin, Util::Group::GetGroupMemShowName(groupId, uin));
}

}  // namespace

CKwCampusGroupUserTipWin::CKwCampusGroupUserTipWin() : CVuDelegatingBase(IVuElement::iid) {
  m_msgListener->SetOnMessage(&CKwCampusGroupUserTipWin::OnMessage);
  m_userInfoEvt->SetOnCampusGroupUserHeadUpdate(&CKwCampusGroupUserTipWin::OnCampusGroupUserHeadUpdate);
}

HRESULT CKwCampusGroupUserTipWin::FinalConstruct() {
  RegisterPlatformSink(ICampusGroupUserInfoEvt::iid, GUID_NULL, nullptr, m_userInfoEvt.GetInterface());
  return S_OK;
}

// The listener is taken off the panel and the head while both pointers are still set; the
// destructor releases them later. Clearing the handlers before unregistering keeps a late message
// or event from reaching a card that is going away.
void CKwCampusGroupUserTipWin::FinalRelease() {
  ListenToMessages(m_extPanel.get(), m_msgListener.GetInterface(), false);
  ListenToMessages(m_headImage.get(), m_msgListener.GetInterface(), false);
  m_msgListener.ClearHandlers();
  m_userInfoEvt.ClearHandlers();
  UnregisterPlatformSink(ICampusGroupUserInfoEvt::iid, m_userInfoEvt.GetInterface());
}

// The listener has to come off while m_extHost is still set. The host is then released before the
// panel it was attached to, the same order as in TearDownExtension.
CKwCampusGroupUserTipWin::~CKwCampusGroupUserTipWin() {
  if (m_extHost) m_vuEvents.RemoveListener(m_extHost.get(), kExtHostUpdateQuery);
  m_refreshIcon = nullptr;
  m_headImage = nullptr;
  m_extHost = nullptr;
  m_extPanel = nullptr;
}

// Two interface pointers of one object may differ in value, and COM promises a stable pointer only
// for IUnknown, so both sides are queried for that before comparing. Null never matches, which
// keeps a card without a panel or head from claiming a message with a null source.
bool CKwCampusGroupUserTipWin::IsSame(IUnknown* a, IUnknown* b) const {
  if (!a || !b) return false;
  ComPtr<IUnknown> ia, ib;
  a->QueryInterface(IUnknown::iid, ia.put_void());
  b->QueryInterface(IUnknown::iid, ib.put_void());
  return ia && ia == ib;
}

// Runs its work once: a second call returns S_OK and leaves the card as it is. m_bCreated is set
// only after the markup has loaded, so a failed call can be repeated.
HRESULT CKwCampusGroupUserTipWin::Create(IVuElement* parent, DWORD) {
  if (m_bCreated) return S_OK;
  const CKwStringW path = PathKeyPlatformDuml() + u"ContactTips\\CampusGroupUserContactTip.xml|CampusGroupUserContactTip_Wnd";
  if (IVuElement* inner = GetInner()) {
    if (InitVuElementByDuml(path.GetString(), inner, parent, nullptr, 0) != S_OK) return E_FAIL;
  } else {
    ComPtr<IVuElement> made;
    // Placed under the parent only once it has its outer: the window then holds the card, not an
    // inner element that would outlive it.
    if (FAILED(CreateVuElementByDumlEx(path.GetString(), made.put(), nullptr, nullptr)) || !made) return E_FAIL;
    inner_ = made.Detach();
    inner_->SetOuter(this->Identity());
    if (parent) inner_->Create(parent, 0);
  }
  IVuElement* self = GetElementObject();
  if (!self) return E_FAIL;
  self->SetName(CKwBSTR(u"GroupUserTipWnd"));
  // The height without any extension panel, kept as the base to which OnMessage adds the panel's
  // height.
  self->GetSize(&m_sizeAfterMarkup);
  m_bCreated = TRUE;

  GetElementByName(self, CKwBSTR(u"UserHeadImage"), m_headImage.put());
  GetElementByName(self, CKwBSTR(u"RefreshImage"), m_refreshIcon.put());
  if (m_refreshIcon) {
    // The icon starts hidden; OnMessage shows it when the pointer enters the head.
    m_refreshIcon->SetHidden(TRUE);
    m_refreshIcon->SetTip(CKwBSTR(LoadBundleString(u"CampusGroup_RefreshHeadImage")));
    m_vuEvents.RemoveListener(m_refreshIcon.get(), kImageClick);
    m_vuEvents.AddListener(m_refreshIcon.get(), kImageClick, &CKwCampusGroupUserTipWin::OnClickRefreshHead);
  }
  // The card hears its own messages and the head's pointer messages.
  ListenToMessages(static_cast<IVuElementBase*>(this), m_msgListener.GetInterface(), true);
  ListenToMessages(m_headImage.get(), m_msgListener.GetInterface(), true);
  return S_OK;
}

// The host is made only after the panel, so without a panel there is nothing to undo. A panel
// without a host is also possible, when creating the host failed, hence the inner test.
void CKwCampusGroupUserTipWin::TearDownExtension() {
  if (!m_extPanel) return;
  ListenToMessages(m_extPanel.get(), m_msgListener.GetInterface(), false);
  if (m_extHost) {
    m_vuEvents.RemoveListener(m_extHost.get(), kExtHostUpdateQuery);
    // The host lets go of its content while the panel still exists; destroying the panel first
    // would pull it from under the extensions built into it.
    m_extHost->Reset(0);
  }
  m_extPanel->Destroy();
  m_extHost = nullptr;
  m_extPanel = nullptr;
}

// Asking for the member already shown changes nothing and does not refresh the card. For another
// member the extension panel and host are made anew, while the labels and the head image are
// reused and overwritten.
HRESULT CKwCampusGroupUserTipWin::ShowMember(DWORD dwGroupID, DWORD dwUin) {
  if (dwGroupID == m_dwGroupID && dwUin == m_dwUin) return S_OK;
  TearDownExtension();
  // The ids are set before anything is built, because the two card info builders and the event
  // handlers read them from the members.
  m_dwGroupID = dwGroupID;
  m_dwUin = dwUin;

  ComPtr<IKwData> info;
  // Without the campus service or a campus record for the group, the card still shows the name,
  // built without campus texts.
  if (FAILED(BuildCampusMemberCardInfo(info.put())) || !info) {
    info = nullptr;
    BuildFallbackCardInfo(info.put());
  }
  if (info) FillCard(info.get());

  if (!CreatePlatformObject(IVuPanel::iid, IVuPanel::iid, m_extPanel.put()) || !m_extPanel) return E_FAIL;
  m_extPanel->Create(GetElementObject(), 0);
  m_extPanel->SetAutoSize(TRUE);
  m_extPanel->SetAnchor(CKwBSTR(u"BOTTOMLEFT,RIGHT"));
  m_extPanel->SetMargins(RECT{1, 1, 1, 2});
  // Listening starts before the host is attached and the layout runs, so a height message sent
  // during those steps already reaches OnMessage.
  ListenToMessages(m_extPanel.get(), m_msgListener.GetInterface(), true);

  if (!CreatePlatformObject(IVuElementExtHost::iid, IVuElementExtHost::iid, m_extHost.put()) || !m_extHost)
    return E_FAIL;
  ComPtr<IKwData> context;
  if (Util::Data::CreateKwData(context.put()) && context) {
    context->SetDWord(u"dwUin", dwUin);
    context->SetDWord(u"dwGroupID", dwGroupID);
  }
  // Extension point, context and owner are all set before Attach, so the host knows the member by
  // the time it gets the panel.
  m_extHost->SetExtensionId(ContactTipExtPoint);
  m_extHost->SetContext(context.get());
  m_extHost->SetOwnerUin(dwUin, 0);
  m_extHost->Attach(m_extPanel.get(), 0);
  m_extPanel->UpdateLayout();
  m_extPanel->Update();
  m_extPanel->Invalidate(0);

  // Removing first keeps a single listener on the host even if one was there already.
  m_vuEvents.RemoveListener(m_extHost.get(), kExtHostUpdateQuery);
  m_vuEvents.AddListener(m_extHost.get(), kExtHostUpdateQuery, &CKwCampusGroupUserTipWin::OnExtUpdateQuery);
  return S_OK;
}

// The out pointer must not be null. It is cleared first and set only at the end, so a failure
// leaves it null and ShowMember turns to the fallback.
HRESULT CKwCampusGroupUserTipWin::BuildCampusMemberCardInfo(IKwData** out) {
  *out = nullptr;
  ComPtr<ICampusGroupInfoMgr> campusMgr;
  if (!GetPlatformService(ICampusGroupInfoMgr::iid, campusMgr.put()) || !campusMgr) return E_FAIL;
  ComPtr<IKwData> campus;
  campusMgr->GetCampusInfo(m_dwGroupID, campus.put(), FALSE);
  if (!campus) return E_FAIL;

  ComPtr<ICampusGroupUserInfoMgr> userMgr;
  if (!GetPlatformService(ICampusGroupUserInfoMgr::iid, userMgr.put()) || !userMgr) return E_FAIL;
  // Only a cached head comes back; otherwise the download's end arrives as a head update.
  CKwBSTR head;
  userMgr->GetUserHead(m_dwGroupID, m_dwUin, head.put(), FALSE);

  ComPtr<IKwData> info;
  if (!Util::Data::CreateKwData(info.put()) || !info) return E_FAIL;
  info->SetStr(u"strLongName", MemberName(m_dwGroupID, m_dwUin).GetString());
  // The join time belongs to the group's campus record, not to a member record. With 0 the text
  // stays empty, and FillCard then blanks that label.
  const DWORD joinTime = Number(campus.get(), u"dwJoinTime");
  // The template comes from the resources: it is formatted only when its conversions fit one number.
  const CKwStringW join = joinTime ? FormatCampusTemplate(u"CampusGroup_JoinCollegeTime", {joinTime}) : CKwStringW();
  info->SetStr(u"strJoinCampusInfo", join.GetString());
  // FillCard reads only the card's own keys, so the campus record's fields are carried over under
  // new names here.
  info->SetStr(u"strCampusInfo", Text(campus.get(), u"cstCampusName").GetString());
  info->SetStr(u"strCollegeInfo", Text(campus.get(), u"cstCollegeName").GetString());
  info->SetDWord(u"dwUin", m_dwUin);
  info->SetStr(u"strHeadImage", CKwStringW(head.View()).GetString());
  info->SetStr(u"strHeadImageTip", LoadBundleString(u"CampusGroup_ViewInfo"));
  *out = info.Detach();
  return S_OK;
}

// Sets no head path and no campus fields: FillCard then shows the default head and blanks the
// campus labels.
HRESULT CKwCampusGroupUserTipWin::BuildFallbackCardInfo(IKwData** out) {
  *out = nullptr;
  ComPtr<IKwData> info;
  if (!Util::Data::CreateKwData(info.put()) || !info) return E_FAIL;
  info->SetStr(u"strLongName", MemberName(m_dwGroupID, m_dwUin).GetString());
  info->SetDWord(u"dwUin", m_dwUin);
  info->SetStr(u"strHeadImageTip", LoadBundleString(u"CampusGroup_ViewInfo"));
  *out = info.Detach();
  return S_OK;
}

HRESULT CKwCampusGroupUserTipWin::FillCard(IKwData* info) {
  if (!info || !m_bCreated) return E_FAIL;
  IVuElement* self = GetElementObject();
  if (!self) return E_FAIL;

  // One row ties a markup label to its key in the card record. detailTip adds the view-details
  // text to the tip, and a null click leaves the label without a listener.
  struct LabelRow {
    LPCWSTR name;
    LPCWSTR key;
    bool detailTip;
    HRESULT (CKwCampusGroupUserTipWin::*click)(IKwData*);
  };
  static constexpr LabelRow kLabels[] = {
      {u"LongUserName", u"strLongName", true, &CKwCampusGroupUserTipWin::OnClickMember},
      {u"JoinCampusInfo", u"strJoinCampusInfo", false, nullptr},
      {u"CampusInfo", u"strCampusInfo", false, &CKwCampusGroupUserTipWin::OnClickCampusInfo},
      {u"CollegeInfo", u"strCollegeInfo", false, &CKwCampusGroupUserTipWin::OnClickCollegeInfo},
  };
  for (const LabelRow& row : kLabels) {
    ComPtr<IVuLabel> label;
    if (!GetElementByName(self, CKwBSTR(row.name), label.put())) continue;
    const CKwStringW text = Text(info, row.key);
    label->SetText(CKwBSTR(text.GetString()));
    if (text.IsEmpty()) {
      // A card reused for a member without this text keeps nothing of the previous member's.
      label->SetTip(CKwBSTR(u""));
      // An empty label must not stay clickable from the member shown before.
      if (row.click) m_vuEvents.RemoveListener(label.get(), kLinkClick);
      continue;
    }
    CKwStringW tip = text;
    if (row.detailTip) tip += LoadBundleString(u"ContactTips_ViewDetailInfo");
    label->SetTip(CKwBSTR(tip.GetString()));
    if (row.click) {
      // The card is refilled for each member, so the old listener goes first and the label keeps
      // exactly one.
      m_vuEvents.RemoveListener(label.get(), kLinkClick);
      m_vuEvents.AddListener(label.get(), kLinkClick, row.click);
    }
  }

  ComPtr<IVuVasFlagBar> flags;
  const DWORD uin = Number(info, u"dwUin");
  if (GetElementByName(self, CKwBSTR(u"TipsVASFlag"), flags.put()) && uin != 0) flags->SetUin(uin, 1);

  if (m_headImage) {
    CKwStringW path = Text(info, u"strHeadImage");
    // The image element is reused, so the default picture also replaces the previous member's head
    // while this one's is not cached.
    if (path.IsEmpty()) path = PathKeyPlatformRes() + u"CampusGroup\\DefaultHead.gif";
    m_headImage->SetImageFile(CKwBSTR(path.GetString()));
    m_headImage->Apply();
    const CKwStringW tip = Text(info, u"strHeadImageTip");
    if (!tip.IsEmpty()) m_headImage->SetTip(CKwBSTR(tip.GetString()));
    m_vuEvents.RemoveListener(m_headImage.get(), kImageClick);
    m_vuEvents.AddListener(m_headImage.get(), kImageClick, &CKwCampusGroupUserTipWin::OnClickMember);
  }
  return S_OK;
}

HRESULT CKwCampusGroupUserTipWin::OnClickMember(IKwData*) {
  Util::Group::URL::JumpCampusGroupMemberUrl(m_dwGroupID, m_dwUin, kMemberPage, CKwStringW());
  return S_OK;
}

// Opens the same page as a click on the name. Both campus labels report from this one source line
// with the same id, so the function name passed in is what tells them apart.
void CKwCampusGroupUserTipWin::ReportCampusClick(LPCWSTR function) {
  Util::Group::URL::JumpCampusGroupMemberUrl(m_dwGroupID, m_dwUin, kMemberPage, CKwStringW());
  OnReportLiteral(kPerfSource, __LINE__, function, kCampusClickReport);
}

HRESULT CKwCampusGroupUserTipWin::OnClickCampusInfo(IKwData*) {
  ReportCampusClick(u"CKwCampusGroupUserTipWin::OnClickCampusInfo");
  return S_OK;
}

HRESULT CKwCampusGroupUserTipWin::OnClickCollegeInfo(IKwData*) {
  ReportCampusClick(u"CKwCampusGroupUserTipWin::OnClickCollegeInfo");
  return S_OK;
}

// TRUE forces a new fetch even when a head is cached. The returned path is not used: the new
// picture arrives through OnCampusGroupUserHeadUpdate.
HRESULT CKwCampusGroupUserTipWin::OnClickRefreshHead(IKwData*) {
  ComPtr<ICampusGroupUserInfoMgr> userMgr;
  if (!GetPlatformService(ICampusGroupUserInfoMgr::iid, userMgr.put()) || !userMgr) return S_OK;
  CKwBSTR path;
  userMgr->GetUserHead(m_dwGroupID, m_dwUin, path.put(), TRUE);
  return S_OK;
}

// Updates for other members are ignored, and an empty path leaves the current picture in place.
HRESULT CKwCampusGroupUserTipWin::OnCampusGroupUserHeadUpdate(DWORD dwGroupID, DWORD dwUin, IKwData* data) {
  if (dwGroupID != m_dwGroupID || dwUin != m_dwUin || !m_headImage) return S_OK;
  const CKwStringW path = Text(data, u"strFilePath");
  if (!path.IsEmpty()) m_headImage->SetImageFile(CKwBSTR(path.GetString()));
  return S_OK;
}

// The answer goes back in the query record itself. With the card on group 7 and uin 100, an update
// for group 7 and uin 101 gets bRespond FALSE, since both ids must match. A query without update
// data is left untouched.
HRESULT CKwCampusGroupUserTipWin::OnExtUpdateQuery(IKwData* param) {
  if (!param) return S_OK;
  ComPtr<IKwData> update;
  if (FAILED(param->GetData(u"pUpdateInfo", update.put())) || !update) return S_OK;
  const bool mine = Number(update.get(), u"dwGroupID") == m_dwGroupID && Number(update.get(), u"dwUin") == m_dwUin;
  param->SetBool(u"bRespond", mine ? TRUE : FALSE);
  return S_OK;
}

// One listener serves the card, the head and the extension panel, so each branch checks the sender
// as well as the message id. Anything else falls through to S_OK.
HRESULT CKwCampusGroupUserTipWin::OnMessage(IUnknown* source, VUMSG* msg, DWORD, DWORD, DWORD, BOOL*) {
  if (!msg) return S_OK;
  const DWORD id = msg->message;
  if (id == kCampusCardPanelHeightMsg && IsSame(source, m_extPanel.get())) {
    IVuElement* self = GetElementObject();
    HWND hwnd = nullptr;
    if (!self || FAILED(self->GetHwnd(&hwnd)) || !hwnd) return E_FAIL;
    // The panel's height travels in the message's time field, which is no timestamp here, and is
    // read as signed. Values below -1 become 0, so -5 adds nothing, while -1 passes and makes the
    // card one less than its markup height.
    LONG height = static_cast<LONG>(msg->time);
    if (height < -1) height = 0;
    // Adds to the markup height and not to the current one, so repeated messages do not pile up:
    // from 120, heights 40 and then 60 give 160 and then 180, not 220.
    self->SetSize(SIZE{m_sizeAfterMarkup.cx, m_sizeAfterMarkup.cy + height});
    return S_OK;
  }
  if (id == kCampusCardQueryMsg && IsSame(source, static_cast<IVuElementBase*>(this))) {
    msg->out[0] = 1;
    msg->out[1] = 1;
    msg->out[2] = 0;
    return S_OK;
  }
  if (id == kCampusCardMouseEnterMsg && IsSame(source, m_headImage.get())) {
    BOOL visible = FALSE;
    // The visibility test avoids touching the icon again when it is already shown.
    if (m_refreshIcon && SUCCEEDED(m_refreshIcon->IsVisible(&visible)) && !visible) m_refreshIcon->SetHidden(FALSE);
    return S_OK;
  }
  if (id == kCampusCardMouseLeaveMsg && IsSame(source, m_headImage.get())) {
    POINT cursor{};
    RECT head{};
    GetCursorPos(&cursor);
    m_headImage->GetScreenRect(&head);
    // A leave message can come while the pointer is still within the head's area, for instance
    // when it moves onto an element lying over it, and hiding the icon then would take it away
    // from under the pointer. Both values are in screen coordinates. PtInRect leaves out the right
    // and bottom edges: for a head from 10 to 50, x = 49 is inside and x = 50 is not.
    if (PtInRect(&head, cursor)) return S_OK;
    BOOL visible = FALSE;
    if (m_refreshIcon && SUCCEEDED(m_refreshIcon->IsVisible(&visible)) && visible) m_refreshIcon->SetHidden(TRUE);
    return S_OK;
  }
  return S_OK;
}
