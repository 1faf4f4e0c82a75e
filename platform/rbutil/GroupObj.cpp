/*
 * Looks the group up in the world at each call, so the figures are current; an unknown group gives
 * a limit of 200 and a count of 0.
 */
#include "kw/rbutil/GroupObj.h"

#include "kw/basalt/World.h"

namespace Util::Group {

DWORD CGroupObj::GetUserMaxCount() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  DWORD max = 200;
  if (group && group->extra) group->extra->GetDWord(u"dwUserMaxCount", &max);
  return max;
}

DWORD CGroupObj::GetUserCount() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  return group ? static_cast<DWORD>(group->members.size()) : 0;
}

}  // namespace Util::Group
