/*
 * Runs the dialog for joining one group, from the search result to the server's answer. Show reads
 * the group's data and either ends at once in a message box or opens the window. From there an
 * open group is joined directly, while the others first fetch a validation key and then send a
 * request with the typed message. Replies arrive through three callbacks, and most outcomes end in
 * ShowResultBox, which closes the window. Elements are bound when the window is created and
 * released by its destroyed event, so a null m_window means that no window is open.
 */
#include "AddGroup/AddGroupPanel.h"

#include <string>

#include "Frame/BundleString.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/Result.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IAddGroupMgr.h"
#include "Include/IGroupConfigFrameMgr.h"
#include "kw/basalt/Group.h"
#include "kw/com/Bstr.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/AddGroupServices.h"
#include "kw/vu/VuWindows.h"

namespace {

constexpr DWORD kEventLink = 0x65;
constexpr DWORD kEventKey = 0x1c6;
constexpr DWORD kEventDestroyed = 0x1002;

// Result codes shared by the three reply handlers. The close code is acted on only in
// OnValidateInfo.
constexpr LONG kResultSuccess = -2;
constexpr LONG kResultFailure = -3;
constexpr LONG kResultRefused = -4;
constexpr LONG kResultTimeout = -5;
constexpr LONG kResultClose = -6;

constexpr DWORD kValidateKind = 2;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int kHeadSize = 40;
constexpr int SW_SHOW = 5;
constexpr int SW_RESTORE = 9;
constexpr UINT kStyleWarning = 0x30;
constexpr UINT kStyleInformation = 0x40;
// MessageBoxW's answer when the box is still on screen as the call returns; Show then keeps the
// box so that it can close it later.
constexpr int kBoxStillOpen = -10;

// The settings window opened from the group line shows what the search knew of the group.
constexpr int kConfigModeAddGroup = 2;

constexpr const char16_t* kWindowMarkup = u"Misc\\AddGroupValidateFrame.xml|Wnd_AddGroupValid";

CKwStringW BundleText(LPCWSTR id) { return CKwStringW(LoadBundleString(id)); }

CKwStringW ReadText(IKwData* data, LPCWSTR key) {
  std::u16string text;
  Util::Data::GetKwDataStr(data, key, text);
  return CKwStringW(text.c_str());
}

// Like the settings window's frame from markup, but the root is asked for the dialog window
// interface, which the add-group window is driven through.
HRESULT CreateAddGroupWindowObject(LPCWSTR path, IVuFrame** out, IVuElement* parent, BSTR markupArg) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<IVuElement> element;
  if (FAILED(CreateVuElementByDuml(path, element.put(), parent, markupArg, 0)) || !element) return E_FAIL;
  kw::ComPtr<IVuDialogFrame> frame;
  if (FAILED(element->QueryInterface(IVuDialogFrame::iid, frame.put_void())) || !frame) return E_FAIL;
  *out = frame.Detach();
  return S_OK;
}

HRESULT CreateAddGroupWindowByDuml(LPCWSTR path, IVuFrame** out, IVuElement* parent) {
  CKwBSTR markupArg;
  BSTR arg = nullptr;
  // The text is ours whatever the wrapper answers.
  GetPlatformMarkupParam(&arg);
  // Attaching passes the string to CKwBSTR, which frees it on return, after the window has been
  // created with it.
  markupArg.Attach(arg);
  return CreateAddGroupWindowObject(path, out, parent, markupArg);
}

template <class I>
void Bind(IVuElement* root, const char16_t* name, kw::ComPtr<I>& out) {
  // Cleared first, so an element that the markup lacks leaves a null pointer and not one from an
  // earlier window. Users of the bound members test for null for this reason.
  out.reset();
  GetElementByName<I>(root, CKwBSTR(name), out.put());
}

// GetKeyState reports a held key in the top bit of a SHORT, which makes the value negative.
bool KeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

}  // namespace

CAddGroupPanel::CAddGroupPanel() {
  m_joinDirectCallback->SetOnCallback(&CAddGroupPanel::OnJoinDirectReply);
  m_joinRequestCallback->SetOnCallback(&CAddGroupPanel::OnJoinRequestReply);
  m_validateCallback->SetOnCallback(&CAddGroupPanel::OnValidateInfo);
}

CAddGroupPanel::~CAddGroupPanel() {
  // A service may still hold a callback when the panel goes away. Without its handler, a late
  // reply cannot reach the destroyed panel.
  m_joinDirectCallback.ClearHandlers();
  m_joinRequestCallback.ClearHandlers();
  m_validateCallback.ClearHandlers();
}

// Can be called again while the window is open. A group that admits nobody and a group the user
// already belongs to both end in a message box, without a window being created.
HRESULT CAddGroupPanel::Show(IKwData* finger) {
  // Both values are taken before they change: ReadFingerInfo overwrites the group number and
  // CreateWindow sets m_window. They decide below whether the dialog has to start from the
  // beginning.
  const bool hadWindow = m_window != nullptr;
  const DWORD shownUin = m_dwGroupUin;
  ReadFingerInfo(finger);
  const bool member = IsAlreadyMember();

  if (m_cJoinOption == GroupFingerRecord::kOptionNobody) {
    ShowResultBox(2, BundleText(u"AddGroupResultFrame_Refuse"));
    return S_OK;
  }
  if (member) {
    // Closes the box left open by an earlier call, so repeated calls do not pile up boxes.
    if (m_memberBox) {
      m_memberBox->CloseFrame(nullptr);
      m_memberBox.reset();
    }
    kw::ComPtr<IRbMessageBoxEx> box;
    const int answer = Util::Misc::MessageBoxW(m_window.get(), box.put(), BundleText(u"YouHaveInTheGroup").GetString(),
                                               BundleText(u"AddGroup").GetString(), kStyleInformation);
    if (answer == kBoxStillOpen) m_memberBox = std::move(box);
    return S_OK;
  }

  if (!m_window) {
    // Nothing below can run without the window.
    RETURN_IF_FAILED(CreateWindow());
  }
  // A new window or a different group starts the join. Otherwise the dialog is already under way,
  // and it is only brought to the front, so that no second request goes out and the typed message
  // is kept.
  if (!hadWindow || shownUin != m_dwGroupUin) {
    SetTitleTexts();
    if (m_cJoinOption == GroupFingerRecord::kOptionAnyone) {
      JoinDirectly();
    } else {
      SetPromptText(u"IsLoadingValidCodeInfo");
      LayoutValidatePart();
      RequestValidateInfo();
    }
  } else {
    HWND hwnd = nullptr;
    m_window->GetHwnd(&hwnd);
    m_window->BringToFront();
    ::ShowWindow(hwnd, SW_RESTORE);
    m_window->ShowWindow(SW_SHOW);
  }
  return S_OK;
}

// Each number is set to 0 before it is read, so a missing field does not keep the value of a
// previous call.
void CAddGroupPanel::ReadFingerInfo(IKwData* finger) {
  m_strGroupName = ReadText(finger, GroupFingerRecord::strGroupName);
  m_dwGroupUin = 0;
  finger->GetDWord(GroupFingerRecord::dwGroupSvrId, &m_dwGroupUin);
  m_dwGroupLocalId = 0;
  finger->GetDWord(GroupFingerRecord::dwGroupLocalId, &m_dwGroupLocalId);
  m_dwGroupClass = 0;
  finger->GetDWord(GroupFingerRecord::dwGroupClass, &m_dwGroupClass);
  BYTE option = 0;
  finger->GetByte(GroupFingerRecord::cGroupOption, &option);
  m_cJoinOption = option;
  // Two copies, because m_cJoinOption changes when the server answers that the group wants
  // validation. This one keeps what the search said, for the settings window.
  m_cFingerOption = option;
  m_dwGroupLevel = 0;
  finger->GetDWord(GroupFingerRecord::dwGroupLevel, &m_dwGroupLevel);
  m_dwOwnerUin = 0;
  finger->GetDWord(GroupFingerRecord::dwGroupOwnerUin, &m_dwOwnerUin);
  m_strGroupType = ReadText(finger, GroupFingerRecord::strGroupType);
  m_strOwnerNick = ReadText(finger, GroupFingerRecord::strNickname);
  m_strGroupMemo = ReadText(finger, GroupFingerRecord::strFingerMemo);

  Util::Group::CHead head(m_dwGroupUin);
  // The group's own picture is used only if its basic info is valid; otherwise a default picture
  // is chosen by group level.
  if (Util::Group::CBasicInfo::IsValidate(m_dwGroupUin))
    head.GetHeadFile(m_strHeadFile, 0);
  else
    Util::Group::CHead::GetSysDefaultHeadFile(m_dwGroupLevel, m_strHeadFile, 0);

  BYTE accountType = 0;
  // Account type 2 comes with a text of its own. In all other cases the owner's number is written
  // out in decimal and serves as the account.
  if (SUCCEEDED(finger->GetByte(GroupFingerRecord::cAccountType, &accountType)) && accountType == 2)
    m_strOwnerAccount = ReadText(finger, GroupFingerRecord::strAccountValue);
  else
    m_strOwnerAccount.Format(u"%lu", m_dwOwnerUin);
}

// Walks the list until reading an entry fails, which marks its end. If the service or the list
// cannot be had the answer is false, and the join goes on as for a non-member.
bool CAddGroupPanel::IsAlreadyMember() const {
  kw::ComPtr<IKwGroupListService> groups = GetService<IKwGroupListService>();
  if (!groups) return false;
  kw::ComPtr<IKwArray> uins;
  if (FAILED(groups->GetGroupUinList(uins.put())) || !uins) return false;
  for (long i = 0;; ++i) {
    DWORD uin = 0;
    if (FAILED(uins->GetDWord(i, &uin))) return false;
    if (uin == m_dwGroupUin) return true;
  }
}

HRESULT CAddGroupPanel::CreateWindow() {
  const CKwStringW path = PathKeyPlatformDuml() + kWindowMarkup;
  kw::ComPtr<IVuFrame> window;
  if (FAILED(CreateAddGroupWindowByDuml(path.GetString(), window.put(), nullptr)) || !window) return E_FAIL;
  m_window = std::move(window);
  // The order matters: binding needs m_window, and the listeners must be in place before ShowFrame
  // so that no event of the shown window is missed.
  BindElements();
  BindEvents();
  m_window->ShowFrame();
  return S_OK;
}

HRESULT CAddGroupPanel::BindElements() {
  if (!m_window) return E_FAIL;
  IVuElement* root = m_window.get();
  Bind(root, u"Group_Head_Is", m_groupHead);
  Bind(root, u"PromptLinkItem_LI", m_promptLinkItem);
  Bind(root, u"AnotherValidateCode_LI", m_anotherValidateCode);
  Bind(root, u"Prompt_GroupInfo_Rs", m_groupInfoLine);
  Bind(root, u"prompt_GroupOwner_Rs", m_groupOwnerLine);
  Bind(root, u"Author_Edit", m_authorEdit);
  Bind(root, u"Server_Prompt_Rs", m_serverPrompt);
  Bind(root, u"Send_Btn", m_sendBtn);
  Bind(root, u"AddGroup_Author_Gp", m_authorArea);
  Bind(root, u"AddGroupPanel_Sp", m_panelSeparator);
  // The head file was chosen in ReadFingerInfo, which Show calls before it creates the window.
  if (m_groupHead) {
    m_groupHead->SetHeadSize(kHeadSize);
    m_groupHead->SetImageFile(CKwBSTR(m_strHeadFile));
  }
  return S_OK;
}

void CAddGroupPanel::BindEvents() {
  if (!m_window) return;
  // This listener releases the element pointers when the window goes away, however it was closed.
  m_vuEvents.AddListener(m_window.get(), kEventDestroyed, &CAddGroupPanel::OnWindowDestroyed);
  IVuElement* root = m_window.get();
  m_vuEvents.AddListenerByName(root, u"Prompt_GroupInfo_Rs", kEventLink, &CAddGroupPanel::OnClickGroupInfo);
  m_vuEvents.AddListenerByName(root, u"prompt_GroupOwner_Rs", kEventLink, &CAddGroupPanel::OnClickGroupOwner);
  m_vuEvents.AddListenerByName(root, u"Send_Btn", kVuEventClick, &CAddGroupPanel::OnClickSend);
  m_vuEvents.AddListenerByName(root, u"Cancel_Btn", kVuEventClick, &CAddGroupPanel::OnClickCancel);
  m_vuEvents.AddListenerByName(root, u"Author_Edit", kEventKey, &CAddGroupPanel::OnAuthorEditKey);
}

// Besides filling the texts, this disables Send and measures the full-size window. It has to run
// before LayoutValidatePart, which computes from those sizes.
void CAddGroupPanel::SetTitleTexts() {
  CKwStringW tail;
  // A group "Chess" with local id 123 gives " Chess(123)". The same text is appended to the line
  // and used as its link.
  tail.Format(u" %s(%lu)", m_strGroupName, m_dwGroupLocalId);
  if (m_groupInfoLine) {
    m_groupInfoLine->SetText(CKwBSTR(BundleText(u"YouWillAddGroup") + tail));
    if (m_promptLinkItem) {
      m_promptLinkItem->SetText(CKwBSTR(tail));
      m_groupInfoLine->SetLinkItem(m_promptLinkItem.get());
    }
  }
  const CKwStringW creator = Util::Contact::GetCombineName(m_strOwnerAccount, m_strOwnerNick);
  if (m_groupOwnerLine) {
    m_groupOwnerLine->SetText(CKwBSTR(BundleText(u"AddGroup_GroupCreator") + creator));
    if (m_promptLinkItem) {
      // One link item serves both lines, so its text is changed to the creator just before it is
      // given to the second line.
      m_promptLinkItem->SetText(CKwBSTR(creator));
      m_groupOwnerLine->SetLinkItem(m_promptLinkItem.get());
    }
  }
  if (m_sendBtn) m_sendBtn->SetEnabled(FALSE);
  if (m_window) m_window->GetSize(&m_windowSize);
  if (m_authorEdit) m_authorEdit->GetSize(&m_editSize);
  if (m_authorArea) m_authorArea->GetSize(&m_areaSize);
}

void CAddGroupPanel::SetPromptText(LPCWSTR bundleId) { SetPromptRawText(BundleText(bundleId)); }

void CAddGroupPanel::SetPromptRawText(const CKwStringW& text) {
  if (m_serverPrompt) m_serverPrompt->SetText(CKwBSTR(text));
}

// Shows or hides the message area according to m_cJoinOption and sizes the window to match, so the
// option must be up to date before the call.
void CAddGroupPanel::LayoutValidatePart() {
  if (!m_authorArea || !m_window) return;
  LONG height = m_windowSize.cy;
  if (m_cJoinOption == GroupFingerRecord::kOptionAnyone) {
    m_authorArea->SetHidden(TRUE);
    // Always computed from the measured full height, so repeated calls do not shrink the window
    // further: 300 with an area of 120 gives 180 each time.
    height = m_windowSize.cy - m_areaSize.cy;
  } else {
    m_authorArea->SetHidden(FALSE);
  }
  m_window->SetSize(SIZE{m_windowSize.cx, height});
  m_window->ShowWindow(SW_SHOW);
  if (m_authorEdit) m_authorEdit->SetFocus();
}

void CAddGroupPanel::JoinDirectly() {
  kw::ComPtr<IKwGroupListService> groups = GetService<IKwGroupListService>();
  if (!groups) return;
  // A join that cannot go out gets no answer: tell it as the server's failure would.
  if (FAILED(groups->JoinGroup(m_dwGroupUin, m_joinDirectCallback.GetInterface())))
    ShowResultBox(3, BundleText(u"Group_JoinError"));
}

// A success code only says that the server answered; the option in the data tells whether the user
// is in. S_FALSE is returned for the outcomes handled here, S_OK for a success without data and
// for unknown codes.
HRESULT CAddGroupPanel::OnJoinDirectReply(LONG result, DWORD, IKwData* data) {
  switch (result) {
    case kResultSuccess: {
      if (!data) return S_OK;
      // A reply without the field counts as an open group, and so as joined.
      BYTE option = GroupFingerRecord::kOptionAnyone;
      data->GetByte(u"cGroupOption", &option);
      if (option == GroupFingerRecord::kOptionAnyone) {
        ShowResultBox(1, BundleText(u"AddGroupResultFrame_JoinSucceded"));
      } else if (option == GroupFingerRecord::kOptionValidated) {
        // The search may have called the group open while the server wants validation. The option
        // is changed first, as LayoutValidatePart would otherwise hide the message area, and the
        // dialog then goes on as for a validated group.
        m_cJoinOption = GroupFingerRecord::kOptionValidated;
        LayoutValidatePart();
        SetPromptText(u"IsLoadingValidCodeInfo");
        RequestValidateInfo();
      } else if (option == GroupFingerRecord::kOptionNobody) {
        ShowResultBox(2, BundleText(u"AddGroupResultFrame_Refuse"));
      }
      return S_FALSE;
    }
    case kResultFailure:
      ShowResultBox(3, BundleText(u"Group_JoinError"));
      return S_FALSE;
    case kResultTimeout:
      ShowResultBox(3, BundleText(u"ADD_GROUP_TIMEOUT"));
      return S_FALSE;
    case kResultRefused:
      ShowResultBox(3, ReadText(data, u"strFailPrompt"));
      return S_FALSE;
    default:
      return S_OK;
  }
}

HRESULT CAddGroupPanel::RequestValidateInfo() {
  kw::ComPtr<IValidateCodeUiService> ui = GetService<IValidateCodeUiService>();
  if (ui) {
    HWND hwnd = nullptr;
    if (m_window) m_window->GetHwnd(&hwnd);
    // The validation service's window is tied to this dialog before the request, under the same
    // local id and kind that the request uses. Both take the local id, whereas the join calls take
    // m_dwGroupUin.
    ui->BindWindow(m_dwGroupLocalId, kValidateKind, hwnd);
  }
  kw::ComPtr<IValidateInfoService> info = GetService<IValidateInfoService>();
  if (!info) return S_FALSE;
  const HRESULT hr = info->RequestValidateInfo(m_dwGroupLocalId, kValidateKind, m_validateCallback.GetInterface());
  // No reply will come in this case, so the prompt must be replaced here or it would go on saying
  // that the code is loading.
  if (FAILED(hr)) SetPromptText(u"AddBuddy_ValidateCodeTimeOut");
  return hr;
}

HRESULT CAddGroupPanel::OnValidateInfo(LONG result, IKwData* data) {
  // Send is off for every outcome, and only success turns it on again, so a failed validation
  // leaves a window that can just be cancelled.
  if (m_sendBtn) m_sendBtn->SetEnabled(FALSE);
  switch (result) {
    case kResultSuccess: {
      kw::ComPtr<IKwBuffer> key;
      // A key received earlier is kept if this reply has none.
      if (data && Util::Data::GetKwDataBuf(data, u"bufDigitalKey", key.put()) && key) m_validationKey = std::move(key);
      SetPromptRawText(CKwStringW());
      if (m_sendBtn) m_sendBtn->SetEnabled(TRUE);
      LayoutValidatePart();
      return S_OK;
    }
    case kResultFailure:
    case kResultRefused:
      SetPromptText(u"ReadValidInfoFail");
      LayoutValidatePart();
      return S_OK;
    case kResultTimeout:
      SetPromptText(u"ReadValidInfoTimeOut");
      LayoutValidatePart();
      return S_OK;
    // The validation was closed by the user's side of the exchange or the service, so the dialog
    // closes as well, without a message box.
    case kResultClose: {
      if (m_window) {
        DWORD code = 0;
        m_window->CloseFrame(&code);
      }
      return S_FALSE;
    }
    default:
      return E_FAIL;
  }
}

// Reads the message at the moment of sending, so later edits are not part of the request. Both the
// click and the keyboard shortcut come here after disabling Send.
HRESULT CAddGroupPanel::SendJoinRequest() {
  m_strJoinMsg = CKwStringW();
  if (m_authorEdit) {
    CKwBSTR text;
    BSTR typed = nullptr;
    // GetText hands over a string that must be freed, which the attached CKwBSTR does. If it
    // fails, the message is empty and the request is still sent.
    if (SUCCEEDED(m_authorEdit->GetText(&typed))) text.Attach(typed);
    const std::u16string typedText(text.View());
    m_strJoinMsg = CKwStringW(typedText.c_str());
  }
  kw::ComPtr<IKwGroupListService> groups = GetService<IKwGroupListService>();
  if (!groups) return E_FAIL;
  kw::ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put())) return E_OUTOFMEMORY;
  // With no key received, a newly created buffer takes its place, so the request has a buffer in
  // every case.
  if (!m_validationKey && !Util::Data::CreateKwBuffer(m_validationKey.put())) return E_OUTOFMEMORY;
  request->SetBuffer(u"bufSignagure", m_validationKey.get());
  request->SetStr(u"strJoinMsg", m_strJoinMsg.GetString());
  // A request that cannot go out gets no answer: tell it as the server's failure would.
  const HRESULT hr = groups->SendJoinRequest(m_dwGroupUin, request.get(), m_joinRequestCallback.GetInterface());
  if (FAILED(hr)) {
    ShowResultBox(3, BundleText(u"Group_JoinError"));
    return hr;
  }
  return S_OK;
}

HRESULT CAddGroupPanel::OnClickSend(IKwData*) {
  // Disabled before sending, so a second click cannot send the request again while the first is
  // out.
  if (m_sendBtn) m_sendBtn->SetEnabled(FALSE);
  SendJoinRequest();
  return S_OK;
}

HRESULT CAddGroupPanel::OnAuthorEditKey(IKwData* param) {
  DWORD key = 0;
  if (!param || FAILED(param->GetDWord(u"key", &key)) || key != static_cast<DWORD>(VK_RETURN)) return S_OK;
  // Only Ctrl+Enter sends. Enter alone, or with Shift or Alt held as well, is left to the edit
  // box.
  if (!KeyDown(VK_CONTROL) || KeyDown(VK_SHIFT) || KeyDown(VK_MENU)) return S_OK;
  // The shortcut does what a click can: nothing while Send is hidden or disabled (before the
  // validation key came, or while a request is out).
  if (!m_sendBtn) return S_OK;
  // The start values make a failed IsEnabled count as disabled, so in doubt nothing is sent.
  BOOL hidden = FALSE, enabled = FALSE;
  m_sendBtn->IsHidden(&hidden);
  m_sendBtn->IsEnabled(&enabled);
  if (hidden || !enabled) return S_OK;
  m_sendBtn->SetEnabled(FALSE);
  SendJoinRequest();
  return S_OK;
}

HRESULT CAddGroupPanel::OnJoinRequestReply(LONG result, DWORD, IKwData* data) {
  switch (result) {
    case kResultSuccess:
      // Success without data is reported as a join error. With data it means that the request was
      // delivered, not that the user has been admitted.
      ShowResultBox(data ? 1 : 3, BundleText(data ? u"HasSendValidInfo" : u"Group_JoinError"));
      break;
    case kResultFailure:
      ShowResultBox(3, BundleText(u"Group_JoinError"));
      break;
    case kResultTimeout:
      ShowResultBox(3, BundleText(u"ADD_GROUP_TIMEOUT"));
      break;
    case kResultRefused: {
      std::u16string prompt;
      // The server's own wording is preferred, with the general join error as the fallback when
      // the reply has none.
      if (data && Util::Data::GetKwDataStr(data, u"strFailPrompt", prompt))
        ShowResultBox(3, CKwStringW(prompt.c_str()));
      else
        ShowResultBox(3, BundleText(u"Group_JoinError"));
      break;
    }
    default:
      break;
  }
  return S_OK;
}

// Kinds 1 and 3 show an information box and kind 2 a warning. The window is closed first in every
// case, even for an unknown kind, which then returns E_FAIL without a box.
HRESULT CAddGroupPanel::ShowResultBox(int kind, const CKwStringW& text) {
  if (m_window) m_window->CloseFrame(nullptr);
  UINT style = 0;
  if (kind == 1 || kind == 3) style = kStyleInformation;
  else if (kind == 2) style = kStyleWarning;
  else return E_FAIL;
  // If closing has already raised the destroyed event, ReleaseElements has emptied m_window and
  // the box has no owner window.
  Util::Misc::MessageBoxExW(m_window.get(), text.GetString(), BundleText(u"AddGroup").GetString(), style, nullptr,
                            nullptr);
  return S_OK;
}

// Passes on what the search result said of the group, so that the settings window can show it for
// a group the user has not joined.
HRESULT CAddGroupPanel::OnClickGroupInfo(IKwData*) {
  kw::ComPtr<IGroupConfigFrameMgr> config = GetService<IGroupConfigFrameMgr>();
  if (!config) return S_OK;
  kw::ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put())) return S_OK;
  request->SetDWord(GroupConfigFrameRequest::dwGroupSvrID, m_dwGroupUin);
  request->SetInt(GroupConfigFrameRequest::nPage, GroupConfigFrameRequest::kPageGroupInfo);
  request->SetInt(GroupConfigFrameRequest::nMode, kConfigModeAddGroup);
  request->SetStr(u"strGroupName", m_strGroupName.GetString());
  request->SetStr(u"strGroupRemark", u"");
  request->SetStr(u"strMemo", m_strGroupMemo.GetString());
  request->SetDWord(u"dwGroupOwnerUin", m_dwOwnerUin);
  // The option from the search, not m_cJoinOption, which may have been changed by a reply.
  request->SetByte(u"cGroupOption", m_cFingerOption);
  request->SetDWord(u"dwGroupLocalID", m_dwGroupLocalId);
  request->SetDWord(u"dwGroupClass", m_dwGroupClass);
  request->SetDWord(u"dwGroupLevel", m_dwGroupLevel);
  config->ShowGroupConfigFrame(request.get());
  return S_OK;
}

HRESULT CAddGroupPanel::OnClickGroupOwner(IKwData*) {
  kw::ComPtr<IContactInfoService> contact = GetService<IContactInfoService>();
  if (contact) contact->ShowContactInfo(m_dwOwnerUin, 0, 0, 0);
  return S_OK;
}

HRESULT CAddGroupPanel::OnClickCancel(IKwData*) {
  // Only asks the window to close; the element pointers are dropped when the destroyed event
  // arrives.
  if (m_window) m_window->CloseFrame(nullptr);
  return S_OK;
}

HRESULT CAddGroupPanel::OnWindowDestroyed(IKwData*) {
  ReleaseElements();
  return S_OK;
}

// Every element pointer is a reference into the old window. Once m_window is empty, the next Show
// creates and binds a new one and starts the join again.
void CAddGroupPanel::ReleaseElements() {
  m_window.reset();
  m_groupHead.reset();
  m_promptLinkItem.reset();
  m_anotherValidateCode.reset();
  m_groupInfoLine.reset();
  m_groupOwnerLine.reset();
  m_authorEdit.reset();
  m_serverPrompt.reset();
  m_sendBtn.reset();
  m_authorArea.reset();
  m_panelSeparator.reset();
}
