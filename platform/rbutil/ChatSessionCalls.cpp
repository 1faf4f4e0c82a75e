/*
 * Routes calls about chats to their open windows and offers small helpers for account names and
 * numbers. Event calls look up the open chat by type and number and pass the event to a handler
 * found through QueryInterface. Opening a session, choosing a sidebar tab and writing a tip line
 * just leave a journal record here; tab choices are also kept in a list until the next platform
 * reset.
 */
#include "kw/rbutil/ChatSessionCalls.h"

#include <string>

#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuElementImpl.h"

namespace {

std::vector<kw::SidebarTabChoice>& SidebarTabs() {
  static std::vector<kw::SidebarTabChoice> tabs;
  return tabs;
}
const bool registeredTabs = (kw::RegisterResetHook([] { SidebarTabs().clear(); }), true);

}  // namespace

namespace Util::ChatSession {

namespace {
constexpr DWORD kEventCreateDiscuss = 191;
}  // namespace

// Gives null when no chat with this type and number is open.
kw::ComPtr<IVuElement> GetChatSessionMainWnd(DWORD uin, DWORD sessionType) {
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(sessionType, uin, &chat)) return nullptr;
  return chat.frame;
}

// E_FAIL covers three cases: no open chat, a chat without a view, and a target without the handler
// interface. Otherwise the handler's own result is returned.
HRESULT ChatFrameEvent(DWORD uin, DWORD chatType, DWORD eventId, IKwData* data) {
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(chatType, uin, &chat) || !chat.view) return E_FAIL;
  // A discussion request is the business of the chat's session, which creates discussions.
  IUnknown* target = eventId == kEventCreateDiscuss && chat.session ? static_cast<IUnknown*>(chat.session.get())
                                                                    : chat.view.get();
  kw::ComPtr<IAppChatFrameEventHandler> handler;
  if (FAILED(target->QueryInterface(IAppChatFrameEventHandler::iid, handler.put_void())) || !handler) return E_FAIL;
  return handler->HandleEvent(eventId, data);
}

HRESULT OpenChatSession(DWORD uin, DWORD chatType, IKwData* options) {
  kw::JournalAppend("chatsession.open", std::to_string(uin) + " type " + std::to_string(chatType) + " options " +
                                            (options ? kw::DumpKwData(options) : std::string("null")));
  return S_OK;
}

HRESULT SelSidebarTabInChatFrame(DWORD uin, DWORD chatType, CKwStringW tab) {
  SidebarTabs().push_back({uin, chatType, std::u16string(tab.View())});
  kw::JournalAppend("chatframe.sidebar-tab", std::to_string(uin) + " type " + std::to_string(chatType) + " " +
                                                 Util::Convert::WSToUtf8(tab.View()));
  return S_OK;
}

}  // namespace Util::ChatSession

namespace kw {

// Returns a copy, so later choices or a reset do not change what the caller holds.
std::vector<SidebarTabChoice> SelectedSidebarTabs() { return SidebarTabs(); }

}  // namespace kw

namespace Util::RbChatSession {

// Works out the type and number from the frame object, then follows the same path as the overload
// that takes them directly.
HRESULT ChatFrameEvent(IUnknown* chatFrameType, DWORD eventId, IKwData* data) {
  DWORD chatType = 0;
  DWORD uin = 0;
  if (!kw::chat::DescribeChatFrameType(chatFrameType, &chatType, &uin)) return E_INVALIDARG;
  return Util::ChatSession::ChatFrameEvent(uin, chatType, eventId, data);
}

HRESULT WriteMsgTipInChatSession(IUnknown* chatFrameType, int iconIndex, LPCWSTR text, DWORD) {
  DWORD chatType = 0;
  DWORD uin = 0;
  // text is tested first, so a null text is refused without looking at the frame type.
  if (!text || !kw::chat::DescribeChatFrameType(chatFrameType, &chatType, &uin)) return E_INVALIDARG;
  kw::JournalAppend("chattip.line", kw::chat::ChatTypeName(chatType) + " " + std::to_string(uin) + " " +
                                        std::to_string(iconIndex) + " " + kw::vu::QuoteText(text));
  return S_OK;
}

}  // namespace Util::RbChatSession

namespace Util::Account {

CKwStringW GetAccountName(DWORD uin) {
  CKwStringW name;
  name.Format(u"%lu", uin);
  return name;
}

}  // namespace Util::Account

namespace Util::Contact {

// "Ann" and "10001" combine to "Ann(10001)"; without a nickname the account name stands alone.
CKwStringW GetCombineName(const CKwStringW& accountName, const CKwStringW& nickname) {
  if (nickname.IsEmpty()) return accountName;
  CKwStringW text(nickname);
  text += u"(";
  text += accountName;
  text += u")";
  return text;
}

CKwStringW GetCombineName(DWORD uin, const CKwStringW& accountName) {
  const kw::World& world = kw::CurrentWorld();
  std::u16string nick;
  // Sources are tried in order: the own account, then contacts, then group members. The
  // nick.empty() tests make the first nickname that is not empty win, so an empty one in an
  // earlier source does not block a later source.
  if (world.account.uin == uin) nick = world.account.nick;
  for (const auto& c : world.contacts)
    if (nick.empty() && c.uin == uin) nick = c.nick;
  for (const auto& g : world.groups)
    if (const kw::WorldMember* m = g.FindMember(uin); nick.empty() && m) nick = m->nick;
  if (nick.empty()) return accountName;
  CKwStringW text(nick.c_str());
  text += u"(";
  text += accountName;
  text += u")";
  return text;
}

}  // namespace Util::Contact

namespace Util::Misc {

// Returns 0 for a valid number and 1 otherwise, the reverse of a usual truth value.
int CheckUinValid(LPCWSTR text) {
  if (!text || !*text) return 1;
  unsigned long long value = 0;
  for (const char16_t* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return 1;
    value = value * 10 + static_cast<unsigned>(*p - u'0');
    // Checked at each digit, so value cannot overflow however long the text is: 4294967295 passes
    // and 4294967296 does not.
    if (value > 0xFFFFFFFFull) return 1;
  }
  // The value counts, not the length: "9999" is refused, while "10000" and "0010000" are accepted.
  return value >= 10000 ? 0 : 1;
}

}  // namespace Util::Misc

// Hands back the key itself as the text, or an empty string for null.
CKwStringW KwLoadReportId(LPCWSTR key) { return CKwStringW(key ? key : u""); }
