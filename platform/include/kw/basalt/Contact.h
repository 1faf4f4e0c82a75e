// Contact calls of the IM libraries, answered from the host world (kw/basalt/World.h).
#pragma once

#include "kw/com/Types.h"

namespace Util::Contact {

// The logged-in account's uin; 0 when nobody is logged in.
DWORD GetSelfUin();

// The online status of the own account or of a contact (kw::kStatusOnline, ...); 0 for a uin the
// world does not know.
WORD GetStatus(DWORD uin);

// TRUE while the own account or the contact is in any status but offline (and is known).
BOOL IsOnline(DWORD uin);

}  // namespace Util::Contact

namespace kw {

// Changes the own account's status in the world and tells every IKwContactIMStatusEvt extension
// OnContactIMStatusEvt(1, own uin, null), as the client does when the account goes online or
// offline. Journal: "contact.status <uin> <status>". Nothing happens without an account.
void SetOwnStatus(DWORD status);

}  // namespace kw
