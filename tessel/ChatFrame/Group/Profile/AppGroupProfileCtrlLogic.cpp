/*
 * Adds two images to the host's profile area and wires them up: InitProfile finds the two
 * containers, creates the images, starts the extension element and registers for group events
 * before it calls the inner logic. The level icon is filled straight from group data, and again on
 * an info-changed event. The sign icon stays blank until the extension delivers an item, whose
 * properties are stored on the icon itself and read back on a click. The group number is fetched
 * from the chat frame type for each use, not cached. Uninit and the destructor share
 * m_bGroupEventRegistered so that the sink is unregistered once.
 */
#include "ChatFrame/Group/Profile/AppGroupProfileCtrlLogic.h"

#include <string>

#include "Frame/BundleString.h"
#include "Frame/CollectExtensions.h"
#include "Frame/DataReport.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/Result.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupConfigFrameMgr.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/basalt/GroupGrade.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/UtilVu.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupProfileCtrlLogic, CAppGroupProfileCtrlLogic);

namespace {

constexpr DWORD kEventExtItem = 0;
constexpr DWORD kGroupEventInfoChanged = 3;

constexpr const char16_t* kReportCampusSignClick = u"7F2FFBDC-0CE0-418c-B105-F67BCCA27ADC";
constexpr const char16_t* kReportGroupSignClick = u"5A50286D-1F58-450f-8790-6FDA17389CC7";

// Fixed source positions of this file's perf records: the module's path text and line that the
// records carry whatever line the call sits at here. Not __FILE__/__LINE__: readers of the records
// match on these.
constexpr LPCWSTR kPerfSource = u"App/Tessel/ChatFrame/Group/Profile/AppGroupProfileCtrlLogic";
constexpr int kPerfLineCampusSignReport = 199;
constexpr int kPerfLineGroupSignReport = 201;

// An image of the group chat window's markup, as the image interface.
HRESULT CreateImage(const char16_t* name, kw::ComPtr<IVuImage>& out) {
  const CKwStringW path = PathKeyPlatformDuml() + name;
  kw::ComPtr<IVuElement> element;
  const HRESULT hr = CreateVuElementByDumlEx(path.GetString(), element.put(), nullptr, nullptr);
  if (FAILED(hr)) return hr;
  if (!element || FAILED(element->QueryInterface(IVuImage::iid, out.put_void())) || !out) return E_FAIL;
  return S_OK;
}

// Returns an empty pointer for a null root, a root that isn't an element or a name that isn't
// found, so callers need just one test.
kw::ComPtr<IVuPanel> FindPanel(IUnknown* root, const char16_t* name) {
  kw::ComPtr<IVuPanel> panel;
  if (!root) return panel;
  kw::ComPtr<IVuElement> element;
  if (FAILED(root->QueryInterface(IVuElement::iid, element.put_void())) || !element) return panel;
  CKwBSTR text(name);
  GetElementByName<IVuPanel>(element.get(), text, panel.put());
  return panel;
}

void ClearImage(IVuImage* image) {
  image->SetImageFile(CKwBSTR(u""));
  image->SetTip(CKwBSTR(u""));
}


}  // namespace

CAppGroupProfileCtrlLogic::CAppGroupProfileCtrlLogic() : CVuDelegatingBase(IAppGroupProfileCtrlLogic::iid) {}

CAppGroupProfileCtrlLogic::~CAppGroupProfileCtrlLogic() {
  // Without an Uninit the platform would keep the adapter listed.
  if (m_bGroupEventRegistered) UnregisterPlatformSink(IKwGroupEvent::iid, m_groupEvent.GetInterface());
  // The listeners go before the level icon is released, because they are attached to that element.
  m_profileExt = nullptr;
  m_signIcon = nullptr;
  m_secondContainer = nullptr;
  m_groupEvent.ClearHandlers();
  m_groupEvent.Detach();
  m_vuEvents.RemoveAll();
  m_levelIcon = nullptr;
  m_firstContainer = nullptr;
}

// Builds both containers in turn and gives up at the first missing panel or image; the inner
// InitProfile is reached only when both are built.
HRESULT CAppGroupProfileCtrlLogic::InitProfile(IUnknown* profileRoot) {
  m_firstContainer = FindPanel(profileRoot, u"GroupProfileFirst");
  if (!m_firstContainer) return E_FAIL;
  m_firstContainer->BeginAddChildren();
  HRESULT hr = CreateImage(u"ChatFrame\\GroupChatFrame.xml|imgGroupLevel", m_levelIcon);
  if (FAILED(hr)) {
    m_firstContainer->EndAddChildren();
    return hr;
  }
  m_firstContainer->AddChild(m_levelIcon.get(), 0);
  // Image and tip start empty and the state is 1 while the level is looked up. The lookup's result
  // is ignored: if it fails, the icon simply stays blank in state 0.
  ClearImage(m_levelIcon.get());
  m_levelIcon->SetImageState(1);
  UpdateLevelIcon();
  m_levelIcon->SetImageState(0);
  m_vuEvents.AddListenerWithInfo(m_levelIcon.get(), kVuEventClick, &CAppGroupProfileCtrlLogic::OnClickLevelIcon);
  m_firstContainer->EndAddChildren();

  m_secondContainer = FindPanel(profileRoot, u"GroupProfileSecond");
  if (!m_secondContainer) return E_FAIL;
  hr = CreateImage(u"ChatFrame\\GroupChatFrame.xml|imgGroupProfileIcon", m_signIcon);
  if (FAILED(hr)) {
    m_secondContainer->EndAddChildren();
    return hr;
  }
  m_secondContainer->AddChild(m_signIcon.get(), 0);
  m_secondContainer->BeginAddChildren();
  ClearImage(m_signIcon.get());
  // Unlike the level icon, this one is left in state 1; OnProfileExtItem sets 0 once there is
  // something to show.
  m_signIcon->SetImageState(1);
  m_vuEvents.AddListenerWithInfo(m_signIcon.get(), kVuEventClick, &CAppGroupProfileCtrlLogic::OnClickProfileSignIcon);
  CreateProfileExtElement();
  m_secondContainer->EndAddChildren();

  // The handler is set on every call because Uninit clears it; the registration below is guarded
  // by the flag.
  m_groupEvent->SetOnGroupEvent(&CAppGroupProfileCtrlLogic::OnGroupEvent);
  // One registration per window, however often the area is built.
  if (!m_bGroupEventRegistered)
    m_bGroupEventRegistered = RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, m_groupEvent.GetInterface());

  return CallInner(&IAppChatFrameProfileCtrlLogic::InitProfile, profileRoot);
}

// Gives the extension element a property record with the group number and waits for its items.
// Each failure returns quietly, which leaves the sign icon blank and the rest of the profile area
// working.
void CAppGroupProfileCtrlLogic::CreateProfileExtElement() {
  kw::ComPtr<IKwData> properties;
  if (!CreatePlatformObject(ID_ProfileExtProperties, IKwData::iid, properties.put_void()) || !properties) return;
  properties->SetDWord(GroupProfileExt::dwGroupId, GetGroupUin());
  kw::ComPtr<IVuExtElement> ext;
  if (FAILED(Util::Vu::CreateObject(ID_ProfileExtElement, IVuExtElement::iid, ext.put_void())) || !ext) return;
  // OnProfileExtItem drops items while this is null, so it is set before the element is created.
  m_profileExt = ext;
  ext->SetExtId(ELEMENTEXT_GroupProfileSign);
  ext->SetProperties(properties.get());
  ext->SetFlags(0, 1);
  // Listening starts before Create, so an item sent during creation is not missed.
  m_vuEvents.AddListener(ext.get(), kEventExtItem, &CAppGroupProfileCtrlLogic::OnProfileExtItem);
  ext->Create(m_secondContainer.get(), 0);
}

HRESULT CAppGroupProfileCtrlLogic::UpdateLevelIcon() {
  if (!m_levelIcon) return E_FAIL;
  CKwStringW path;
  CKwStringW tip;
  // On failure the function returns here, and the image and tip already shown stay as they are.
  RETURN_HR_IF_FAILED(E_FAIL, Util::Group::GetGroupLevelIconInfo(GetGroupUin(), 1, &path, &tip));
  m_levelIcon->SetImageFile(CKwBSTR(path));
  m_levelIcon->SetTip(CKwBSTR(tip));
  return S_OK;
}

HRESULT CAppGroupProfileCtrlLogic::OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData*) {
  // The sink is registered without a filter, so events of other groups are turned away here.
  if (groupUin != GetGroupUin()) return E_NOTIMPL;
  if (eventId == kGroupEventInfoChanged) UpdateLevelIcon();
  return 0;
}

HRESULT CAppGroupProfileCtrlLogic::OnClickLevelIcon(DWORD, IUnknown*, IKwData*) {
  const DWORD groupUin = GetGroupUin();
  CFmtString fmt;
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin(), u"%lu");
  const CKwStringW sign = Util::Misc::Get32ByteValueAddedSign();
  fmt.PropertyStr(u"KEY", sign.GetString());
  fmt.PropertyDWord(u"GUIN", groupUin, u"%lu");
  fmt.PropertyDWord(u"GCODE", Util::Group::GetCodeByUin(groupUin), u"%lu");
  // The address comes from a text resource whose placeholders UIN, KEY, GUIN and GCODE are filled
  // from the properties set above.
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"IDS_GROUP_LEVEL_JUMP_URL"));
  // The finished address contains the sign key, which is what the Sign argument declares.
  OpenServerAddress(url, 0, u"", AddressCarries::Sign);
  return 0;
}

// Takes an item from the extension element and puts it on the sign icon. Items without properties,
// or of a type other than "default", leave the icon unchanged.
HRESULT CAppGroupProfileCtrlLogic::OnProfileExtItem(IKwData* item) {
  if (!m_profileExt || !item) return 0;
  kw::ComPtr<IKwData> properties;
  item->GetInterface(GroupProfileExt::pProperties, IKwData::iid, properties.put_void());
  GUID extId = GUID_NULL;
  item->GetGuid(GroupProfileExt::guidExtId, &extId);
  const std::u16string type = Util::Data::GetKwDataStr(item, GroupProfileExt::strType);
  if (!properties || type != GroupProfileExt::kTypeDefault) return 0;
  const std::u16string icon = Util::Data::GetKwDataStr(properties.get(), GroupProfileExt::strIconFilePath);
  const std::u16string tip = Util::Data::GetKwDataStr(properties.get(), GroupProfileExt::strToolTip);
  if (!m_signIcon) return 0;
  m_signIcon->SetImageFile(CKwBSTR(icon.c_str()));
  m_signIcon->SetTip(CKwBSTR(tip.c_str()));
  // The whole property record travels with the icon; OnClickProfileSignIcon later reads the click
  // address from it, so icon and address always come from the same item.
  m_signIcon->SetItemData(properties.get());
  m_signIcon->SetImageState(0);
  return 0;
}

HRESULT CAppGroupProfileCtrlLogic::OnClickProfileSignIcon(DWORD, IUnknown*, IKwData*) {
  if (!m_signIcon) return 0;
  kw::ComPtr<IKwData> data;
  // No item data means that no extension item has arrived yet, and the click does nothing.
  if (FAILED(m_signIcon->GetItemData(data.put())) || !data) return 0;
  const std::u16string url = Util::Data::GetKwDataStr(data.get(), GroupProfileExt::strClickUrl);
  // Extensions give any text as the page; only web pages are opened.
  if (FAILED(OpenServerAddress(CKwStringW(url.c_str()), 7, u""))) return 0;
  // Reached only when the page was opened, so refused or failed addresses are not counted. Campus
  // groups have a report id of their own.
  if (Util::Group::IsCampusGroup(GetGroupUin())) {
    OnReportLiteral(kPerfSource, kPerfLineCampusSignReport, u"CAppGroupProfileCtrlLogic::OnClickProfileSignIcon",
                    kReportCampusSignClick);
  } else {
    OnReportLiteral(kPerfSource, kPerfLineGroupSignReport, u"CAppGroupProfileCtrlLogic::OnClickProfileSignIcon",
                    kReportGroupSignClick);
  }
  return 0;
}

// Opens the settings window on its group information page. The text argument is ignored, and S_OK
// comes back even if the service or the request record can't be had.
HRESULT CAppGroupProfileCtrlLogic::OpenInfoPage(BSTR) {
  kw::ComPtr<IGroupConfigFrameMgr> mgr = GetService<IGroupConfigFrameMgr>();
  if (!mgr) return 0;
  kw::ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put()) || !request) return 0;
  request->SetDWord(GroupConfigFrameRequest::dwGroupSvrID, GetGroupUin());
  request->SetInt(GroupConfigFrameRequest::nPage, GroupConfigFrameRequest::kPageGroupInfo);
  request->SetInt(GroupConfigFrameRequest::nMode, GroupConfigFrameRequest::kModeNormal);
  mgr->ShowGroupConfigFrame(request.get());
  return 0;
}

// On success the caller owns the string and must free it with SysFreeString. The output is nulled
// first, so a failed call never leaves a stale pointer there.
HRESULT CAppGroupProfileCtrlLogic::GetGroupTitle(BSTR* title) {
  if (!title) return E_POINTER;
  *title = nullptr;
  kw::ComPtr<IKwData> info;
  if (!Util::Group::GetGroupBasicInfo(GetGroupUin(), info.put()) || !info) return E_FAIL;
  // Stays 0 if the record has no level flag, and the title is then the text for 0.
  DWORD levelFlag = 0;
  info->GetDWord(u"dwLevelFlag", &levelFlag);
  const CKwStringW text = Util::Group::CGroupGrade::GetPropText(levelFlag);
  *title = SysAllocString(text.GetString());
  return *title ? S_OK : E_OUTOFMEMORY;
}

HRESULT CAppGroupProfileCtrlLogic::Uninit() {
  if (m_bGroupEventRegistered) {
    UnregisterPlatformSink(IKwGroupEvent::iid, m_groupEvent.GetInterface());
    // Resetting the flag stops the destructor from unregistering a second time and lets a later
    // InitProfile register again.
    m_bGroupEventRegistered = false;
  }
  m_groupEvent.ClearHandlers();
  m_firstContainer = nullptr;
  m_levelIcon = nullptr;
  return CallInner(&IAppChatFrameProfileCtrlLogic::Uninit);
}

// Returns 0 when the chat frame has no type yet or the type isn't a group's, so callers must
// expect 0 as "no group".
DWORD CAppGroupProfileCtrlLogic::GetGroupUin() {
  kw::ComPtr<IUnknown> type;
  if (FAILED(GetChatFrameType(type.put())) || !type) return 0;
  auto groupType = type.query<IRbGroupChatFrameType>();
  DWORD uin = 0;
  if (!groupType || FAILED(groupType->GetUin(&uin))) return 0;
  return uin;
}
