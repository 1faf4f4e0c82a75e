/*
 * Runs a group window's side bar, which holds the group's home page in a browser element and the
 * member list. The constructor wires the sinks, Create attaches the list's events and applies the
 * stored page size and status, and SetMiniportalIE starts a delayed page load. Script calls from
 * the page come in through GetIDsOfNames and InvokeMiniportalIE, and are accepted only while the
 * browser shows the address recorded during that load. Hovering over a member starts a polling
 * timer that decides when to show the card. Member search results are merged here and shown
 * through the search sink.
 */
#include "ChatFrame/Group/SideBar/AppGroupSideBarLogic.h"

#include <set>
#include <string>

#include "ChatFrame/Group/Advisor/GroupMemberMenu.h"
#include "ChatFrame/Group/SideBar/ChatFrameGroupUin.h"
#include "Frame/BundleString.h"
#include "Frame/CollectExtensions.h"
#include "Frame/DataReport.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PerfScope.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/Result.h"
#include "Frame/ServerAddress.h"
#include "Include/ICampusGroupUserTipMgr.h"
#include "Include/IGroupBtnReportCenter.h"
#include "Include/IGroupMiniportalEvt.h"
#include "Include/IGroupMiniportalMgr.h"
#include "Include/IMiniportalCallExt.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/basalt/GroupMemberSearch.h"
#include "kw/basalt/SignatureEvent.h"
#include "kw/com/Bstr.h"
#include "kw/com/Variant.h"
#include "kw/plinth/Cursor.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/plinth/WidthConvert.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/trellis/ContactSession.h"
#include "kw/rbutil/GroupMemTipMgr.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/vu/VuContactItem.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuMenuExt.h"
#include "kw/vu/VuWindow.h"
#include "kw/vu/WebBrowserEvents.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupSideBarLogic, CAppGroupSideBarLogic);

namespace {

using kw::ComPtr;

constexpr DISPID kDispidUnknown = -1;
// Both timers share one sink, and OnTimer tells them apart by these ids. The page load is a
// one-shot timeout; the card poll is an interval that runs until it is erased.
constexpr DWORD kTimerLoadPage = 0;
constexpr DWORD kTimerCardPoll = 1;
constexpr DWORD kLoadPageDelay = 150;
constexpr DWORD kCardPollInterval = 100;

constexpr DWORD kEventContextMenu = 100;
constexpr DWORD kEventMouseLeave = 101;
constexpr DWORD kEventDoubleClick = 102;
constexpr DWORD kEventItemHover = 103;
constexpr DWORD kEventItemLeave = 104;
constexpr DWORD kEventMiniportalIE = 1096;
// The same number as kEventDoubleClick, but listened for on a menu item instead of the member
// list, so the two don't meet.
constexpr DWORD kEventMenuItemClick = 102;
constexpr DWORD kGroupEventInfoChanged = 3;
constexpr DWORD kChatFrameEventCreateDiscuss = 191;

constexpr int kClickCreateDiscuss = 1;
constexpr int kClick19 = 19;
constexpr int kClick20 = 20;
// Counted without the user: RequestCreateDiscuss refuses as soon as this many other members are
// chosen.
constexpr long kDiscussLimit = 20;
// How many times per group the search box is shown by itself.
constexpr DWORD kShowSearchEditLimit = 3;
constexpr DWORD kContactInfoFlags = 0x10000021;

constexpr GUID kMenuKey = "{3E20D56D-2748-4350-9AF2-204C5BCDF201}"_guid;

// Fixed source positions of this file's report perf records, as the module's other report callers
// give them: readers of the records match on these, whatever line the call sits at here.
constexpr LPCWSTR kPerfSource = u"App/Tessel/ChatFrame/Group/SideBar/AppGroupSideBarLogic";
constexpr int kPerfLineCardReport = 656;
constexpr int kPerfLineDoubleClickReport = 724;

constexpr const char16_t* kReportDoubleClick = u"C36DBDDB-81F1-4C6E-B5A4-03BDE5F1BC90";
constexpr const char16_t* kReportCardShown = u"04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D";

struct NameEntry {
  const char16_t* name;
  DISPID id;
};
// The names the page's script may call. GetIDsOfNames searches this table and InvokeMiniportalIE
// switches on the ids, so a new call needs an entry here and a case there.
constexpr NameEntry kNames[] = {
    {u"SetMiniportalStatus", MiniportalCall::kSetStatus},
    {u"SetMiniportalStatusImdt", MiniportalCall::kSetStatusImdt},
    {u"SetMiniportalSize", MiniportalCall::kSetSize},
    {u"SetMiniportalSizeImdt", MiniportalCall::kSetSizeImdt},
    {u"OnExtIECall", MiniportalCall::kExtCall},
};

std::vector<ComPtr<IMiniportalCallExt>> CollectMiniportalCallExtensions(IUnknown* filter) {
  return CollectExtensions<IMiniportalCallExt>(IMiniportalCallExt::iid, filter);
}

// The script's argument i (0 first) of a call; DISPPARAMS holds them last first.
VARIANT* Arg(DISPPARAMS* params, UINT i) { return &params->rgvarg[params->cArgs - 1 - i]; }

// Must pass before ArgText is used, as that reads bstrVal without looking at the type. The count
// has to match exactly. With three arguments, script argument 0 sits in rgvarg[2] and argument 2
// in rgvarg[0].
bool AllTexts(DISPPARAMS* params, UINT count) {
  if (params->cArgs != count || !params->rgvarg) return false;
  for (UINT i = 0; i < count; ++i)
    if (Arg(params, i)->vt != VT_BSTR) return false;
  return true;
}

// The view points into the caller's string and is valid only during the call.
std::u16string_view ArgText(DISPPARAMS* params, UINT i) { return kw::BstrView(Arg(params, i)->bstrVal); }

// A script may ignore the return value, in which case result is null. Clearing first frees
// whatever the variant held.
void SetResult(VARIANT* result, bool ok) {
  if (!result) return;
  VariantClear(result);
  result->vt = VT_BOOL;
  result->boolVal = ok ? VARIANT_TRUE : VARIANT_FALSE;
}

void CallScript(IVuIE* web, const char16_t* function, std::initializer_list<CKwStringW> texts) {
  // args owns the strings and raw only borrows their pointers. raw is filled in a second pass
  // because args may move its elements while it grows, and both must live until CallScript
  // returns.
  std::vector<CKwBSTR> args;
  for (const CKwStringW& t : texts) args.emplace_back(t);
  std::vector<BSTR> raw;
  for (CKwBSTR& a : args) raw.push_back(a);
  web->CallScript(CKwBSTR(function), static_cast<long>(raw.size()), raw.data(), nullptr);
}

// Counts a click of the given type; without the report service the click is simply not counted.
void ReportClick(int type) {
  ComPtr<IGroupBtnReportCenter> center;
  if (GetPlatformService(SID_GroupBtnReportCenter, center.put_void()) && center) center->AddClickDataCount(type);
}

// The right and bottom edges lie outside, so neighbouring rectangles never both contain a point.
bool PtInRect(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// ---- free helpers -------------------------------------------------------------------------------

int BoundMiniportalFirst(int value) {
  if (value > 357) return 357;
  if (value >= 1 && value <= 161) return 162;
  return value;
}

// Works like the first bound with the range 196 to 600: 50 becomes 196, 700 becomes 600, and 0
// stays 0.
int BoundMiniportalSecond(int value) {
  if (value > 600) return 600;
  if (value >= 1 && value <= 195) return 196;
  return value;
}

// A loop, not the recursion it could be: a page's query of many pairs must not run out of stack.
// Storing a key only while it is absent keeps the first of two pairs, as parsing the rest first would.
BOOL ParseQueryToKwData(CKwStringW text, IKwData* record) {
  if (!record) return FALSE;
  if (text.Find(u'=') < 0) return FALSE;
  std::u16string_view rest = text.View();
  while (true) {
    const size_t eq = rest.find(u'=');
    if (eq == std::u16string_view::npos) break;
    CKwStringW key(rest.substr(0, eq));
    rest = rest.substr(eq + 1);
    const size_t amp = rest.find(u'&');
    const std::u16string_view value = rest.substr(0, amp);
    key.MakeLower();
    BOOL exists = FALSE;
    record->HasKey(key.GetString(), &exists);
    if (!exists) record->SetStr(key.GetString(), std::u16string(value).c_str());
    if (amp == std::u16string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return TRUE;
}

// Looks for an item whose number under key equals the record's. A record without the field is
// compared as 0, while an array item without it never matches.
BOOL HasItemWithSameField(IKwArray* array, IKwData* record, CKwStringW key) {
  if (!array || !record) return FALSE;
  DWORD v = 0;
  record->GetDWord(key.GetString(), &v);
  long count = 0;
  array->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> item;
    if (FAILED(array->GetData(i, item.put())) || !item) continue;
    DWORD other = 0;
    if (SUCCEEDED(item->GetDWord(key.GetString(), &other)) && other == v) return TRUE;
  }
  return FALSE;
}

// Appends to result the found items whose number under key is not there yet. A non-zero flag is
// written into the item itself as "Key", which marks it for whoever reads the list.
HRESULT MergeSearchResults(IKwArray* result, IKwArray* found, CKwStringW key, DWORD flag) {
  if (!result || !found) return E_FAIL;
  long count = 0;
  found->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> item;
    if (FAILED(found->GetData(i, item.put())) || !item) continue;
    // The test runs against the growing result, so duplicates within found are dropped as well as
    // those of earlier merges.
    if (HasItemWithSameField(result, item.get(), key)) continue;
    ComPtr<IKwDataRead> asRecord;
    if (FAILED(item->QueryInterface(IKwDataRead::iid, asRecord.put_void())) || !asRecord) continue;
    if (flag != 0) item->SetInt(u"Key", static_cast<int>(flag));
    result->AppendData(item.get());
  }
  return S_OK;
}

// Builds a search hit's line as "shown name(account)", followed by the field that matched. With
// shown name "abc", account "123" and nickname "xyz", kind 1 gives "abc(123)(xyz)". Returns an
// empty text if the contact service or the contact's record is not available.
CKwStringW GetMemberSearchText(DWORD uin, int kind, DWORD groupUin) {
  ComPtr<IKwContactInfoService> service = GetService<IKwContactInfoService>();
  if (!service) return CKwStringW();
  ComPtr<IKwData> info;
  if (FAILED(service->GetContactInfo(uin, kContactInfoFlags, info.put())) || !info) return CKwStringW();
  const CKwStringW nickname(Util::Data::GetKwDataStr(info.get(), u"strNickname"));
  const CKwStringW account = Util::Account::GetAccountName(uin);
  const CKwStringW nameText(Util::Data::GetKwDataStr(info.get(), u"cstrRealname"));
  const CKwStringW showName = Util::Group::GetGroupMemShowName(groupUin, uin);
  CKwStringW detail;
  switch (kind) {
    case 3: detail = Util::Data::GetKwDataStr(info.get(), u"strRealName"); break;
    case 5: detail = Util::Data::GetKwDataStr(info.get(), u"strPhone"); break;
    case 6: detail = Util::Data::GetKwDataStr(info.get(), u"strEmail"); break;
    case 7:
    case 8: {
      // Work phone and work email lie in a nested record stored under the key "1", not in the
      // contact's own record.
      ComPtr<IKwData> work;
      if (SUCCEEDED(info->GetData(u"1", work.put())) && work)
        detail = Util::Data::GetKwDataStr(work.get(), kind == 7 ? u"strWorkPhone" : u"strWorkEmail");
      break;
    }
    default: break;
  }
  CKwStringW base = showName + u"(" + account + u")";
  // A nickname or name equal to the shown name is left out, so the same text never appears twice.
  if (kind == 1 && nickname.Compare(showName.View()) != 0) return base + u"(" + nickname + u")";
  if (kind == 2 && nameText.Compare(showName.View()) != 0) return base + u"(" + nameText + u")";
  // Kinds 1 and 2 stop here because their extra text was the same as the shown name; the other
  // kinds stop when the field is empty or the kind is unknown.
  if (kind == 1 || kind == 2 || detail.IsEmpty()) return base;
  return base + u"(" + detail + u")";
}

// ---- the class ----------------------------------------------------------------------------------

CAppGroupSideBarLogic::CAppGroupSideBarLogic() : CVuDelegatingBase(IAppGroupSideBarLogic::iid) {
  m_dwStatusTS = 0;
  m_ieHostSink->SetInvoke(&CAppGroupSideBarLogic::InvokeMiniportalIE);
  m_ieHostSink->SetGetIDsOfNames(&CAppGroupSideBarLogic::GetIDsOfNames);
  m_timer->SetOnTimer(&CAppGroupSideBarLogic::OnTimer);
  m_browserEvents->SetBeforeNavigate2(&CAppGroupSideBarLogic::BeforeNavigate2);
  m_miniportalEvt->SetOnRefreshWebEvt(&CAppGroupSideBarLogic::OnRefreshWebEvt);
  RegisterPlatformSink(IGroupMiniportalEvt::iid, GUID_NULL, nullptr, m_miniportalEvt.GetInterface());
  m_groupEvent->SetOnGroupEvent(&CAppGroupSideBarLogic::OnGroupEvent);
  RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, m_groupEvent.GetInterface());
  m_searchSink->SetQuerySearchResult(&CAppGroupSideBarLogic::QuerySearchResult);
  m_searchSink->SetOpenContactChatFrame(&CAppGroupSideBarLogic::OpenContactChatFrame);
  m_searchSink->SetOpenDiscussChatFrame(&CAppGroupSideBarLogic::OpenDiscussChatFrame);
  m_searchSink->SetOnActiveContactPage(&CAppGroupSideBarLogic::OnActiveContactPage);
  m_searchSink->SetCreatContactItem(&CAppGroupSideBarLogic::CreatContactItem);

  // The signature point hears only the sign this side bar's cookies carry.
  ComPtr<IKwData> filter;
  ComPtr<IKwArray> info;
  ComPtr<IKwData> item;
  if (Util::Data::CreateKwData(filter.put()) && filter && SUCCEEDED(filter->GetOrCreateArray(u"info", info.put())) &&
      info && Util::Data::CreateKwData(item.put()) && item && SUCCEEDED(info->AppendData(item.get()))) {
    item->SetStr(u"type", u"buf32ByteValueAddedSignature");
    // Registration depends on the filter having been built; the result is kept so that the
    // destructor unregisters only what was registered.
    m_bSignatureRegistered =
        RegisterPlatformSink(IKwSignatureEvent::iid, GUID_NULL, filter.get(), m_signatureEvt.GetInterface());
  }
  m_signatureEvt->SetOnSignatureChange(&CAppGroupSideBarLogic::RefreshMiniportalCookies);
}

// Timers stop first, then listeners and sinks go. For the platform sinks, unregistering comes
// before clearing the handlers, so nothing is delivered into a half-destroyed side bar.
CAppGroupSideBarLogic::~CAppGroupSideBarLogic() {
  KwTimer::EraseTimerCallback(m_timer.GetInterface(), kTimerLoadPage);
  KwTimer::EraseTimerCallback(m_timer.GetInterface(), kTimerCardPoll);
  m_bCardShown = FALSE;
  m_listener.RemoveAll();
  m_ieHostSink.ClearHandlers();
  UnregisterPlatformSink(IGroupMiniportalEvt::iid, m_miniportalEvt.GetInterface());
  m_miniportalEvt.ClearHandlers();
  UnregisterPlatformSink(IKwGroupEvent::iid, m_groupEvent.GetInterface());
  m_groupEvent.ClearHandlers();
  m_searchSink.ClearHandlers();
  if (m_bSignatureRegistered) UnregisterPlatformSink(IKwSignatureEvent::iid, m_signatureEvt.GetInterface());
  m_signatureEvt.ClearHandlers();
  m_timer.ClearHandlers();
  // The browser keeps its advise while it lives: the adapter must not reach a gone side bar.
  m_browserEvents.ClearHandlers();
  m_browser = nullptr;
}

// Asked anew on each use; the class stores no copy that could go stale.
DWORD CAppGroupSideBarLogic::GroupUin() { return GetChatFrameGroupUin(this); }

// Lets the inner side bar build its elements first, since the member list fetched next comes from
// it. Everything after that is optional: a missing list or service skips its part and the call
// still returns S_OK.
HRESULT CAppGroupSideBarLogic::Create(IUnknown* parent, DWORD param) {
  if (GetInner()) CallInner(&IAppChatFrameSideBarLogic::Create, parent, param);
  ComPtr<IUnknown> list;
  if (SUCCEEDED(GetMemberList(list.put())) && list) {
    m_listener.AddListener(list.get(), kEventDoubleClick, &CAppGroupSideBarLogic::OnGroupMemNodeDbClick);
    m_listener.AddListener(list.get(), kEventContextMenu, &CAppGroupSideBarLogic::OnMemberListContextMenu);
    m_listener.AddListener(list.get(), kEventMouseLeave, &CAppGroupSideBarLogic::OnMemberListMouseLeave);
    m_listener.AddListenerWithInfo(list.get(), kEventItemHover, &CAppGroupSideBarLogic::OnMemberItemHover);
    m_listener.AddListenerWithInfo(list.get(), kEventItemLeave, &CAppGroupSideBarLogic::OnMemberItemLeave);
  }
  ComPtr<IGroupMiniportalMgr> service = GetService<IGroupMiniportalMgr>();
  if (service) {
    const DWORD groupUin = GroupUin();
    int first = 0, second = 0;
    DWORD time = 0;
    // The stored size is applied before the status; each is skipped if the service has none to
    // give.
    if (SUCCEEDED(service->GetMiniportalSize(groupUin, &first, &second, &time))) ApplyMiniportalSize(first, second);
    m_dwStatusTS = 0;
    int status = 0;
    // The service also fills m_dwStatusTS, the time stamp that SetMiniportalStatus hands back with
    // a later change.
    if (SUCCEEDED(service->GetMiniportalStatus(groupUin, &status, &m_dwStatusTS))) ApplyMiniportalStatus(status, TRUE);
  }
  ShowSearchEditTip();
  return S_OK;
}

// Sends each timer id to its task; unknown ids are accepted and ignored.
HRESULT CAppGroupSideBarLogic::OnTimer(DWORD id) {
  if (id == kTimerLoadPage) {
    RefreshMiniportalIEPage();
    return S_OK;
  }
  if (id == kTimerCardPoll) return PollMemberCard();
  return S_OK;
}

HRESULT CAppGroupSideBarLogic::OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData*) {
  // Events of all groups arrive here, and only those of this window's group go on.
  if (groupUin != GroupUin()) return E_NOTIMPL;
  // A change of group info renews only the memo inside the loaded page; the page itself is not
  // loaded again.
  if (eventId == kGroupEventInfoChanged) RefreshMiniportalMemo();
  return S_OK;
}

HRESULT CAppGroupSideBarLogic::ReportClick19() {
  ReportClick(kClick19);
  return S_OK;
}

HRESULT CAppGroupSideBarLogic::ReportClick20() {
  ReportClick(kClick20);
  return S_OK;
}

// ---- home page ----------------------------------------------------------------------------------

ComPtr<IVuIE> CAppGroupSideBarLogic::MiniportalIE() {
  ComPtr<IUnknown> element;
  ComPtr<IVuIE> web;
  if (SUCCEEDED(GetMiniportalIE(element.put())) && element) element->QueryInterface(IVuIE::iid, web.put_void());
  return web;
}

// The gate for script calls: the browser's current address must equal the recorded one exactly,
// query included. With no recorded address the answer is false, so calls are refused until a load
// has named its page.
bool CAppGroupSideBarLogic::ShowsOwnPage(IVuIE* web) {
  if (!web || m_strPageUrl.IsEmpty()) return false;
  CKwBSTR shown;
  if (FAILED(web->GetLocationURL(shown.put()))) return false;
  return shown.View() == m_strPageUrl.View();
}

// Records the address of the home page while RefreshMiniportalIEPage is loading it. Events for
// frames inside the page carry another browser object and are ignored, as are navigations outside
// the load, such as a followed link.
HRESULT CAppGroupSideBarLogic::BeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT*, VARIANT*, VARIANT*,
                                               VARIANT_BOOL*) {
  // Only the element's own navigation that the service starts while loading the page names it.
  if (!m_bLoadingPage || !browser || !m_browser || !kw::SameObject(browser, m_browser.get())) return S_OK;
  if (url && url->vt == VT_BSTR) m_strPageUrl = kw::BstrView(url->bstrVal);
  return S_OK;
}

// Connects the browser element: script calls go to m_ieHostSink, navigation events to
// BeforeNavigate2. The page is loaded by the timer a little later, not inside this call.
HRESULT CAppGroupSideBarLogic::SetMiniportalIE(IUnknown* webElement) {
  if (!webElement) return E_INVALIDARG;
  ComPtr<IVuIE> web;
  webElement->QueryInterface(IVuIE::iid, web.put_void());
  if (web) web->SetHostSink(m_ieHostSink.GetInterface());
  ComPtr<IWebBrowser2> browser;
  // A browser that is already connected is not advised again, as it would then report each
  // navigation twice.
  if (web && SUCCEEDED(web->GetWebBrowser(browser.put())) && browser &&
      !(m_browser && kw::SameObject(browser.get(), m_browser.get()))) {
    // Stored before the load starts, because BeforeNavigate2 compares the event's browser with
    // this one.
    m_browser = browser;
    ComPtr<IUnknown> connection;
    DWORD cookie = 0;
    Util::IEEvent::AdviseWebBrowser(m_browser.get(), m_browserEvents.GetInterface(), connection.put(), cookie);
  }
  m_listener.AddListener(webElement, kEventMiniportalIE, &CAppGroupSideBarLogic::OnMiniportalIEEvent);
  KwTimer::SetTimeout(kLoadPageDelay, m_timer.GetInterface(), kTimerLoadPage);
  return S_OK;
}

// Has the home-page service load the page and learns its address on the way. The outcome is only
// logged; the timer that calls this has no use for it.
HRESULT CAppGroupSideBarLogic::RefreshMiniportalIEPage() {
  ComPtr<IGroupMiniportalMgr> service = GetService<IGroupMiniportalMgr>();
  if (!service) return 0;
  ComPtr<IVuIE> web = MiniportalIE();
  if (!web) return 0;
  const DWORD groupUin = GroupUin();
  // The old address is forgotten first: if this load starts no navigation, no page counts as the
  // group's own and script calls stay refused.
  m_strPageUrl.Empty();
  // The flag is up only during the service call, so the address is learned from navigation events
  // raised within that call and from no later ones.
  m_bLoadingPage = true;
  const HRESULT hr = service->RefreshMiniportalPage(groupUin, web.get());
  m_bLoadingPage = false;
  if (hr >= 0) {
    KW_LOG_FORMAT(u"CAppGroupSideBarLogic::RefreshMiniportalIEPage", LogLevel::Info, LogTag::Tessel,
                  u"RefreshMiniportalPage success! GroupCode=%lu", Util::Group::GetCodeByUin(groupUin));
  } else {
    KW_LOG_FORMAT(u"CAppGroupSideBarLogic::RefreshMiniportalIEPage", LogLevel::Info, LogTag::Tessel,
                  u"[FATAL EXCEPTION] RefreshMiniportalPage failed! GroupCode=%lu",
                  Util::Group::GetCodeByUin(groupUin));
  }
  return 0;
}

// Returns TRUE only if the service accepted the refresh; a missing service or browser gives FALSE.
BOOL CAppGroupSideBarLogic::RefreshMiniportalMemo() {
  ComPtr<IGroupMiniportalMgr> service = GetService<IGroupMiniportalMgr>();
  if (!service) return FALSE;
  ComPtr<IVuIE> web = MiniportalIE();
  if (!web) return FALSE;
  return service->RefreshMiniportalMemo(GroupUin(), web.get()) >= 0;
}

HRESULT CAppGroupSideBarLogic::OnMiniportalIEEvent(IKwData*) {
  RefreshMiniportalMemo();
  return S_OK;
}

HRESULT CAppGroupSideBarLogic::OnRefreshWebEvt(DWORD groupUin, DWORD type, IKwData* data) {
  // Group 0 addresses every window; any other number must be this window's group.
  if (groupUin != 0 && groupUin != GroupUin()) return S_OK;
  if (type == 0) {
    // Type 0 reloads the whole page, through the same delayed timer as the first load.
    KwTimer::SetTimeout(kLoadPageDelay, m_timer.GetInterface(), kTimerLoadPage);
    return S_OK;
  }
  if (!data) return E_INVALIDARG;
  DWORD freshType = 0;
  data->GetDWord(MiniportalRefreshData::dwFreshType, &freshType);
  const CKwStringW content(Util::Data::GetKwDataStr(data, MiniportalRefreshData::strRefreshContent));
  // For the other types the page stays loaded and its script gets the kind and content of the
  // change, both as texts.
  if (ComPtr<IVuIE> web = MiniportalIE())
    CallScript(web.get(), u"GroupDyncUpdated", {Util::Convert::DWordToStr(freshType), content});
  return S_OK;
}

// Tells the page and the service about a new status. The page hears only of -1, 0 and 1, while the
// service is given any value together with the last known time stamp. The first argument is not
// used; the group comes from the window.
HRESULT CAppGroupSideBarLogic::SetMiniportalStatus(DWORD, int status) {
  if (ComPtr<IVuIE> web = MiniportalIE()) {
    if (status >= -1 && status <= 1) CallScript(web.get(), u"ChangeMiniportalStatus", {Util::Convert::IntToStr(status)});
  }
  ComPtr<IGroupMiniportalMgr> service = GetService<IGroupMiniportalMgr>();
  if (!service) return E_FAIL;
  return service->SetMiniportalStatus(GroupUin(), status, m_dwStatusTS);
}

// The name lookup half of IDispatch for the page's script, ignoring case. It stops at the first
// unknown name, so the ids after that one are not written.
HRESULT CAppGroupSideBarLogic::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (count > 0 && (!names || !ids)) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) {
    const CKwStringW name(names[i]);
    bool known = false;
    for (const NameEntry& entry : kNames) {
      if (name.CompareNoCase(entry.name) == 0) {
        ids[i] = entry.id;
        known = true;
        break;
      }
    }
    if (!known) {
      // Callers read -1 at the unknown name's place.
      ids[i] = kDispidUnknown;
      return DISP_E_UNKNOWNNAME;
    }
  }
  return S_OK;
}

// Carries out a script call from the home page. Arguments come as texts and are checked for count
// and type before they are read. A refused call both returns E_FAIL and puts false in the result,
// so the script can see it too.
HRESULT CAppGroupSideBarLogic::InvokeMiniportalIE(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                                  EXCEPINFO*, UINT*) {
  if (!params) return E_INVALIDARG;
  ComPtr<IGroupMiniportalMgr> service = GetService<IGroupMiniportalMgr>();
  if (!service) return E_FAIL;
  auto bad = [&] {
    SetResult(result, false);
    return E_FAIL;
  };
  // Only the home page itself may change the settings or call the extensions.
  if (!ShowsOwnPage(MiniportalIE().get())) return bad();
  const DWORD groupUin = GroupUin();
  switch (id) {
    case MiniportalCall::kSetStatus:
    case MiniportalCall::kSetStatusImdt: {
      if (!AllTexts(params, 2)) return bad();
      int status = Util::Convert::StrToInt(ArgText(params, 0));
      const DWORD time = Util::Convert::StrToDWord(ArgText(params, 1));
      const HRESULT hr = service->UpdateMiniportalStatus(groupUin, status, time);
      // Only the "Imdt" form changes the window at once; the plain form just stores. The status is
      // read back from the service, so what is shown is what was stored and m_dwStatusTS is
      // renewed with it.
      if (hr == S_OK && id == MiniportalCall::kSetStatusImdt) {
        status = 0;
        if (SUCCEEDED(service->GetMiniportalStatus(groupUin, &status, &m_dwStatusTS))) ApplyMiniportalStatus(status, TRUE);
      }
      break;
    }
    case MiniportalCall::kSetSize:
    case MiniportalCall::kSetSizeImdt: {
      if (!AllTexts(params, 3)) return bad();
      // The script's numbers are brought into range before they are stored, so the service never
      // gets a size above 357 by 600 from here.
      int first = BoundMiniportalFirst(Util::Convert::StrToInt(ArgText(params, 0)));
      int second = BoundMiniportalSecond(Util::Convert::StrToInt(ArgText(params, 1)));
      DWORD time = Util::Convert::StrToDWord(ArgText(params, 2));
      const HRESULT hr = service->SetMiniportalSize(groupUin, first, second, time);
      if (hr == S_OK && id == MiniportalCall::kSetSizeImdt) {
        // Cleared and read back from the service, so the window follows the stored size and not
        // the script's numbers.
        first = second = 0;
        time = 0;
        if (SUCCEEDED(service->GetMiniportalSize(groupUin, &first, &second, &time))) ApplyMiniportalSize(first, second);
      }
      break;
    }
    case MiniportalCall::kExtCall: {
      if (!AllTexts(params, 1)) return bad();
      const CKwStringW text(ArgText(params, 0));
      if (text.GetLength() < 10 || text.Left(8).CompareNoCase(u"ExtCall:") != 0) return bad();
      const CKwStringW rest = text.Mid(10);
      const int p = rest.Find(u"/?");
      // Without "/?" there is no command to split off: a bad call, not a guessed one.
      if (p < 0) return bad();
      CKwStringW command = rest.Left(p);
      command.MakeLower();
      const CKwStringW query = rest.Mid(p + 2);
      ComPtr<IKwData> record;
      Util::Data::CreateKwData(record.put());
      ParseQueryToKwData(query, record.get());
      CKwStringW subCmd;
      if (record) subCmd = Util::Data::GetKwDataStr(record.get(), u"subcmd");
      // Extensions are asked only when the query names a subcmd. Command and subcmd reach them in
      // lower case, so they can compare without regard to how the page wrote them.
      if (record && !subCmd.IsEmpty()) {
        subCmd.MakeLower();
        CKwBSTR bsCommand(command);
        CKwBSTR bsSubCmd(subCmd);
        // Every collected extension is called with the same record, so each can see what an
        // earlier one wrote into it.
        KW_CALL_EXTENSIONS(u"CAppGroupSideBarLogic::InvokeMiniportalIE",
                           u"CTPCall(((BSTR)_convert_to_bstr(strCommand)), bsSubCmd, pParamResult)",
                           CollectMiniportalCallExtensions, nullptr,
                           [&](IMiniportalCallExt* ext) { ext->CTPCall(bsCommand, bsSubCmd, record.get()); });
      }
      break;
    }
    default:
      break;
  }
  SetResult(result, true);
  return S_OK;
}

// Runs when the signature changes and writes language, user number, sign key and version as
// cookies of the browser. The event's arguments are not used; the current sign is fetched anew.
HRESULT CAppGroupSideBarLogic::RefreshMiniportalCookies(DWORD, DWORD, IKwData*, DWORD) {
  ComPtr<IVuIE> web = MiniportalIE();
  if (!web) return S_OK;
  CKwStringW lang;
  lang.Format(u"%lu", static_cast<DWORD>(NLS::GetLCID()));
  CKwStringW self;
  self.Format(u"%lu", Util::Contact::GetSelfUin());
  const CKwStringW key = Util::Misc::Get32ByteValueAddedSign();
  // Major and minor version become one number: 5 and 3 give 503.
  const WORD version = static_cast<WORD>(Version::GetMajorVer() * 100 + Version::GetMinorVer());
  CKwStringW mxVer;
  mxVer.Format(u"%lu", static_cast<DWORD>(version));
  const CKwStringW url(kLocalPagesCookieUrl);
  SetAddressCookie(web.get(), url, u"ptlang", lang);
  SetAddressCookie(web.get(), url, u"clientuin", self);
  // The sign key goes only to the home page's own file, as the home-page service sets it, never to
  // every local file; before the page is loaded there is no page to give it to.
  const int query = m_strPageUrl.Find(u'?');
  const CKwStringW page = query < 0 ? m_strPageUrl : m_strPageUrl.Left(query);
  if (!page.IsEmpty()) SetAddressCookie(web.get(), page, u"clientkey", key, AddressCarries::Sign);
  SetAddressCookie(web.get(), url, u"MxVer", mxVer);
  return S_OK;
}

// ---- member list --------------------------------------------------------------------------------

namespace {

// Tells whether an event's element is the member list by asking for the list interface; null gives
// false.
bool IsMemberList(IUnknown* element) {
  ComPtr<IVuMemberList> list;
  return element && SUCCEEDED(element->QueryInterface(IVuMemberList::iid, list.put_void())) && list;
}

// The card manager of a group: the campus one for campus groups, the host's member card manager
// for the others. Both answer the floating-card operations.
ComPtr<IFloatingCardMgr> CardManager(DWORD groupUin) {
  ComPtr<IFloatingCardMgr> mgr;
  if (Util::Group::IsCampusGroup(groupUin)) {
    ComPtr<ICampusGroupUserTipMgr> campus;
    if (GetCampusGroupUserTipMgr(campus.put()) && campus) mgr = campus;
  } else {
    ComPtr<IGroupMemTipMgr> member;
    if (GetGroupMemTipMgr(member.put()) && member) mgr = member;
  }
  return mgr;
}

ComPtr<IVuMemberList> AsMemberList(IUnknown* list) {
  ComPtr<IVuMemberList> out;
  if (list) list->QueryInterface(IVuMemberList::iid, out.put_void());
  return out;
}

}  // namespace

// Notes the member under the mouse and starts polling for the card. No card is shown yet:
// PollMemberCard waits until the cursor is on the member's icon.
HRESULT CAppGroupSideBarLogic::OnMemberItemHover(DWORD eventId, IUnknown* element, IKwData* param) {
  if (eventId != kEventItemHover || !param || !IsMemberList(element)) return S_OK;
  m_dwHoverUin = 0;
  param->GetDWord(u"dwItemUin", &m_dwHoverUin);
  if (m_dwHoverUin != 0) {
    // Erased before it is set, so moving from one member to the next leaves a single interval that
    // starts afresh.
    KwTimer::EraseTimerCallback(m_timer.GetInterface(), kTimerCardPoll);
    KwTimer::SetInterval(kCardPollInterval, m_timer.GetInterface(), kTimerCardPoll);
    // Cleared so that the first poll over the new member's icon shows that member's card.
    m_bCardShown = FALSE;
  }
  return S_OK;
}

// Ends the polling for the member that was left. The hover number goes to 0 as well, so a tick
// that still arrives does nothing.
HRESULT CAppGroupSideBarLogic::OnMemberItemLeave(DWORD eventId, IUnknown* element, IKwData* param) {
  if (eventId != kEventItemLeave || !param) return S_OK;
  m_dwHoverUin = 0;
  KwTimer::EraseTimerCallback(m_timer.GetInterface(), kTimerCardPoll);
  m_bCardShown = FALSE;
  if (IsMemberList(element)) {
    DWORD group = 0;
    param->GetDWord(u"dwGroupId", &group);
    // The card isn't hidden here, only its rectangle is emptied; hiding happens when the mouse
    // leaves the list or a context menu opens. The group number comes from the event, not from the
    // window.
    if (ComPtr<IFloatingCardMgr> mgr = CardManager(group)) mgr->UpdateCardRect(RECT{0, 0, 0, 0});
  }
  return S_OK;
}

// Campus and ordinary groups have different card managers; CardManager picks one, and without a
// manager there is nothing to hide.
void CAppGroupSideBarLogic::HideCard() {
  if (ComPtr<IFloatingCardMgr> mgr = CardManager(GroupUin())) mgr->HideCard(0);
}

HRESULT CAppGroupSideBarLogic::OnMemberListMouseLeave(IKwData*) {
  HideCard();
  return S_OK;
}

// Runs on each tick while a member is hovered. It finds the member's row again, since the list may
// have scrolled or changed, works out the icon's area, and shows the card once when the cursor
// enters it.
HRESULT CAppGroupSideBarLogic::PollMemberCard() {
  if (m_dwHoverUin == 0) return E_FAIL;
  ComPtr<IUnknown> listUnknown;
  GetMemberList(listUnknown.put());
  ComPtr<IVuMemberList> list = AsMemberList(listUnknown.get());
  ComPtr<IUnknown> nodeUnknown;
  ComPtr<IVuMemberListNode> node;
  if (list && SUCCEEDED(list->FindNodeByUin(m_dwHoverUin, nodeUnknown.put())) && nodeUnknown)
    nodeUnknown->QueryInterface(IVuMemberListNode::iid, node.put_void());
  if (!node) {
    // The member (or the list) is gone and no leave will come for it: stop asking.
    KwTimer::EraseTimerCallback(m_timer.GetInterface(), kTimerCardPoll);
    m_dwHoverUin = 0;
    m_bCardShown = FALSE;
    return E_FAIL;
  }
  RECT n{0, 0, 0, 0};
  node->GetRect(&n);
  int k = 0;
  node->GetIconOffset(&k);
  RECT item{};
  // The icon's area is nearly square and as high as the row. A row of left 10, top 50, bottom 74
  // with icon offset 4 gives left 10+4+1 = 15 and right 15+24-2 = 37.
  item.left = n.left + k + 1;
  item.top = n.top;
  item.right = item.left + (n.bottom - n.top) - 2;
  item.bottom = n.bottom;
  // The anchor starts as the row. Its right side is moved to the window's right edge less e[2],
  // for example 800-6 = 794, and its top is raised by e[1]. Without a window the edges stay 0 and
  // the row itself is used.
  RECT anchor = n;
  int e[4] = {0, 0, 0, 0};
  ComPtr<IUnknown> window;
  if (SUCCEEDED(list->GetOwnerWindow(window.put())) && window) {
    ComPtr<IVuElement> windowElement;
    RECT w{0, 0, 0, 0};
    if (SUCCEEDED(window->QueryInterface(IVuElement::iid, windowElement.put_void())) && windowElement)
      windowElement->GetScreenRect(&w);
    ComPtr<IVuWindow> frame;
    if (SUCCEEDED(window->QueryInterface(IVuWindow::iid, frame.put_void())) && frame)
      frame->GetFrameEdges(&e[0], &e[1], &e[2], &e[3]);
    // A right edge of 0 means the window's rectangle could not be read; the row's own edge is then
    // kept.
    if (w.right > 0) anchor.right = w.right - e[2];
  }
  anchor.top = n.top - e[1];

  const DWORD groupUin = GroupUin();
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  if (PtInRect(item, cursor)) {
    // Ticks go on while the cursor rests on the icon, and the flag keeps them from showing and
    // reporting the card again each time.
    if (!m_bCardShown) {
      if (Util::Group::IsCampusGroup(groupUin)) {
        // The campus manager takes the group number in an extra record; the ordinary one gets
        // none.
        ComPtr<ICampusGroupUserTipMgr> campus;
        if (GetCampusGroupUserTipMgr(campus.put()) && campus) {
          ComPtr<IKwData> extra;
          if (Util::Data::CreateKwData(extra.put()) && extra) {
            extra->SetDWord(u"dwGroupID", groupUin);
            campus->ShowCard(m_dwHoverUin, 0, 3, anchor, item, extra.get());
          }
        }
      } else {
        ComPtr<IGroupMemTipMgr> member;
        if (GetGroupMemTipMgr(member.put()) && member) {
          member->ShowCard(m_dwHoverUin, 0, 3, anchor, item, nullptr);
          OnReportLiteral(kPerfSource, kPerfLineCardReport, u"CAppGroupSideBarLogic::OnTimer", kReportCardShown);
        }
      }
      m_bCardShown = TRUE;
    }
  } else {
    // Off the icon but still on the row: the card may be shown again on the next entry.
    m_bCardShown = FALSE;
  }
  Util::Group::GetGroupMemVASFlag(groupUin, m_dwHoverUin);
  Util::Group::GetGroupMemLongNickname(groupUin, m_dwHoverUin);
  Util::Group::GetGroupMemMxLevel(groupUin, m_dwHoverUin);
  return S_OK;
}

// One selected member gets the full member menu; several get a menu that offers to create a
// discussion. The hover card is hidden first so that it doesn't lie over the menu.
HRESULT CAppGroupSideBarLogic::OnMemberListContextMenu(IKwData*) {
  HideCard();
  ComPtr<IUnknown> listUnknown;
  if (FAILED(GetMemberList(listUnknown.put())) || !listUnknown) return S_OK;
  ComPtr<IVuMemberList> list = AsMemberList(listUnknown.get());
  ComPtr<IKwArray> selection;
  if (!list || FAILED(list->GetSelectedUins(selection.put())) || !selection) return S_OK;
  long count = 0;
  selection->GetCount(&count);
  if (count <= 0) return S_OK;
  const DWORD groupUin = GroupUin();
  if (count == 1) {
    DWORD uin = 0;
    selection->GetDWord(0, &uin);
    CKwStringW text;
    text.Format(u"%lu", uin);
    if (Util::Misc::CheckUinValid(text.GetString()) == 0) ShowGroupMemberMenu(groupUin, uin);
    return S_OK;
  }
  ComPtr<IVuMenu> menu;
  if (!CreatePlatformObject(IVuMenu::iid, IVuMenu::iid, menu.put_void()) || !menu) return S_OK;
  menu->Create(nullptr, 0);
  ComPtr<IVuMenuItem> item;
  if (FAILED(menu->CreateItem(item.put())) || !item) return S_OK;
  item->SetName(CKwBSTR(u"ViewInfo"));
  item->SetText(CKwBSTR(LoadBundleString(u"CF_CREATEDISCUSS")));
  menu->AppendItem(item.get());
  m_listener.AddListener(item.get(), kEventMenuItemClick, &CAppGroupSideBarLogic::OnCreateDiscussMenuItem);
  item = nullptr;
  ComPtr<IKwData> record;
  if (!Util::Data::CreateKwData(record.put()) || !record) return S_OK;
  // The menu extensions see the selection and the group only through this record, so it is filled
  // before Bind.
  record->SetArray(u"pArrayUin", selection.get());
  record->SetDWord(u"dwGroupUin", groupUin);
  ComPtr<IVuMenuExtBinder> binder;
  ComPtr<IVuMenuExtSource> source;
  ComPtr<IVuSortable> sortable;
  CreatePlatformObject(IVuMenuExtBinder::iid, IVuMenuExtBinder::iid, binder.put_void());
  CreatePlatformObject(IVuMenuExtSource::iid, IVuMenuExtSource::iid, source.put_void());
  menu->QueryInterface(IVuSortable::iid, sortable.put_void());
  // All three helpers are needed; if one can't be had, no menu opens. Comparator, key and
  // selection are set before Bind, and Bind comes before the popup, so the menu is complete and
  // sorted by the time it is shown.
  if (binder && source && sortable) {
    source->SetMenuKey(kMenuKey);
    sortable->SetComparator(source.get());
    binder->SetMenuKey(kMenuKey);
    binder->SetSelection(record.get());
    binder->Bind(menu.get(), 0);
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    menu->TrackPopup(nullptr, cursor.x, cursor.y);
  }
  return S_OK;
}

// Opens a chat with the member that was double-clicked. The double click is reported before the
// member number is read, so it counts even when no chat follows.
HRESULT CAppGroupSideBarLogic::OnGroupMemNodeDbClick(IKwData* param) {
  if (!param) return S_OK;
  OnReportLiteral(kPerfSource, kPerfLineDoubleClickReport, u"CAppGroupSideBarLogic::OnGroupMemNodeDbClick", kReportDoubleClick);
  DWORD uin = 0;
  param->GetDWord(u"dwUin", &uin);
  OpenMemberTempChat(uin);
  return S_OK;
}

// Shared by the double click and the search box. The record names this group, so the chat is
// opened as one that comes from it; member number 0 is refused.
HRESULT CAppGroupSideBarLogic::OpenMemberTempChat(DWORD uin) {
  if (uin == 0) return E_INVALIDARG;
  ComPtr<IKwData> record;
  if (!Util::Data::CreateKwData(record.put()) || !record) return E_OUTOFMEMORY;
  record->SetDWord(u"dwGroupUin", GroupUin());
  record->SetByte(u"cTempSessionType", 1);
  record->SetByte(u"cCFSource", 1);
  Util::ChatSession::OpenContactChatSession(uin, record.get());
  return S_OK;
}

// Reads the selection again at the time of the click instead of keeping the one the menu was
// opened with.
HRESULT CAppGroupSideBarLogic::OnCreateDiscussMenuItem(IKwData*) {
  ComPtr<IUnknown> listUnknown;
  if (FAILED(GetMemberList(listUnknown.put())) || !listUnknown) return S_OK;
  ReportClick(kClickCreateDiscuss);
  ComPtr<IVuMemberList> list = AsMemberList(listUnknown.get());
  ComPtr<IKwArray> selection;
  if (!list || FAILED(list->GetSelectedUins(selection.put())) || !selection) return S_OK;
  RequestCreateDiscuss(selection.get());
  return S_OK;
}

// Asks the chat frame to create a discussion from the given members, for both the menu item and
// the search box. The size limit is checked here so that both ways obey it.
HRESULT CAppGroupSideBarLogic::RequestCreateDiscuss(IKwArray* uins) {
  if (!uins) return E_INVALIDARG;
  long n = 0;
  uins->GetCount(&n);
  const DWORD self = Util::Contact::GetSelfUin();
  for (long i = 0; i < n; ++i) {
    DWORD uin = 0;
    if (SUCCEEDED(uins->GetDWord(i, &uin)) && uin == self) {
      // The user doesn't count towards the limit: 20 chosen with the user among them leaves 19 and
      // goes on, while 20 others are refused. Only the count changes; the array is passed on
      // whole.
      --n;
      break;
    }
  }
  if (n >= kDiscussLimit) {
    const CKwStringW caption(LoadBundleString(u"CF_MESSAGE_TITLE"));
    const CKwStringW text(LoadBundleString(u"CF_CREATEDIS_FAIL_FULL"));
    ComPtr<IUnknown> view;
    // The message needs the chat view as its owner; without one the request still fails, just
    // silently.
    if (SUCCEEDED(GetChatView(view.put())) && view) Util::Misc::MessageBoxW(view.get(), text, caption, 0x30);
    return E_FAIL;
  }
  ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put()) || !request) return E_OUTOFMEMORY;
  CKwStringW key;
  key.Format(u"%lu", GroupUin());
  // The group number written as text is the key under which the receiver finds the members.
  request->SetArray(key.GetString(), uins);
  ComPtr<IUnknown> type;
  GetChatFrameType(type.put());
  Util::RbChatSession::ChatFrameEvent(type.get(), kChatFrameEventCreateDiscuss, request.get());
  return S_OK;
}

// Entry point for the search box; the second argument is not used.
HRESULT CAppGroupSideBarLogic::OpenContactChatFrame(DWORD uin, DWORD) { return OpenMemberTempChat(uin); }

HRESULT CAppGroupSideBarLogic::OpenDiscussChatFrame(IKwArray* uins, DWORD) { return RequestCreateDiscuss(uins); }

// ---- member search ------------------------------------------------------------------------------

HRESULT CAppGroupSideBarLogic::GetSearchDataSink(IUnknown** out) {
  if (!out) return E_INVALIDARG;
  return m_searchSink.CopyTo(out);
}

// Searches the group for the typed text and for its half-width and full-width forms, then merges
// the hits so that each member appears once.
HRESULT CAppGroupSideBarLogic::QuerySearchResult(LPCWSTR keyword, IKwArray** out, DWORD) {
  if (out) *out = nullptr;
  ComPtr<IKwGroupMemberSearch> search = GetService<IKwGroupMemberSearch>();
  if (!search) return E_FAIL;
  const CKwStringW typed(keyword);
  // Ascending text order: an ASCII form sorts before its full-width form.
  auto less = [](const CKwStringW& a, const CKwStringW& b) { return a.Compare(b.View()) < 0; };
  // A set, so a conversion that yields the typed text again causes no second search.
  std::set<CKwStringW, decltype(less)> variants(less);
  variants.insert(typed);
  CKwStringW half = typed;
  if (Util::Convert::SBCToDBC(half)) variants.insert(half);
  CKwStringW full = typed;
  if (Util::Convert::DBCToSBC(full)) variants.insert(full);
  ComPtr<IKwArray> result;
  Util::Data::CreateKwArray(result.put());
  const DWORD groupUin = GroupUin();
  for (const CKwStringW& variant : variants) {
    ComPtr<IKwArray> found;
    search->SearchMembers(groupUin, variant.GetString(), found.put());
    // Hits of the text as typed are marked with Key 1, those of the converted forms are not. As
    // merging keeps the first hit, a member already found by an earlier variant is not marked
    // afterwards.
    if (found) MergeSearchResults(result.get(), found.get(), u"dwUin", variant.Compare(typed.View()) == 0 ? 1 : 0);
  }
  // Detach passes the reference to the caller. If out is null the array is released on return.
  if (out && result) *out = result.Detach();
  // Comes after the last variant, since all searches belong to the one session it ends.
  search->EndSearch();
  return S_OK;
}

// Turns a search hit into the element shown in the result list. A hit without a member number
// fails, as the element can't be tied to anyone.
HRESULT CAppGroupSideBarLogic::CreatContactItem(IKwData* item, IUnknown** out) {
  if (out) *out = nullptr;
  if (!item) return E_INVALIDARG;
  DWORD uin = 0;
  RETURN_HR_IF_FAILED(E_FAIL, item->GetDWord(u"dwUin", &uin));
  CKwStringW text(Util::Data::GetKwDataStr(item, u"strText"));
  // A text supplied with the hit wins. Otherwise it is built from the field that matched; a hit
  // that names none keeps -1 and gets just name and account.
  if (text.IsEmpty()) {
    int kind = -1;
    item->GetInt(u"nHitContent", &kind);
    text = GetMemberSearchText(uin, kind, GroupUin());
  }
  const CKwStringW picture(Util::Data::GetKwDataStr(item, u"strImage"));
  ComPtr<IVuContactItem> element;
  if (!CreatePlatformObject(IVuContactItem::iid, IVuContactItem::iid, element.put_void()) || !element)
    return E_NOTIMPL;
  element->Create(nullptr, 0);
  element->SetContactItem(uin, CKwBSTR(text), CKwBSTR(picture));
  if (!out) return E_POINTER;
  *out = element.Detach();
  return S_OK;
}

// Passes the page number on to the member list and returns its answer; E_FAIL means there is no
// list.
HRESULT CAppGroupSideBarLogic::OnActiveContactPage(DWORD page) {
  ComPtr<IUnknown> listUnknown;
  if (FAILED(GetMemberList(listUnknown.put())) || !listUnknown) return E_FAIL;
  ComPtr<IVuMemberList> list = AsMemberList(listUnknown.get());
  if (!list) return E_FAIL;
  return list->ActivateContactPage(page);
}

// Shows the search box by itself the first few times a group's window is created, with the count
// kept per group in the user's data store. TRUE says that the count could be read, not that the
// box was shown.
BOOL CAppGroupSideBarLogic::ShowSearchEditTip() {
  ComPtr<IKwUserDataStore> service = GetService<IKwUserDataStore>();
  if (!service) return FALSE;
  ComPtr<IKwDataStore> store;
  if (FAILED(service->OpenStore(GetResourceNamespace().GetString(), u"GroupUE", store.put())) || !store) return FALSE;
  ComPtr<IKwData> record;
  if (FAILED(store->GetOrCreateRecord(GroupUin(), record.put())) || !record) return FALSE;
  DWORD n = 0;
  record->GetDWord(u"dwShowSearchEditTimes", &n);
  // Counts 0, 1 and 2 show the box and store 1, 2 and 3; from 3 on it stays as it is and nothing
  // more is written.
  if (n < kShowSearchEditLimit) {
    ShowSearchEdit(TRUE);
    record->SetDWord(u"dwShowSearchEditTimes", n + 1);
  }
  return TRUE;
}
