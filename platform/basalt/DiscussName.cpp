/*
 * Looks up a discussion's name in the current world; id 0 and an unknown id both give an empty
 * string.
 */
#include "kw/basalt/DiscussName.h"

#include "kw/basalt/World.h"

namespace Util::Group {

CKwStringW GetDiscussName(DWORD discussId) {
  if (discussId == 0) return CKwStringW();
  const kw::WorldDiscussion* discussion = kw::FindWorldDiscussion(discussId);
  return discussion ? CKwStringW(discussion->name) : CKwStringW();
}

}  // namespace Util::Group
