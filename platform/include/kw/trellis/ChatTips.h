// Bars that the chat-frame framework shows in a chat window on a component's request (a text with
// links and a close button), and the user closing them.
//
// Journal lines: "chattip.show group 5001 #1 {record}", "chattip.close group 5001 #1". Closing a
// bar tells every chat-frame event extension (IChatFrameExt) OnEvent(uin, 18, {nBlueBarID:id}).
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

namespace Util::ChatSession {

// Shows bar in the window of the chat (uin, chat type; 1 a group) and answers the bar's id (from
// 1, counted again after each reset); -1, nothing shown, when bar is null or the chat has no open
// window. The record is kept as it is when shown.
int WriteTipInChatSession(DWORD uin, int chatType, IKwData* bar);

}  // namespace Util::ChatSession

namespace kw::chat {

struct ShownTip {
  int id = 0;
  DWORD chatType = 0;
  DWORD uin = 0;
  ComPtr<IKwData> bar;
};

// The bars shown and not closed, in the order shown (emptied on reset).
std::vector<ShownTip> ShownTips();

// The user closes bar id (see above). false when no such bar is shown.
bool CloseTip(int id);

}  // namespace kw::chat
