// The jump-from-tips address every tip content control opens: the bundle template
// "IDS_GROUP_JUMP_FROM_TIPS" with LANG, UIN, KEY, GCODE and TARGET.
#pragma once

#include "kw/plinth/KwString.h"

// TARGET comes from a feed, so it goes in encoded as one query value: it cannot add or replace a
// parameter of an address that carries the sign.
CKwStringW BuildJumpFromTipsUrl(DWORD groupUin, const CKwStringW& target);
