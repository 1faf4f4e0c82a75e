/*
 * Turns the outcome of a session query into a plain TRUE or FALSE.
 */
#include "kw/trellis/ChatSession.h"

namespace Util::ChatSession {

BOOL IsChatSessionOpen(DWORD uin, DWORD chatType) { return QueryKwChatSession(uin, chatType) ? TRUE : FALSE; }

}  // namespace Util::ChatSession
