// Group facts the settings windows read, answered from the host world (kw/basalt/World.h) with
// these stand-in conventions:
//   remark         the group's "strRemark" field (its extra "info")
//   shareholder    a member whose record holds a non-zero "bShareHolder"
//   head change    allowed to the group's owner and managers
//   head history   the group's "arHeadHistory" list of head records (its extra "info"), oldest first
//   head kinds     a local image file: the group's "bCanUploadHead" when given, else as head change;
//                  a head of the server's index: the group's "bCanUseSrvPushHead" (FALSE when absent)
//   account text   the uin in decimal
//   class text     "Class N" for class N, empty for 0
//   head files     "sysres:GroupHead\Default_L<level>.png"; the level tag
//                  "sysres:GroupHead\Tag_L<level>.png" for a level above 0, else empty
#pragma once

#include "kw/basalt/Group.h"
#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Account {
CKwStringW GetAccountName(DWORD uin);
}  // namespace Util::Account

namespace Util::Group {

CKwStringW GetGroupClassName(DWORD groupClass);
BOOL IsUinShareHolder(DWORD groupUin, DWORD uin);

class CRemark {
 public:
  // TRUE with the remark; FALSE, text emptied, when the group has none.
  static BOOL GetName(DWORD groupUin, CKwStringW& text);
};

}  // namespace Util::Group
