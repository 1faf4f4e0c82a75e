/*
 * Supplies the campus parts of the contact tip, the chat window's side bar and the "webpresence"
 * link as callbacks hung on sink adapters. Connect binds the callbacks and registers the event
 * listeners, while GetSink hands out the adapters that the client asks for by interface or
 * extension point. Tip and tab callbacks follow one pattern: they check the key or group, read the
 * ids from the context record, then return a new property record or element whose reference passes
 * to the caller. Page announcements and chat window events both end in SelectCampusTab, which
 * reads the time stamp the campus info manager keeps in the shared "CampusInfo" store.
 */
#include "CampusGroup/CampusGroupExtMgr.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "Frame/BundleString.h"
#include "Frame/DataReport.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/RegulatedTime.h"
#include "Include/ICampusGroupDynInfoCtrl.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "Include/ICampusGroupUserTipCtrl.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/ComUtil.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/CampusUrl.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/rbutil/GroupUrl.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/services/MxObjectCall.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupExtMgr, CKwCampusGroupExtMgr);

namespace {

using kw::ComPtr;

// OnChatFrameEvent takes this event id alone and refuses the rest.
constexpr DWORD kChatFrameTypeEvent = 15;
constexpr DWORD kWebPresenceCallId = 21;
// Counted in seconds, 3 * 86400, and compared with the page stamp in SelectCampusTab.
constexpr DWORD kCampusPageAge = 259200;  // three days
constexpr BYTE kCampusVasFlag = 103;
constexpr DWORD kGroupChat = 1;

// The campus member pages opened from here.
using Util::Group::URL::CampusGroupURLType;
constexpr CampusGroupURLType kTipSectionPage = static_cast<CampusGroupURLType>(11);
constexpr CampusGroupURLType kLitFlagPage = static_cast<CampusGroupURLType>(6);
constexpr CampusGroupURLType kUnlitFlagPage = static_cast<CampusGroupURLType>(7);

// A number a host may write as a DWORD or an INT; 0 when it is missing.
DWORD ReadDWord(IKwData* data, LPCWSTR key) {
  // The DWORD form is tried first and the INT form only when that fails. A negative INT keeps its
  // bits, so -1 comes back as 4294967295. Callers cannot tell a missing number from a stored 0.
  DWORD value = 0;
  if (SUCCEEDED(data->GetDWord(key, &value))) return value;
  int signedValue = 0;
  if (SUCCEEDED(data->GetInt(key, &signedValue))) return static_cast<DWORD>(signedValue);
  return 0;
}

// The mirror of ReadDWord: INT first, then DWORD. The caller picks the value for a missing key, so
// it can choose one that no valid entry has.
int ReadInt(IKwData* data, LPCWSTR key, int missing) {
  int value = 0;
  if (SUCCEEDED(data->GetInt(key, &value))) return value;
  DWORD unsignedValue = 0;
  if (SUCCEEDED(data->GetDWord(key, &unsignedValue))) return static_cast<int>(unsignedValue);
  return missing;
}

// Gives null when the record cannot be created, so each caller tests the result before filling it.
ComPtr<IKwData> NewRecord() {
  ComPtr<IKwData> record;
  if (!Util::Data::CreateKwData(record.put())) return nullptr;
  return record;
}

// The number is checked in its decimal text form first, where a result of 0 lets it through. The
// flag itself is looked up only after that, so a uin that fails the check counts as unlit.
bool IsVasFlagLit(DWORD dwUin) {
  CKwStringW text;
  text.Format(u"%lu", dwUin);
  return Util::Misc::CheckUinValid(text.GetString()) == 0 && Util::Contact::IsVASFlagValid(dwUin, kCampusVasFlag);
}

}  // namespace

CKwCampusGroupExtMgr::CKwCampusGroupExtMgr() = default;

CKwCampusGroupExtMgr::~CKwCampusGroupExtMgr() = default;

// Binds each adapter to its member function. The three element extensions share one adapter type,
// so only the binding here tells the tip section, the flag and the side bar tab apart.
void CKwCampusGroupExtMgr::SetHandlers() {
  m_contactTipExt->SetGetProperties(&CKwCampusGroupExtMgr::GetContactTipTitle);
  m_contactTipExt->SetGetControl(&CKwCampusGroupExtMgr::CreateContactTipCtrl);
  m_contactTipExt->SetOnEvent(&CKwCampusGroupExtMgr::OnContactTipsControlEvent);
  m_flagExt->SetGetProperties(&CKwCampusGroupExtMgr::GetVasFlagProps);
  m_flagExt->SetOnEvent(&CKwCampusGroupExtMgr::OnContactTipMenuVASItemEvent);
  m_sidebarTabExt->SetGetProperties(&CKwCampusGroupExtMgr::GetSidebarTabProps);
  m_sidebarTabExt->SetGetControl(&CKwCampusGroupExtMgr::CreateSidebarTabCtrl);
  m_sidebarTabExt->SetOnEvent(&CKwCampusGroupExtMgr::OnSidebarTabEvent);
  m_objectCall->SetCall(&CKwCampusGroupExtMgr::OnWebPresenceCall);
  m_memberInfoEvt->SetOnCampusGroupUserInfoUpdate(&CKwCampusGroupExtMgr::OnMemberInfoUpdate);
  m_chatFrameExt->SetOnEvent(&CKwCampusGroupExtMgr::OnChatFrameEvent);
  m_groupInfoEvt->SetOnCampusGroupDynInfoIEUpdate(&CKwCampusGroupExtMgr::OnDynInfoPageUpdate);
}

// Cuts the adapters off from this object. An adapter is reference counted and may still be held by
// the client after Disconnect, so its callbacks must not stay bound.
void CKwCampusGroupExtMgr::ClearHandlers() {
  m_memberInfoEvt.ClearHandlers();
  m_contactTipExt.ClearHandlers();
  m_flagExt.ClearHandlers();
  m_sidebarTabExt.ClearHandlers();
  m_objectCall.ClearHandlers();
  m_chatFrameExt.ClearHandlers();
  m_groupInfoEvt.ClearHandlers();
}

// The handlers are bound on every call, because Disconnect clears them, while m_bRegistered guards
// the registrations. Binding comes first, so an event that arrives right after registration finds
// its handler.
HRESULT CKwCampusGroupExtMgr::Connect() {
  SetHandlers();
  // A second Connect keeps the one registration of each listener.
  if (!m_bRegistered) {
    RegisterPlatformSink(ICampusGroupUserInfoEvt::iid, GUID_NULL, nullptr, m_memberInfoEvt.GetInterface());
    RegisterPlatformSink(IChatFrameExt::iid, GUID_NULL, nullptr, m_chatFrameExt.GetInterface());
    RegisterPlatformSink(ICampusGroupInfoEvt::iid, GUID_NULL, nullptr, m_groupInfoEvt.GetInterface());
    m_bRegistered = true;
  }
  return S_OK;
}

// Handlers go before the registrations, so an event fired in between no longer reaches the
// manager. Resetting m_bRegistered lets a later Connect register the listeners again.
HRESULT CKwCampusGroupExtMgr::Disconnect() {
  ClearHandlers();
  UnregisterPlatformSink(SidebarTabExtPoint, m_sidebarTabExt.GetInterface());
  UnregisterPlatformSink(ICampusGroupUserInfoEvt::iid, m_memberInfoEvt.GetInterface());
  UnregisterPlatformSink(IChatFrameExt::iid, m_chatFrameExt.GetInterface());
  UnregisterPlatformSink(ICampusGroupInfoEvt::iid, m_groupInfoEvt.GetInterface());
  m_bRegistered = false;
  return S_OK;
}

// Hands out the adapters that the client fetches on demand. The listeners registered in Connect
// are not offered here. Since an unknown interface also gives S_OK, a caller has to test the
// pointer and not just the result.
HRESULT CKwCampusGroupExtMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == ContactTipExtPoint) return m_contactTipExt.CopyTo(ppSink);
  if (riid == ContactTipFlagExtPoint) return m_flagExt.CopyTo(ppSink);
  if (riid == SidebarTabExtPoint) return m_sidebarTabExt.CopyTo(ppSink);
  if (riid == IKwMxObjectCall::iid) return m_objectCall.CopyTo(ppSink);
  // Any other interface: nothing handed out, and still 0.
  return S_OK;
}

// ---- the contact tip's campus section ------------------------------------------------------------

HRESULT CKwCampusGroupExtMgr::GetContactTipTitle(REFGUID key, BSTR, IKwData* context, IKwData** props) {
  // The out pointer is cleared before any check, so a caller never reads a stale pointer after a
  // failure.
  if (props) *props = nullptr;
  if (key != CampusContactTipKey) return E_FAIL;
  if (!context || !props) return E_INVALIDARG;
  const DWORD dwGroupID = ReadDWord(context, u"dwGroupID");
  if (!Util::Group::IsCampusGroup(dwGroupID)) return E_FAIL;
  const DWORD dwUin = ReadDWord(context, u"dwUin");
  ComPtr<ICampusGroupUserInfoMgr> mgr = GetService<ICampusGroupUserInfoMgr>();
  if (!mgr) return E_INVALIDARG;
  ComPtr<IKwData> info;
  // The call's result is not looked at; what counts is whether a record came back. When the
  // member's data arrives later, OnMemberInfoUpdate fires the tip's event under the same key.
  mgr->GetUserInfo(dwGroupID, dwUin, info.put(), FALSE);
  if (!info) return E_FAIL;
  ComPtr<IKwArray> titles;
  long count = 0;
  // A member without a single title entry gets no section, even when other data about the member
  // is known.
  if (FAILED(info->GetArray(u"KwArrayTitleInfo", titles.put())) || !titles || FAILED(titles->GetCount(&count)) ||
      count <= 0)
    return E_FAIL;
  ComPtr<IKwData> record = NewRecord();
  if (!record) return E_INVALIDARG;
  record->SetStr(u"strText", LoadBundleString(u"CampusGroup_CollegeExtName"));
  record->SetStr(u"strTexture", (PathKeyPlatformRes() + u"CampusGroup\\VASFlagEnable.png").GetString());
  record->SetBool(u"bTextAsLink", TRUE);
  *props = record.Detach();
  return S_OK;
}

HRESULT CKwCampusGroupExtMgr::CreateContactTipCtrl(REFGUID key, DWORD, IKwData* context, IUnknown* parent,
                                                   IVuElement** control) {
  if (control) *control = nullptr;
  if (key != CampusContactTipKey) return E_FAIL;
  if (!context || !control) return E_INVALIDARG;
  const DWORD dwGroupID = ReadDWord(context, u"dwGroupID");
  if (!Util::Group::IsCampusGroup(dwGroupID)) return E_FAIL;
  // SetMember below runs before Create, so the element already knows its group and member while it
  // is being built.
  const DWORD dwUin = ReadDWord(context, u"dwUin");
  ComPtr<ICampusGroupUserTipCtrl> section;
  CreatePlatformObject(ICampusGroupUserTipCtrl::iid, ICampusGroupUserTipCtrl::iid, section.put());
  if (!section) return E_FAIL;
  section->SetMember(dwGroupID, dwUin);
  ComPtr<IVuElement> parentElement;
  // Without a parent, or with one that is not an element, parentElement stays null and the section
  // is created with a null parent.
  if (parent) parent->QueryInterface(IVuElement::iid, parentElement.put_void());
  section->Create(parentElement.get(), 0);
  *control = section.Detach();
  return S_OK;
}

// The event id is not examined, so any event of the section opens the member's page, provided the
// key and the group fit.
HRESULT CKwCampusGroupExtMgr::OnContactTipsControlEvent(REFGUID key, DWORD, IKwData*, IKwData* context) {
  if (key != CampusContactTipKey) return E_FAIL;
  if (!context) return E_INVALIDARG;
  const DWORD dwGroupID = ReadDWord(context, u"dwGroupID");
  if (!Util::Group::IsCampusGroup(dwGroupID)) return E_FAIL;
  const DWORD dwUin = ReadDWord(context, u"dwUin");
  Util::Group::URL::JumpCampusGroupMemberUrl(dwGroupID, dwUin, kTipSectionPage, CKwStringW());
  // The empty u"" literal joins with __FILE__ and makes the file name a UTF-16 string like the
  // other arguments.
  OnReportLiteral(u"" __FILE__, __LINE__, u"CKwCampusGroupExtMgr::OnContactTipsControlEvent",
                  u"FBEE68DD-1051-4B0C-865C-8CDEDB92E428");
  return S_OK;
}

// Passes a member's new data on to the contact tip as an event under CampusContactTipKey. The
// record carries just the two ids, under the names that the tip callbacks read from their context.
// A record that cannot be created drops the event, and S_OK is returned all the same.
HRESULT CKwCampusGroupExtMgr::OnMemberInfoUpdate(DWORD dwGroupID, DWORD dwUin, IKwData*) {
  ComPtr<IKwData> record = NewRecord();
  if (!record) return S_OK;
  record->SetDWord(u"dwUin", dwUin);
  record->SetDWord(u"dwGroupID", dwGroupID);
  FirePlatformEvent(ContactTipExtPoint, CampusContactTipKey, CKwBSTR(u"default"), record.get());
  return S_OK;
}

// ---- the contact tip's campus flag ---------------------------------------------------------------

HRESULT CKwCampusGroupExtMgr::GetVasFlagProps(REFGUID key, BSTR, IKwData* context, IKwData** props) {
  if (props) *props = nullptr;
  if (!props || !context || key != CampusVasFlagKey) return E_FAIL;
  const DWORD dwUin = ReadDWord(context, u"dwUin");
  const DWORD dwContainType = ReadDWord(context, u"dwContainType");
  // Looked up once, so that bLighting and the texture in the record always agree.
  const bool lit = IsVasFlagLit(dwUin);
  ComPtr<IKwData> record = NewRecord();
  if (!record) return E_FAIL;
  record->SetBool(u"bLighting", lit ? TRUE : FALSE);
  record->SetInt(u"nFlagType", 0);
  record->SetDWord(u"dwMaskFlagKey", 38);
  record->SetStr(u"toolTip", LoadBundleString(u"CampusUser_VASFLAG_Tips"));
  record->SetStr(u"texture", (PathKeyPlatformRes() + (lit ? u"CampusGroup\\VASFlagEnable.png"
                                                          : u"CampusGroup\\VASFlagDisable.png"))
                                 .GetString());
  // The id depends on dwContainType: type 2 has one for the account's own uin and another for
  // other members, type 1 has a single one. With any other type the record has no exposalId.
  LPCWSTR exposal = nullptr;
  if (dwContainType == 2)
    exposal = dwUin == Util::Contact::GetSelfUin() ? u"83EC57E9-CD24-470E-B13A-01312C808B6B"
                                                   : u"4C75A10F-2BEB-4E8F-BD6F-22CF40C1890A";
  else if (dwContainType == 1)
    exposal = u"F0D0E8AB-2BF4-4D98-B068-F42CF1EBAA3E";
  if (exposal) record->SetStr(u"exposalId", exposal);
  *props = record.Detach();
  return S_OK;
}

// Event 0 reports the click and opens the flag page; other events are accepted without effect.
HRESULT CKwCampusGroupExtMgr::OnContactTipMenuVASItemEvent(REFGUID key, DWORD eventId, IKwData*, IKwData* context) {
  if (key != CampusVasFlagKey || !context) return E_FAIL;
  if (eventId != 0) return S_OK;
  const DWORD dwUin = ReadDWord(context, u"dwUin");
  const CKwStringW adtag(Util::Data::GetKwDataStr(context, u"strAdtag").c_str());
  const DWORD dwContainType = ReadDWord(context, u"dwContainType");
  constexpr const char16_t* kFunction = u"CKwCampusGroupExtMgr::OnContactTipMenuVASItemEvent";
  // The cases are split as in GetVasFlagProps, so each exposalId there has a matching click report
  // here. Other container types open the page without a report.
  if (dwContainType == 2 && dwUin == Util::Contact::GetSelfUin())
    OnReportLiteral(u"" __FILE__, __LINE__, kFunction, u"DFAA9E71-A892-4DAD-B9F5-B89E46B0065B");
  else if (dwContainType == 2)
    OnReportLiteral(u"" __FILE__, __LINE__, kFunction, u"417F3F6E-8C48-4D71-AFBD-27FEBB8E5437");
  else if (dwContainType == 1)
    OnReportLiteral(u"" __FILE__, __LINE__, kFunction, u"7D89DBFF-F15A-4018-95A6-F79BA944AB53");
  // The flag belongs to a member and not to a group, hence group 0. The lit state is read afresh
  // at the click, so the page follows the current state even if the picture was drawn before it
  // changed.
  Util::Group::URL::JumpCampusGroupMemberUrl(0, dwUin, IsVasFlagLit(dwUin) ? kLitFlagPage : kUnlitFlagPage, adtag);
  return S_OK;
}

// ---- the side bar's campus tab -------------------------------------------------------------------

HRESULT CKwCampusGroupExtMgr::GetSidebarTabProps(REFGUID, BSTR, IKwData* context, IKwData** props) {
  if (props) *props = nullptr;
  if (!context || !props) return E_FAIL;
  // In the side bar's context dwUin is the group's own number, not a member's. For a group that is
  // not a campus group the failure keeps the tab away.
  if (!Util::Group::IsCampusGroup(ReadDWord(context, u"dwUin"))) return E_FAIL;
  ComPtr<IKwData> record = NewRecord();
  if (!record) return E_FAIL;
  record->SetStr(u"text", LoadBundleString(u"CAMPUSGROUP_AIO_EXTTAB_TITLE"));
  record->SetBool(u"bShowCloseButton", FALSE);
  *props = record.Detach();
  return S_OK;
}

// Builds the page element for the group named by dwUin. The campus check is not repeated here;
// GetSidebarTabProps makes it.
HRESULT CKwCampusGroupExtMgr::CreateSidebarTabCtrl(REFGUID, DWORD, IKwData* context, IUnknown* parent,
                                                   IVuElement** control) {
  if (control) *control = nullptr;
  if (!context || !control) return E_FAIL;
  const DWORD dwUin = ReadDWord(context, u"dwUin");
  ComPtr<ICampusGroupDynInfoCtrl> element;
  CreatePlatformObject(ICampusGroupDynInfoCtrl::iid, ICampusGroupDynInfoCtrl::iid, element.put());
  if (!element) return E_FAIL;
  // The group is set before Create, so the element knows whose page it shows while it is being
  // built.
  element->SetGroupUin(dwUin);
  ComPtr<IVuElement> parentElement;
  if (parent) parent->QueryInterface(IVuElement::iid, parentElement.put_void());
  element->Create(parentElement.get(), 0);
  // The tab text and the smallest size go along as item data, with the sizes written as decimal
  // text, "200" and "385". If the record cannot be made, the element is still returned, just
  // without them.
  if (ComPtr<IKwData> data = NewRecord()) {
    CKwStringW width, height;
    width.Format(u"%lu", DWORD{200});
    height.Format(u"%lu", DWORD{385});
    data->SetStr(u"strTabText", LoadBundleString(u"CAMPUSGROUP_AIO_EXTTAB_TITLE"));
    data->SetStr(u"strMinWidth", width.GetString());
    data->SetStr(u"strMinHeight", height.GetString());
    data->SetDWord(u"dwUin", dwUin);
    element->SetItemData(data.get());
  }
  *control = element.Detach();
  return S_OK;
}

HRESULT CKwCampusGroupExtMgr::OnSidebarTabEvent(REFGUID, DWORD, IKwData*, IKwData*) { return S_OK; }

// Chooses the tab for a group's chat window: the campus tab while the page stamp is recent,
// "GroupControl" otherwise. With no store or no record for the group it fails and leaves the
// selected tab as it is.
HRESULT CKwCampusGroupExtMgr::SelectCampusTab(DWORD dwGroupUin) {
  ComPtr<IKwUserDataStore> service = GetService<IKwUserDataStore>();
  if (!service) return E_FAIL;
  ComPtr<IKwDataStore> store;
  if (FAILED(service->OpenStore(u"CampusGroup", u"CampusInfo", store.put())) || !store) return E_FAIL;
  ComPtr<IKwData> record;
  if (FAILED(store->GetRecord(dwGroupUin, record.put())) || !record) return E_FAIL;
  // A record without a stamp reads as 0, which counts as old for any present-day time, so a group
  // whose page was never stored gets "GroupControl".
  const DWORD stamp = ReadDWord(record.get(), u"dwDynInfoIELastUpdateTime");
  // The limit itself still counts as fresh: with a stamp of 1000000 the campus tab is chosen up to
  // 1259200, and "GroupControl" from 1259201 on.
  const DWORD now = GetRegulatedTime32();
  // In 64 bits: a stamp near the end of the 32-bit range must not wrap round to "old".
  const bool fresh = std::uint64_t{stamp} + kCampusPageAge >= now;
  const CKwStringW tab = fresh ? Util::Com::GuidToString(CampusSidebarTabId) : CKwStringW(u"GroupControl");
  Util::ChatSession::SelSidebarTabInChatFrame(dwGroupUin, kGroupChat, tab);
  return S_OK;
}

HRESULT CKwCampusGroupExtMgr::OnChatFrameEvent(DWORD dwUin, DWORD eventId, IKwData* data) {
  if (eventId != kChatFrameTypeEvent || !data) return E_FAIL;
  // The fallback -1 keeps a record without nChatFrameType from passing as type 1. Other types and
  // ordinary groups are answered with S_OK and no tab change.
  if (ReadInt(data, u"nChatFrameType", -1) == 1 && Util::Group::IsCampusGroup(dwUin)) return SelectCampusTab(dwUin);
  return S_OK;
}

// The info manager writes the new stamp before it announces the page, so the choice made here
// already rests on it.
HRESULT CKwCampusGroupExtMgr::OnDynInfoPageUpdate(DWORD dwGroupID, IKwData*) { return SelectCampusTab(dwGroupID); }

// ---- the "webpresence" link ----------------------------------------------------------------------

HRESULT CKwCampusGroupExtMgr::OnWebPresenceCall(LPCWSTR objectName, DWORD callId, VARIANT arg, VARIANT*) {
  // Only the letters A to Z are folded, which is enough for an ASCII name and does not depend on
  // the locale.
  std::u16string name(objectName ? objectName : u"");
  for (auto& c : name)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (name != u"webpresence") return E_FAIL;
  if (callId != kWebPresenceCallId || arg.vt != VT_DISPATCH || !arg.pdispVal) return E_FAIL;
  ComPtr<IKwObjectParams> params;
  if (FAILED(arg.pdispVal->QueryInterface(IKwObjectParams::iid, params.put_void())) || !params) return E_FAIL;
  VARIANT paramName;
  VariantInit(&paramName);
  // Both variants own their strings from here on, so every way out has to pass a VariantClear for
  // each of them.
  paramName.vt = VT_BSTR;
  paramName.bstrVal = SysAllocString(u"WebPresencePara");
  VARIANT value;
  VariantInit(&value);
  params->GetParam(paramName, &value);
  VariantClear(&paramName);
  if (value.vt != VT_BSTR || !value.bstrVal) {
    VariantClear(&value);
    return E_FAIL;
  }
  std::vector<std::pair<CKwStringW, CKwStringW>> fields;
  // The fields are parsed before value is cleared, because the text belongs to that variant.
  // Clearing before the test of parsed also covers the failing path.
  const BOOL parsed = ParseCorvaneProtParam(value.bstrVal, fields);
  VariantClear(&value);
  if (!parsed) return E_FAIL;
  // The first entry with the key wins when a key occurs twice; a missing key gives an empty
  // string.
  auto field = [&fields](const char16_t* key) -> CKwStringW {
    for (const auto& [k, v] : fields)
      if (k == key) return v;
    return CKwStringW();
  };
  const CKwStringW handleText = field(u"handleid");
  const CKwStringW groupText = field(u"group");
  // A missing handleid or group becomes 0. A handleid of 0 matches neither case below, so uin
  // stays 0 and no window opens.
  const int handleId = handleText.IsEmpty() ? 0 : Util::Convert::StrToInt(handleText.GetString());
  const DWORD group = groupText.IsEmpty() ? 0 : Util::Convert::StrToDWord(groupText.GetString());
  DWORD uin = 0;
  // The meaning of the group field depends on handleid: with 1 it is already the uin, with 10 it
  // is the group code and must be translated. For example, "handleid" 10 with "group" 12345 looks
  // up the uin that belongs to code 12345.
  if (handleId == 1)
    uin = group;
  else if (handleId == 10)
    uin = Util::Group::GetUinByCode(group);
  if (uin != 0 && Util::Group::IsCampusGroup(uin)) Util::ChatSession::OpenChatSession(uin, kGroupChat, nullptr);
  // The link is answered as not handled even when the window opened.
  return E_FAIL;
}
