/*
 * Lets a group chat session start a discussion and show the outcome. HandleEvent takes event 191
 * and passes the request to CreateDiscuss with m_createDiscussCallback; other events go to the
 * decorated session. The answer comes back through OnCreateDiscussResult, which either notifies
 * the new discussion's session or shows a failure box. A request refused at once is reported by
 * HandleEvent itself.
 */
#include "ChatSession/AppGroupChatSession.h"

#include "ChatSession/ChatSessionClose.h"
#include "Frame/BundleString.h"
#include "Frame/ObjectMap.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Discuss.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/plinth/KwString.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/RbChatSession.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupChatSession, CAppGroupChatSession);

namespace {

using kw::ComPtr;

constexpr DWORD kEventCreateDiscuss = 191;
constexpr DWORD kEventDiscussCreated = 105;
// Success is -2, not 0: an answer with code 0 takes the failure path.
constexpr LONG kCallbackSuccess = -2;
constexpr UINT kFailureBoxFlags = 0x30;

}  // namespace

CAppGroupChatSession::CAppGroupChatSession() : CVuDelegatingBase(IRbChatSession::iid) {
  m_createDiscussCallback->SetOnCallback(&CAppGroupChatSession::OnCreateDiscussResult);
}

HRESULT CAppGroupChatSession::ConfirmCanClose(BOOL* canClose) {
  if (!canClose) return S_OK;
  return ConfirmCanCloseByExtensions(GetSessionChatId(Identity(), true), canClose);
}

HRESULT CAppGroupChatSession::HandleEvent(DWORD eventId, IKwData* data) {
  if (eventId != kEventCreateDiscuss) {
    return ForwardVia<IAppChatFrameEventHandler, 7>(
        [&](IAppChatFrameEventHandler* inner) { return inner->HandleEvent(eventId, data); });
  }
  // Null data is refused only for event 191; other events are forwarded with whatever they carry.
  if (!data) return E_INVALIDARG;
  CKwStringW errorText;
  const HRESULT hr = Util::Group::CreateDiscuss(data, m_createDiscussCallback.GetInterface(), errorText,
                                                Util::Contact::GetSelfUin());
  // Success here means only that the request was accepted; the discussion id comes with the
  // callback.
  if (SUCCEEDED(hr)) return S_OK;
  // A refusal without a reason gets the same text as a failed answer, not an empty box.
  ShowFailureBox(errorText.IsEmpty() ? LoadBundleString(u"CF_CREATEDISCUSS_FAIL") : errorText.GetString());
  return E_FAIL;
}

HRESULT CAppGroupChatSession::OnCreateDiscussResult(LONG code, IKwData* result) {
  // Opening the discussion may let this session go; it stays until the answer is handled.
  ComPtr<IUnknown> keep(Identity());
  if (code == kCallbackSuccess) {
    if (!result) return S_OK;
    DWORD discussId = 0;
    result->GetDWord(u"dwDisUin", &discussId);
    ComPtr<IRbChatFrameType> type;
    Util::RbChatSession::CreateChatFrameType(ChatFrame::CFChatType_Discuss, discussId, type.put(), nullptr);
    ComPtr<IRbChatSession> session;
    // The discussion exists by now, so failing to get its session is not shown to the user as a
    // failed creation.
    if (FAILED(Util::RbChatSession::GetKwChatSession(type.get(), nullptr, session.put())) || !session) return S_OK;
    auto handler = session.query<IAppChatFrameEventHandler>();
    ComPtr<IKwData> record;
    if (handler && Util::Data::CreateKwData(record.put())) {
      record->SetBool(u"bCanModify", TRUE);
      // Event 105 goes to the discussion's session, not to this group's, and tells it through
      // bCanModify that modifying is allowed.
      handler->HandleEvent(kEventDiscussCreated, record.get());
    }
    return S_OK;
  }
  CKwStringW message;
  // The answer's own prompt is preferred; a null result or an empty prompt falls back to the
  // bundled text, so the box has a message to show.
  if (result) message = Util::Data::GetKwDataStr(result, u"strFailPrompt");
  if (message.IsEmpty()) message = LoadBundleString(u"CF_CREATEDISCUSS_FAIL");
  ShowFailureBox(message);
  return S_OK;
}

// The box needs the chat view's frame as its owner. When the view or frame is gone, the message is
// dropped without a box, and the callers' results stay the same.
void CAppGroupChatSession::ShowFailureBox(LPCWSTR message) {
  const CKwStringW caption = LoadBundleString(u"CF_MESSAGE_TITLE");
  ComPtr<IUnknown> view;
  if (FAILED(GetChatView(view.put())) || !view) return;
  auto chatView = view.query<IAppChatView>();
  ComPtr<IVuFrame> frame;
  if (!chatView || FAILED(chatView->GetFrame(frame.put())) || !frame) return;
  Util::Misc::MessageBoxW(frame.get(), message, caption, kFailureBoxFlags);
}
