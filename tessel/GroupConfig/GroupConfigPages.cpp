// The settings window's information, settings and card pages: filling them, the role rules, the
// card save, the save replies, closing after a save and the level pages.
#include <vector>

#include "Frame/BundleString.h"
#include "Frame/KwLog.h"
#include "Frame/PlatformCore.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "GroupConfig/GroupConfigFrame.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupSettings.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupUrl.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/rbutil/SignFmt.h"
#include "kw/vu/VuWindows.h"

namespace {

using kw::ComPtr;

// The results are small negative numbers held in an unsigned type, so success is 0xFFFFFFFE and
// not 0. A test for zero or for a sign would misread a reply.
constexpr DWORD kResultSuccess = static_cast<DWORD>(-2);
constexpr DWORD kResultRefused = static_cast<DWORD>(-4);
constexpr DWORD kResultTimeout = static_cast<DWORD>(-5);
constexpr UINT kStyleWarning = 0x30;
constexpr DWORD kHeadDecoration = 0x72;
constexpr DWORD kCampusClassPage = 5;  // the page type of a campus group's class setting
// The same option lives in two places: UpdateGroupCard reads it from this bit of the identity
// byte, and SaveGroupCard writes it as kExOpNoCardEdit in dwExOp. In both, a set bit means that
// editing is not allowed.
constexpr BYTE kIdentityNoCardEdit = 0x08;
constexpr DWORD kExOpNoCardEdit = 2;

// Null data gives an empty string, so a reply that comes without data can still be passed in.
CKwStringW DataStr(IKwData* data, const char16_t* key) {
  CKwBSTR text;
  if (data) data->GetStr(key, text.put());
  return CKwStringW(text.View());
}

// This helper and the ones after it accept a null element, so the filling code need not test each
// control that a layout may lack.
void SetText(IVuEditCtrl* edit, const CKwStringW& text) {
  if (edit) edit->SetText(CKwBSTR(text));
}
template <class I>
void Hide(I* element, BOOL hidden) {
  if (element) element->SetHidden(hidden);
}
template <class I>
void Enable(I* element, BOOL enabled) {
  if (element) element->SetEnabled(enabled);
}
void ReadOnly(IVuEditCtrl* edit, BOOL readOnly) {
  if (edit) edit->SetReadOnly(readOnly);
}

CKwStringW Formatted(const char16_t* fmt, DWORD value) {
  CKwStringW text;
  text.Format(fmt, value);
  return text;
}

enum class Role { Owner, Manager, ShareHolder, Member };

}  // namespace

// Fills the window for its mode and then shows the page. For an existing group the data at hand is
// shown at once, and RefreshPages fills the pages again when the replies arrive.
HRESULT CGroupConfigFrame::UpdateGroupInfo() {
  if (m_mode == GroupConfigFrameRequest::kModeAddGroup) {
    if (!m_request) return E_FAIL;
    FillAddGroupMode();
  } else {
    UpdateGroupBasicInfo();
    FillMsgSettings();
    UpdateGroupCard();
    RefreshGroupName();
    // The loading element stands in for the member panel until UpdateGroupMemInfo has filled the
    // list and swaps the two back.
    Hide(m_loadingMem.get(), FALSE);
    Hide(m_memMgrPanel.get(), TRUE);
    // The member list is the members page's; its fill runs at the next idle time.
    if (m_idle) KwTimer::SetIdleCallback(m_idle.GetInterface(), 0);
  }
  // Until this is set RefreshPages leaves the pages alone, so a reply that arrives early cannot
  // fill them before this first fill.
  m_pageShown = true;
  SwitchPage();
  if (m_headImage) m_headImage->SetDecoration(kHeadDecoration);
  if (m_mode == GroupConfigFrameRequest::kModeAddGroup) return S_OK;
  // The role rules are applied after the fill and only in normal mode. In add-group mode
  // FillAddGroupMode has already locked the controls.
  if (m_mode == GroupConfigFrameRequest::kModeNormal) ApplyRoleRules();
  return S_OK;
}

// The values come from the request and not from GetGroup(). The caller has checked that m_request
// is set; it is used here without a test.
void CGroupConfigFrame::FillAddGroupMode() {
  IKwData* r = m_request.get();
  DWORD groupClass = 0, ownerUin = 0, localId = 0, level = 0;
  BYTE option = 0;
  r->GetDWord(u"dwGroupClass", &groupClass);
  r->GetByte(u"cGroupOption", &option);
  r->GetDWord(u"dwGroupOwnerUin", &ownerUin);
  r->GetDWord(u"dwGroupLocalID", &localId);
  r->GetDWord(u"dwGroupLevel", &level);
  const CKwStringW name = DataStr(r, u"strGroupName");
  SetText(m_edtName.get(), name);
  SetText(m_edtRemark.get(), DataStr(r, u"strGroupRemark"));
  // In this mode strMemo of the request goes into the finger memo box, and the memo box is
  // emptied.
  SetText(m_edtFinger.get(), DataStr(r, u"strMemo"));
  SetText(m_edtMemo.get(), CKwStringW());
  SetText(m_edtClass.get(), Util::Group::GetGroupClassName(groupClass));
  SetText(m_edtCreator.get(), Util::Account::GetAccountName(ownerUin));
  // This mode shows dwGroupLocalID in the number box, where UpdateGroupBasicInfo shows the group
  // code.
  SetText(m_edtNum.get(), Formatted(u"%lu", localId));
  // The radio group is selected by text, so the option byte is written as a decimal: 2 becomes
  // "2".
  if (m_radioCheck) m_radioCheck->SetValue(CKwBSTR(Formatted(u"%d", option)));
  // Must come before the image and the tag are set, since m_headImage is tested right after it.
  CreateHeadImage();
  if (m_headImage) {
    CKwStringW file, tag, second;
    Util::Group::CHead::GetSysDefaultHeadFile(level, file, 0);
    m_headImage->SetImageFile(CKwBSTR(file));
    Util::Group::CHead::GetLevelTagFile(level, tag, second);
    if (!tag.IsEmpty()) m_headImage->SetTagImage(CKwBSTR(tag), 0);
  }
  SetWindowTitle(name);
  for (IVuEditCtrl* e : {m_edtNum.get(), m_edtName.get(), m_edtRemark.get(), m_edtCreator.get(), m_edtClass.get(),
                         m_edtMemo.get(), m_edtFinger.get()})
    ReadOnly(e, TRUE);
  Enable(m_stSetClass.get(), FALSE);
  Enable(m_radioCheck.get(), FALSE);
  Hide(m_msgSetFrame.get(), TRUE);
  Hide(m_btnCard.get(), TRUE);
  Hide(m_btnMem.get(), TRUE);
  Enable(m_chkSaveToServer.get(), FALSE);
  if (Util::Group::IsCampusGroup(m_groupUin)) Hide(m_btnConfig.get(), TRUE);
  // Reset after the boxes have been filled, so that the fill does not count as an edit by the
  // user.
  m_memoChanged = m_fingerMemoChanged = 0;
  m_basicInfoChangeCount = m_remarkChangeCount = m_msgOptionChangeCount = m_joinOptionChangeCount = 0;
}

void CGroupConfigFrame::ApplyRoleRules() {
  // Both flags are cleared first, so without a group the user is treated as neither owner nor
  // manager.
  m_isManager = m_isOwner = FALSE;
  if (ComPtr<IKwGroup> group = GetGroup()) group->GetSelfRole(&m_isManager, &m_isOwner);
  const BOOL shareHolder = Util::Group::IsUinShareHolder(m_groupUin, Util::Contact::GetSelfUin());
  ReadOnly(m_edtNum.get(), TRUE);
  ReadOnly(m_edtCreator.get(), TRUE);
  ReadOnly(m_edtClass.get(), TRUE);
  // The first match wins, from owner to manager to shareholder, so a person with several roles
  // gets the rules of the highest. An owner who is also flagged as manager is handled as owner.
  const Role role = m_isOwner ? Role::Owner : m_isManager ? Role::Manager : shareHolder ? Role::ShareHolder : Role::Member;
  const BOOL editor = role != Role::Member;
  for (IVuEditCtrl* e : {m_edtName.get(), m_edtMemo.get(), m_edtFinger.get()}) ReadOnly(e, !editor);
  Enable(m_stSetClass.get(), editor);
  Hide(m_stackPanel.get(), !editor);
  switch (role) {
    case Role::Owner:
      // The delete and set-manager buttons are shown but disabled here; this method does not
      // enable them for any role.
      Hide(m_btnDelMem.get(), FALSE);
      Enable(m_btnDelMem.get(), FALSE);
      Hide(m_btnSetMgr.get(), FALSE);
      Enable(m_btnSetMgr.get(), FALSE);
      break;
    case Role::Manager:
      Hide(m_btnSetMem.get(), FALSE);
      Hide(m_btnDelMem.get(), FALSE);
      Enable(m_btnDelMem.get(), FALSE);
      Hide(m_btnSetMgr.get(), TRUE);
      Enable(m_btnSetMgr.get(), FALSE);
      break;
    case Role::ShareHolder:
      Hide(m_btnSetMem.get(), FALSE);
      Hide(m_btnDelMem.get(), TRUE);
      Hide(m_btnSetMgr.get(), TRUE);
      Enable(m_btnSetMgr.get(), FALSE);
      break;
    case Role::Member:
      Hide(m_btnSetMgr.get(), TRUE);
      Enable(m_radioCheck.get(), FALSE);
      Enable(m_radioMsg.get(), TRUE);
      break;
  }
  // Has to follow the loop above, which opened the finger memo to editors: in a campus group it is
  // read-only even for the owner.
  if (Util::Group::IsCampusGroup(m_groupUin)) ReadOnly(m_edtFinger.get(), TRUE);
}

// what selects the part to fill. Info leaves the remark alone, Remark fills only the remark, and
// any other value fills both. Each part resets its own change counters, so calling it drops
// unsaved edits of that part.
void CGroupConfigFrame::UpdateGroupBasicInfo(BasicFill what) {
  ComPtr<IKwGroup> group = GetGroup();
  ComPtr<IKwData> info;
  if (!group || FAILED(group->GetBasicInfo(info.put())) || !info) return;
  DWORD ownerUin = 0, groupClass = 0, code = 0;
  info->GetDWord(u"dwGroupOwnerUin", &ownerUin);
  info->GetDWord(u"dwGroupClassEx", &groupClass);
  const CKwStringW name = DataStr(info.get(), u"strGroupName");
  const CKwStringW memo = DataStr(info.get(), u"strGroupMemo");
  const CKwStringW finger = DataStr(info.get(), u"strFingerMemo");
  CKwStringW remark;
  Util::Group::CRemark::GetName(m_groupUin, remark);
  ComPtr<IKwGroupListService> service;
  // A missing service or a failed lookup gives code 0, which is then shown as the number; the rest
  // of the page is still filled.
  if (!GetPlatformService(IKwGroupListService::iid, service.put()) || !service ||
      FAILED(service->GetGroupCode(m_groupUin, &code)))
    code = 0;
  // The creator box serves as the sign that the controls exist; without it there is nothing to
  // fill.
  if (!m_edtCreator) return;
  if (what != BasicFill::Info) {
    SetText(m_edtRemark.get(), remark);
    m_remarkChangeCount = 0;
  }
  if (what == BasicFill::Remark) return;
  SetText(m_edtCreator.get(), Util::Account::GetAccountName(ownerUin));
  SetText(m_edtNum.get(), Formatted(u"%lu", code));
  SetText(m_edtName.get(), name);
  SetText(m_edtClass.get(), Util::Group::GetGroupClassName(groupClass));
  SetText(m_edtMemo.get(), memo);
  SetText(m_edtFinger.get(), finger);
  LogWriteFormat(u"" __FILE__, __LINE__, u"CGroupConfigFrame::UpdateGroupBasicInfo", 3, u"GroupConfig",
                 u"UpdateGroupBasicInfo - FingerMemo[%s]", finger);
  // The finger memo is logged a second time as hexadecimal bytes, low byte first, so that
  // characters which cannot be seen in the text show up. "A" becomes " 41 00" and U+4E2D becomes "
  // 2D 4E".
  CKwStringW bytes;
  for (char16_t unit : finger.View()) {
    CKwStringW pair;
    pair.Format(u" %02X %02X", static_cast<DWORD>(unit & 0xFF), static_cast<DWORD>(unit >> 8));
    bytes += pair;
  }
  LogWriteFormat(u"" __FILE__, __LINE__, u"CGroupConfigFrame::UpdateGroupBasicInfo", 3, u"GroupConfig",
                 u"FingerMemo[%s]", bytes);
  // Comes after the SetText calls, so the boxes count as unedited once they hold the stored
  // values.
  m_memoChanged = m_fingerMemoChanged = 0;
  m_basicInfoChangeCount = 0;
}

// ---- my card ----------------------------------------------------------------------------------------

void CGroupConfigFrame::UpdateGroupCard() {
  // Read before the box is overwritten below; its length is needed for the caret at the end.
  const CKwStringW typed = TextOf(m_edtCardName.get());
  ComPtr<IKwGroup> group = GetGroup();
  ComPtr<IKwData> self;
  if (!group || FAILED(group->GetMemberInfo(Util::Contact::GetSelfUin(), self.put())) || !self) return;
  BOOL allowEdit = FALSE;
  BYTE identity = 0;
  // Remembers whether the identity byte was there at all. Without it the check box shows FALSE
  // merely as a default, and SaveGroupCard must not take that for the stored choice.
  m_allowEditKnown = SUCCEEDED(self->GetByte(u"cGroupMemIdentity", &identity));
  // The bit forbids editing, so the box shows its opposite: 0x08 or 0x0C clears the box, while
  // 0x04 ticks it.
  if (m_allowEditKnown) allowEdit = (identity & kIdentityNoCardEdit) ? FALSE : TRUE;
  BYTE gender = 0;
  if (m_comGender) {
    // The stored value doubles as the index in the combo box, so it is limited to 0 to 2. Anything
    // else, or a missing value, shows the "none" text.
    if (SUCCEEDED(self->GetByte(u"cCardGender", &gender)) && gender <= 2)
      m_comGender->SetCurSel(gender);
    else
      m_comGender->SetValue(CKwBSTR(LoadBundleString(u"IDS_GROUP_CONFIG_GENDER_NONE")));
  }
  SetText(m_edtCardMail.get(), DataStr(self.get(), u"strCardEmail"));
  SetText(m_edtCardTel.get(), DataStr(self.get(), u"strCardTel"));
  SetText(m_edtCardMemo.get(), DataStr(self.get(), u"strCardMemo"));
  SetText(m_edtCardName.get(), DataStr(self.get(), u"strCardName"));
  if (m_checkAllowEdit) m_checkAllowEdit->SetCheck(allowEdit);
  if (m_edtCardName) {
    // Puts the caret after as many characters as the box held before. If "Ann" was there and
    // "Annabel" is stored, the caret stands after the third character.
    const LONG length = static_cast<LONG>(typed.GetLength());
    m_edtCardName->SetSel(length, length);
  }
  m_cardChangeCount = 0;
  m_allowEditToggled = false;
}

void CGroupConfigFrame::SaveGroupCard() {
  // Nothing was edited, so no request is sent and no reply will follow.
  if (m_cardChangeCount == 0) return;
  const CKwStringW mail = TextOf(m_edtCardMail.get());
  const CKwStringW tel = TextOf(m_edtCardTel.get());
  const CKwStringW memo = TextOf(m_edtCardMemo.get());
  const CKwStringW name = TextOf(m_edtCardName.get());
  CKwBSTR genderText;
  if (m_comGender) m_comGender->GetValue(genderText.put());
  BOOL allowEdit = FALSE;
  if (m_checkAllowEdit) m_checkAllowEdit->GetCheck(&allowEdit);
  ComPtr<IKwGroup> group = GetGroup();
  ComPtr<IKwData> self;
  if (!group || FAILED(group->GetMemberInfo(Util::Contact::GetSelfUin(), self.put())) || !self) return;
  ComPtr<IKwData> card;
  if (!Util::Data::CreateKwData(card.put()) || !card) return;
  // The card starts as a copy of the member's own record, so fields that this page does not show
  // are sent back unchanged.
  self->CopyTo(card.get());
  card->SetStr(u"strCardName", CKwBSTR(name));
  card->SetStr(u"strCardTel", CKwBSTR(tel));
  card->SetStr(u"strCardMemo", CKwBSTR(memo));
  card->SetStr(u"strCardEmail", CKwBSTR(mail));
  DWORD exOp = 0;
  self->GetDWord(u"dwExOp", &exOp);
  // With no identity byte the box's state says nothing about the stored option: an edit of the
  // other fields keeps it as stored.
  if (!m_allowEditKnown && !m_allowEditToggled) {
  } else if (allowEdit) {
    // Ticked stores 0 as the whole value. Unticked adds the bit and keeps the others: 4 becomes 6,
    // and 2 stays 2.
    exOp = 0;
  } else {
    exOp |= kExOpNoCardEdit;
  }
  card->SetDWord(u"dwExOp", exOp);
  // The combo box is read as text, so the gender is found by comparing with the same localized
  // strings. Any text other than these two, including an empty one, is saved as 0.
  BYTE gender = 0;
  if (genderText == LoadBundleString(u"IDS_GROUP_CONFIG_GENDER_MALE"))
    gender = 1;
  else if (genderText == LoadBundleString(u"IDS_GROUP_CONFIG_GENDER_FEMALE"))
    gender = 2;
  card->SetByte(u"cCardGender", gender);
  ComPtr<IKwArray> cards;
  // Starting from E_FAIL means that a missing sink or a failed array ends in the same message as a
  // request that could not be sent.
  HRESULT hr = E_FAIL;
  if (m_cardSetSink && Util::Data::CreateKwArray(cards.put()) && cards && SUCCEEDED(cards->AppendData(card.get())))
    hr = group->SetMemberCards(cards.get(), m_cardSetSink.GetInterface());
  if (SUCCEEDED(hr)) {
    // The request is on its way and the edits count as saved. Its outcome arrives later in
    // OnCardMsgReply.
    m_cardChangeCount = 0;
    return;
  }
  MessageBox(LoadBundleString(u"IDS_GROUP_CONFIG_CARD_MSG_TIMEOUT"), LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"),
             kStyleWarning);
  // Nothing was sent, so no reply will close the window. Dropping the wish to close keeps it open
  // with the edits still in it.
  m_closeAfterSave = 0;
}

// ---- saving and closing ----------------------------------------------------------------------------

void CGroupConfigFrame::PostClose() {
  if (!m_frame) return;
  HWND hwnd = nullptr;
  m_frame->GetHwnd(&hwnd);
  // The message is posted and not sent, so the caller finishes its work before the window begins
  // to close.
  PostMessageW(hwnd, 0x112, 0xF060, 0);
}

void CGroupConfigFrame::CloseIfPending() {
  if (!m_closeAfterSave) return;
  // Cleared before posting, so that when several save replies arrive only the first one closes the
  // window.
  m_closeAfterSave = 0;
  PostClose();
}

void CGroupConfigFrame::ShowRemarkFailBox() {
  Util::Misc::MessageBoxExW(m_frame.get(), LoadBundleString(u"MB_ModifyGroupRemarkFail"),
                            LoadBundleString(u"CF_MESSAGE_TITLE"), kStyleWarning, nullptr, nullptr);
}

BOOL CGroupConfigFrame::MakeTextBuffer(IKwBuffer** out, const char16_t* text) {
  if (!out) return FALSE;
  *out = nullptr;
  ComPtr<IKwBuffer> buffer;
  if (!Util::Data::CreateKwBuffer(buffer.put()) || !buffer) return FALSE;
  // For "Hi" the buffer holds the four bytes 48 00 69 00. The length is carried by the buffer's
  // size, so a reader must not look for a terminator.
  const std::u16string_view view = CKwStringW::ViewOf(text);
  // Two bytes per character, low byte first, without the terminator.
  std::vector<BYTE> bytes;
  bytes.reserve(view.size() * 2);
  for (char16_t unit : view) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  // On failure *out stays null and the ComPtr releases the buffer. On success Detach hands the
  // reference to the caller, who has to release it.
  if (FAILED(buffer->SetData(bytes.data(), static_cast<DWORD>(bytes.size())))) return FALSE;
  *out = buffer.Detach();
  return TRUE;
}

BOOL CGroupConfigFrame::CreateMessageBoxExObject(IUnknown** out) {
  static const GUID kMessageBoxEx = "{1265E0AE-3E9A-4DBD-B348-8C6D7D32895A}"_guid;
  if (!out) return FALSE;
  *out = nullptr;
  // One GUID serves both as the class and as the interface asked for.
  return CreatePlatformObject(kMessageBoxEx, kMessageBoxEx, out);
}

// ---- replies ---------------------------------------------------------------------------------------

HRESULT CGroupConfigFrame::OnBasicInfoReply(DWORD result, DWORD, IKwData*) {
  // A failed request also counts as finished. RefreshPages waits only for pending ones, so one
  // failure does not hold back the pages whose data did arrive.
  m_groupInfoState = result == kResultSuccess ? kStateSucceeded : kStateFailed;
  RefreshPages();
  return S_OK;
}

HRESULT CGroupConfigFrame::OnMemberListReply(DWORD result, DWORD, IKwData*) {
  // This state alone is enough for a refill of the member list, even when the basic information
  // failed.
  m_memberListState = result == kResultSuccess ? kStateSucceeded : kStateFailed;
  RefreshPages();
  return S_OK;
}

HRESULT CGroupConfigFrame::OnSelfCardReply(DWORD result, DWORD, DWORD, IKwData*) {
  // Decides only about the card page, which RefreshPages fills when this succeeded and the card
  // has no unsaved edits.
  m_selfCardState = result == kResultSuccess ? kStateSucceeded : kStateFailed;
  RefreshPages();
  return S_OK;
}

// Shared by the card, member and message-type replies, which differ only in their texts. Success
// is silent; each other result shows one box and returns E_FAIL.
HRESULT CGroupConfigFrame::OnSaveReply(DWORD result, IKwData* data, const SaveReplyTexts& texts) {
  // The message box runs while the window may be closed under it.
  ComPtr<IGroupConfigFrame> self(this);
  if (result == kResultSuccess) {
    CloseIfPending();
    return S_OK;
  }
  if (result == kResultTimeout) {
    MessageBox(LoadBundleString(texts.timeout), LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"), kStyleWarning);
  } else if (result == kResultRefused) {
    // A refusal brings its own explanation in the reply, so that text is the message and the
    // bundle supplies only the caption. The other failures take their message from the bundle.
    const CKwStringW prompt = DataStr(data, u"strFailPrompt");
    MessageBox(prompt.GetString(), LoadBundleString(texts.refusalCaption), kStyleWarning);
  } else {
    MessageBox(LoadBundleString(texts.failure), LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"), kStyleWarning);
  }
  // A close that was asked for goes ahead after a failed save too, once the message has been
  // shown. This differs from SaveGroupCard, where a request that could not be sent cancels the
  // close.
  CloseIfPending();
  return E_FAIL;
}

HRESULT CGroupConfigFrame::OnCardMsgReply(DWORD result, DWORD, IKwData* data) {
  return OnSaveReply(result, data,
                     {u"IDS_GROUP_CONFIG_CARD_MSG_TIMEOUT", u"IDS_GROUP_CONFIG_CARD_MSG_FAILED_TITLE",
                      u"IDS_GROUP_CONFIG_CARD_MSG_FAILED"});
}

HRESULT CGroupConfigFrame::OnMemberChangeReply(DWORD result, DWORD, IKwData* data) {
  // Additions and removals answer through this one method, so the selector decides which texts
  // fit: 1 takes the set-member texts, any other value the delete-member ones.
  if (m_memberChangeTextSelector == 1)
    return OnSaveReply(result, data,
                       {u"IDS_GROUP_CONFIG_SET_MEM_TIMEOUT", u"IDS_GROUP_CONFIG_SET_MEM_FAILED",
                        u"IDS_GROUP_CONFIG_SET_MEM_FAILED"});
  return OnSaveReply(result, data,
                     {u"IDS_GROUP_CONFIG_DEL_MEM_TIMEOUT", u"IDS_GROUP_CONFIG_DEL_MEM_FAILED",
                      u"IDS_GROUP_CONFIG_DEL_MEM_FAILED"});
}

HRESULT CGroupConfigFrame::OnMsgTypeReply(DWORD result, DWORD, IKwData* data) {
  return OnSaveReply(result, data,
                     {u"IDS_GROUP_CONFIG_BASE_MSGTYPE_TIMEOUT", u"IDS_GROUP_CONFIG_BASE_MSGTYPE_FAILED",
                      u"IDS_GROUP_CONFIG_BASE_MSGTYPE_FAILED"});
}

// ---- web pages -------------------------------------------------------------------------------------

void CGroupConfigFrame::OpenGroupClassPage() {
  // Campus groups have a page of their own and never reach the address template below.
  if (Util::Group::IsCampusGroup(m_groupUin)) {
    Util::Group::URL::JumpCampusGroupUrl(m_groupUin, kCampusClassPage);
    return;
  }
  CFmtString fmt;
  // Prepares the formatter with the sign values first; the group id is then added, and DoFormat
  // puts them into the template from the bundle.
  Util::URL::GetSignFmt(fmt);
  fmt.PropertyDWord(u"GROUPID", m_groupUin, u"%lu");
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"GroupConfig_JumpSetting"));
  // AddressCarries::Sign tells OpenServerAddress that the finished address contains the user's
  // sign.
  OpenServerAddress(url, 2, u"SetGroupClass_Btn", AddressCarries::Sign);
}

void CGroupConfigFrame::OpenGroupLevelPage() {
  CFmtString fmt;
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin(), u"%lu");
  fmt.PropertyStr(u"KEY", Util::Misc::Get32ByteValueAddedSign().GetString());
  fmt.PropertyDWord(u"GUIN", m_groupUin, u"%lu");
  // The template takes both numbers of the group: GUIN is the uin the program works with, GCODE
  // the code belonging to it.
  fmt.PropertyDWord(u"GCODE", Util::Group::GetCodeByUin(m_groupUin), u"%lu");
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"IDS_GROUP_LEVEL_JUMP_URL"));
  OpenServerAddress(url, 0, u"", AddressCarries::Sign);
}

// A free function, as the page concerns no particular group and needs no window. It passes on the
// result of OpenServerAddress, so the caller can tell whether opening worked.
HRESULT OpenLearnGroupLevelPage() {
  CFmtString fmt;
  fmt.PropertyDWord(u"LANG", static_cast<DWORD>(NLS::GetLCID()), u"%lu");
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin(), u"%lu");
  fmt.PropertyStr(u"KEY", Util::Misc::Get32ByteValueAddedSign().GetString());
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"GoupHead_LearnGroupLevel_Url"));
  return OpenServerAddress(url, 0, u"", AddressCarries::Sign);
}
