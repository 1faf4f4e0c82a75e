// Contact calls of the IM libraries, answered from the host world (kw/basalt/World.h).
#pragma once

#include "kw/com/Types.h"

namespace Util::Contact {

// The logged-in account's uin; 0 when nobody is logged in.
DWORD GetSelfUin();

}  // namespace Util::Contact
