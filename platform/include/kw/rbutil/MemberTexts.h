// Member and contact texts the management windows show, answered from the host world, and the
// platform's case-insensitive comparison.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Group {
// The member's account as shown: the uin in decimal.
CKwStringW GetGroupMemAccountValue(DWORD groupUin, DWORD memberUin);
}  // namespace Util::Group

namespace Util::Contact {
// "sysres:ContactHead\<uin>.png".
CKwStringW GetPublicHeadFile(DWORD uin);
// 1 male, 2 female, 0 unknown: the "cCardGender" of the first group that has the uin as a member.
BYTE GetPublicGender(DWORD uin);
}  // namespace Util::Contact

namespace Util::Misc {
// "Male" for 1, "Female" for 2, "Unknown" otherwise.
CKwStringW ConvertGenderIndexToStr(BYTE gender);
}  // namespace Util::Misc

// <0, 0 or >0 as a is before, equal to or after b, ignoring case (A-Z against a-z); null is empty.
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
