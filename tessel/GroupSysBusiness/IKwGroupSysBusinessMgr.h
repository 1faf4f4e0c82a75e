// The group system business component's own interface: it has no operation; the platform reaches
// the component through its sinks.
#pragma once

#include "kw/com/Unknown.h"

struct IKwGroupSysBusinessMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{2D07B186-B39E-4F32-9869-DA18655C4FD8}");
};
