// The campus member floating-card service: the campus groups' front to the host's floating-card
// service. The group side bar uses it for campus groups (Util::Group::IsCampusGroup) as it uses
// the host's member card manager for other groups. A platform service (GetPlatformService with
// its IID).
#pragma once

#include "kw/plinth/KwData.h"
#include "kw/rbutil/FloatingCardMgr.h"

struct ICampusGroupUserTipMgr : IFloatingCardMgr {
  KW_INTERFACE(IFloatingCardMgr, "{0CBB2F9E-1A7B-49AD-BF9D-3BB2EBD79000}");
  // Shows the campus card of member memberUin next to the rectangles. E_FAIL, nothing shown, for a
  // null extra or one whose "dwGroupID" is 0; otherwise writes "dwUin" into extra and keeps it as
  // the card's data. reserved is not read.
  virtual HRESULT ShowCard(DWORD memberUin, DWORD param, DWORD reserved, RECT anchor, RECT item,
                           IKwData* extra) = 0;  // slot 9
};
