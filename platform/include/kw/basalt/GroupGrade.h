// A group's level as the IM libraries show it: the level icon and the grade text, both taken from
// the group's level flag ("dwLevelFlag" of its basic information, 0 when absent).
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Group {

// The level icon of a group for an icon size kind (1 is the small icon of a chat window):
// "sysres:GroupLevel\Level<flag>_<kind>.png" and the tip "Group level <flag>". E_FAIL, both texts
// left as they were, for an unknown group; E_POINTER for a null out.
HRESULT GetGroupLevelIconInfo(DWORD groupUin, DWORD kind, CKwStringW* imagePath, CKwStringW* tip);

class CGroupGrade {
 public:
  // The grade text of a level flag: "Ordinary group" for 0, else "Level <flag> group".
  static CKwStringW GetPropText(DWORD levelFlag);
  // The grade picture of a level flag on a group's small card: "sysres:GroupGrade\MiniCard<flag>.png".
  static CKwStringW GetMiniCardImageFile(DWORD levelFlag);
  // The grade type of level flags: the low four bits here.
  static DWORD GetGradeType(DWORD levelFlags);
};

}  // namespace Util::Group
