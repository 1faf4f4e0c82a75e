// The member context menus: the platform's member menu, configured for a member of a group or of a
// discussion and opened at the cursor. The menu's items, rights checks and actions are the
// platform's; these only set its properties.
#pragma once

#include "kw/com/Types.h"

BOOL ShowGroupMemberMenu(DWORD groupUin, DWORD memberUin);
BOOL ShowDiscussMemberMenu(DWORD discussId, DWORD memberUin);
