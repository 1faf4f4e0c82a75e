/*
 * Shows tips in open chats and keeps a list of those on view. A tip gets an id and a journal line
 * when it is shown. Closing it by that id takes it off the list, writes a second line and tells
 * the chat frame extensions through an event. State() holds the list and the id counter, and a
 * reset starts both afresh.
 */
#include "kw/trellis/ChatTips.h"

#include <string>

#include "kw/chatframe/ChatFrameExt.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/trellis/ChatFrames.h"

namespace {

constexpr DWORD kEventTipClosed = 18;

struct TipState {
  std::vector<kw::chat::ShownTip> shown;
  // Not given back on close: after tips 1 and 2, closing 1 still makes the next tip 3.
  int nextId = 1;
};

TipState& State() {
  static auto* state = new TipState();
  return *state;
}

const bool registered = (kw::RegisterResetHook([] { State() = TipState(); }), true);

std::string TipText(const kw::chat::ShownTip& tip) {
  return kw::chat::ChatTypeName(tip.chatType) + " " + std::to_string(tip.uin) + " #" + std::to_string(tip.id);
}


}  // namespace

namespace Util::ChatSession {

int WriteTipInChatSession(DWORD uin, int chatType, IKwData* bar) {
  if (!bar) return -1;
  kw::chat::OpenChat chat;
  // Checked before an id is taken, so a failed call leaves no gap in the numbering.
  if (!kw::chat::FindOpenChat(static_cast<DWORD>(chatType), uin, &chat) || !chat.view) return -1;
  kw::chat::ShownTip tip{State().nextId++, static_cast<DWORD>(chatType), uin, kw::ComPtr<IKwData>(bar)};
  kw::JournalAppend("chattip.show", TipText(tip) + " " + kw::DumpKwData(bar));
  State().shown.push_back(tip);
  return tip.id;
}

}  // namespace Util::ChatSession

namespace kw::chat {

std::vector<ShownTip> ShownTips() { return State().shown; }

bool CloseTip(int id) {
  auto& shown = State().shown;
  for (auto it = shown.begin(); it != shown.end(); ++it) {
    if (it->id != id) continue;
    // A copy, since erase destroys the entry while the journal text and the event still need it.
    const ShownTip tip = *it;
    // Gone before anyone hears of it, so that a listener that shows a new bar sees the list as it is.
    shown.erase(it);
    kw::JournalAppend("chattip.close", TipText(tip));
    kw::ComPtr<IKwData> data;
    // The tip is already off the list, so a failure here costs the event but not the result.
    if (!Util::Data::CreateKwData(data.put()) || !data) return true;
    data->SetInt(u"nBlueBarID", id);
    for (const auto& ext : kw::CollectExtensionsOf<IChatFrameExt>(kw::GetHostCore(), IChatFrameExt::iid))
      ext->OnEvent(tip.uin, kEventTipClosed, data.get());
    return true;
  }
  return false;
}

}  // namespace kw::chat
