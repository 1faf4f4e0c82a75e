// Opening a chat with one contact, a temporary one included. Here the request is recorded, not
// shown: journal line "chatsession.contact 10002 {cCFSource:2, ...}", the details in
// kw::ContactSessionRequests().
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

namespace Util::ChatSession {

// Opens (or brings up) the chat with uin; request says where the chat comes from (null: a friend's
// chat). S_OK.
HRESULT OpenContactChatSession(DWORD uin, IKwData* request);

}  // namespace Util::ChatSession

namespace kw {

struct ContactSessionRequest {
  DWORD uin = 0;
  ComPtr<IKwData> request;  // a copy of the record as it was given, null for none
};

// Every request since the last reset, in order.
std::vector<ContactSessionRequest> ContactSessionRequests();

}  // namespace kw
