// Contact calls of the IM libraries, answered from the host world (kw/basalt/World.h).
#pragma once

#include "kw/com/Types.h"

namespace Util::Contact {

// The logged-in account's uin; 0 when nobody is logged in.
DWORD GetSelfUin();

// The online status of the own account or of a contact (kw::kStatusOnline, ...); 0 for a uin the
// world does not know.
WORD GetStatus(DWORD uin);

}  // namespace Util::Contact
