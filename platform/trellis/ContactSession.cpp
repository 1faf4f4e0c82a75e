/*
 * Records requests to open a chat with a contact: a call leaves a journal line and an entry in a
 * shared list, which a reset empties.
 */
#include "kw/trellis/ContactSession.h"

#include <string>

#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

namespace {

std::vector<kw::ContactSessionRequest>& Requests() {
  // Never destroyed: the records belong to a library that can go first at exit.
  static auto* requests = new std::vector<kw::ContactSessionRequest>();
  return *requests;
}

const bool registered = (kw::RegisterResetHook([] { Requests().clear(); }), true);

}  // namespace

namespace Util::ChatSession {

HRESULT OpenContactChatSession(DWORD uin, IKwData* request) {
  kw::ContactSessionRequest entry;
  entry.uin = uin;
  // The entry gets a record of its own to copy into, so it does not share the caller's. With a
  // null request the field stays unset and the call is still listed.
  if (request && Util::Data::CreateKwData(entry.request.put()) && entry.request) request->CopyTo(entry.request.get());
  kw::JournalAppend("chatsession.contact",
                    std::to_string(uin) + " " + (request ? kw::DumpKwData(request) : std::string("null")));
  Requests().push_back(std::move(entry));
  return S_OK;
}

}  // namespace Util::ChatSession

namespace kw {

// Returned by value, so a later request or reset does not disturb the caller's list.
std::vector<ContactSessionRequest> ContactSessionRequests() { return Requests(); }

}  // namespace kw
