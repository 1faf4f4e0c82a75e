// The route center's filter chain: a filter sees each routed click or command and answers whether it
// took it.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwDataRouteFilter : IUnknown {
  KW_INTERFACE(IUnknown, "{D5362940-C114-4911-8EDF-40884CB33B25}");
  virtual HRESULT OnRouteData(BSTR route, IKwData* routeData, IKwData* routeState) = 0;  // slot 3
};
