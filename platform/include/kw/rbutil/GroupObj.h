// A group's member counts as the IM libraries tell them: the most members the group may hold (the
// basic information's "dwUserMaxCount", 200 when the world gives none) and how many it has.
#pragma once

#include "kw/com/Types.h"

namespace Util::Group {

class CGroupObj {
 public:
  explicit CGroupObj(DWORD groupUin) : m_groupUin(groupUin) {}
  DWORD GetUserMaxCount() const;
  DWORD GetUserCount() const;  // 0 for an unknown group

 private:
  DWORD m_groupUin;
};

}  // namespace Util::Group
