#include "ChatSession/AppDiscussChatSession.h"

#include "ChatSession/ChatSessionClose.h"
#include "Frame/DataReport.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"

TESSEL_OBJECT_ENTRY(CLSID_AppDiscussChatSession, CAppDiscussChatSession);

namespace {

constexpr DWORD kDiscussEventEnded = 104;

// Fixed source positions of this file's perf records: the module's path text and line that the
// records carry whatever line the call sits at here. Not __FILE__/__LINE__: readers of the records
// match on these.
constexpr LPCWSTR kPerfSource = u"App/Tessel/ChatSession/Discuss/AppDiscussChatSession";
constexpr int kPerfLineAttachReport = 60;

}  // namespace

CAppDiscussChatSession::CAppDiscussChatSession() : CVuDelegatingBase(IRbChatSession::iid) {
  m_discussEvent->SetOnDiscussEvent(&CAppDiscussChatSession::OnDiscussEvent);
}

CAppDiscussChatSession::~CAppDiscussChatSession() {
  if (m_bDiscussEventRegistered) UnregisterPlatformSink(IKwDiscussEvent::iid, m_discussEvent.GetInterface());
}

HRESULT CAppDiscussChatSession::AttachChatView(IUnknown* view, DWORD param) {
  OnReportLiteral(kPerfSource, kPerfLineAttachReport, u"CAppDiscussChatSession::AttachChatView",
                  u"6B372FA6-F052-4736-AF79-DAFE634EABE8");
  // One registration however often a view is attached: a second one would deliver every
  // discussion event twice and outlive the single unregistration.
  if (!m_bDiscussEventRegistered)
    m_bDiscussEventRegistered = RegisterPlatformSink(IKwDiscussEvent::iid, GUID_NULL, nullptr, m_discussEvent.GetInterface());
  return CallInner(&IRbChatSession::AttachChatView, view, param);
}

HRESULT CAppDiscussChatSession::ConfirmCanClose(BOOL* canClose) {
  if (!canClose) return S_OK;
  return ConfirmCanCloseByExtensions(GetSessionChatId(Identity(), false), canClose);
}

HRESULT CAppDiscussChatSession::OnDiscussEvent(DWORD eventId, DWORD, DWORD discussId, DWORD, DWORD) {
  if (eventId != kDiscussEventEnded || discussId != GetSessionChatId(Identity(), false)) return S_OK;
  // Closing may let this session go; it stays until the event is handled.
  kw::ComPtr<IUnknown> keep(Identity());
  CloseSession(TRUE);
  return S_OK;
}
