// The size an element would like: asked by a layout that sizes an element to its content.
#pragma once

#include "kw/com/Types.h"
#include "kw/com/Unknown.h"

struct IVuDesiredSize : IUnknown {
  KW_INTERFACE(IUnknown, "{6AD9DE48-EFF6-4432-B542-339A62B03E5E}");
  // width and height: the space offered (callers may pass 0); out receives the wanted size.
  virtual HRESULT GetDesiredSize(LONG width, LONG height, SIZE* out) = 0;  // slot 3
};
