// Contact calls of the IM libraries, answered from the host world (kw/basalt/World.h).
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Contact {

// The logged-in account's uin; 0 when nobody is logged in.
DWORD GetSelfUin();

// The online status of the own account or of a contact (kw::kStatusOnline, ...); 0 for a uin the
// world does not know.
WORD GetStatus(DWORD uin);

// TRUE while the own account or the contact is in any status but offline (and is known).
BOOL IsOnline(DWORD uin);

// A contact's public name: the contact's nick, else the uin in decimal.
CKwStringW GetPublicName(DWORD uin);
// A contact's public gender index (0 unknown, 1 male, 2 female): the contact's "gender" is not kept
// by the world, so 0.
BYTE GetPublicGender(DWORD uin);
// A contact's head image file: "sysres:Head\UIN.png".
CKwStringW GetPublicHeadFile(DWORD uin);
// The relation of the account to a uin: 1 for a contact of the world (a friend), else 0.
DWORD GetRTypeByUin(DWORD uin);

// Whether the value-added flag (a number such as 103) is lit for the uin; set by kw::SetVASFlag.
BOOL IsVASFlagValid(DWORD uin, BYTE flag);

}  // namespace Util::Contact

namespace kw {

// Changes the own account's status in the world and tells every IKwContactIMStatusEvt extension
// OnContactIMStatusEvt(1, own uin, null), as the client does when the account goes online or
// offline. Journal: "contact.status <uin> <status>". Nothing happens without an account.
void SetOwnStatus(DWORD status);

// Lights (or puts out) a value-added flag of a uin until the next reset.
void SetVASFlag(DWORD uin, BYTE flag, bool lit);

}  // namespace kw
