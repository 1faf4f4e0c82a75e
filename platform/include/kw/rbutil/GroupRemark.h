// The host's group remark service: the own remark (display name) of a group, changed on the server.
// SetRemark queues the request "SetRemark GROUP {cstrRealname: ...}" in the group request queue
// (kw/rbutil/GroupRequests.h); its answer arrives on the key sink with the group uin as key.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/KwData.h"

#include "kw/basalt/GroupMemberSearch.h"

// One id with the contact information service, so one interface.
using IKwGroupRemarkService = IKwContactInfoService;
