/*
 * Sends a discussion rename to the host's service and deals with the answer when it arrives.
 * ModifyDiscussName compares, checks and sends the name, and the sink member later delivers the
 * outcome to OnModifyNameCallback. Both share RestoreTitle, which puts the stored name back
 * whenever a typed one was not accepted. The result value tells the host at once whether a request
 * went out, not whether the rename succeeded.
 */
#include "ChatFrame/Discuss/Profile/AppDiscussProfileLogic.h"

#include <string>

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "Frame/BundleString.h"
#include "Frame/DataReport.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/DiscussName.h"
#include "kw/basalt/DiscussService.h"
#include "kw/com/Bstr.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/rbutil/DataReportCount.h"
#include "kw/rbutil/Misc.h"

TESSEL_OBJECT_ENTRY(CLSID_AppDiscussProfileLogic, CAppDiscussProfileLogic);

namespace {

constexpr LPCWSTR kPerfSource = u"App/Tessel/ChatFrame/Discuss/Profile/AppDiscussProfileLogic";
constexpr int kPerfLineRenameReport = 112;
constexpr LONG kCallbackSuccess = -2;
constexpr DWORD kEventSetTitle = 0xBC;
constexpr DWORD kRenameCountReport = 0xBC005000;
constexpr UINT kFailureBoxFlags = 0x30;

void LogRename(const char16_t* text) {
  KW_LOG_TEXT(u"CAppDiscussProfileLogic::ModifyDiscussName", LogLevel::Info, LogTag::Tessel, text);
}

// A name the user typed is sent only when it is not empty, not too long and holds no control
// character.
bool IsSendableName(std::u16string_view name) {
  // The length counts UTF-16 units: 48 pass and 49 do not, and a character made of a surrogate
  // pair uses two.
  if (name.empty() || name.size() > kMaxDiscussNameLength) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) return false;
  return true;
}

}  // namespace

CAppDiscussProfileLogic::CAppDiscussProfileLogic() : CVuDelegatingBase(IAppDiscussProfileCtrlLogic::iid) {
  // Must be set before the first rename, since the sink passes the service's answer to this
  // method.
  m_discussSink->SetOnCallback(&CAppDiscussProfileLogic::OnModifyNameCallback);
}

HRESULT CAppDiscussProfileLogic::ModifyDiscussName(BSTR name, LONG* result) {
  if (!result) return E_POINTER;
  const DWORD id = GetChatFrameDiscussId(Identity());
  const std::u16string_view wanted = kw::BstrView(name);
  const CKwStringW stored = Util::Group::GetDiscussName(id);
  // This comparison comes before the validity check, so an unchanged name is never refused: a
  // stored name of 60 units left as it was gives kUnchanged, not kNotSent.
  if (wanted == std::u16string_view(stored.GetString())) {
    *result = DiscussRenameResult::kUnchanged;
    LogRename(u"name unchanged, nothing sent");
    return S_OK;
  }
  if (!IsSendableName(wanted)) {
    *result = DiscussRenameResult::kNotSent;
    LogRename(u"name refused (empty, too long or with a control character), nothing sent");
    // The window may still show the refused text, so the stored name is put back before returning.
    RestoreTitle(id);
    return E_INVALIDARG;
  }
  kw::ComPtr<IKwDiscussService> service;
  kw::ComPtr<IKwDiscuss> discuss;
  if (!GetPlatformService(IKwDiscussService::iid, service.put()) || !service ||
      FAILED(service->GetDiscuss(id, discuss.put())) || !discuss) {
    // Nothing can be sent: the host must not take the typed name for the discussion's.
    *result = DiscussRenameResult::kNotSent;
    LogRename(u"no discussion service or discussion object, nothing sent");
    RestoreTitle(id);
    return E_FAIL;
  }
  // The sink goes along with the request, and the answer comes back through it to
  // OnModifyNameCallback.
  discuss->ModifyName(name, m_discussSink.GetInterface());
  *result = DiscussRenameResult::kSent;
  // Counts requests sent; successful renames are reported separately in the callback.
  Util::DataReport::IncHelper(kRenameCountReport, u"dwCountofModifyDiscussName", 1);
  return S_OK;
}

HRESULT CAppDiscussProfileLogic::OnModifyNameCallback(LONG code, DWORD discussId, IKwData* result) {
  // Success is reported before the discussion is compared, so it is reported whichever discussion
  // the answer names. The title needs no repair in this case.
  if (code == kCallbackSuccess) {
    OnReportLiteral(kPerfSource, kPerfLineRenameReport, u"CAppDiscussProfileLogic::OnModifyNameCallback",
                    u"433DF5BA-11CF-4456-BCCD-AD5BA73BFD98");
    return 0;
  }
  // An answer about another discussion is not this window's to show.
  if (discussId != GetChatFrameDiscussId(Identity())) return 0;
  // The title is put back before the message box opens, so the old name is already there while the
  // user reads the failure text.
  RestoreTitle(discussId);
  const std::u16string prompt = Util::Data::GetKwDataStr(result, u"strFailPrompt");
  // Without a text from the server the failure shows no box; the restored title is then the only
  // sign.
  if (!prompt.empty()) {
    kw::ComPtr<IUnknown> view;
    // The view is passed as the box's owner.
    GetChatView(view.put());
    Util::Misc::MessageBoxW(view.get(), prompt.c_str(), LoadBundleString(u"CF_MESSAGE_TITLE"), kFailureBoxFlags);
  }
  return 0;
}

// Restores the name in two places: the host's profile logic and the window title. If the record
// cannot be created, the first has been done and the second is skipped.
void CAppDiscussProfileLogic::RestoreTitle(DWORD discussId) {
  const CKwStringW name = Util::Group::GetDiscussName(discussId);
  // The host's profile logic takes the stored name through its information-page call.
  OpenInfoPage(CKwBSTR(name));
  kw::ComPtr<IUnknown> type;
  GetChatFrameType(type.put());
  kw::ComPtr<IKwData> record;
  if (!Util::Data::CreateKwData(record.put()) || !record) return;
  // Only the title falls back to the default text; the profile logic above receives the empty name
  // as it is.
  record->SetStr(u"bsTitle", name.IsEmpty() ? LoadBundleString(u"CF_OUT_Discuss") : name.GetString());
  Util::RbChatSession::ChatFrameEvent(type.get(), kEventSetTitle, record.get());
}
