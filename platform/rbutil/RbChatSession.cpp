/*
 * Passes chat frame type and session calls straight on to the chat session code.
 */
#include "kw/rbutil/RbChatSession.h"

#include "kw/trellis/ChatFrames.h"
#include "kw/trellis/ChatSession.h"

namespace Util::RbChatSession {

HRESULT CreateChatFrameType(DWORD chatType, DWORD id, IRbChatFrameType** type, IKwData* reserved) {
  // The id and the chat type change places here; both are DWORDs, so the compiler wouldn't notice
  // a mix-up.
  return Util::ChatSession::CreateChatFrameType(id, chatType, type, reserved);
}

HRESULT GetKwChatSession(IRbChatFrameType* type, IKwData*, IRbChatSession** session) {
  return kw::chat::GetOrOpenSession(type, session);
}

}  // namespace Util::RbChatSession
