// The chat-frame framework's table of open chats, and the session calls answered from it.
#include "kw/trellis/ChatFrames.h"

#include <cstdio>
#include <utility>

#include "kw/basalt/Group.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/trellis/ChatSession.h"
#include "kw/vu/VuKinds.h"

namespace kw::chat {
namespace {

// Keeps at most one entry for each pair of chat type and uin, holding its session and, once a
// window is open, its view and frame. A frame type object is reduced to that pair, the table is
// searched, and a missing session is made by the component factories or else by the core. Closed
// sessions are swept out before lookups from outside. Sessions, factories and windows can call
// back into this code and change the table, so entries are looked up again after such calls.
struct ChatTable {
  std::vector<OpenChat> chats;
  // Set while SweepClosedChats runs, so that calls made back into it during the sweep return at
  // once.
  bool sweeping = false;
};

ChatTable& Table() {
  // Never destroyed: the sessions it holds may belong to a module that is gone at exit.
  static ChatTable* table = new ChatTable();
  return *table;
}

// Registers the hook while statics are initialised; the comma expression only gives the constant a
// value.
const bool registered = (RegisterResetHook([] { DropAllChats(); }), true);

std::string ChatText(DWORD chatType, DWORD uin) { return ChatTypeName(chatType) + " " + std::to_string(uin); }

// The cast matches %X, which takes an unsigned value: E_FAIL becomes "0x80004005", ten characters
// and the terminator, well within the buffer.
std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

ComPtr<IKwCore> Core() {
  ComPtr<IKwCore> core;
  if (!Util::Core::GetPlatformCore(core.put())) return nullptr;
  return core;
}

// Collects the factories anew for each request and holds a reference to each, so they stay alive
// while being asked. Sinks that do not answer for the interface are left out.
std::vector<ComPtr<IAppChatFrameComponetFactory>> Factories() {
  std::vector<ComPtr<IAppChatFrameComponetFactory>> out;
  for (const auto& sink : GetComponentSinks(IAppChatFrameComponetFactory::iid)) {
    ComPtr<IAppChatFrameComponetFactory> factory;
    if (sink && SUCCEEDED(sink->QueryInterface(IAppChatFrameComponetFactory::iid, factory.put_void())) && factory)
      out.push_back(factory);
  }
  return out;
}

// Asks the factories in order; E_NOTIMPL from every one (or no factory) gives E_NOTIMPL.
template <class Ask>
HRESULT AskFactories(Ask ask, ComPtr<IUnknown>* made) {
  for (const auto& factory : Factories()) {
    ComPtr<IUnknown> part;
    const HRESULT hr = ask(factory.get(), part.put());
    // E_NOTIMPL means "not mine" and passes the question on. Any other failure is a final answer:
    // later factories are not asked, and *made stays untouched.
    if (hr == E_NOTIMPL) continue;
    if (FAILED(hr)) return hr;
    if (!part) return E_FAIL;
    *made = part;
    return hr;
  }
  return E_NOTIMPL;
}

// Makes and initialises a session without entering it in the table; GetOrOpenSession does that.
HRESULT MakeSession(IRbChatFrameType* type, ComPtr<IRbChatSession>* out) {
  ComPtr<IUnknown> made;
  HRESULT hr = AskFactories(
      [&](IAppChatFrameComponetFactory* f, IUnknown** part) { return f->CreateChatSession(type, 0, part); }, &made);
  // The core's own session is used only when no factory took the request. A factory that fails
  // with, say, E_FAIL ends the attempt.
  if (hr == E_NOTIMPL) {
    ComPtr<IKwCore> core = Core();
    if (!core) return E_FAIL;
    hr = core->CreateObject(IRbChatSession::iid, IRbChatSession::iid, made.put_void());
  }
  if (FAILED(hr)) return hr;
  ComPtr<IRbChatSession> session;
  if (!made || FAILED(made->QueryInterface(IRbChatSession::iid, session.put_void())) || !session) return E_NOINTERFACE;
  // Runs before the session is in the table, so a lookup made from inside Init does not find it.
  session->Init(type, 0);
  *out = session;
  return S_OK;
}

// Does not sweep, so callers do that first. The pointer leads into the vector and goes stale as
// soon as an entry is added or erased; never keep it across a call that can reach the table.
OpenChat* Find(DWORD chatType, DWORD uin) {
  for (auto& chat : Table().chats)
    if (chat.chatType == chatType && chat.uin == uin) return &chat;
  return nullptr;
}

// Makes the type object that names a chat. Only groups and discussions are known, and uin 0 is
// refused because it names no chat.
HRESULT MakeChatFrameType(DWORD chatType, DWORD uin, ComPtr<IRbChatFrameType>* out) {
  if (uin == 0) return E_INVALIDARG;
  GUID id;
  if (chatType == ChatFrame::CFChatType_Discuss)
    id = IRbDiscussChatFrameType::iid;
  else if (chatType == ChatFrame::CFChatType_Group)
    id = Util::Group::IsCampusGroup(uin) ? IRbCampusGroupChatFrameType::iid : IRbGroupChatFrameType::iid;
  else
    return E_INVALIDARG;
  ComPtr<IKwCore> core = Core();
  if (!core) return E_FAIL;
  ComPtr<IUnknown> made;
  KW_RETURN_IF_FAILED(core->CreateObject(id, id, made.put_void()));
  ComPtr<IRbChatFrameTypeEx> type;
  if (!made || FAILED(made->QueryInterface(IRbChatFrameTypeEx::iid, type.put_void())) || !type) return E_NOINTERFACE;
  // The uin must be set before the type is handed out, since DescribeChatFrameType reads it back
  // to find the table entry.
  KW_RETURN_IF_FAILED(type->SetUin(uin));
  *out = type;
  return S_OK;
}

// Closes the frame before letting go of it and the view; the session is left alone. Both callers
// pass entries already taken out of the table, so a callback from Close cannot move the entry
// being closed.
void CloseWindow(OpenChat& chat) {
  if (chat.frame) chat.frame->Close();
  chat.frame.reset();
  chat.view.reset();
}

}  // namespace

std::string ChatTypeName(DWORD chatType) {
  switch (chatType) {
    case ChatFrame::CFChatType_Group:
      return "group";
    case ChatFrame::CFChatType_Discuss:
      return "discuss";
    default:
      return std::to_string(chatType);
  }
}

// Works out the table key from a type object. Discussion is probed first and wins if an object
// answers for both kinds. The outputs may be null and are written only on success.
bool DescribeChatFrameType(IUnknown* type, DWORD* chatType, DWORD* uin) {
  if (!type) return false;
  DWORD kind = 0;
  ComPtr<IUnknown> probe;
  if (SUCCEEDED(type->QueryInterface(IRbDiscussChatFrameType::iid, probe.put_void())) && probe)
    kind = ChatFrame::CFChatType_Discuss;
  else if (SUCCEEDED(type->QueryInterface(IRbGroupChatFrameType::iid, probe.put_void())) && probe)
    kind = ChatFrame::CFChatType_Group;
  else
    return false;
  ComPtr<IRbChatFrameTypeEx> ex;
  DWORD id = 0;
  if (FAILED(type->QueryInterface(IRbChatFrameTypeEx::iid, ex.put_void())) || !ex || FAILED(ex->GetUin(&id)))
    return false;
  if (chatType) *chatType = kind;
  if (uin) *uin = id;
  return true;
}

// Works in two passes: closed chats are first moved out of the table, then their windows are
// closed. Closing inside the first loop could let a callback change the vector under the iterator.
void SweepClosedChats() {
  ChatTable& table = Table();
  if (table.sweeping) return;
  table.sweeping = true;
  std::vector<OpenChat> closed;
  for (auto it = table.chats.begin(); it != table.chats.end();) {
    DWORD flags = 0;
    // Bit 0 of the flags marks a closed session: flags 3 removes the chat, flags 2 keeps it. A
    // session that fails to report its flags is kept too.
    if (it->session && SUCCEEDED(it->session->GetSessionFlags(&flags)) && (flags & 1)) {
      closed.push_back(std::move(*it));
      it = table.chats.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& chat : closed) {
    JournalAppend("chatsession.close", ChatText(chat.chatType, chat.uin));
    CloseWindow(chat);
  }
  // Releases the sessions while sweeping is still set, so code run by their destruction cannot
  // start another sweep.
  closed.clear();
  table.sweeping = false;
}

// Copies the entry out, giving the caller references of its own that hold even if the chat leaves
// the table. A null out just asks whether the chat is open.
bool FindOpenChat(DWORD chatType, DWORD uin, OpenChat* out) {
  SweepClosedChats();
  OpenChat* chat = Find(chatType, uin);
  if (!chat) return false;
  if (out) *out = *chat;
  return true;
}

// Returns a copy, so a caller can open or close chats while going through the list.
std::vector<OpenChat> OpenChats() {
  SweepClosedChats();
  return Table().chats;
}

HRESULT GetOrOpenSession(IRbChatFrameType* type, IRbChatSession** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  DWORD chatType = 0, uin = 0;
  if (!DescribeChatFrameType(type, &chatType, &uin) || uin == 0) return E_INVALIDARG;
  // Without this, a session already closed would be handed out again; after the sweep the same
  // pair gets a new one.
  SweepClosedChats();
  if (OpenChat* chat = Find(chatType, uin)) return chat->session.CopyTo(out);
  ComPtr<IRbChatSession> session;
  KW_RETURN_IF_FAILED(MakeSession(type, &session));
  // Init may have opened the same chat by a way of its own.
  if (OpenChat* chat = Find(chatType, uin)) return chat->session.CopyTo(out);
  OpenChat chat;
  chat.chatType = chatType;
  chat.uin = uin;
  chat.type = type;
  chat.session = session;
  Table().chats.push_back(chat);
  JournalAppend("chatsession.open", ChatText(chatType, uin));
  return session.CopyTo(out);
}

// Opens the window of a chat, starting its session if needed. S_FALSE means a window was already
// there; a set view is what marks that.
HRESULT OpenChatWindow(DWORD chatType, DWORD uin, OpenChat* opened) {
  SweepClosedChats();
  if (OpenChat* chat = Find(chatType, uin); chat && chat->view) {
    if (opened) *opened = *chat;
    return S_FALSE;
  }
  if (!Find(chatType, uin)) {
    ComPtr<IRbChatFrameType> type;
    KW_RETURN_IF_FAILED(MakeChatFrameType(chatType, uin, &type));
    ComPtr<IRbChatSession> session;
    KW_RETURN_IF_FAILED(GetOrOpenSession(type.get(), session.put()));
  }
  OpenChat* chat = Find(chatType, uin);
  if (!chat) return E_FAIL;
  // Own references, because the calls below run factory, window and session code that may erase
  // the entry or move it, leaving chat stale.
  const ComPtr<IRbChatFrameType> type = chat->type;
  const ComPtr<IRbChatSession> session = chat->session;

  ComPtr<IUnknown> view;
  const HRESULT hr = AskFactories(
      [&](IAppChatFrameComponetFactory* f, IUnknown** part) { return f->CreateChatView(type.get(), 0, part); }, &view);
  // There is no default view, so E_NOTIMPL from the factories fails here as well. The session
  // stays in the table, and a later call tries again with it.
  if (FAILED(hr)) {
    JournalAppend("chatwindow.fail", ChatText(chatType, uin) + " " + HexCode(hr));
    return hr;
  }
  ComPtr<IKwCore> core = Core();
  ComPtr<IVuElement> frame;
  if (!core || FAILED(core->CreateObject(IVuFrame::iid, IVuElement::iid, frame.put_void())) || !frame) return E_FAIL;
  BSTR name = AllocBstr(u"ChatFrame");
  frame->SetName(name);
  SysFreeString(name);
  // The frame has to exist first, as the view is created with it as parent.
  frame->Create(nullptr, 0);
  ComPtr<IVuElement> viewElement;
  if (SUCCEEDED(view->QueryInterface(IVuElement::iid, viewElement.put_void())) && viewElement)
    viewElement->Create(frame.get(), 0);
  session->AttachChatView(view.get(), 0);

  // The attach may have closed the chat; the table is looked at again.
  chat = Find(chatType, uin);
  // Finding the pair is not enough: if the chat was closed and opened again during the attach, the
  // entry holds another session, and this view must not be put on it.
  if (!chat || !kw::SameObject(chat->session.get(), session.get())) {
    frame->Close();
    return E_FAIL;
  }
  chat->view = view;
  chat->frame = frame;
  JournalAppend("chatwindow.open", ChatText(chatType, uin));
  if (opened) *opened = *chat;
  return S_OK;
}

// Empties the table before closing anything, so callbacks find no open chats and cannot disturb
// the loop. Unlike the sweep, it writes no close lines to the journal.
void DropAllChats() {
  std::vector<OpenChat> dropped;
  dropped.swap(Table().chats);
  for (auto& chat : dropped) CloseWindow(chat);
  dropped.clear();
}

}  // namespace kw::chat

namespace Util::ChatSession {

// Takes uin before chatType, the reverse of the kw::chat functions; both are DWORDs, so a swap
// compiles silently.
HRESULT CreateChatFrameType(DWORD uin, DWORD chatType, IRbChatFrameType** type, IKwData*) {
  if (!type) return E_POINTER;
  *type = nullptr;
  kw::ComPtr<IRbChatFrameType> made;
  KW_RETURN_IF_FAILED(kw::chat::MakeChatFrameType(chatType, uin, &made));
  *type = made.Detach();
  return S_OK;
}

// A chat that is not open gives S_FALSE with a null session. SUCCEEDED is true for that, so
// callers must test the pointer as well.
HRESULT QueryChatSession(IUnknown* type, IRbChatSession** session) {
  if (!session) return E_POINTER;
  *session = nullptr;
  DWORD chatType = 0, uin = 0;
  if (!kw::chat::DescribeChatFrameType(type, &chatType, &uin)) return E_INVALIDARG;
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(chatType, uin, &chat)) return S_FALSE;
  return chat.session.CopyTo(session);
}

// Only looks; a chat that is not open gives null and is not started.
kw::ComPtr<IRbChatSession> QueryKwChatSession(DWORD uin, DWORD chatType) {
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(chatType, uin, &chat)) return nullptr;
  return chat.session;
}

// Opens the session when there is none, but no window. Each failure on the way, such as uin 0 or
// an unknown chat type, comes back as null without its code.
kw::ComPtr<IRbChatSession> GetKwChatSession(DWORD uin, DWORD chatType, IKwData*) {
  if (auto open = QueryKwChatSession(uin, chatType)) return open;
  kw::ComPtr<IRbChatFrameType> type;
  if (FAILED(kw::chat::MakeChatFrameType(chatType, uin, &type))) return nullptr;
  kw::ComPtr<IRbChatSession> session;
  if (FAILED(kw::chat::GetOrOpenSession(type.get(), session.put()))) return nullptr;
  return session;
}

}  // namespace Util::ChatSession
