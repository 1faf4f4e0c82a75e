// A discussion's name from the current world.
#pragma once

#include "kw/plinth/KwString.h"

namespace Util::Group {

// The name of discussion discussId; empty for 0 or an unknown discussion.
CKwStringW GetDiscussName(DWORD discussId);

}  // namespace Util::Group
