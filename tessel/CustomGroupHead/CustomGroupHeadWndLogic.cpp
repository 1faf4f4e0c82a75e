#include "CustomGroupHead/CustomGroupHeadWndLogic.h"

#include "CustomGroupHead/CustomGroupHeadContainer.h"
#include "CustomGroupHead/GroupHeadRecord.h"
#include "CustomGroupHead/HeadImageFrames.h"
#include "CustomGroupHead/VuFrameByDuml.h"
#include "Frame/BundleString.h"
#include "Frame/DataReport.h"
#include "Frame/KwDataFlags.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "GroupConfig/GroupConfigFrame.h"
#include "Include/IGroupBtnReportCenter.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupGrade.h"
#include "kw/basalt/GroupSettings.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/SysTime.h"
#include "kw/rbutil/FileDialog.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupSettingCalls.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/rbutil/SignFmt.h"

TESSEL_OBJECT_ENTRY(CLSID_CustomGroupHeadWndLogic, CCustomGroupHeadWndLogic);

namespace {

using kw::ComPtr;

constexpr DWORD kEventBubbleLink = 1;
constexpr DWORD kEventPromptLink = 101;
constexpr DWORD kEventTabPageShown = 0x360;
constexpr DWORD kEventTabButtonPushed = 0x361;
constexpr DWORD kEventFrameDestroyed = 0x1002;
constexpr DWORD kEventClick = 0x1003;

constexpr UINT kBoxWarning = 0x30;
constexpr DWORD kDecorated = 0x21;
constexpr DWORD kFileDialogFlags = 0x0088002E;
constexpr LONG kResultSuccess = -2;

constexpr DWORD kHistoryMax = 7;
constexpr DWORD kSystemMax = 14;
constexpr DWORD kServerPageMax = 28;

constexpr const char16_t* kMarkupFile = u"Misc\\CustomGroupHead.xml|";
constexpr const char16_t* kDynamicPage = u"VipHeadsControl_Dyn";
constexpr const char16_t* kClassicPage = u"VipHeadsControl_Classic";

constexpr LPCWSTR kPerfSource = u"App/Tessel/CustomGroupHead/CustomGroupHeadWndLogic";
constexpr int kPerfLineNeedToKnow = 1;
constexpr int kPerfLineBeAdvGroup = 2;

CKwStringW MarkupPath(const char16_t* element) { return PathKeyPlatformDuml() + kMarkupFile + element; }

template <class I>
ComPtr<I> Find(IUnknown* parent, const char16_t* name) {
  ComPtr<I> found;
  ComPtr<IVuElement> element;
  if (!parent || FAILED(parent->QueryInterface(IVuElement::iid, element.put_void())) || !element) return found;
  GetElementByName<I>(element.get(), CKwBSTR(name), found.put());
  return found;
}

template <class I>
ComPtr<I> As(IUnknown* p) {
  ComPtr<I> out;
  if (p) p->QueryInterface(I::iid, out.put_void());
  return out;
}

CKwStringW NameOf(IUnknown* element) {
  auto base = As<IVuElementBase>(element);
  if (!base) return {};
  CKwBSTR name;
  base->GetName(name.put());
  return CKwStringW(name.View());
}

bool SameElement(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  auto x = As<IUnknown>(a);
  auto y = As<IUnknown>(b);
  return x && x.get() == y.get();
}

// Gives a new element its parent's width, as the framework's "TOPLEFT,RIGHT" anchor does when it
// lays the parent out; a grid without a width would put every head on a row of its own.
void FitWidthToParent(IVuElement* element, IVuElement* parent) {
  if (!element || !parent) return;
  SIZE own{}, outer{};
  element->GetSize(&own);
  parent->GetSize(&outer);
  if (own.cx == 0 && outer.cx > 0) element->SetSize(SIZE{outer.cx, own.cy});
}

ComPtr<ICustomGroupHeadContainer> NewHeadGrid() {
  ComPtr<ICustomGroupHeadContainer> grid;
  if (FAILED(kw::CreateInstance<CCustomGroupHeadContainer>(nullptr, ICustomGroupHeadContainer::iid, grid.put_void())))
    grid.reset();
  return grid;
}

void ReportClick(int type) {
  ComPtr<IGroupBtnReportCenter> center;
  if (GetPlatformService(SID_GroupBtnReportCenter, center.put_void()) && center) center->AddClickDataCount(type);
}

}  // namespace

const char16_t* LocalHeadErrorTextId(int loadResult) {
  switch (loadResult) {
    case kHeadLoadTooManyFrames:
      return u"CustomHead_TooManyFrame";
    case kHeadLoadNotImage:
      return u"CustomHead_Format_Error";
    case kHeadLoadTooLarge:
      return u"CustomHead_TooLarge";
    default:
      return u"CustomHead_UnkownError";
  }
}

CCustomGroupHeadWndLogic::SaveHeadFn& CCustomGroupHeadWndLogic::SaveConvertedHead() {
  static SaveHeadFn save = [](CHeadImageFrames& frames, const CKwStringW& dest) { return frames.SaveHead(dest); };
  return save;
}

CCustomGroupHeadWndLogic::~CCustomGroupHeadWndLogic() {
  if (!m_strTempFile.IsEmpty() && FS::IsFileExist(m_strTempFile.GetString())) FS::DeleteFileW(m_strTempFile.GetString());
  ReleaseElements();
}

// ---- ICustomGroupHeadWndLogic -------------------------------------------------------------------

HRESULT CCustomGroupHeadWndLogic::Show(DWORD dwGroupUin, ICustomGroupHeadWndMgr* owner) {
  m_dwGroupUin = dwGroupUin;
  m_pOwner = owner;
  ComPtr<IKwGroupListService> groups;
  ComPtr<IKwGroup> group;
  if (GetGroupListService(groups.put()) && groups) groups->GetGroup(dwGroupUin, group.put());
  if (!group) return E_FAIL;
  if (m_window) return E_FAIL;  // shown once; Activate brings it back

  if (FAILED(CreateVuFrameByDumlEx(MarkupPath(u"wndCustomHead").GetString(), m_window.put(), nullptr, nullptr)) ||
      !m_window)
    return E_FAIL;
  IVuFrame* root = m_window.get();
  Listen(root, kEventFrameDestroyed);
  m_clientArea = Find<IVuElement>(root, u"ClientArea");

  CFmtString title;
  title.PropertyStr(u"TITLE", LoadBundleString(u"Title_CustomGroupHead"));
  title.PropertyStr(u"NAME", Util::Group::CBasicInfo::GetName(dwGroupUin, 0).GetString());
  m_window->SetTitle(CKwBSTR(title.DoFormat(LoadBundleString(u"Title_GroupWnd_Fmt"))));

  m_prompt = Find<IVuRichText>(root, u"richPrompt");
  auto link = Find<IVuLinkItem>(root, u"linkItem");
  if (m_prompt && link) {
    m_prompt->SetText(CKwBSTR(LoadBundleString(u"CustomGroupHead_NeedToKnowPrompt")));
    link->SetText(CKwBSTR(LoadBundleString(u"CustomGroupHead_NeedToKnow")));
    m_prompt->SetLinkItem(link.get());
    Listen(m_prompt.get(), kEventPromptLink);
  }

  if (auto panel = Find<IVuPanel>(root, u"pnlLocalHead")) {
    ComPtr<IKwArray> heads;
    if (GetHistoryHeads(heads.put()) > 0)
      AddHeadListSection(u"CustomGroupHead_SelfDefine", heads.get(), kHistoryMax, panel.get());
    heads.reset();
    if (GetSystemHeads(heads.put()) > 0)
      AddHeadListSection(u"CustomGroupHead_Commend", heads.get(), kSystemMax, panel.get());
  }

  m_preview = Find<IVuHeadImage>(root, u"Preview_Is");
  if (m_preview) {
    m_preview->SetGroupUin(dwGroupUin);
    m_preview->SetHeadSize(40);
    ResetPreview();
  }

  m_btnUpload = Find<IVuButton>(root, u"btnUpload");
  Listen(m_btnUpload.get(), kEventClick);

  InitVipHeadTab();
  if (m_tabCtrl) m_indexLogic.Start(static_cast<IKwCallback*>(this));

  m_vipHeadMore = Find<IVuLabel>(root, u"VIPHeadMore");
  Listen(m_vipHeadMore.get(), kEventClick);

  m_btnOK = Find<IVuButton>(root, u"btnOK");
  if (m_btnOK) {
    m_btnOK->SetEnabled(FALSE);
    Listen(m_btnOK.get(), kEventClick);
  }
  m_btnCancel = Find<IVuButton>(root, u"btnCancel");
  Listen(m_btnCancel.get(), kEventClick);

  m_window->ShowFrame();
  return S_OK;
}

HRESULT CCustomGroupHeadWndLogic::GetWindow(IVuFrame** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (!m_window) return E_FAIL;
  *out = ComPtr<IVuFrame>(m_window).Detach();
  return S_OK;
}

HRESULT CCustomGroupHeadWndLogic::Activate(IVuFrame* parent) {
  if (!m_window) return E_FAIL;
  if (parent) {
    HWND handle = nullptr;
    parent->GetHwnd(&handle);
    m_window->ShowOwned(handle, TRUE);
  } else {
    m_window->ShowWindow(9);
    m_window->ShowWindow(5);
    m_window->BringToFront();
  }
  return S_OK;
}

HRESULT CCustomGroupHeadWndLogic::Close(DWORD* arg) {
  if (!m_window) return E_FAIL;
  ComPtr<IVuFrame> window(m_window);  // the close releases our member
  return window->CloseFrame(arg);
}

HRESULT CCustomGroupHeadWndLogic::SetWaiting(BOOL bWaiting) {
  if (m_clientArea) m_clientArea->SetEnabled(!bWaiting);
  if (m_btnOK) m_btnOK->SetEnabled(!bWaiting);
  if (bWaiting && m_btnCancel) m_btnCancel->SetEnabled(TRUE);
  return S_OK;
}

HRESULT CCustomGroupHeadWndLogic::OnGroupEvent(DWORD, DWORD) { return S_OK; }

HRESULT CCustomGroupHeadWndLogic::OnHeadClicked(IKwData* head) {
  Preview(head, TRUE);
  return S_OK;
}

// ---- events -------------------------------------------------------------------------------------

HRESULT CCustomGroupHeadWndLogic::OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) {
  ComPtr<ICustomGroupHeadWndLogic> hold(this);  // a close may drop the manager's reference
  switch (eventId) {
    case kEventFrameDestroyed:
      OnWindowClosed();
      break;
    case kEventClick:
      OnClick(element);
      break;
    case kEventPromptLink:
      OnClickNeedToKnow();
      break;
    case kEventBubbleLink:
      if (SameElement(element, m_linkBeAdvGroup.get()))
        OnClickBeAdvGroupLink();
      else if (SameElement(element, m_linkLearnGroupLevel.get()))
        OpenLearnGroupLevelPage();
      break;
    case kEventTabPageShown:
      OnTabPageChanged(param);
      break;
    case kEventTabButtonPushed:
      OnTabButtonPushed(element, param);
      break;
    default:
      break;
  }
  return S_OK;
}

void CCustomGroupHeadWndLogic::OnClick(IUnknown* element) {
  const CKwStringW name = NameOf(element);
  if (name == u"btnUpload")
    OnClickUpload();
  else if (name == u"btnOK")
    OnClickOK();
  else if (name == u"btnCancel")
    OnClickCancel();
  else if (name == u"VIPHeadMore")
    OnClickVipHeadMore();
}

void CCustomGroupHeadWndLogic::Listen(IUnknown* element, DWORD eventId) {
  auto source = As<IVuEventSource>(element);
  if (!source) return;
  source->RemoveEventListener(this, eventId);
  source->AddEventListener(eventId, this);
}

void CCustomGroupHeadWndLogic::Unlisten(IUnknown* element) {
  if (auto source = As<IVuEventSource>(element)) source->RemoveEventListener(this, VU_ALL_EVENTS);
}

// ---- local heads --------------------------------------------------------------------------------

long CCustomGroupHeadWndLogic::GetHistoryHeads(IKwArray** out) {
  *out = nullptr;
  ComPtr<IKwArray> kept;
  if (!Util::Data::CreateKwArray(kept.put())) return 0;
  ComPtr<IKwArray> history;
  const long count = Util::Group::CHead(m_dwGroupUin).GetHistoryArray(history.put());
  for (long i = count - 1; history && i >= 0; --i) {
    ComPtr<IKwData> entry, copy;
    if (FAILED(history->GetData(i, entry.put())) || !entry || !Util::Data::CreateKwData(copy.put())) continue;
    entry->CopyTo(copy.get());
    GroupHeadRecord record(copy.get());
    CKwStringW path;
    if (record.IsCustomHead() && record.GetImagePath(path)) kept->AppendData(copy.get());
  }
  long kept_count = 0;
  kept->GetCount(&kept_count);
  *out = kept.Detach();
  return kept_count;
}

long CCustomGroupHeadWndLogic::GetSystemHeads(IKwArray** out) {
  *out = nullptr;
  ComPtr<IKwArray> heads;
  if (!Util::Data::CreateKwArray(heads.put())) return 0;
  const bool campus = Util::Group::IsCampusGroup(m_dwGroupUin) != FALSE;
  for (WORD index = 0; index <= 4; ++index) {
    if (index == 4 && !campus) break;
    ComPtr<IKwData> head;
    if (!Util::Data::CreateKwData(head.put())) continue;
    GroupHeadRecord record(head.get());
    record.SetSystemHead(m_dwGroupUin, index);
    CKwStringW path;
    if (record.GetImagePath(path)) heads->AppendData(head.get());
  }
  long count = 0;
  heads->GetCount(&count);
  *out = heads.Detach();
  return count;
}

void CCustomGroupHeadWndLogic::AddHeadListSection(const char16_t* titleId, IKwArray* heads, DWORD maxCount,
                                                  IVuElement* parent) {
  ComPtr<IVuElement> section;
  if (FAILED(CreateVuElementByDumlEx(MarkupPath(u"ctrlHeadList").GetString(), section.put(), parent, nullptr)) ||
      !section)
    return;
  auto stackPanel = Find<IVuPanel>(section.get(), u"stackPanel");
  if (!stackPanel) return;
  ComPtr<ICustomGroupHeadContainer> grid = NewHeadGrid();
  if (!grid) return;
  if (FAILED(grid->Create(stackPanel.get(), 0))) return;
  FitWidthToParent(grid.get(), stackPanel.get());
  grid->SetSink(this, maxCount);
  grid->SetMargins(RECT{2, 3, 0, 0});
  grid->AddHeads(heads);
  if (auto title = Find<IVuLabel>(section.get(), u"stTitle")) {
    DWORD count = 0;
    grid->GetCount(&count);
    CFmtString fmt;
    fmt.PropertyLong(u"NUM", static_cast<LONG>(count), u"%d");
    title->SetText(CKwBSTR(fmt.DoFormat(LoadBundleString(titleId))));
  }
  SIZE size{};
  stackPanel->GetSize(&size);
  section->SetSize(size);
}

// ---- preview and OK -----------------------------------------------------------------------------

void CCustomGroupHeadWndLogic::ResetPreview() {
  if (!m_preview) return;
  m_preview->SetImageFile(CKwBSTR(Util::Group::GetGroupHeadFile(m_dwGroupUin, 0)));
  DWORD decoration = 0;
  ComPtr<IKwData> info;
  if (Util::Group::GetGroupBasicInfo(m_dwGroupUin, info.put()) && info) {
    DWORD levelFlag = 0;
    info->GetDWord(u"dwLevelFlag", &levelFlag);
    const DWORD grade = Util::Group::CGroupGrade::GetGradeType(levelFlag);
    if (grade >= 1 && grade <= 3) decoration = kDecorated;
  }
  m_preview->SetDecoration(decoration);
  m_preview->SetItemData(nullptr);  // nothing for OK to apply until the user picks a head
  m_preview->Invalidate(0);
}

void CCustomGroupHeadWndLogic::Preview(IKwData* head, BOOL bDecorate) {
  CKwStringW path;
  if (!m_preview || !GroupHeadRecord(head).GetImagePath(path)) return;
  m_preview->SetImageFile(CKwBSTR(path));
  m_preview->SetDecoration(bDecorate ? kDecorated : 0);
  m_preview->SetItemData(head);
  m_preview->Invalidate(0);
  if (m_btnOK) m_btnOK->SetEnabled(TRUE);
}

void CCustomGroupHeadWndLogic::OnClickOK() {
  if (!m_preview) return;
  ComPtr<IKwData> head;
  if (FAILED(m_preview->GetItemData(head.put())) || !head) return;
  GroupHeadRecord record(head.get());
  if (record.IsCustomHead()) {
    const DWORD type = record.GetHeadType();
    const Util::Group::CHead rights(m_dwGroupUin);
    const BOOL allowed =
        (type == kHeadTypeLocal || type == kHeadTypeUnknown) ? rights.CanUploadHead() : rights.CanUseSrvPushHead();
    if (!allowed) {
      ShowRejectBubble(type);
      return;
    }
    ReportClick(type == kHeadTypeLocal ? kHeadClickLocal : kHeadClickCustom);
  } else {
    ReportClick(kHeadClickSystem);
  }
  if (m_pOwner) m_pOwner->ChangeHead(m_dwGroupUin, head.get());
}

void CCustomGroupHeadWndLogic::ShowRejectBubble(DWORD type) {
  if (m_bubble) {
    m_bubble->Close();
    m_bubble.reset();
  }
  m_linkBeAdvGroup.reset();
  m_linkLearnGroupLevel.reset();
  ComPtr<IVuBubbleTip> bubble;
  if (!m_btnOK || !CreatePlatformObject(IVuBubbleTip::iid, IVuBubbleTip::iid, bubble.put_void()) || !bubble ||
      FAILED(bubble->Create(m_btnOK.get(), 0)))
    return;
  m_bubble = bubble;
  bubble->SetIcon(CKwBSTR(Util::Misc::GetTipIconFile(2)));
  bubble->SetText(
      CKwBSTR(LoadBundleString(type == kHeadTypeListed ? u"CustomGroupHead_BubbleTip1" : u"CustomGroupHead_BubbleTip2")));
  ComPtr<IVuElement> content;
  if (FAILED(CreateVuElementByDumlEx(MarkupPath(u"BubbleTipDoubleLink_Control").GetString(), content.put(), nullptr,
                                     nullptr)) ||
      !content)
    return;
  content->FindChild(CKwBSTR(u"BeAdvGroup"), m_linkBeAdvGroup.put());
  content->FindChild(CKwBSTR(u"LearnGroupLevel"), m_linkLearnGroupLevel.put());
  Listen(m_linkBeAdvGroup.get(), kEventBubbleLink);
  Listen(m_linkLearnGroupLevel.get(), kEventBubbleLink);
  bubble->SetContent(content.get());
  if (type == kHeadTypeListed)
    if (auto label = As<IVuLabel>(m_linkLearnGroupLevel.get())) label->SetHidden(TRUE);
  bubble->SetAutoClose(6000);
  bubble->SetArrowAnchor(CKwBSTR(u"BOTTOMRIGHT"));
  RECT rect{};
  m_btnOK->GetScreenRect(&rect);
  bubble->SetPosition(rect.left + 7, rect.top + 2);
  bubble->Show(5);
}

// ---- links and buttons --------------------------------------------------------------------------

void CCustomGroupHeadWndLogic::OnClickNeedToKnow() {
  OnReportLiteral(kPerfSource, kPerfLineNeedToKnow, u"CCustomGroupHeadWndLogic::OnVuEvent_ClickNeedToKnow",
                  u"7EFF24D8-B249-4892-ACD7-885D5467CB42");
  OpenServerAddress(LoadBundleString(u"GoupHead_NeedToKnow_Url"), 5, u"");
}

void CCustomGroupHeadWndLogic::OnClickBeAdvGroupLink() {
  OnReportLiteral(kPerfSource, kPerfLineBeAdvGroup, u"CCustomGroupHeadWndLogic::OnVuEvent_ClickBeAdvGroupLink",
                  u"0EE31843-3F0C-4C37-929B-410BFB717E5C");
  if (m_bubble) m_bubble->Show(0);
  OpenServerAddress(LoadBundleString(u"GoupHead_BeAdvGroup_Url"), 5, u"");
}

void CCustomGroupHeadWndLogic::OnClickVipHeadMore() {
  CFmtString fmt;
  Util::URL::GetSignFmt(fmt);
  fmt.PropertyDWord(u"WHERE", 675, u"%lu");
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"MxVip_VipURL"));
  const CKwStringW icon = PathKeySysres() + u"vip\\vip_head.png";
  OpenServerAddressWithWnd(url, 7, u"", 640, 525, LoadBundleString(u"VipIeWnd_Title"), nullptr, 0, icon.GetString(), 5,
                           nullptr, AddressCarries::Sign);
}

void CCustomGroupHeadWndLogic::OnClickCancel() {
  SetWaiting(FALSE);
  DWORD code = 0;
  if (m_window) ComPtr<IVuFrame>(m_window)->CloseFrame(&code);
}

void CCustomGroupHeadWndLogic::OnWindowClosed() {
  if (m_pOwner) {
    ICustomGroupHeadWndMgr* owner = m_pOwner;
    m_pOwner = nullptr;
    owner->OnWndClosed(m_dwGroupUin);
  }
  Unlisten(m_window.get());
  for (IUnknown* e : std::initializer_list<IUnknown*>{m_prompt.get(), m_btnUpload.get(), m_btnOK.get(),
                                                       m_btnCancel.get(), m_vipHeadMore.get(), m_tabCtrl.get(),
                                                       m_linkBeAdvGroup.get(), m_linkLearnGroupLevel.get()})
    Unlisten(e);
  m_window.reset();
  m_prompt.reset();
  m_btnUpload.reset();
  m_btnOK.reset();
  m_btnCancel.reset();
  m_vipHeadMore.reset();
  m_preview.reset();
  m_tabContainer.reset();
  m_tabCtrl.reset();
  m_dynHeads.reset();
  m_classicHeads.reset();
  m_dynPage.reset();
  m_classicPage.reset();
  m_dynPending.clear();
  m_classicPending.clear();
  m_bubble.reset();
}

void CCustomGroupHeadWndLogic::ReleaseElements() {
  m_pOwner = nullptr;  // the owner is not told from our destructor
  OnWindowClosed();
  m_clientArea.reset();
  m_linkBeAdvGroup.reset();
  m_linkLearnGroupLevel.reset();
}

// ---- server head pages --------------------------------------------------------------------------

void CCustomGroupHeadWndLogic::InitVipHeadTab() {
  IVuFrame* root = m_window.get();
  m_tabContainer = Find<IVuVisualElement>(root, u"TabContainer");
  m_tabCtrl = Find<IVuTabCtrl>(root, u"VIPHeadTabCtrl");
  if (!m_tabCtrl) return;  // no server heads without the tab control
  if (auto container = As<IVuElement>(m_tabContainer.get())) m_tabCtrl->SetPageContainer(container.get());
  Listen(m_tabCtrl.get(), kEventTabPageShown);
  Listen(m_tabCtrl.get(), kEventTabButtonPushed);
  for (const char16_t* name : {u"ClassicHeadButton", u"DynHeadButton"})
    if (auto button = Find<IVuTabButton>(m_tabCtrl.get(), name)) button->SetState(3);
}

HRESULT CCustomGroupHeadWndLogic::OnTabPageChanged(IKwData* param) {
  ComPtr<IVuVisualElement> page;
  if (!param || FAILED(param->GetInterface(u"pTabPage", IVuVisualElement::iid, page.put_void())) || !page) return S_OK;
  const CKwStringW name = NameOf(page.get());
  auto pageElement = As<IVuElement>(page.get());
  if (name == kDynamicPage && !m_dynHeads)
    BuildHeadStackPage(pageElement.get(), m_dynPage, m_dynHeads, m_dynPending);
  else if (name == kClassicPage && !m_classicHeads)
    BuildHeadStackPage(pageElement.get(), m_classicPage, m_classicHeads, m_classicPending);
  return S_OK;
}

void CCustomGroupHeadWndLogic::BuildHeadStackPage(IVuElement* page, ComPtr<IVuElement>& pageElement,
                                                  ComPtr<ICustomGroupHeadContainer>& container,
                                                  std::vector<ComPtr<IKwData>>& pending) {
  ComPtr<IVuElement> built;
  if (FAILED(CreateVuElementByDumlEx(MarkupPath(u"HeadStack_Control").GetString(), built.put(), page, nullptr)) ||
      !built)
    return;
  pageElement = built;
  if (auto tile = Find<IVuVisualElement>(built.get(), u"HeadTileFrame")) tile->SetHidden(TRUE);
  auto stack = Find<IVuPanel>(built.get(), u"HeadStack");
  if (!stack) return;
  stack->SetMargins(RECT{4, 0, 0, 0});
  ComPtr<ICustomGroupHeadContainer> grid = NewHeadGrid();
  if (!grid) return;
  grid->SetAnchor(CKwBSTR(u"TOPLEFT,RIGHT"));
  if (FAILED(grid->Create(stack.get(), 0))) return;
  FitWidthToParent(grid.get(), stack.get());
  grid->SetSink(this, kServerPageMax);
  grid->UpdateHeight();
  grid->SetMargins(RECT{0, 0, 0, 0});
  container = grid;
  // The heads the index logic delivered before the page was first shown (a cached index gives
  // them all at once) belong on it too.
  if (pending.empty()) return;
  for (const auto& head : pending) grid->AddHead(head.get());
  pending.clear();
  grid->UpdateHeight();
  FitPageToHeads(built.get());
}

void CCustomGroupHeadWndLogic::FitPageToHeads(IVuElement* page) {
  if (!page) return;
  if (auto stack = Find<IVuPanel>(page, u"HeadStack")) {
    SIZE size{};
    stack->GetSize(&size);
    page->SetSize(size);
  }
}

HRESULT CCustomGroupHeadWndLogic::OnTabButtonPushed(IUnknown* element, IKwData* param) {
  if (!As<IVuTabCtrl>(element) || !param) return S_OK;
  DWORD pushed = 0;
  ReadKwFlag(param, u"bPushed", &pushed);
  ComPtr<IVuTabButton> button;
  if (!pushed || FAILED(param->GetInterface(u"pTabButton", IVuTabButton::iid, button.put_void())) || !button)
    return E_FAIL;
  ComPtr<IVuElement> page;
  param->GetInterface(u"pTabPage", IVuElement::iid, page.put_void());
  IVuElement* target = NameOf(page.get()) == kDynamicPage ? m_dynPage.get() : m_classicPage.get();
  if (auto control = As<IVuControl>(target)) control->SetFocus();
  return S_OK;
}

HRESULT CCustomGroupHeadWndLogic::OnCallback(LONG result, IKwData* data) {
  if (!data || result != kResultSuccess) return E_FAIL;
  BYTE action = 0;
  data->GetByte(u"cActionType", &action);
  if (action == 1) {
    if (m_dynHeads) m_dynHeads->Clear();
    if (m_classicHeads) m_classicHeads->Clear();
    m_dynPending.clear();
    m_classicPending.clear();
    return S_OK;
  }
  BYTE headType = 1;
  data->GetByte(u"cHeadType", &headType);
  const bool dynamic = headType == 1;
  ICustomGroupHeadContainer* grid = dynamic ? m_dynHeads.get() : m_classicHeads.get();
  IVuElement* page = dynamic ? m_dynPage.get() : m_classicPage.get();
  if (!grid) {
    // Kept for the page, which shows no more than its grid takes.
    auto& pending = dynamic ? m_dynPending : m_classicPending;
    if (pending.size() < kServerPageMax) pending.emplace_back(data);
    return S_OK;
  }
  grid->AddHead(data);
  grid->UpdateHeight();
  FitPageToHeads(page);
  return S_OK;
}

// ---- local upload -------------------------------------------------------------------------------

void CCustomGroupHeadWndLogic::OnClickUpload() {
  if (!m_window) return;
  HWND parent = nullptr;
  m_window->GetHwnd(&parent);
  CKwFileDialog dialog(TRUE, nullptr, nullptr, nullptr, kFileDialogFlags,
                       LoadBundleString(u"GroupCustomHead_SelectFileFilter"), parent, 1, nullptr);
  if (dialog.DoModal() != 1) return;
  const CKwStringW source = PathKeyOSRoot() + dialog.GetFileFullName();
  ComPtr<IKwData> head;
  if (!Util::Data::CreateKwData(head.put()) || !head) return;
  CKwStringW converted;
  if (!LoadLocalHeadFile(source, converted)) return;
  GroupHeadRecord(head.get()).SetLocalHead(converted);
  Preview(head.get(), TRUE);
}

bool CCustomGroupHeadWndLogic::LoadLocalHeadFile(const CKwStringW& source, CKwStringW& converted) {
  auto box = [this](const char16_t* textId) {
    Util::Misc::MessageBoxW(m_window.get(), LoadBundleString(textId), LoadBundleString(u"CF_MESSAGE_TITLE"),
                            kBoxWarning);
  };
  CHeadImageFrames frames;
  const int loaded = frames.Load(source);
  if (loaded != kHeadLoadOk) {
    // A file that cannot be used changes nothing: the earlier head stays previewed and on disk.
    box(LocalHeadErrorTextId(loaded));
    return false;
  }
  frames.SetTargetSize(kHeadImageSide, kHeadImageSide);
  const char16_t* extension = frames.GetFrameType() == CXIMAGE_FORMAT_GIF ? u".gif" : u".bmp";
  // Converted under a name no file has yet, so that the earlier head stays whole until this one is.
  CKwStringW target;
  for (DWORD tick = kw::GetTickCount();; ++tick) {
    target.Format(u"%s\\%u.bmp", PathKeyGlobalSysTemp().GetString(), tick);
    target += extension;
    tagKwFileStatus status;
    if (target != m_strTempFile && !FS::IsFileExist(target.GetString()) && !FS::GetStatus(target.GetString(), status))
      break;
  }
  if (!SaveConvertedHead()(frames, target)) {
    if (FS::IsFileExist(target.GetString())) FS::DeleteFileW(target.GetString());
    box(LocalHeadErrorTextId(kHeadLoadNotConverted));
    // The preview may show the earlier conversion; nothing is left for OK to send by mistake.
    ResetPreview();
    if (m_btnOK) m_btnOK->SetEnabled(FALSE);
    return false;
  }
  if (!m_strTempFile.IsEmpty() && FS::IsFileExist(m_strTempFile.GetString()))
    FS::DeleteFileW(m_strTempFile.GetString());
  m_strTempFile = target;
  converted = target;
  return true;
}
