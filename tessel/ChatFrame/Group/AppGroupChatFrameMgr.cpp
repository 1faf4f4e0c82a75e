/*
 * Chooses and wires the parts of a chat window, and answers the host's questions about incoming
 * messages. The constructor binds handlers to three adapters: the host fetches the factory and the
 * route filter through GetSink, while group events arrive through a sink registered with the
 * platform. For a window, KindOf picks one row of kChatKinds, and CreateChatSession and
 * CreateChatView read different columns of it, so the two calls agree on the kind without sharing
 * state. No chat is remembered here: handlers work it out again from their arguments.
 */
#include "ChatFrame/Group/AppGroupChatFrameMgr.h"

#include "Frame/ObjectMap.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/ChatSession.h"
#include "kw/plinth/TextConvert.h"
#include "kw/trellis/ChatSession.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupChatFrameMgr, CAppGroupChatFrameMgr);

namespace {

using kw::ComPtr;

constexpr DWORD kGroupEventGroupGone = 2;
constexpr DWORD kEventDisposeMessage = 100;
// Own status in which incoming messages get neither tip, tray entry nor window.
constexpr WORD kStatusNoDisturb = 70;

// The ids of the table of chat kinds, and the type interface each part is made for.
struct ChatKindRow {
  GUID typeGuid;
  IID sessionType;  // queried before the session is made
  IID viewType;     // queried before the view is made, and handed to the logic's Init
  GUID sessionId;
  GUID viewId;
  GUID logicId;
};

// Tested in this order.
const ChatKindRow kChatKinds[] = {
    {IRbGroupChatFrameType::iid, IRbGroupChatFrameType::iid, IRbGroupChatFrameType::iid,
     AppChatFrameIds::GroupSession, AppChatFrameIds::GroupView, AppChatFrameIds::GroupPanelLogic},
    {IRbCampusGroupChatFrameType::iid, IRbGroupChatFrameType::iid, IRbCampusGroupChatFrameType::iid,
     AppChatFrameIds::GroupSession, AppChatFrameIds::GroupView, AppChatFrameIds::CampusPanelLogic},
    {IRbDiscussChatFrameType::iid, IRbDiscussChatFrameType::iid, IRbDiscussChatFrameType::iid,
     AppChatFrameIds::DiscussSession, AppChatFrameIds::DiscussView, AppChatFrameIds::DiscussPanelLogic},
};

// The row of the type's type GUID; null when it matches none.
const ChatKindRow* KindOf(IUnknown* chatFrameType) {
  // Stays GUID_NULL when the type is null or lacks IRbChatFrameType, so both cases end as no match
  // in the loop below.
  GUID typeGuid = GUID_NULL;
  ComPtr<IRbChatFrameType> type;
  if (chatFrameType && SUCCEEDED(chatFrameType->QueryInterface(IRbChatFrameType::iid, type.put_void())) && type)
    type->GetTypeGuid(&typeGuid);
  // A campus type stops at the second row: it gets the group's session and view ids, but
  // CampusPanelLogic as its logic.
  for (const ChatKindRow& row : kChatKinds)
    if (typeGuid == row.typeGuid) return &row;
  return nullptr;
}

ComPtr<IUnknown> QueryType(IUnknown* chatFrameType, REFIID riid) {
  ComPtr<IUnknown> queried;
  if (FAILED(chatFrameType->QueryInterface(riid, queried.put_void()))) return nullptr;
  return queried;
}

ComPtr<IUnknown> CreateById(REFGUID id) {
  ComPtr<IUnknown> made;
  if (!CreatePlatformObject(id, id, made.put_void())) return nullptr;
  return made;
}

// Hands the routed message to the chat's session with event 100; false when there is no session
// to take it.
bool HandToNewSession(DWORD uin, DWORD chatType, IKwData* routeData) {
  ComPtr<IRbChatSession> session = Util::ChatSession::GetKwChatSession(uin, chatType, nullptr);
  ComPtr<IAppChatFrameEventHandler> handler;
  if (!session || FAILED(session->QueryInterface(IAppChatFrameEventHandler::iid, handler.put_void())) || !handler)
    return false;
  handler->HandleEvent(kEventDisposeMessage, routeData);
  return true;
}

}  // namespace

CAppGroupChatFrameMgr::CAppGroupChatFrameMgr() {
  m_factory->SetCreateChatSession(&CAppGroupChatFrameMgr::CreateChatSession);
  m_factory->SetCreateChatView(&CAppGroupChatFrameMgr::CreateChatView);
  m_routeFilter->SetOnMsgRoute(&CAppGroupChatFrameMgr::QueryMsgBehavior);
  m_groupEvent->SetOnGroupEvent(&CAppGroupChatFrameMgr::OnGroupEvent);
  // Registered last, so that a group event finds its handler already bound.
  RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, m_groupEvent.GetInterface());
}

CAppGroupChatFrameMgr::~CAppGroupChatFrameMgr() {
  m_factory.ClearHandlers();
  // Takes back the constructor's registration; group events must not reach an object that is being
  // destroyed.
  UnregisterPlatformSink(IKwGroupEvent::iid, m_groupEvent.GetInterface());
}

HRESULT CAppGroupChatFrameMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == IAppChatFrameComponetFactory::iid) return m_factory.CopyTo(ppSink);
  if (riid == IKwDataRouteFilter::iid) return m_routeFilter.CopyTo(ppSink);
  return E_NOINTERFACE;
}

HRESULT CAppGroupChatFrameMgr::CreateChatSession(IUnknown* chatFrameType, DWORD, IUnknown** session) {
  if (!session) return E_POINTER;
  *session = nullptr;
  const ChatKindRow* kind = KindOf(chatFrameType);
  if (!kind) return E_NOTIMPL;
  // Only a test: the queried type is dropped, and the session is created from its id alone. A
  // campus type must answer the plain group interface here.
  if (!QueryType(chatFrameType, kind->sessionType)) return E_NOTIMPL;
  ComPtr<IUnknown> made = CreateById(kind->sessionId);
  if (!made) return E_FAIL;
  *session = made.Detach();
  return S_OK;
}

HRESULT CAppGroupChatFrameMgr::CreateChatView(IUnknown* chatFrameType, DWORD param, IUnknown** view) {
  if (!view) return E_POINTER;
  *view = nullptr;
  const ChatKindRow* kind = KindOf(chatFrameType);
  if (!kind) return E_NOTIMPL;
  ComPtr<IUnknown> type = QueryType(chatFrameType, kind->viewType);
  if (!type) return E_NOTIMPL;
  ComPtr<IUnknown> made = CreateById(kind->viewId);
  if (!made) return E_FAIL;
  // Made before anything is wired, so a failure here returns no half-built view; the smart pointer
  // releases the one already created.
  ComPtr<IUnknown> logic = CreateById(kind->logicId);
  if (!logic) return E_FAIL;

  // Init comes first so that the logic knows its chat type before the control receives it. For a
  // campus chat that is the campus interface, unlike in CreateChatSession.
  if (auto frameLogic = logic.query<IAppChatFrameLogic>()) frameLogic->Init(type.get(), param);
  if (auto ctrl = made.query<IAppChatFrameCtrl>()) ctrl->SetLogic(logic.get());

  ComPtr<IAppChatView> chatView = made.query<IAppChatView>();
  if (!chatView) return E_FAIL;
  *view = chatView.Detach();
  return S_OK;
}

// Answers one flag per call and only ever sets decided to TRUE; a rule that does not apply, an
// unknown route or an unknown flag leaves the caller's value alone and still returns S_OK.
HRESULT CAppGroupChatFrameMgr::QueryMsgBehavior(LPCWSTR route, LPCWSTR, LPCWSTR key, LPCWSTR flagName,
                                                BOOL* decided, IKwData* routeData) {
  if (!decided) return E_POINTER;
  const CKwStringW routeName(route);
  const CKwStringW flag(flagName);
  const WORD status = Util::Contact::GetStatus(Util::Contact::GetSelfUin());
  const DWORD uin = Util::Convert::StrToDWord(key ? key : u"");
  const bool isGroup = routeName == u"group";
  const bool isDiscuss = routeName == u"discuss";
  const bool groupNotifies = isGroup && Util::Group::CMsgPrevent(uin).GetMsgRecvType() == 1;
  // Only the low byte counts: 0x0101 gives 1 and notifies, 0x0102 gives 2 and does not.
  const bool discussNotifies = isDiscuss && (Util::Group::GetDiscussMsgType(uin) & 0xFF) == 1;

  if (flag == u"bMsgBehavior_Dispose") {
    // A message of a chat with no open window goes to a new session, which keeps it for the user.
    // The flag is set only once a session has taken the message, so that none is marked disposed
    // and then lost.
    if (groupNotifies) {
      // The order matters: HandToNewSession has the effect, so it runs last, after the lookup has
      // found no session and the status allows it. With a session already there the flag stays as
      // it was.
      if (!Util::ChatSession::QueryKwChatSession(uin, ChatFrame::CFChatType_Group) && status != kStatusNoDisturb &&
          HandToNewSession(uin, ChatFrame::CFChatType_Group, routeData))
        *decided = TRUE;
    } else if (discussNotifies && status != kStatusNoDisturb) {
      if (!Util::ChatSession::QueryKwChatSession(uin, ChatFrame::CFChatType_Discuss) &&
          HandToNewSession(uin, ChatFrame::CFChatType_Discuss, routeData))
        *decided = TRUE;
    }
  } else if (flag == u"bMsgBehavior_AddTray" || flag == u"bMsgBehavior_ShowTip") {
    // These flags depend on the own status and the chat's receive setting alone; an open window
    // makes no difference.
    if (status != kStatusNoDisturb && (groupNotifies || discussNotifies)) *decided = TRUE;
  }
  return S_OK;
}

HRESULT CAppGroupChatFrameMgr::OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData*) {
  if (eventId != kGroupEventGroupGone) return S_OK;
  ComPtr<IRbChatFrameType> type;
  // Sessions are looked up by chat type, so one is built from the uin first; a group without a
  // session needs no work.
  Util::ChatSession::CreateChatFrameType(groupUin, ChatFrame::CFChatType_Group, type.put(), nullptr);
  ComPtr<IRbChatSession> session;
  Util::ChatSession::QueryChatSession(type.get(), session.put());
  if (session) session->CloseSession(TRUE);
  return S_OK;
}
