/*
 * Builds the group card's window from markup, binds it to one group at a time and asks for that
 * group's fresh feeds while it is shown. A counted wrapper forwards its calls to an implementation
 * that holds the root element, the basic page and the four feed pages. Create makes the window and
 * gives each feed page its control; BindAccountToTips sets each page's state from its latest feed
 * time and remembers the group. The show message starts a timer whose tick reads that remembered
 * group, so a failed bind, which resets it to 0, also stops the request.
 */
#include "GroupTips/GroupTipsWndLogic.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "Frame/BundleString.h"
#include "Frame/KwLog.h"
#include "Frame/Module.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/VuElementHelpers.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/plinth/KwTimer.h"
#include "kw/rbutil/GroupObjects.h"

namespace {

using kw::ComPtr;

constexpr DWORD kShowFlagMessage = 0x456;
// Counted from the show message: a card hidden sooner has its timer erased and sends no request.
constexpr DWORD kRefreshDelayMs = 700;
constexpr DWORD kRefreshTimerId = 0;
constexpr const char16_t* kBindFunction = u"CGroupTipsWndLogicImpl::BindAccountToTips";

// Rows are indexed by the same type number as m_feedPages, so both must keep one order;
// BindAccountToTips also relies on row 3 being the activity page.
struct FeedPageRow {
  IID controlId;  // the content control's creation id
  DWORD category;
  const char16_t* headerTextId;
  const char16_t* target;
  const char16_t* noFeedsLog;
};

// In screen order.
const FeedPageRow kFeedPages[kGroupTipFeedPageCount] = {
    {IGroupDyncTipCtrl::iid, GroupFeedCategory::All, u"CF_GROUPPLUGIN_GROUPMEMO", u"/[01]/#",
     u"No feeds cause GroupDyncRicgPage hidden"},
    {IGroupAlbumTipCtrl::iid, GroupFeedCategory::Album, u"CF_GROUPTOPTOOLBAR_ALBUM", u"impress",
     u"No feeds cause GroupAlbumRicgPage hidden"},
    {IGroupShareTipCtrl::iid, GroupFeedCategory::Share, u"CF_GROUPTOPTOOLBAR_SHARE", u"share",
     u"No feeds cause GroupShareRicgPage hidden"},
    {IGroupActivityTipCtrl::iid, GroupFeedCategory::Activity, u"IDS_GROUP_ACTIVITY", u"activity",
     u"No feeds cause GroupActivityRicgPage hidden"},
};

// The window's parts the pages look for; the window is refused without any of them.
template <class I>
bool HasPart(IVuElement* root, const char16_t* name) {
  ComPtr<I> part;
  return GetElementByName(root, CKwBSTR(name), part.put()) != FALSE;
}

bool HasEveryPart(IVuElement* root) {
  return HasPart<IVuImage>(root, u"stImage") && HasPart<IVuLabel>(root, u"stNameAndCode") &&
         HasPart<IVuLabel>(root, u"stMemo") && HasPart<IVuLabel>(root, u"stProp") &&
         HasPart<IVuLabel>(root, u"stClass") && HasPart<IVuImage>(root, u"imgLevel") &&
         HasPart<IVuDockPanel>(root, u"MainDockPanel");
}

// The module's own class, made directly as its object map makes it.
template <class I>
ComPtr<I> CreateOwnObject(REFCLSID clsid) {
  ComPtr<I> made;
  // A class without a row, a row without a creator and a creator that fails all give null, which
  // the constructor stores as the page.
  const ObjectMapEntry* row = CObjectMap::Find(clsid);
  if (!row || !row->pfnCreateInstance) return nullptr;
  if (FAILED(row->pfnCreateInstance(nullptr, I::iid, made.put_void()))) return nullptr;
  return made;
}

BOOL GetRichPageData(int type, IKwData** out) {
  if (!out) return FALSE;
  *out = nullptr;
  ComPtr<IKwData> header;
  if (FAILED(Util::Data::CreateKwData(header.put())) || !header) return FALSE;
  // Types 0 to 3 index the table; any other value would read outside it.
  if (type < 0 || type >= kGroupTipFeedPageCount) return FALSE;
  const FeedPageRow& row = kFeedPages[type];
  header->SetStr(GroupTipPageHeader::strRichPageProfileText, LoadBundleString(row.headerTextId));
  header->SetStr(GroupTipPageHeader::strRichPageProfileUrl, row.target);
  *out = header.Detach();
  return TRUE;
}

// Whether the group list knows the group with its basic information.
bool HasBasicInfo(DWORD dwGroupUin) {
  ComPtr<IKwGroupListService> groups = GetService<IKwGroupListService>();
  if (!groups) return false;
  ComPtr<IKwGroup> group;
  if (FAILED(groups->GetGroup(dwGroupUin, group.put())) || !group) return false;
  ComPtr<IKwData> info;
  return SUCCEEDED(group->GetBasicInfo(info.put())) && info;
}

class CGroupTipsWndLogic final : public IGroupTipsWndLogic {
 public:
  CGroupTipsWndLogic() { CModuleLock::Lock(); }
  ~CGroupTipsWndLogic() { CModuleLock::Unlock(); }

  HRESULT QueryInterface(REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The count is copied first because m_refs is gone once the object deletes itself.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  HRESULT BindAccountToTips(DWORD dwGroupUin) override { return m_impl.BindAccountToTips(dwGroupUin); }
  HRESULT IsCreated(BOOL* pbCreated) override { return m_impl.IsCreated(pbCreated); }
  HRESULT Create(IVuElement* parent, DWORD dwReserved) override { return m_impl.Create(parent, dwReserved); }
  HRESULT GetRootElement(IVuElement** ppRoot) override { return m_impl.GetRootElement(ppRoot); }
  HRESULT Reserved() override { return S_OK; }

 private:
  // Starts at 1: that is the reference CreateGroupTipsWndLogic hands to its caller without an
  // AddRef.
  std::atomic<ULONG> m_refs{1};
  CGroupTipsWndLogicImpl m_impl;
};

}  // namespace

HRESULT CreateGroupTipsWndLogic(IGroupTipsWndLogic** ppLogic) {
  if (!ppLogic) return E_POINTER;
  *ppLogic = nullptr;
  auto* logic = new (std::nothrow) CGroupTipsWndLogic();
  if (!logic) return E_OUTOFMEMORY;
  *ppLogic = logic;
  return S_OK;
}

// A page that cannot be made stays null and is left out everywhere.
CGroupTipsWndLogicImpl::CGroupTipsWndLogicImpl()
    : CGroupTipsWndLogicImpl(CreateOwnObject<IGroupTipBasicPageLogic>(CLSID_GroupTipBasicPageLogic),
                             {CreateOwnObject<IGroupTipRichPageLogic>(CLSID_GroupTipRichPageLogic),
                              CreateOwnObject<IGroupTipRichPageLogic>(CLSID_GroupTipRichPageLogic),
                              CreateOwnObject<IGroupTipRichPageLogic>(CLSID_GroupTipRichPageLogic),
                              CreateOwnObject<IGroupTipRichPageLogic>(CLSID_GroupTipRichPageLogic)}) {}

CGroupTipsWndLogicImpl::CGroupTipsWndLogicImpl(ComPtr<IGroupTipBasicPageLogic> basicPage, FeedPages feedPages)
    : m_basicPage(std::move(basicPage)), m_feedPages(std::move(feedPages)) {
  // The default constructor delegates here, so both ways of making the object set the timer
  // handler.
  m_refreshTimer->SetOnTimer(&CGroupTipsWndLogicImpl::OnRefreshTimer);
}

CGroupTipsWndLogicImpl::~CGroupTipsWndLogicImpl() {
  // A tick still pending reaches nothing.
  m_refreshTimer.ClearHandlers();
  KwTimer::EraseTimerCallback(m_refreshTimer.GetInterface(), kRefreshTimerId);
  // Detached before the pages and the root are released, so no window message reaches OnShowFlag
  // while they are taken apart.
  m_messages.Detach();
  for (int i = kGroupTipFeedPageCount - 1; i >= 0; --i) m_feedPages[i] = nullptr;
  m_basicPage = nullptr;
  m_root = nullptr;
}

HRESULT CGroupTipsWndLogicImpl::IsCreated(BOOL* pbCreated) {
  if (!pbCreated) return E_INVALIDARG;
  *pbCreated = m_root ? TRUE : FALSE;
  return S_OK;
}

// The caller must release what it gets: the copy adds a reference and Detach passes it on. Before
// Create the answer is still S_OK, with a null element.
HRESULT CGroupTipsWndLogicImpl::GetRootElement(IVuElement** ppRoot) {
  if (!ppRoot) return E_INVALIDARG;
  *ppRoot = ComPtr<IVuElement>(m_root).Detach();
  return S_OK;
}

// The new root stays in a local until its parts are confirmed, so m_root never holds a refused
// window. A feed page whose control or header cannot be made is skipped, and the result is still
// S_OK.
HRESULT CGroupTipsWndLogicImpl::Create(IVuElement* parent, DWORD) {
  if (m_root) return S_FALSE;
  const CKwStringW path = PathKeyPlatformDuml() + u"GroupTips\\GroupTips.xml|GroupTips_Wnd";
  ComPtr<IVuElement> root;
  if (FAILED(CreateVuElementByDumlEx(path.GetString(), root.put(), parent, nullptr)) || !root) return E_FAIL;
  if (!HasEveryPart(root.get())) {
    // A window without its parts is taken down again: the next request tries anew.
    root->Close();
    return E_FAIL;
  }
  m_root = root;
  // Attach comes before AddListener: if an earlier source is still watched, Attach detaches it,
  // and that clears the handler tables.
  m_messages.Attach(m_root.get());
  m_messages.AddListener(m_root.get(), kShowFlagMessage, &CGroupTipsWndLogicImpl::OnShowFlag);

  if (m_basicPage) m_basicPage->Create(m_root.get(), 0);
  for (int type = 0; type < kGroupTipFeedPageCount; ++type) {
    if (!m_feedPages[type]) continue;
    ComPtr<IVuElement> control;
    const IID& id = kFeedPages[type].controlId;
    if (!CreatePlatformObject(id, id, control.put()) || !control) continue;
    ComPtr<IKwData> header;
    if (GetRichPageData(type, header.put())) m_feedPages[type]->Create(m_root.get(), control.get(), header.get());
  }
  return S_OK;
}

void CGroupTipsWndLogicImpl::HideFeedPages() {
  for (auto& page : m_feedPages)
    if (page) page->SetState(GroupTipPageState::kHidden);
}

HRESULT CGroupTipsWndLogicImpl::BindAccountToTips(DWORD dwGroupUin) {
  if (dwGroupUin == 0) return E_INVALIDARG;
  // The basic page is bound first whatever follows, so the card never keeps another group's
  // name; it clears itself for a group without basic information.
  if (m_basicPage) m_basicPage->BindAccount(dwGroupUin);
  ComPtr<IGroupDyncInfoMgr> dync;
  if (!GetPlatformService(IGroupDyncInfoMgr::iid, dync.put()) || !dync || !HasBasicInfo(dwGroupUin)) {
    // No page may go on showing the previous group's feeds, and no refresh may ask for them.
    HideFeedPages();
    m_dwGroupUin = 0;
    if (m_root) m_root->Layout();
    return E_FAIL;
  }

  // Finds the page to collapse from its time. The pointers are borrowed from m_feedPages and used
  // only within this call.
  std::map<DWORD, IGroupTipRichPageLogic*> pageByTime;
  std::vector<DWORD> times;
  for (int type = 0; type < kGroupTipFeedPageCount; ++type) {
    IGroupTipRichPageLogic* page = m_feedPages[type].get();
    if (!page) continue;
    // Hidden first, so each continue below leaves the page hidden instead of in the state the
    // previous group gave it.
    page->SetState(GroupTipPageState::kHidden);
    DWORD time = 0;
    const HRESULT hr = dync->GetLatestFeedTime(dwGroupUin, kFeedPages[type].category, &time);
    if (FAILED(hr) || time == 0) {
      KW_LOG_FORMAT(kBindFunction, LogLevel::Info, LogTag::GroupTips, u"%s", kFeedPages[type].noFeedsLog);
      continue;
    }
    // Only S_OK counts as bound; another success code such as S_FALSE leaves the page hidden. The
    // time goes in by address, and its value after the call is the one listed.
    if (page->BindAccount(dwGroupUin, &time) != S_OK) continue;
    page->SetState(GroupTipPageState::kExpanded);
    // An activity time already listed is not listed twice; the others are, and the later page
    // takes the time's place in the table.
    if (type != 3 || pageByTime.find(time) == pageByTime.end()) times.push_back(time);
    pageByTime[time] = page;
  }
  std::sort(times.begin(), times.end(), std::greater<DWORD>());
  // The two newest times keep their pages expanded and older ones collapse. With times 400, 900, 0
  // and 700 for types 0 to 3, type 2 stays hidden and the sorted list is 900, 700, 400, so only
  // type 0 collapses. Every listed time has a page in the map, so the lookup adds no null entry.
  for (size_t i = 2; i < times.size(); ++i) pageByTime[times[i]]->SetState(GroupTipPageState::kCollapsed);
  if (m_root) m_root->Layout();
  m_dwGroupUin = dwGroupUin;
  return S_OK;
}

HRESULT CGroupTipsWndLogicImpl::OnShowFlag(VUMSG* msg, DWORD, DWORD, DWORD) {
  if (!msg) return 0;
  // Erased whatever the value is, so a repeated show restarts the wait and a hide cancels it.
  // Shown at 0 ms and hidden at 300, the card asks for nothing; shown again at 1000, it asks at
  // about 1700.
  KwTimer::EraseTimerCallback(m_refreshTimer.GetInterface(), kRefreshTimerId);
  if (msg->value != 0) KwTimer::SetTimeout(kRefreshDelayMs, m_refreshTimer.GetInterface(), kRefreshTimerId);
  return 0;
}

HRESULT CGroupTipsWndLogicImpl::OnRefreshTimer(DWORD) {
  ComPtr<IGroupDyncInfoMgr> dync;
  // The group is read at the tick, not when the timer was set, so a bind made during the wait
  // decides whose feeds are requested.
  if (!GetPlatformService(IGroupDyncInfoMgr::iid, dync.put()) || !dync || m_dwGroupUin == 0) return E_FAIL;
  return dync->UpdateGroupFeeds(m_dwGroupUin, kGroupFeedsFromTips, nullptr);
}
