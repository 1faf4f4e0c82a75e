/*
 * Drives one group's settings window with its pages for group information, members, own card and
 * message settings. Create sends off the data requests, loads the pages, and binds and listens to
 * the elements; ShowPage then turns the window to the page and member a request names. User input
 * comes in through OnVuEvent, where OnClick handles buttons and tabs and OnChange counts edits by
 * area. Replies, the timer and browser events come in through adapters wired in the constructor.
 * The enabled state of btnApply is the mark of unsaved changes, which the close handler reads.
 * When the frame is destroyed, the elements are released and the manager is told.
 */
#include "GroupConfig/GroupConfigFrame.h"

#include "CustomGroupHead/VuFrameByDuml.h"
#include "Frame/BundleString.h"
#include "Frame/DefaultIEHostSink.h"
#include "Frame/KwLog.h"
#include "Frame/DataReport.h"
#include "Frame/GroupHelpers.h"
#include "Frame/KwDataFlags.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "CampusGroup/CampusRequest.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/ICampusGroupUserInfoEvt.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "Include/ICustomGroupHeadWndMgr.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupGrade.h"
#include "kw/basalt/GroupSettings.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/ComUtil.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuIE.h"
#include "kw/rbutil/TextMatcher.h"
#include "Frame/PerfScope.h"
#include "kw/plinth/KwTimer.h"
#include "kw/vu/VuWindows.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupConfigFrame, CGroupConfigFrame);

namespace {

using kw::ComPtr;

constexpr DWORD kEventMsgBoxLink = 0x65;
constexpr DWORD kEventFrameClose = 0x100;
constexpr DWORD kEventCheckChanged = 0x160;
constexpr DWORD kEventComboChanged = 0x180;
constexpr DWORD kEventEditChanged = 0x1c0;
constexpr DWORD kEventRadioChanged = 0x280;
constexpr DWORD kEventMemberOpen = 0x483;
constexpr DWORD kEventMemberSelection = 0x484;
constexpr DWORD kEventMemberMenu = 0x486;
constexpr DWORD kEventMemberKey = 0x487;
constexpr DWORD kEventFrameDestroyed = 0x1002;

constexpr DWORD kGroupEventGone = 2;
constexpr DWORD kGroupEventMemberName = 9;

constexpr UINT kStyleYesNo = 0x44;
constexpr int kIdYes = 6;
constexpr DWORD kHeadDecoration = 0x72;

const GUID kHostObjectId = "{6950DFD3-D68D-42CE-B39B-41729EB5E28A}"_guid;

constexpr const char16_t* kMarkupFile = u"GroupConfig\\GroupConfigFrame.xml|";
constexpr const char16_t* kStyleTab = u"GroupConfigFrame_GroupSettingButton";
constexpr const char16_t* kStyleTabChecked = u"GroupConfigFrame_GroupSettingButton_Checked";

CKwStringW MarkupPath(const char16_t* element) {
  // The element name follows the "|" that ends kMarkupFile, so "frm_Card" gives the platform path
  // and then "GroupConfig\GroupConfigFrame.xml|frm_Card".
  return PathKeyPlatformDuml() + kMarkupFile + element;
}

// A null parent gives null, so InitElements can look for elements in a page that was not created;
// whoever uses the result has to check it.
template <class I>
ComPtr<I> Find(IUnknown* parent, const char16_t* name) {
  ComPtr<I> found;
  if (!parent) return found;
  ComPtr<IVuElement> element;
  if (FAILED(parent->QueryInterface(IVuElement::iid, element.put_void())) || !element) return found;
  GetElementByName<I>(element.get(), CKwBSTR(name), found.put());
  return found;
}

void SetText(IVuLabel* label, const CKwStringW& text) {
  // Null is allowed because UpdateLevelDisplay is also called without labels.
  if (label) label->SetText(CKwBSTR(text));
}
template <class I>
void Hide(I* element, BOOL hidden) {
  if (element) element->SetHidden(hidden);
}

CKwStringW Decimal(DWORD value, const char16_t* fmt = u"%lu") {
  CKwStringW text;
  text.Format(fmt, value);
  return text;
}

CKwStringW DataStr(IKwData* data, const char16_t* key) {
  CKwBSTR text;
  if (data) data->GetStr(key, text.put());
  return CKwStringW(text.View());
}

}  // namespace

// The adapters pass calls on to these methods. They are wired here, before Create hands the reply
// sinks to the group.
CGroupConfigFrame::CGroupConfigFrame() {
  m_basicInfoSink->SetOnCallback(&CGroupConfigFrame::OnBasicInfoReply);
  m_memberListSink->SetOnCallback(&CGroupConfigFrame::OnMemberListReply);
  m_cardSetSink->SetOnCallback(&CGroupConfigFrame::OnCardMsgReply);
  m_memberChangeSink->SetOnCallback(&CGroupConfigFrame::OnMemberChangeReply);
  m_msgTypeSink->SetOnCallback(&CGroupConfigFrame::OnMsgTypeReply);
  m_selfCardSink->SetOnCallback(&CGroupConfigFrame::OnSelfCardReply);
  m_timer->SetOnTimer(&CGroupConfigFrame::OnTimer);
  m_idle->SetOnIdle(&CGroupConfigFrame::OnIdle);
  m_managerSink->SetOnCallback(&CGroupConfigFrame::OnManagerReply);
  m_basicSetSink->SetOnCallback(&CGroupConfigFrame::OnBaseSetReply);
  m_remarkSink->SetOnCallback(&CGroupConfigFrame::OnRemarkReply);
  m_campusUserInfo->SetOnCampusGroupUserCardInfoIEUpdate(&CGroupConfigFrame::OnCardInfoIEUpdate);
  m_webEvents->SetBeforeNavigate2(&CGroupConfigFrame::OnBeforeNavigate2);
}

// m_campusRegistered remembers whether the platform took the sink, so that the destructor
// unregisters only what was registered.
HRESULT CGroupConfigFrame::FinalConstruct() {
  CreatePlatformObject(kHostObjectId, kHostObjectId, m_hostObject.put());
  if (m_campusUserInfo)
    m_campusRegistered = RegisterPlatformSink(ICampusGroupUserInfoEvt::iid, GUID_NULL, nullptr,
                                              m_campusUserInfo.GetInterface()) != FALSE;
  return S_OK;
}

CGroupConfigFrame::~CGroupConfigFrame() {
  // The handlers go first, so that no card update or browser event calls into the object while the
  // rest is taken down.
  m_campusUserInfo.ClearHandlers();
  m_webEvents.ClearHandlers();
  if (m_campusRegistered) UnregisterPlatformSink(ICampusGroupUserInfoEvt::iid, m_campusUserInfo.GetInterface());
  // The card page shown is a private file of this window, so it is deleted with the window.
  if (!m_campusCardFile.IsEmpty() && FS::IsFileExist(m_campusCardFile)) FS::DeleteFileW(m_campusCardFile);
  ReleaseElements();
}

// ---- the campus card area ----------------------------------------------------------------------

HRESULT CGroupConfigFrame::OnCardInfoIEUpdate(DWORD groupUin, DWORD uin, IKwData*) {
  // Updates for other groups or other members do not concern this window, which shows the user's
  // own card.
  if (groupUin != m_groupUin || uin != Util::Contact::GetSelfUin()) return E_FAIL;
  return UpdateCampusCardIEView();
}

namespace {

constexpr const char16_t* kUpdateCampusCard = u"CGroupConfigFrame::UpdateCampusCardIEView";

}  // namespace

// The card area's web element: our default host, its events to this window, and a page from the
// server that runs without local-file trust.
void CGroupConfigFrame::InitCampusCardArea() {
  // Cleared first, so that both stay null when the page or its web element is absent.
  // UpdateCampusCardIEView then returns E_FAIL, and OnBeforeNavigate2 leaves navigation alone.
  m_campusCardWeb = nullptr;
  m_campusCardBrowser = nullptr;
  if (!m_campusCardPage) return;
  GetElementByName<IVuWebBrowser>(m_campusCardPage.get(), CKwBSTR(u"CampusInfoCardIE"), m_campusCardWeb.put());
  ComPtr<IVuIE> ie;
  if (m_campusCardWeb) m_campusCardWeb->QueryInterface(IVuIE::iid, ie.put_void());
  ComPtr<IWebBrowser2> browser;
  if (ie && SUCCEEDED(ie->GetWebBrowser(browser.put())) && browser) {
    ComPtr<IUnknown> hostSink;
    ComPtr<IIEHostSink> sink;
    if (CreateDefaultIEHostSink(hostSink.put()) && hostSink) hostSink->QueryInterface(IIEHostSink::iid, sink.put_void());
    ie->SetHostSink(sink.get());
    ie->SetRestrictedMode(TRUE);
    ComPtr<IUnknown> connection;
    DWORD cookie = 0;
    Util::IEEvent::AdviseWebBrowser(browser.get(), m_webEvents.GetInterface(), connection.put(), cookie);
    // Kept so that OnBeforeNavigate2 can tell this browser from others by object identity.
    m_campusCardBrowser = browser;
  }
  UpdateCampusCardIEView();
}

// One private copy at a time: the one it replaces goes.
void CGroupConfigFrame::TakeCampusCardFile(const CKwStringW& file) {
  // The comparison with file matters: when the same path is handed in again, deleting the old copy
  // would delete the page just taken over.
  if (!m_campusCardFile.IsEmpty() && m_campusCardFile != file && FS::IsFileExist(m_campusCardFile))
    FS::DeleteFileW(m_campusCardFile);
  m_campusCardFile = file;
}

// The own campus card page goes into the card area's web element, as a private copy under a fresh
// name, so that the next download cannot replace the page while it is shown.
HRESULT CGroupConfigFrame::UpdateCampusCardIEView() {
  ComPtr<ICampusGroupUserInfoMgr> mgr;
  if (!m_campusCardWeb || !GetPlatformService(ICampusGroupUserInfoMgr::iid, mgr.put()) || !mgr) return E_FAIL;
  CKwBSTR path;
  // The manager gives the path of the downloaded page. An empty path leaves the shown page and its
  // file as they were.
  mgr->GetCardInfoIE(m_groupUin, Util::Contact::GetSelfUin(), path.put(), FALSE);
  const CKwStringW given(std::u16string(path.View()).c_str());
  if (!given.IsEmpty()) {
    const CKwStringW pure = FS::ConvertToPureFile(given.GetString());
    // Where the conversion gives nothing or the same path, the file is only taken over, so that it
    // is deleted later; m_campusCardUrl does not change.
    if (pure.IsEmpty() || pure == given) {
      TakeCampusCardFile(given);
    } else {
      const CKwStringW longPath = LongPathOf(pure);
      // m_campusCardUrl holds the plain path, because OnBeforeNavigate2 looks for it inside the
      // addresses the browser reports. The file calls below use the form OsRootPath makes of it.
      m_campusCardUrl = longPath;
      if (!longPath.IsEmpty()) {
        GUID guid{};
        CoCreateGuid(&guid);
        CKwStringW fresh;
        fresh.Format(u"%s%s.html", FolderOfPlainPath(longPath).GetString(), Util::Com::GuidToString(guid).GetString());
        FS::RenameFile(OsRootPath(longPath), OsRootPath(fresh));
        // Whether the new file exists decides, not the result of the rename. If it is not there,
        // the page is shown under its first name, and that file is the one deleted later.
        if (FS::IsFileExist(OsRootPath(fresh))) {
          TakeCampusCardFile(OsRootPath(fresh));
          m_campusCardUrl = fresh;
        } else {
          TakeCampusCardFile(OsRootPath(longPath));
        }
      }
      if (!m_campusCardUrl.IsEmpty()) NavigateOwnPage(m_campusCardWeb.get(), m_campusCardUrl, 0);
    }
  }
  KW_LOG_FORMAT(kUpdateCampusCard, 2, LogTag::CampusGroup, u"m_strCampusCardUrl=%s", m_campusCardUrl);
  return S_OK;
}

HRESULT CGroupConfigFrame::OnBeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT*, VARIANT*, VARIANT*,
                                             VARIANT_BOOL* cancel) {
  // Only the card area's own browser is watched; another browser's navigation goes on.
  ComPtr<IWebBrowser2> navigating;
  if (browser) browser->QueryInterface(IWebBrowser2::iid, navigating.put_void());
  // E_FAIL with cancel untouched means "not handled here", so the navigation goes on; S_OK
  // together with *cancel set stops it in the area.
  if (!navigating || !m_campusCardBrowser || !kw::SameObject(navigating.get(), m_campusCardBrowser.get())) return E_FAIL;
  // An address that is not a BSTR is taken as empty and so counts as no web address.
  const std::u16string_view address = url && url->vt == VT_BSTR ? kw::BstrView(url->bstrVal) : std::u16string_view();
  // The card page itself stays in the area.
  if (!m_campusCardUrl.IsEmpty() && address.find(m_campusCardUrl.View()) != std::u16string_view::npos) return E_FAIL;
  // A web address (http or https, by its parsed scheme and host) leaves for the client's browser,
  // the sign only for our own https hosts; one that merely holds "http:" behind another scheme is
  // no web address and opens nothing. Anything else stays in the area.
  const CKwStringW target = CampusLinkToOpen(address);
  // For example "about:blank" gives no target and holds no "http:", so it stays in the area. An
  // address that holds "http:" but gives no target passes this line, is cancelled below and opens
  // nothing.
  if (target.IsEmpty() && address.find(u"http:") == std::u16string_view::npos) return E_FAIL;
  if (!cancel) return E_POINTER;
  *cancel = VARIANT_TRUE;
  if (!target.IsEmpty()) OpenServerAddress(target, 0, u"");
  return S_OK;
}

ComPtr<IKwGroup> CGroupConfigFrame::GetGroup() const {
  // Asks the group list afresh each time, so a group that has left the list gives null. Callers
  // have to check for that.
  ComPtr<IKwGroup> group;
  ComPtr<IKwGroupListService> service = GetService<IKwGroupListService>();
  if (service) service->GetGroup(m_groupUin, group.put());
  return group;
}

int CGroupConfigFrame::MessageBox(LPCWSTR text, LPCWSTR caption, UINT style) {
  return Util::Misc::MessageBoxW(m_frame.get(), text, caption, style);
}

// ---- IGroupConfigFrame ----------------------------------------------------------------------------

HRESULT CGroupConfigFrame::Create(IKwData* request, IGroupConfigFrameMgr* manager) {
  if (request) {
    request->GetDWord(GroupConfigFrameRequest::dwGroupSvrID, &m_groupUin);
    request->GetInt(GroupConfigFrameRequest::nMode, &m_mode);
  }
  // One object makes one window; a second Create would overwrite the frame that is already bound
  // and listened to.
  if (m_frame) return E_FAIL;
  // A window without a known mode, or for a group the list does not hold, could save nothing.
  if (!KnownMode(m_mode)) return E_FAIL;
  if (m_mode == GroupConfigFrameRequest::kModeNormal && !GetGroup()) return E_FAIL;
  {
    ComPtr<IKwGroupListService> groups;
    if (GetGroupListService(groups.put()) && groups) groups->Refresh(0);
  }
  if (m_mode == GroupConfigFrameRequest::kModeNormal) RequestGroupData();
  CreateVuFrameByDumlEx(MarkupPath(u"Wnd_GroupConfig").GetString(), m_frame.put(), nullptr, nullptr);
  if (!m_frame) return E_FAIL;
  // The information page belongs to the window markup, where InitElements finds it. The other
  // pages are loaded into frm_Right here, before InitElements looks for their elements.
  if (auto right = Find<IVuElement>(m_frame.get(), u"frm_Right")) {
    CreateVuElementByDumlEx(MarkupPath(u"frm_Card").GetString(), m_cardPage.put(), right.get(), nullptr);
    CreateVuElementByDumlEx(MarkupPath(u"frm_MemMgr").GetString(), m_memberPage.put(), right.get(), nullptr);
    CreateVuElementByDumlEx(MarkupPath(u"frm_Config").GetString(), m_configPage.put(), right.get(), nullptr);
    // A campus group's card is its campus card page; the markup may have none.
    if (m_mode == GroupConfigFrameRequest::kModeNormal && Util::Group::IsCampusGroup(m_groupUin))
      CreateVuElementByDumlEx(MarkupPath(u"frm_CampusCard").GetString(), m_campusCardPage.put(), right.get(),
                              nullptr);
  }
  m_frame->ShowFrame();
  InitElements();
  // Set last: a window destroyed before this point does not report to the manager, since
  // OnWindowDestroyed finds no manager to call.
  m_manager = manager;
  return S_OK;
}

void CGroupConfigFrame::RequestGroupData() {
  // Marked as pending before the requests go out. Done afterwards, it could overwrite the state of
  // a reply that came in during the call.
  m_groupInfoState = m_selfCardState = m_memberListState = kStatePending;
  ComPtr<IKwGroup> group = GetGroup();
  if (!group) return;
  if (m_basicInfoSink) group->RequestBasicInfo(m_basicInfoSink.GetInterface());
  if (m_memberListSink) group->RequestMemberList(m_memberListSink.GetInterface());
  group->RequestMemberInfo(Util::Contact::GetSelfUin(), m_selfCardSink.GetInterface());
}

HRESULT CGroupConfigFrame::ShowPage(IKwData* request) {
  if (!request) return S_OK;
  // The mode is read into a local and checked first, so that a request with an unknown mode leaves
  // the window's state untouched.
  int mode = 0;
  request->GetInt(GroupConfigFrameRequest::nMode, &mode);
  if (!KnownMode(mode)) return S_OK;
  // Cleared so that the member wanted by an earlier request is not carried over into one that
  // names none.
  m_memUinToSelect = 0;
  m_request = request;
  request->GetInt(GroupConfigFrameRequest::nMode, &m_mode);
  request->GetInt(GroupConfigFrameRequest::nPage, &m_page);
  request->GetDWord(GroupConfigFrameRequest::dwMemUin, &m_memUinToSelect);
  UpdateGroupInfo();
  if (m_frame) {
    // The native call restores a minimised window, 9 being SW_RESTORE, before the frame is shown
    // and raised.
    HWND hwnd = nullptr;
    m_frame->GetHwnd(&hwnd);
    ::ShowWindow(hwnd, 9);
    m_frame->ShowWindow(5);
    m_frame->BringToFront();
  }
  // A request always starts without pending changes.
  if (m_btnApply) EnableApply(FALSE);
  return S_OK;
}

HRESULT CGroupConfigFrame::OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data) {
  if (groupUin != m_groupUin) return E_FAIL;
  if (eventId == kGroupEventGone) {
    // Destroying the frame brings kEventFrameDestroyed, whose handler resets m_frame. The local
    // reference keeps the frame alive until Destroy returns.
    if (ComPtr<IVuFrame> frame = m_frame) frame->Destroy();
  } else if (eventId == kGroupEventMemberName && data) {
    DWORD uin = 0;
    data->GetDWord(u"dwUin", &uin);
    RefreshMemberName(uin);
  }
  return S_OK;
}

void CGroupConfigFrame::RefreshMemberName(DWORD uin) {
  long count = 0;
  // Number 0 stands for "no member" and is not looked up.
  if (!uin || !m_memList || FAILED(m_memList->GetRowCount(&count)) || count <= 0) return;
  for (long row = 0; row < count; ++row) {
    ComPtr<IKwData> record;
    DWORD rowUin = 0;
    if (FAILED(m_memList->GetRowData(row, 0, record.put())) || !record) continue;
    if (FAILED(record->GetDWord(u"dwUin", &rowUin)) || rowUin != uin) continue;
    const CKwStringW name = Util::Group::GetGroupMemShowName(m_groupUin, uin);
    // Cell 2 is the nickname: InitElements puts a blank column at 0 and the account at 1. The
    // record is updated along with the cell, because the type-ahead search reads strNick from the
    // record.
    m_memList->SetCellText(row, 2, CKwBSTR(name));
    record->SetStr(u"strNick", CKwBSTR(name));
    return;
  }
}

// ---- member list keys -----------------------------------------------------------------------------

void CGroupConfigFrame::OnMemberListKey(IKwData* param) {
  if (!param) return;
  DWORD key = 0;
  param->GetDWord(u"key", &key);
  // Keys that move, edit or command are no text for the search: 0x21 to 0x2F run from Page Up to
  // Help with the arrows, Insert and Delete among them, 0x70 to 0x87 are F1 to F24, 0x1B is Escape
  // and 0x0D is Enter.
  if ((key >= 0x21 && key <= 0x2F) || (key >= 0x70 && key <= 0x87) || key == 0x1B || key == 0x0D) return;
  // Mode 2 maps the virtual key to its unshifted character, without regard to the keys held down.
  const char16_t ch = static_cast<char16_t>(MapVirtualKeyW(key, 2) & 0xFFFF);
  // A negative key state means the key is down. With Ctrl, Shift or Alt held the key is taken as a
  // command and adds nothing to the typed text.
  if (GetKeyState(0x11) < 0 || GetKeyState(0x10) < 0 || GetKeyState(0x12) < 0) return;
  m_typeAhead += CKwStringW(ch, 1);
  m_typeAhead.MakeUpper();
  // Each key drops the running timer and starts a new one, so that the search waits for a pause in
  // typing. "A" and then "N" before the timer of 300 runs out give one search for "AN" instead of
  // two.
  KwTimer::EraseTimerCallback(m_timer.GetInterface(), 0);
  KwTimer::SetTimeout(300, m_timer.GetInterface(), 0);
}

HRESULT CGroupConfigFrame::OnTimer(DWORD) {
  if (!m_typeAhead.IsEmpty()) {
    FindMemberByTypedText(m_typeAhead);
    // Emptied whether or not a member was found, so that the next key begins a new text.
    m_typeAhead.Empty();
  }
  return S_OK;
}

BOOL CGroupConfigFrame::FindMemberByTypedText(const CKwStringW& text) {
  if (!m_memList) return FALSE;
  // Stays -1 when no row is selected; the search then begins at row 0.
  long start = -1;
  m_memList->GetNextSelected(-1, &start);
  ComPtr<IKwTextMatcher> matcher = GetService<IKwTextMatcher>();
  if (!matcher) return FALSE;
  long count = 0;
  m_memList->GetRowCount(&count);
  // The selected row itself is never examined, and with no selection the last row is not either:
  // n - 1 rows at most.
  for (long i = 1; i < count; ++i) {
    // The search starts below the selection and wraps round. With 5 rows and row 3 selected, i
    // runs from 1 to 4 and visits rows 4, 0, 1 and 2. Typing the same letter again thus moves on
    // to the next member that matches.
    const long row = ((start + i) % count + count) % count;
    ComPtr<IKwData> record;
    if (FAILED(m_memList->GetRowData(row, 0, record.put())) || !record) continue;
    BOOL match = FALSE;
    matcher->Match(CKwBSTR(DataStr(record.get(), u"strNick")), CKwBSTR(text), &match);
    if (!match) continue;
    // The old selection is cleared only once a match is found, so a search without a result leaves
    // it standing.
    m_memList->ClearSelection();
    m_memList->SelectRow(row);
    return TRUE;
  }
  return FALSE;
}

void CGroupConfigFrame::ActivateGroupMemItemByUin(DWORD uin) {
  CPerfRecordScope scope(u"" __FILE__, __LINE__, 1, u"CGroupConfigFrame::ActivateGroupMemItemByUin",
                         u"*.CGroupConfigFrame::ActivateGroupMemItemByUin");
  long count = 0;
  // Without such a member, or before the list has rows, the present selection stays as it is.
  if (!uin || !m_memList || FAILED(m_memList->GetRowCount(&count)) || count <= 0) return;
  for (long row = 0; row < count; ++row) {
    ComPtr<IKwData> record;
    DWORD rowUin = 0;
    if (FAILED(m_memList->GetRowData(row, 0, record.put())) || !record) continue;
    if (FAILED(record->GetDWord(u"dwUin", &rowUin)) || rowUin != uin) continue;
    m_memList->ClearSelection();
    m_memList->SelectRow(row);
    return;
  }
}

// ---- elements -------------------------------------------------------------------------------------

void CGroupConfigFrame::Listen(IUnknown* element, DWORD eventId) {
  // Null is let through because InitElements also passes elements that the markup may not have.
  if (!element) return;
  ComPtr<IVuEventSource> source;
  if (FAILED(element->QueryInterface(IVuEventSource::iid, source.put_void())) || !source) return;
  // Registered once per element and event (the window binds its elements once).
  source->RemoveEventListener(this, eventId);
  source->AddEventListener(eventId, this);
}

// The order matters. The page elements are found first, the gender box is filled before its
// changes are listened to, and the buttons of the stack panel are looked up after the panel
// itself. The frame's close and destroy events are listened to near the end, when the elements
// their handlers use are bound.
void CGroupConfigFrame::InitElements() {
  IVuFrame* root = m_frame.get();
  m_stack = Find<IVuPanel>(root, u"stack");
  m_groupHeadPlace = Find<IVuImage>(root, u"groupHead");
  m_btnConfig = Find<IVuButton>(root, u"btnConfig");
  m_btnInfo = Find<IVuButton>(root, u"btnInfo");
  m_btnCard = Find<IVuButton>(root, u"btnCard");
  m_btnMem = Find<IVuButton>(root, u"btnMem");
  m_btnOK = Find<IVuButton>(root, u"btnOK");
  m_btnCancel = Find<IVuButton>(root, u"btnCancel");
  m_btnApply = Find<IVuButton>(root, u"btnApply");
  m_infoPage = Find<IVuVisualElement>(root, u"frm_GroupInfo");

  CreateHeadImage();

  m_btnCustomHead = Find<IVuButton>(root, u"btnCustomHead");
  if (m_btnCustomHead) {
    // The click is listened to only where the head may be changed; otherwise the button is
    // disabled.
    if (Util::Group::CHead(m_groupUin).CanChangeHead()) Listen(m_btnCustomHead.get(), kVuEventClick);
    else
      m_btnCustomHead->SetEnabled(FALSE);
  }

  m_edtNum = Find<IVuEditCtrl>(root, u"edtNum");
  m_edtName = Find<IVuEditCtrl>(root, u"edtName");
  m_edtRemark = Find<IVuEditCtrl>(root, u"edtRemark");
  m_edtCreator = Find<IVuEditCtrl>(root, u"edtCreator");
  m_edtClass = Find<IVuEditCtrl>(root, u"edtClass");
  m_edtMemo = Find<IVuEditCtrl>(root, u"edtMemo");
  m_edtFinger = Find<IVuEditCtrl>(root, u"edtFinger");
  m_stSetClass = Find<IVuLabel>(root, u"stSetClass");
  m_imgLevel = Find<IVuImage>(root, u"imgLevel");
  m_stGroupLevel = Find<IVuLabel>(root, u"stGroupLevel");
  m_stLevelPrompt = Find<IVuLabel>(root, u"stLevelPrompt");

  m_memList = Find<IVuListCtrl>(m_memberPage.get(), u"memList");
  if (m_memList) {
    m_memList->SetListStyle(0x2000, 0);
    // This window is the list's comparer, so its Compare decides the order of the member rows.
    m_memList->SetSortComparer(static_cast<IKwIUnknownSort*>(this));
  }
  m_loadingMem = Find<IVuElement>(m_memberPage.get(), u"loadingMem");
  m_memMgrPanel = Find<IVuPanel>(m_memberPage.get(), u"memMgrPanel");
  m_stackPanel = Find<IVuPanel>(m_memberPage.get(), u"stackpanel");

  m_edtCardName = Find<IVuEditCtrl>(m_cardPage.get(), u"edtCardName");
  m_edtCardTel = Find<IVuEditCtrl>(m_cardPage.get(), u"edtCardTel");
  m_edtCardMail = Find<IVuEditCtrl>(m_cardPage.get(), u"edtCardMail");
  m_comGender = Find<IVuComboBox>(m_cardPage.get(), u"comGender");
  m_checkAllowEdit = Find<IVuCheckButton>(m_cardPage.get(), u"checkbtnAllowEdit");
  const char16_t* genders[] = {u"IDS_GROUP_CONFIG_GENDER_NONE", u"IDS_GROUP_CONFIG_GENDER_MALE",
                               u"IDS_GROUP_CONFIG_GENDER_FEMALE"};
  ComPtr<IVuListItem> items[3];
  for (auto& item : items)
    if (CreatePlatformObject(IVuListItem::iid, IVuListItem::iid, item.put()) && item) item->Create(nullptr, 0);
  if (m_comGender) {
    for (int i = 0; i < 3; ++i) {
      // An item that could not be made is left out; the others are still offered.
      if (!items[i]) continue;
      items[i]->SetText(CKwBSTR(LoadBundleString(genders[i])));
      m_comGender->AddItem(items[i].get());
    }
    // "None" is the starting value. It is set before Listen, so that it does not count as a change
    // to the card.
    m_comGender->SetValue(CKwBSTR(LoadBundleString(genders[0])));
  }
  m_edtCardMemo = Find<IVuEditCtrl>(m_cardPage.get(), u"edtCardMemo");

  m_msgSetFrame = Find<IVuVisualElement>(m_configPage.get(), u"MsgSet_Frame");
  m_idValidateFrame = Find<IVuVisualElement>(m_configPage.get(), u"IDValidateFrame");
  m_radioMsg = Find<IVuRadioGroup>(m_configPage.get(), u"radioMsg");
  m_radioCheck = Find<IVuRadioGroup>(m_configPage.get(), u"radioCheck");
  m_chkSaveToServer = Find<IVuCheckButton>(m_configPage.get(), u"chkSaveToServer");

  // The casts give the list a common element type, which the compiler would not work out from
  // mixed initialisers.
  for (IUnknown* e : {static_cast<IUnknown*>(m_btnInfo.get()), static_cast<IUnknown*>(m_btnMem.get()),
                      static_cast<IUnknown*>(m_btnCard.get()), static_cast<IUnknown*>(m_btnConfig.get()),
                      static_cast<IUnknown*>(m_btnOK.get()), static_cast<IUnknown*>(m_btnCancel.get()),
                      static_cast<IUnknown*>(m_btnApply.get())})
    Listen(e, kVuEventClick);
  // edtNum, edtCreator and edtClass are listened to as well, but OnChange knows none of these
  // names and does not enable btnApply for them.
  for (IVuEditCtrl* e : {m_edtNum.get(), m_edtName.get(), m_edtRemark.get(), m_edtCreator.get(), m_edtClass.get(),
                         m_edtMemo.get(), m_edtFinger.get(), m_edtCardName.get(), m_edtCardTel.get(),
                         m_edtCardMail.get(), m_edtCardMemo.get()})
    Listen(e, kEventEditChanged);
  Listen(m_comGender.get(), kEventComboChanged);
  Listen(m_radioMsg.get(), kEventRadioChanged);
  Listen(m_radioCheck.get(), kEventRadioChanged);
  Listen(m_chkSaveToServer.get(), kEventCheckChanged);
  Listen(m_checkAllowEdit.get(), kEventCheckChanged);
  for (DWORD e : {kEventMemberOpen, kEventMemberSelection, kEventMemberMenu, kEventMemberKey}) Listen(m_memList.get(), e);
  Listen(m_stSetClass.get(), kVuEventClick);
  Listen(m_imgLevel.get(), kVuEventClick);

  UpdateLevelDisplay(m_imgLevel.get(), m_stGroupLevel.get(), m_stLevelPrompt.get());

  if (m_memList) {
    m_memList->BeginAddChildren();
    // The blank first column shifts the titled ones: account is cell 1, nickname 2, sex 3 and last
    // time 4. RefreshMemberName writes to cell 2 by number, so a new column in front would have to
    // be matched there.
    m_memList->InsertColumn(-1, 25, CKwBSTR(u""));
    const struct {
      const char16_t* title;
      long width;
    } columns[] = {{u"Group_Account", 98}, {u"Group_NickName", 98}, {u"Group_Sex", 60}, {u"Group_LastTime", 100}};
    for (const auto& c : columns) m_memList->InsertColumn(-1, c.width, CKwBSTR(LoadBundleString(c.title)));
    m_memList->EndAddChildren();
  }

  m_btnSetMem = Find<IVuButton>(m_stackPanel.get(), u"btnSetMem");
  m_btnDelMem = Find<IVuButton>(m_stackPanel.get(), u"btnDelMem");
  m_btnSetMgr = Find<IVuButton>(m_stackPanel.get(), u"btnSetMgr");
  Listen(m_btnSetMem.get(), kVuEventClick);
  Listen(m_btnDelMem.get(), kVuEventClick);
  Listen(m_btnSetMgr.get(), kVuEventClick);
  auto levelInMgr = Find<IVuImage>(m_stackPanel.get(), u"imgLevelInMemMgr");
  auto mgrCount = Find<IVuLabel>(m_stackPanel.get(), u"stGroupMgrCount");
  auto detail = Find<IVuLabel>(m_stackPanel.get(), u"stDetail");
  Listen(levelInMgr.get(), kVuEventClick);
  Listen(detail.get(), kVuEventClick);
  if (levelInMgr) {
    // This place shows the icon alone, hence no label and no prompt.
    UpdateLevelDisplay(levelInMgr.get(), nullptr, nullptr);
    CFmtString fmt;
    fmt.PropertyDWord(u"COUNT", GetAdminMaxNum(m_groupUin), u"%lu");
    SetText(mgrCount.get(), fmt.DoFormat(LoadBundleString(u"IDS_GROUP_MGR_COUNT")));
  }
  if (ComPtr<IKwGroup> group = GetGroup()) {
    BOOL isManager = FALSE, isOwner = FALSE;
    group->GetMemberRole(Util::Contact::GetSelfUin(), &isManager, &isOwner);
    // The level icon, the manager count and the detail link are left to the owner; a manager does
    // not see them either. When the group is not in the list, nothing is hidden.
    if (!isOwner) {
      Hide(levelInMgr.get(), TRUE);
      Hide(mgrCount.get(), TRUE);
      Hide(detail.get(), TRUE);
    }
  }

  Listen(m_frame.get(), kEventFrameClose);
  Listen(m_frame.get(), kEventFrameDestroyed);
  InitCampusCardArea();
}

void CGroupConfigFrame::CreateHeadImage() {
  // Makes the image once; later calls return here. Without the groupHead place there is no parent
  // for it, and m_headImage stays null, which RefreshGroupName allows for.
  if (m_headImage || !m_groupHeadPlace) return;
  if (!CreatePlatformObject(IVuHeadImage::iid, IVuHeadImage::iid, m_headImage.put()) || !m_headImage) return;
  m_headImage->SetGroupUin(m_groupUin);
  m_headImage->Create(m_groupHeadPlace.get(), 0);
  m_headImage->SetDecoration(kHeadDecoration);
  m_headImage->Invalidate(0);
}

// Step 8 of the binding for the information page (icon, text and prompt), and the icon alone for
// the member management row.
void CGroupConfigFrame::UpdateLevelDisplay(IVuImage* icon, IVuLabel* text, IVuLabel* prompt) {
  // A prompt without a text label is refused; the icon may come alone, with the text, or with
  // both.
  if (!icon || (!text && prompt)) return;
  // Everything is blanked before the level is asked for, so that a failed query shows no level and
  // no prompt instead of the values from before.
  icon->SetImageFile(CKwBSTR(u""));
  icon->SetTip(CKwBSTR(u""));
  SetText(text, CKwStringW());
  Hide(prompt, TRUE);
  CKwStringW iconFile, levelText;
  if (FAILED(Util::Group::GetGroupLevelIconInfo(m_groupUin, 1, &iconFile, &levelText))) return;
  icon->SetImageFile(CKwBSTR(iconFile));
  icon->SetTip(CKwBSTR(levelText));
  SetText(text, levelText);
  Hide(prompt, FALSE);
}

// Runs when the frame is destroyed and again from the destructor; resetting an empty pointer does
// nothing, so the second run is harmless. The frame is released last, after the elements that
// belong to it.
void CGroupConfigFrame::ReleaseElements() {
  for (auto* p : {&m_cardPage, &m_memberPage, &m_configPage, &m_campusCardPage, &m_loadingMem}) p->reset();
  m_campusCardWeb.reset();
  m_campusCardBrowser.reset();
  for (auto* p : {&m_btnInfo, &m_btnMem, &m_btnCard, &m_btnConfig, &m_btnOK, &m_btnCancel, &m_btnApply,
                  &m_btnCustomHead, &m_btnSetMem, &m_btnDelMem, &m_btnSetMgr})
    p->reset();
  for (auto* p : {&m_edtNum, &m_edtName, &m_edtRemark, &m_edtCreator, &m_edtClass, &m_edtMemo, &m_edtFinger,
                  &m_edtCardName, &m_edtCardTel, &m_edtCardMail, &m_edtCardMemo})
    p->reset();
  for (auto* p : {&m_stSetClass, &m_stGroupLevel, &m_stLevelPrompt}) p->reset();
  for (auto* p : {&m_stack, &m_memMgrPanel, &m_stackPanel}) p->reset();
  for (auto* p : {&m_infoPage, &m_msgSetFrame, &m_idValidateFrame}) p->reset();
  m_groupHeadPlace.reset();
  m_imgLevel.reset();
  m_headImage.reset();
  m_memList.reset();
  m_comGender.reset();
  m_checkAllowEdit.reset();
  m_chkSaveToServer.reset();
  m_radioMsg.reset();
  m_radioCheck.reset();
  m_frame.reset();
}

// ---- events ---------------------------------------------------------------------------------------

HRESULT CGroupConfigFrame::OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) {
  // A handler may close the window, which drops the manager's reference.
  ComPtr<IGroupConfigFrame> self(this);
  // Four change events share OnChange, which tells them apart by event and element name. S_OK is
  // returned for unknown events too.
  switch (eventId) {
    case kEventMsgBoxLink:
      OpenLearnGroupLevelPage();
      break;
    case kEventFrameClose: OnVuEvent_FrameClose(param); break;
    case kEventCheckChanged:
    case kEventComboChanged:
    case kEventEditChanged:
    case kEventRadioChanged:
      OnChange(eventId, element);
      break;
    case kEventMemberKey:
      OnMemberListKey(param);
      break;
    case kEventMemberOpen:
      ChatWithSelectedMember();
      break;
    case kEventMemberSelection:
      UpdateMemberButtons();
      break;
    case kEventMemberMenu:
      ShowMemberMenu();
      break;
    case kEventFrameDestroyed:
      OnWindowDestroyed();
      break;
    case kVuEventClick: OnClick(element); break;
    default:
      break;
  }
  return S_OK;
}

void CGroupConfigFrame::OnVuEvent_FrameClose(IKwData* param) {
  DWORD exiting = 0;
  // When the program is exiting, the window closes without a question, and pending changes are not
  // saved. A missing flag counts as an ordinary close.
  if (ReadKwFlag(param, u"bExitProgram", &exiting) != KwFlagKind::None && exiting) return;
  BOOL enabled = FALSE;
  // A disabled button means there is nothing to save, so the window closes without asking.
  if (!m_btnApply || FAILED(m_btnApply->IsEnabled(&enabled)) || !enabled) return;
  const int answer = Util::Misc::MessageBoxExW(m_frame.get(), LoadBundleString(u"IS_SAVE_YOUR_SETTING"),
                                               LoadBundleString(u"PLEASE_NOTICE"), kStyleYesNo, nullptr, nullptr);
  if (answer == kIdYes) {
    OnReportLiteral(u"" __FILE__, __LINE__, u"CGroupConfigFrame::OnVuEvent_FrameClose",
                    u"388DC18B-4AA3-4BBE-8094-6F6C91B7740B");
    // A name that fails the check must not be lost with the window: bCancelClose asks for the
    // close to be called off, so that the user can correct it. The settings are applied only after
    // the check, as with btnApply.
    if (CheckGroupName()) {
      ApplySettings();
    } else if (param) {
      param->SetBool(u"bCancelClose", TRUE);
    }
    return;
  }
  OnReportLiteral(u"" __FILE__, __LINE__, u"CGroupConfigFrame::OnVuEvent_FrameClose",
                  u"6EF8A995-1BBE-4B75-8AEA-9546A2F73C06");
}

void CGroupConfigFrame::OnWindowDestroyed() {
  ReleaseElements();
  m_pageShown = false;
  // The manager is moved out before the call, so m_manager is already empty if the call leads back
  // here, and the end of the window is reported once. OnVuEvent holds a reference to this object,
  // so it outlives the manager letting go of it.
  if (ComPtr<IGroupConfigFrameMgr> manager = std::move(m_manager)) manager->OnWndClosed(m_groupUin);
}

void CGroupConfigFrame::FocusCardName() {
  // m_edtCardName must not be null; both callers check it first.
  CKwStringW text = TextOf(m_edtCardName.get());
  m_edtCardName->SetFocus();
  const LONG length = static_cast<LONG>(text.GetLength());
  // Equal start and end select nothing and put the caret behind the last character: for "Anna"
  // that is SetSel(4, 4).
  m_edtCardName->SetSel(length, length);
}

void CGroupConfigFrame::OnClick(IUnknown* element) {
  const CKwStringW name = NameOf(element);
  // Stays 0 for buttons that act at once; the four tabs set it, and only then does the code below
  // change the page.
  int newPage = 0;
  if (name == u"btnOK") {
    OnOK();
  } else if (name == u"btnCancel") {
    PostClose();
  } else if (name == u"btnApply") {
    // A name that fails the check stops the saving; the window stays open either way.
    if (CheckGroupName()) ApplySettings();
  } else if (name == u"btnSetMem") {
    AddMembers();
  } else if (name == u"btnDelMem") {
    RemoveSelectedMembers();
  } else if (name == u"btnSetMgr") {
    SetOrCancelManager();
  } else if (name == u"stDetail") {
    OpenLearnGroupLevelPage();
  } else if (name == u"imgLevel" || name == u"imgLevelInMemMgr") {
    OpenGroupLevelPage();
  } else if (name == u"stSetClass") {
    OpenGroupClassPage();
  } else if (name == u"btnCustomHead") {
    ComPtr<ICustomGroupHeadWndMgr> heads = GetService<ICustomGroupHeadWndMgr>();
    if (heads) heads->ShowWnd(m_groupUin, m_frame.get());
  } else if (name == u"btnInfo") {
    newPage = GroupConfigFrameRequest::kPageGroupInfo;
  } else if (name == u"btnMem") {
    newPage = GroupConfigFrameRequest::kPageMembers;
  } else if (name == u"btnConfig") {
    newPage = GroupConfigFrameRequest::kPageMsgSettings;
  } else if (name == u"btnCard") {
    // Without the name edit the tab does nothing, and the page stays as it is.
    if (!m_edtCardName) return;
    FocusCardName();
    newPage = GroupConfigFrameRequest::kPageOwnCard;
  }
  if (!newPage) return;
  // The page shown before is remembered because SwitchPage reads the new one from m_page. A click
  // on the tab already open only sets its checked look again.
  const int previous = m_page;
  m_page = newPage;
  if (newPage != previous)
    SwitchPage();
  else
    SelectTab(newPage);
}

// Each area has its own count, so a changed remark can be told from a changed card or message
// option. The memo and the finger memo also set a flag of their own beside the shared count. A
// name that is not known here clears counted, and btnApply stays as it was.
void CGroupConfigFrame::OnChange(DWORD eventId, IUnknown* element) {
  const CKwStringW name = NameOf(element);
  bool counted = true;
  if (eventId == kEventEditChanged) {
    if (name == u"edtName") {
      ++m_basicInfoChangeCount;
    } else if (name == u"edtMemo") {
      ++m_basicInfoChangeCount;
      m_memoChanged = 1;
    } else if (name == u"edtFinger") {
      ++m_basicInfoChangeCount;
      m_fingerMemoChanged = 1;
    } else if (name == u"edtRemark") {
      ++m_remarkChangeCount;
    } else if (name == u"edtCardName" || name == u"edtCardTel" || name == u"edtCardMail" || name == u"edtCardMemo") {
      ++m_cardChangeCount;
    } else {
      counted = false;
    }
  } else if (eventId == kEventComboChanged) {
    if (name == u"comGender")
      ++m_cardChangeCount;
    else
      counted = false;
  } else if (eventId == kEventRadioChanged) {
    if (name == u"radioMsg")
      ++m_msgOptionChangeCount;
    else if (name == u"radioCheck")
      ++m_joinOptionChangeCount;
    else
      counted = false;
  } else if (eventId == kEventCheckChanged) {
    if (name == u"checkbtnAllowEdit") {
      ++m_cardChangeCount;
      m_allowEditToggled = true;
    } else {
      // chkSaveToServer ends up here, the one other check button that is listened to.
      ++m_msgOptionChangeCount;
    }
  }
  if (counted) EnableApply(TRUE);
}

// ---- pages ----------------------------------------------------------------------------------------

void CGroupConfigFrame::SelectTab(int page) {
  IVuButton* tabs[] = {m_btnInfo.get(), m_btnMem.get(), m_btnCard.get(), m_btnConfig.get()};
  // Page numbers start at 1 and follow the order of the array, so page 3 is tabs[2], the card tab.
  // Other tabs are not reset here; SwitchPage does that.
  if (page < 1 || page > 4) return;
  IVuButton* checked = tabs[page - 1];
  if (!checked) return;
  checked->SetStyleName(CKwBSTR(kStyleTabChecked));
  checked->SetState(2);
}

void CGroupConfigFrame::SwitchPage() {
  IVuButton* tabs[] = {m_btnInfo.get(), m_btnMem.get(), m_btnCard.get(), m_btnConfig.get()};
  IUnknown* pages[] = {m_infoPage.get(), m_memberPage.get(), m_cardPage.get(), m_configPage.get()};
  if (m_page >= 1 && m_page <= 4) {
    // The campus card area, when there is one, is page 3 instead of the card container.
    const int campusCard = m_campusCardPage ? GroupConfigFrameRequest::kPageOwnCard : 0;
    // One page is shown and the rest are hidden. With m_page 3 and a campus card page, i = 2 is
    // the chosen page, but i + 1 equals campusCard, so the card container is hidden and the campus
    // page is shown below. Without that page campusCard is 0, which no i + 1 equals, and the card
    // container is shown.
    for (int i = 0; i < 4; ++i) {
      ComPtr<IVuVisualElement> page;
      if (pages[i] && SUCCEEDED(pages[i]->QueryInterface(IVuVisualElement::iid, page.put_void())) && page)
        page->SetHidden(i == m_page - 1 && i + 1 != campusCard ? FALSE : TRUE);
    }
    if (m_campusCardPage) m_campusCardPage->SetHidden(m_page == campusCard ? FALSE : TRUE);
    for (int i = 0; i < 4; ++i) {
      if (!tabs[i]) continue;
      const bool checked = i == m_page - 1;
      tabs[i]->SetStyleName(CKwBSTR(checked ? kStyleTabChecked : kStyleTab));
      tabs[i]->SetState(checked ? 2 : 0);
    }
    if (m_page == GroupConfigFrameRequest::kPageOwnCard && m_edtCardName) FocusCardName();
  }
  // Runs for a page number outside 1 to 4 as well; pages and tab styles are then left alone, and
  // the tabs are only redrawn.
  for (IVuButton* tab : tabs)
    if (tab) tab->Invalidate(0);
}

void CGroupConfigFrame::EnableApply(BOOL enable) {
  if (m_btnApply) m_btnApply->SetEnabled(enable);
}

void CGroupConfigFrame::SetWindowTitle(const CKwStringW& name) {
  if (!m_frame) return;
  CFmtString fmt;
  fmt.PropertyStr(u"TITLE", LoadBundleString(u"CF_GROUPTOPTOOLBAR_SETTING"));
  fmt.PropertyStr(u"NAME", name.GetString());
  const CKwBSTR title(fmt.DoFormat(LoadBundleString(u"Title_GroupWnd_Fmt")));
  // The window text and the frame's own title are set separately, from the same string.
  m_frame->SetWindowText(title);
  m_frame->SetTitle(title);
}

void CGroupConfigFrame::RefreshGroupName() {
  SetWindowTitle(Util::Group::CBasicInfo::GetName(m_groupUin, 0));
  // The head image is loaded again together with the name, so both show the group's present state.
  if (m_headImage) m_headImage->Reload();
}

void CGroupConfigFrame::FillMsgSettings() {
  Util::Group::CMsgPrevent prevent(m_groupUin);
  const int receive = RadioOfReceiveType(prevent.GetSelfConfigType());
  // The radio groups take their value as decimal text, so a receive value of 2 is set as "2".
  if (m_radioMsg) m_radioMsg->SetValue(CKwBSTR(Decimal(static_cast<DWORD>(receive), u"%d")));
  if (m_radioCheck) m_radioCheck->SetValue(CKwBSTR(Decimal(prevent.GetOptionType(), u"%d")));
  if (m_chkSaveToServer) m_chkSaveToServer->SetCheck(prevent.IsSaveToServer());
  // Reset after the controls are set, so that change events raised by filling them do not stay
  // counted as changes by the user.
  m_msgOptionChangeCount = 0;
  m_joinOptionChangeCount = 0;
  // A campus group does not offer the join check here, so its frame is hidden, although radioCheck
  // has been filled.
  if (Util::Group::IsCampusGroup(m_groupUin)) Hide(m_idValidateFrame.get(), TRUE);
}


