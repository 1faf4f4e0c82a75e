/*
 * Journals a request to open a contact's chat with its record, or "null" without one, and refuses
 * uin 0 first.
 */
#include "kw/rbutil/ContactChatSession.h"

#include <string>

#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"

namespace Util::ChatSession {

HRESULT OpenContactChatSession(DWORD uin, IKwData* record) {
  if (uin == 0) return E_INVALIDARG;
  kw::JournalAppend("chatsession.contact", std::to_string(uin) + " " + (record ? kw::DumpKwData(record) : "null"));
  return S_OK;
}

}  // namespace Util::ChatSession
