/*
 * Fills the fixed top part of the tip card and answers the clicks on it. Create looks up the
 * elements by name in the parent and hooks the clickable ones; an element the markup lacks stays
 * null, and the code that fills the page skips it. BindAccount stores the group first, then
 * replaces or clears what the page shows, so nothing of the previous group remains. The click
 * handlers work from that stored group, not from the displayed texts. When the parent is destroyed
 * the element pointers are dropped, and a later bind finds nothing to fill.
 */
#include "GroupTips/GroupTipBasicPageLogic.h"

#include "Frame/BundleString.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/RecordFields.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupConfigFrameMgr.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupGrade.h"
#include "kw/basalt/GroupSettings.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/SignAndUrl.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupTipBasicPageLogic, CGroupTipBasicPageLogic);

namespace {

using kw::ComPtr;

constexpr DWORD kClick = 1;
constexpr DWORD kParentDestroy = 0x1002;
constexpr DWORD kClassUrlLevel = 5;
constexpr DWORD kLevelUrlLevel = 0;
constexpr DWORD kSmallLevelIcon = 1;

// The three setters accept null, so callers need not check whether the markup has the element.
void SetText(IVuLabel* label, const CKwStringW& text) {
  if (label) label->SetText(CKwBSTR(text));
}
void SetTip(IVuElement* element, const CKwStringW& tip) {
  if (element) element->SetTip(CKwBSTR(tip));
}
void SetImage(IVuImage* image, const CKwStringW& path) {
  if (image) image->SetImageFile(CKwBSTR(path));
}

}  // namespace

// Only a null parent is an error; missing child elements are tolerated and still give S_OK. The
// parent has to outlast no call here, since its destroy event makes the page let go of it.
HRESULT CGroupTipBasicPageLogic::Create(IVuElement* parent, DWORD) {
  if (!parent) return E_INVALIDARG;
  m_parent = parent;
  m_vuEvents.AddListener(parent, kParentDestroy, &CGroupTipBasicPageLogic::OnParentDestroy);
  GetElementByName(parent, CKwBSTR(u"stImage"), m_gradeImage.put());
  GetElementByName(parent, CKwBSTR(u"stNameAndCode"), m_nameAndCode.put());
  GetElementByName(parent, CKwBSTR(u"stMemo"), m_memo.put());
  GetElementByName(parent, CKwBSTR(u"stProp"), m_gradeText.put());
  GetElementByName(parent, CKwBSTR(u"stClass"), m_class.put());
  GetElementByName(parent, CKwBSTR(u"imgLevel"), m_levelIcon.put());
  if (m_nameAndCode)
    m_vuEvents.AddListenerByName(parent, u"stNameAndCode", kClick, &CGroupTipBasicPageLogic::OnClickNameAndCode);
  if (m_class) m_vuEvents.AddListenerByName(parent, u"stClass", kClick, &CGroupTipBasicPageLogic::OnClickClass);
  if (m_levelIcon)
    m_vuEvents.AddListenerWithInfoByName(parent, u"imgLevel", kVuEventClick, &CGroupTipBasicPageLogic::OnClickLevel);
  return S_OK;
}

// A group number of 0 is refused before anything changes, so the page keeps its current group.
// Otherwise E_FAIL means the group itself was not found and the page was emptied. Missing basic
// information or a missing level icon only leaves that part empty, and the result is still S_OK.
HRESULT CGroupTipBasicPageLogic::BindAccount(DWORD dwGroupUin) {
  if (dwGroupUin == 0) return E_INVALIDARG;
  m_dwGroupUin = dwGroupUin;
  // Whatever fails below, the page may still show the group bound before: none of it may stay.
  ComPtr<IKwGroupListService> groups;
  ComPtr<IKwGroup> group;
  if (!GetPlatformService(IKwGroupListService::iid, groups.put()) || !groups ||
      FAILED(groups->GetGroup(dwGroupUin, group.put())) || !group) {
    ClearGroupTexts();
    ClearLevelIcon();
    return E_FAIL;
  }

  ComPtr<IKwData> info;
  if (FAILED(group->GetBasicInfo(info.put())) || !info) {
    // Only the texts and pictures taken from the basic information are cleared; the level icon has
    // its own source and is still tried below.
    ClearGroupTexts();
  } else {
    const CKwStringW name = Field::Str(info.get(), u"strGroupName");
    DWORD code = 0;
    groups->GetGroupCode(dwGroupUin, &code);
    CKwStringW nameAndCode;
    // A group without a name shows its bare code: code 12345 gives "12345". With a name, the
    // bundle's format decides how name and code are combined.
    if (name.IsEmpty()) {
      nameAndCode.Format(u"%lu", code);
    } else {
      CFmtString fmt;
      fmt.PropertyStr(u"NAME", name.GetString());
      fmt.PropertyDWord(u"CODE", code);
      nameAndCode = fmt.DoFormat(LoadBundleString(u"Format_GroupNameAndCode"));
    }
    if (m_nameAndCode) {
      CFmtString tip;
      // The tip wraps the finished text, so it also follows the case where only the code is shown.
      tip.PropertyStr(u"NAMEANDCODE", nameAndCode.GetString());
      SetText(m_nameAndCode.get(), nameAndCode);
      SetTip(m_nameAndCode.get(), tip.DoFormat(LoadBundleString(u"Tips_GroupNameAndCode")));
    }

    const CKwStringW memo = Field::Str(info.get(), u"strGroupMemo");
    SetText(m_memo.get(), memo);
    // The memo is its own tip, which keeps the full text readable where the label has no room for
    // it.
    SetTip(m_memo.get(), memo);

    const DWORD levelFlag = Field::DWord(info.get(), u"dwLevelFlag");
    SetImage(m_gradeImage.get(), Util::Group::CGroupGrade::GetMiniCardImageFile(levelFlag));
    SetText(m_gradeText.get(), Util::Group::CGroupGrade::GetPropText(levelFlag));

    const CKwStringW className = Util::Group::GetGroupClassName(Field::DWord(info.get(), u"dwGroupClassEx"));
    if (m_class) {
      SetText(m_class.get(), className);
      // The label can be reused for another group, so both branches set the enabled state and the
      // tip; setting them in one branch only would carry the old state over.
      if (!className.IsEmpty()) {
        CFmtString tip;
        tip.PropertyStr(u"CLASS", className.GetString());
        m_class->SetEnabled(TRUE);
        SetTip(m_class.get(), tip.DoFormat(LoadBundleString(u"Tips_GroupClass")));
      } else {
        m_class->SetEnabled(FALSE);
        SetTip(m_class.get(), CKwStringW());
      }
    }
  }

  // Cleared before the lookup, because a failed lookup sets nothing and the icon of the previous
  // group would remain.
  ClearLevelIcon();
  if (m_levelIcon) {
    CKwStringW icon, tip;
    if (SUCCEEDED(Util::Group::GetGroupLevelIconInfo(dwGroupUin, kSmallLevelIcon, &icon, &tip))) {
      SetImage(m_levelIcon.get(), icon);
      SetTip(m_levelIcon.get(), tip);
    }
  }
  return S_OK;
}

// Must cover whatever the basic information branch of BindAccount fills. An element added there
// and not here would keep the previous group's content after a failure.
void CGroupTipBasicPageLogic::ClearGroupTexts() {
  const CKwStringW empty;
  SetText(m_nameAndCode.get(), empty);
  SetTip(m_nameAndCode.get(), empty);
  SetText(m_memo.get(), empty);
  SetTip(m_memo.get(), empty);
  SetImage(m_gradeImage.get(), empty);
  SetText(m_gradeText.get(), empty);
  // m_class is called directly for SetEnabled, which has no null-tolerant helper like the setters.
  if (m_class) {
    SetText(m_class.get(), empty);
    m_class->SetEnabled(FALSE);
    SetTip(m_class.get(), empty);
  }
}

void CGroupTipBasicPageLogic::ClearLevelIcon() {
  SetImage(m_levelIcon.get(), CKwStringW());
  SetTip(m_levelIcon.get(), CKwStringW());
}

void CGroupTipBasicPageLogic::DropElements() {
  m_gradeImage = nullptr;
  m_nameAndCode = nullptr;
  m_memo = nullptr;
  m_gradeText = nullptr;
  m_class = nullptr;
  m_levelIcon = nullptr;
}

// Releases the elements together with the parent, so that no pointer into the destroyed tree is
// used by a later bind.
HRESULT CGroupTipBasicPageLogic::OnParentDestroy(IKwData*) {
  DropElements();
  m_parent = nullptr;
  return S_OK;
}

// Opens the settings window on its group information page for the bound group. If the service or
// the request object is not available, the click does nothing and still reports S_OK.
HRESULT CGroupTipBasicPageLogic::OnClickNameAndCode(IKwData*) {
  ComPtr<IGroupConfigFrameMgr> config = GetService<IGroupConfigFrameMgr>();
  if (!config) return S_OK;
  ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put()) || !request) return S_OK;
  request->SetDWord(GroupConfigFrameRequest::dwGroupSvrID, m_dwGroupUin);
  request->SetInt(GroupConfigFrameRequest::nPage, GroupConfigFrameRequest::kPageGroupInfo);
  request->SetInt(GroupConfigFrameRequest::nMode, GroupConfigFrameRequest::kModeNormal);
  config->ShowGroupConfigFrame(request.get());
  return S_OK;
}

HRESULT CGroupTipBasicPageLogic::OnClickClass(IKwData*) {
  CFmtString fmt;
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin());
  fmt.PropertyStr(u"KEY", Util::Misc::Get32ByteValueAddedSign().GetString());
  fmt.PropertyDWord(u"GUIN", m_dwGroupUin);
  // The class is read at the time of the click, so the address can carry a newer value than the
  // label shows.
  fmt.PropertyDWord(u"CLASS", Util::Group::CBasicInfo(m_dwGroupUin).GetClassValue());
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"GoupClass_Url"));
  OpenServerAddress(url, kClassUrlLevel, u"", AddressCarries::Sign);
  return S_OK;
}

HRESULT CGroupTipBasicPageLogic::OnClickLevel(DWORD, IUnknown*, IKwData*) {
  CFmtString fmt;
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin());
  fmt.PropertyStr(u"KEY", Util::Misc::Get32ByteValueAddedSign().GetString());
  fmt.PropertyDWord(u"GUIN", m_dwGroupUin);
  // The address takes both numbers of the group: GUIN is the stored one, GCODE is derived from it.
  fmt.PropertyDWord(u"GCODE", Util::Group::GetCodeByUin(m_dwGroupUin));
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"IDS_GROUP_LEVEL_JUMP_URL"));
  OpenServerAddress(url, kLevelUrlLevel, u"", AddressCarries::Sign);
  return S_OK;
}
