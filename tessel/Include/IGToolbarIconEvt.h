// The group tool bar's icon point: a button's icon (or one of its menu items') has been downloaded.
#pragma once

#include "kw/com/Unknown.h"

struct IGToolbarIconEvt : IUnknown {
  KW_INTERFACE(IUnknown, "{B4BF258D-1B3D-4CF1-B192-B36A3260E811}");
  virtual HRESULT OnButtonIconUpdated(WORD buttonId) = 0;  // slot 3
};
