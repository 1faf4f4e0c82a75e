// Membership checks of the discussion window's member actions.
#pragma once

#include "kw/com/Types.h"

// TRUE when uin is a member of discussion discussId by the host's discussion service; FALSE for 0
// or when the service or the discussion is missing.
BOOL IsDiscussMember(DWORD discussId, DWORD uin);
