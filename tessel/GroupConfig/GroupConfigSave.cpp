// The settings window's save: OK and Apply, the empty-name check, the requests of the information,
// message settings, remark and member changes, and their replies.
#include <vector>

#include "Frame/BundleString.h"
#include "Frame/DataReport.h"
#include "Frame/PlatformCore.h"
#include "Frame/VuElementHelpers.h"
#include "GroupConfig/GroupConfigFrame.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/GroupSettings.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupRemark.h"
#include "kw/rbutil/Misc.h"
#include "kw/vu/VuNoticeKinds.h"

namespace {

using kw::ComPtr;

// Sends the edits of the settings window and handles the replies. OnOK sets m_closeAfterSave, has
// the name checked and calls ApplySettings, which hands over to the save methods; change counters
// decide which requests go out. Message and member counters are cleared once their requests are
// accepted for sending, but those of the basic information, join option and remark wait for a
// success reply. A send that fails resets m_closeAfterSave, so the window stays open with the
// edits.
constexpr DWORD kResultSuccess = static_cast<DWORD>(-2);
constexpr DWORD kResultRefused = static_cast<DWORD>(-4);
constexpr DWORD kResultTimeout = static_cast<DWORD>(-5);
constexpr UINT kStyleWarning = 0x30;

// Parses like a simple atoi: "12a" gives 12 and "-3" gives -3, while a missing radio group or text
// without leading digits gives 0.
int RadioValue(IVuRadioGroup* radio) {
  if (!radio) return 0;
  CKwBSTR value;
  radio->GetValue(value.put());
  // Leading digits, as the radio values are decimal.
  int result = 0;
  bool negative = false;
  size_t i = 0;
  const std::u16string_view text = value.View();
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // The bound is tested before each multiplication, so the largest result is 99999999 * 10 + 9 =
  // 999999999, which fits a 32-bit int. Further digits are ignored.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && result < 100000000; ++i)
    result = result * 10 + (text[i] - u'0');
  return negative ? -result : result;
}

// The empty u"" literal turns the joined __FILE__ into a char16_t string. __LINE__ is the line of
// this helper for every caller, so the function name and id have to tell the reports apart.
void Report(const char16_t* function, const char16_t* id) { OnReportLiteral(u"" __FILE__, __LINE__, function, id); }

}  // namespace

// The radio order differs from the type order: radio 3 is type 4, 4 is type 2 and 5 is type 3.
// RadioOfReceiveType is the inverse, so change both together. A RadioValue of 0, when nothing can
// be read, falls to type 0 like radio 1.
DWORD CGroupConfigFrame::ReceiveTypeOfRadio(int value) {
  switch (value) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 4;
    case 4: return 2;
    case 5: return 3;
    default: return 0;
  }
}

int CGroupConfigFrame::RadioOfReceiveType(DWORD type) {
  switch (type) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 5;
    case 4: return 3;
    default: return 1;
  }
}

void CGroupConfigFrame::OnOK() {
  if (!m_msgOptionChangeCount && !m_joinOptionChangeCount && !m_basicInfoChangeCount && !m_cardChangeCount &&
      !m_memberChangeCount && !m_remarkChangeCount) {
    PostClose();
    return;
  }
  // Set before the check and the save because both reset it on failure; setting it afterwards
  // would lose that.
  m_closeAfterSave = 1;
  if (!CheckGroupName()) return;
  ApplySettings();
  // Still set means that the window is waiting to close. ApplySettings may have left Apply
  // enabled, as some counters stay up until their reply, so it is turned off here against a second
  // send.
  if (m_closeAfterSave) EnableApply(FALSE);
}

void CGroupConfigFrame::ApplySettings() {
  if (m_mode == GroupConfigFrameRequest::kModeNormal) {
    SaveBasicAndConfigInfo();
    SaveGroupCard();
    SaveMemberChanges();
  } else if (m_mode == GroupConfigFrameRequest::kModeAddGroup) {
    PostClose();
  }
  const bool pending = m_msgOptionChangeCount || m_joinOptionChangeCount || m_basicInfoChangeCount ||
                       m_cardChangeCount || m_memberChangeCount;
  EnableApply(pending ? TRUE : FALSE);
}

// An empty name stops the save only for users who may edit it; others could not correct it, so
// they pass. On refusal the page with the name is shown and the wish to close is dropped.
BOOL CGroupConfigFrame::CheckGroupName() {
  if (!TextOf(m_edtName.get()).IsEmpty()) return TRUE;
  // Share holders may edit the name too, so an empty one is refused for them as well.
  const BOOL shareHolder = Util::Group::IsUinShareHolder(m_groupUin, Util::Contact::GetSelfUin());
  if (!(m_isOwner || m_isManager || shareHolder)) return TRUE;
  ShowEmptyNameTip();
  m_page = GroupConfigFrameRequest::kPageGroupInfo;
  SwitchPage();
  m_closeAfterSave = 0;
  return FALSE;
}

void CGroupConfigFrame::ShowEmptyNameTip() {
  ComPtr<IVuBubbleTip> tip;
  if (!m_edtName || !CreatePlatformObject(IVuBubbleTip::iid, IVuBubbleTip::iid, tip.put()) || !tip) return;
  tip->Create(m_edtName.get(), 0);
  tip->SetText(CKwBSTR(LoadBundleString(u"IDS_GROUP_EMPTY")));
  tip->SetTipSize(160, 50);
  tip->SetAutoClose(3000);
  tip->SetArrowAnchor(CKwBSTR(u"BOTTOMRIGHT"));
  RECT place{};
  m_edtName->GetScreenRect(&place);
  tip->SetPosition(place.left, place.top);
  tip->Show(5);
}

// The three parts are independent: a failure in one shows its message and the next is still tried.
void CGroupConfigFrame::SaveBasicAndConfigInfo() {
  ComPtr<IKwGroup> group = GetGroup();
  if (!group) return;
  const CKwStringW tip = LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE");
  if (m_basicInfoChangeCount || m_joinOptionChangeCount) {
    const CKwStringW name = TextOf(m_edtName.get());
    const CKwStringW finger = TextOf(m_edtFinger.get());
    const CKwStringW memo = TextOf(m_edtMemo.get());
    const BYTE option = static_cast<BYTE>(RadioValue(m_radioCheck.get()));
    ComPtr<IKwData> current, record;
    // Starts as a failure so that a missing sink or record takes the same path as a request that
    // could not be sent.
    HRESULT hr = E_FAIL;
    if (m_basicSetSink && Util::Data::CreateKwData(record.put()) && record) {
      // The current information is copied first and the edited fields are written over it, so
      // fields not set here keep their values in the request. The other way round, the copy could
      // overwrite the edits.
      if (SUCCEEDED(group->GetBasicInfo(current.put())) && current) current->CopyTo(record.get());
      record->SetByte(u"cGroupOption", option);
      record->SetStr(u"strFingerMemo", CKwBSTR(finger));
      record->SetStr(u"strGroupMemo", CKwBSTR(memo));
      record->SetStr(u"strGroupName", CKwBSTR(name));
      hr = group->SetBasicInfo(record.get(), m_basicSetSink.GetInterface());
    }
    if (FAILED(hr)) {
      if (m_basicInfoChangeCount)
        MessageBox(LoadBundleString(u"IDS_GROUP_CONFIG_BASE_MSG_TIMEOUT"), tip.GetString(), kStyleWarning);
      if (m_joinOptionChangeCount)
        MessageBox(LoadBundleString(u"IDS_GROUP_CONFIG_BASE_SET_TIMEOUT"), tip.GetString(), kStyleWarning);
      m_closeAfterSave = 0;
    } else {
      // Reported only once the request is accepted, and the flag is cleared so that a later save
      // without a new edit does not report again.
      if (m_memoChanged) {
        Report(u"CGroupConfigFrame::SaveBasicAndConfigInfo", u"8F705E0E-3814-4D61-AFF1-7491349675C9");
        m_memoChanged = 0;
      }
      if (m_fingerMemoChanged) {
        Report(u"CGroupConfigFrame::SaveBasicAndConfigInfo", u"59931D84-BF8F-42FE-8B1C-D5CDE8ABEE0B");
        m_fingerMemoChanged = 0;
      }
    }
  }
  if (m_msgOptionChangeCount) {
    const DWORD type = ReceiveTypeOfRadio(RadioValue(m_radioMsg.get()));
    BOOL saveToServer = FALSE;
    if (m_chkSaveToServer) m_chkSaveToServer->GetCheck(&saveToServer);
    group->SetMsgSaveToServer(saveToServer);
    group->SetMsgReceiveType(type);
    // With saving to the server off no request goes out and no reply will come, so the counter is
    // cleared at once.
    if (!saveToServer) {
      m_msgOptionChangeCount = 0;
      m_closeAfterSave = 0;
    } else if (m_msgTypeSink && SUCCEEDED(group->SendMsgReceiveType(type, m_msgTypeSink.GetInterface()))) {
      m_msgOptionChangeCount = 0;
    } else {
      MessageBox(LoadBundleString(u"IDS_GROUP_CONFIG_BASE_IDCHECK_TIMEOUT"), tip.GetString(), kStyleWarning);
      m_closeAfterSave = 0;
    }
  }
  // m_remarkPending holds back a second request while the first is unanswered; OnRemarkReply
  // lowers it.
  if (m_remarkChangeCount && !m_remarkPending) {
    const CKwStringW remark = TextOf(m_edtRemark.get());
    ComPtr<IKwGroupRemarkService> service;
    ComPtr<IKwData> record;
    if (!GetPlatformService(IKwGroupRemarkService::iid, service.put()) || !service) {
      m_closeAfterSave = 0;
      ShowRemarkFailBox();
    } else if (!Util::Data::CreateKwData(record.put()) || !record ||
               FAILED(record->SetStr(u"cstrRealname", CKwBSTR(remark))) || !m_remarkSink ||
               FAILED(service->SetRemark(m_groupUin, record.get(), m_remarkSink.GetInterface()))) {
      m_closeAfterSave = 0;
      ShowRemarkFailBox();
    } else {
      // Raised only after SetRemark has accepted the request. Raised earlier, a failed send would
      // leave it up with no reply to lower it, blocking later saves.
      m_remarkPending = TRUE;
      Report(u"CGroupConfigFrame::SaveBasicAndConfigInfo", u"2F78B1BB-10FC-4452-AC55-360E69E54B42");
    }
  }
}

void CGroupConfigFrame::SaveMemberChanges() {
  if (!m_memberChangeCount) return;
  ComPtr<IKwGroup> group = GetGroup();
  if (!group) return;
  // An empty list counts as sent without a request, so a save with only additions does not fail
  // for want of removals.
  auto send = [&](const std::vector<DWORD>& uins, bool add) {
    if (uins.empty()) return true;
    ComPtr<IKwArray> array;
    if (!m_memberChangeSink || !Util::Data::CreateKwArray(array.put()) || !array) return false;
    for (DWORD uin : uins) array->AppendDWord(uin);
    const HRESULT hr = add ? group->AddMembers(array.get(), m_memberChangeSink.GetInterface())
                           : group->RemoveMembers(array.get(), m_memberChangeSink.GetInterface());
    return SUCCEEDED(hr);
  };
  // Both calls are made before the results are combined, so a failed addition does not hold back
  // the removals. Unless both succeed, the lists and the counter are kept.
  const bool added = send(m_pendingAdditions, true);
  const bool removed = send(m_pendingRemovals, false);
  if (added && removed) {
    m_memberChangeCount = 0;
    m_pendingAdditions.clear();
    m_pendingRemovals.clear();
    return;
  }
  MessageBox(LoadBundleString(u"IDS_GROUP_CONFIG_SET_MEM_TIMEOUT"), LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"),
             kStyleWarning);
  m_closeAfterSave = 0;
}

HRESULT CGroupConfigFrame::OnBaseSetReply(DWORD result, DWORD, IKwData* reply) {
  ComPtr<IGroupConfigFrame> self(this);
  if (result == kResultSuccess) {
    // One SetBasicInfo request carries both the information and the join option, so its reply
    // settles both counters. They are cleared before ChangesPending is asked, so these edits no
    // longer count.
    m_basicInfoChangeCount = 0;
    m_joinOptionChangeCount = 0;
    if (!m_closeAfterSave) {
      RefreshGroupName();
      UpdateGroupBasicInfo(BasicFill::Info);
      EnableApply(ChangesPending() ? TRUE : FALSE);
    }
    CloseIfPending();
    return S_OK;
  }
  const CKwStringW tip = LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE");
  if (result == kResultTimeout) {
    MessageBox(LoadBundleString(u"IDS_GROUP_CONFIG_BASE_MSG_TIMEOUT"), tip.GetString(), kStyleWarning);
  } else if (result == kResultRefused) {
    CKwBSTR prompt;
    if (reply) reply->GetStr(u"strFailPrompt", prompt.put());
    MessageBox(CKwStringW(prompt.View()).GetString(), LoadBundleString(u"IDS_GROUP_CONFIG_BASE_MSG_FAILED_TITLE"),
               kStyleWarning);
  } else {
    MessageBox(LoadBundleString(u"IDS_GROUP_CONFIG_BASE_MSG_FAILED"), tip.GetString(), kStyleWarning);
  }
  return E_FAIL;
}

HRESULT CGroupConfigFrame::OnRemarkReply(LONG result, DWORD, IKwData*) {
  ComPtr<IGroupConfigFrame> self(this);
  // Lowered for success and failure alike, so the remark can be sent again. After a failure
  // m_remarkChangeCount stays up, and the next save retries.
  m_remarkPending = FALSE;
  // The result arrives signed here; the cast makes -2 equal to kResultSuccess, which is the same
  // value as a DWORD.
  if (static_cast<DWORD>(result) == kResultSuccess) {
    m_remarkChangeCount = 0;
    if (!m_closeAfterSave) {
      RefreshGroupName();
      UpdateGroupBasicInfo(BasicFill::Remark);
      EnableApply(ChangesPending() ? TRUE : FALSE);
    }
    CloseIfPending();
  } else {
    ShowRemarkFailBox();
  }
  return S_OK;
}
