/*
 * Builds one collapsible page of the tip card and drives the content control inside it. Create
 * runs once: it loads the page, sets up the header, creates the control as a child of the page and
 * docks the result last. Any failure after the parent is stored goes through DropPage, which
 * leaves the object ready for another Create. Afterwards BindAccount passes the group to the
 * control, and SetState or a header click shows or hides the control. The toggle of the drop-down
 * button is the only record of whether the page is expanded.
 */
#include "GroupTips/GroupTipRichPageLogic.h"

#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/RecordFields.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "GroupTips/GroupTipsJumpUrl.h"
#include "kw/rbutil/SignAndUrl.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupTipRichPageLogic, CGroupTipRichPageLogic);

namespace {

using kw::ComPtr;

constexpr DWORD kClick = 1;
constexpr DWORD kParentDestroy = 0x1002;
constexpr DWORD kJumpUrlLevel = 7;
constexpr int kDockTop = 2;
constexpr LONG kLinkOffsetWithoutIcon = 7;
constexpr LONG kLinkOffsetWithIcon = 32;

// A link that leads nowhere looks like plain text.
void SetClickable(IVuElement* element, bool clickable) {
  element->SetCursor(CKwBSTR(clickable ? u"hand" : u"arrow"));
  element->SetInactive(clickable ? FALSE : TRUE);
}

}  // namespace

HRESULT CGroupTipRichPageLogic::BindAccount(DWORD dwGroupUin, DWORD* pdwLatest) {
  if (dwGroupUin == 0) return E_FAIL;
  // Stored before the control is bound, so the header links follow the new group even if the
  // control fails or has nothing to show.
  m_dwGroupUin = dwGroupUin;
  if (!m_control) return E_FAIL;
  // A since time of 0 asks for feeds of any age. The control's result goes back unchanged, so a
  // caller can also get S_FALSE, as CGroupShareTipCtrl returns when it shows no row.
  return m_control->BindAccount(dwGroupUin, pdwLatest, 0, nullptr);
}

HRESULT CGroupTipRichPageLogic::Create(IVuElement* parent, IVuElement* control, IKwData* header) {
  KW_LOG_FORMAT(u"CGroupTipRichPageLogic::Create", LogLevel::Info, LogTag::GroupTips, u"%s",
                CKwStringW(u"CGroupTipRichPageLogic::Create"));
  if (!parent || !control || !header) return E_INVALIDARG;
  // A page is built once; a second build would dock a second header.
  if (m_page) return E_FAIL;
  m_parent = parent;
  m_vuEvents.AddListener(parent, kParentDestroy, &CGroupTipRichPageLogic::OnParentDestroy);

  if (!GetElementByName(parent, CKwBSTR(u"MainDockPanel"), m_dockPanel.put())) {
    DropPage();
    return E_FAIL;
  }
  const CKwStringW path = PathKeyPlatformDuml() + u"GroupTips\\GroupTips.xml|sp_RichPage";
  ComPtr<IVuElement> page;
  if (FAILED(CreateVuElementByDumlEx(path.GetString(), page.put(), nullptr, nullptr)) || !page ||
      FAILED(page->QueryInterface(IVuPanel::iid, m_page.put_void())) || !m_page) {
    // m_page is still null on this path, so DropPage would not close the page that was just
    // created.
    if (page) page->Close();
    DropPage();
    return E_FAIL;
  }
  // The order matters: the header setup and the control both need m_page, the control as its
  // parent. m_control is set only after the control has been created.
  if (!SetUpHeader(header) || FAILED(control->Create(m_page.get(), 0)) ||
      FAILED(control->QueryInterface(IGroupTipInternalCtrl::iid, m_control.put_void())) || !m_control) {
    DropPage();
    return E_FAIL;
  }

  ComPtr<IKwData> layout;
  if (!Util::Data::CreateKwData(layout.put()) || !layout) {
    DropPage();
    return E_FAIL;
  }
  // Docking comes last, so a page whose setup failed is never added to the card.
  layout->SetInt(u"dock", kDockTop);
  m_dockPanel->AddDockChild(m_page.get(), layout.get());
  m_dockPanel->Layout();
  return S_OK;
}

// The icon and the link are optional; the header frame and the drop-down button are required,
// because expanding depends on them. Returns false if one of those two is missing.
bool CGroupTipRichPageLogic::SetUpHeader(IKwData* header) {
  if (!m_page || !header) return false;
  const CKwStringW text = Field::Str(header, GroupTipPageHeader::strRichPageProfileText);
  m_profileUrl = Field::Str(header, GroupTipPageHeader::strRichPageProfileUrl);
  const CKwStringW iconPath = Field::Str(header, GroupTipPageHeader::strRichPageIconPath);
  m_iconUrl = Field::Str(header, GroupTipPageHeader::strRichPageIconUrl);
  m_page->SetText(CKwBSTR(text));

  if (GetElementByName(m_page.get(), CKwBSTR(u"PluginIcon_Btn"), m_iconButton.put())) {
    if (iconPath.IsEmpty()) {
      m_iconButton->SetHidden(TRUE);
    } else {
      m_iconButton->SetHidden(FALSE);
      m_iconButton->SetIcon(CKwBSTR(iconPath));
      // An icon can be shown without an address; it then gets the arrow cursor and is inactive.
      SetClickable(m_iconButton.get(), !m_iconUrl.IsEmpty());
    }
  }
  if (GetElementByName(m_page.get(), CKwBSTR(u"ProfileLink_Rs"), m_profileLink.put())) {
    m_profileLink->SetText(CKwBSTR(text));
    // The link starts at 32 when an icon path is given and at 7 otherwise, so that it moves left
    // when there is no icon.
    m_profileLink->SetLeftOffset(iconPath.IsEmpty() ? kLinkOffsetWithoutIcon : kLinkOffsetWithIcon);
    SetClickable(m_profileLink.get(), !m_profileUrl.IsEmpty());
  }
  if (!GetElementByName(m_page.get(), CKwBSTR(u"PluginProfile_Frame"), m_headerFrame.put())) return false;
  if (!GetElementByName(m_page.get(), CKwBSTR(u"DropDown_Btn"), m_dropDown.put())) return false;

  // Listeners are added only after the required elements were found.
  m_vuEvents.AddListener(m_headerFrame.get(), kClick, &CGroupTipRichPageLogic::OnClickHeader);
  if (m_iconButton)
    m_vuEvents.AddListenerWithInfo(m_iconButton.get(), kVuEventClick, &CGroupTipRichPageLogic::OnClickIcon);
  if (m_profileLink) m_vuEvents.AddListener(m_profileLink.get(), kClick, &CGroupTipRichPageLogic::OnClickLink);
  return true;
}

void CGroupTipRichPageLogic::DropPage() {
  // The listeners go first, so closing the page cannot call back into a half-cleared object. The
  // page is closed while m_page still points to it, and resetting m_page is what lets Create run
  // again.
  m_vuEvents.RemoveAll();
  if (m_page) m_page->Close();
  m_control = nullptr;
  m_headerFrame = nullptr;
  m_iconButton = nullptr;
  m_profileLink = nullptr;
  m_dropDown = nullptr;
  m_page = nullptr;
  m_dockPanel = nullptr;
  m_parent = nullptr;
  m_iconUrl.Empty();
  m_profileUrl.Empty();
}

// Fails before a successful Create and for an unknown state. Hiding leaves the toggle alone, while
// the other two states set it explicitly.
HRESULT CGroupTipRichPageLogic::SetState(DWORD state) {
  if (!m_page) return E_FAIL;
  switch (state) {
    case GroupTipPageState::kHidden:
      m_page->SetHidden(TRUE);
      return S_OK;
    case GroupTipPageState::kCollapsed:
      m_page->SetHidden(FALSE);
      SetExpanded(FALSE);
      return S_OK;
    case GroupTipPageState::kExpanded:
      m_page->SetHidden(FALSE);
      SetExpanded(TRUE);
      return S_OK;
    default:
      return E_FAIL;
  }
}

// Sets the button and the control together so that they cannot disagree. The control's height
// changes the page, so the dock panel is laid out first and then the parent around it.
void CGroupTipRichPageLogic::SetExpanded(BOOL expand) {
  if (!m_control || !m_dropDown) return;
  m_dropDown->SetToggle(expand);
  m_control->SetHidden(expand ? FALSE : TRUE);
  if (m_dockPanel) m_dockPanel->Layout();
  if (m_parent) m_parent->Layout();
}

HRESULT CGroupTipRichPageLogic::OnParentDestroy(IKwData*) { return S_OK; }

HRESULT CGroupTipRichPageLogic::OnClickHeader(IKwData*) {
  if (!m_dropDown) return S_OK;
  // Reads the state back from the button and inverts it, so a click also works correctly after
  // SetState.
  BOOL expanded = FALSE;
  m_dropDown->GetToggle(&expanded);
  SetExpanded(expanded ? FALSE : TRUE);
  return S_OK;
}

HRESULT CGroupTipRichPageLogic::OnClickIcon(DWORD, IUnknown*, IKwData*) {
  OpenJumpUrl(m_iconUrl);
  return S_OK;
}

HRESULT CGroupTipRichPageLogic::OnClickLink(IKwData*) {
  OpenJumpUrl(m_profileUrl);
  return S_OK;
}

void CGroupTipRichPageLogic::OpenJumpUrl(const CKwStringW& target) {
  // The handlers stay attached even when the header brought no address, so an empty target ends
  // here.
  if (target.IsEmpty()) return;
  const CKwStringW url = BuildJumpFromTipsUrl(m_dwGroupUin, target);
  OpenServerAddress(url, kJumpUrlLevel, u"", AddressCarries::Sign);
}
