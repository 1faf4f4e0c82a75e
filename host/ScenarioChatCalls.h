// Shared by the chat-window scenario commands.
#pragma once

#include <cstddef>

#include "Scenario.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/trellis/ChatFrames.h"

namespace host {

// Runs a command's work and prints what the host's default chat-frame objects were called with
// meanwhile, as "call: ..." lines; then, unless told not to, lets go the chats that were closed.
template <class Work>
void WithCalls(ScenarioContext& ctx, Work work, bool sweepClosedChats = true) {
  const size_t before = kw::chatframe::CallLog().size();
  work();
  const auto& calls = kw::chatframe::CallLog();
  for (size_t i = before; i < calls.size(); ++i) ctx.Print("call: " + calls[i]);
  if (sweepClosedChats) kw::chat::SweepClosedChats();
}

}  // namespace host
