// The module's group dynamic-information update point: at once an extension point and a listener
// interface; the dynamic-information manager calls every listener registered here.
#pragma once

#include "kw/com/Unknown.h"

struct IGroupDyncEvt : IDispatch {
  KW_INTERFACE(IDispatch, "{C03D4EB6-4D98-46B1-90BE-A79D7AE3E7E3}");
  // The module always passes 0 as the second value.
  virtual HRESULT OnGroupDyncInfoUpdate(DWORD groupUin, DWORD flag) = 0;  // slot 7
};
