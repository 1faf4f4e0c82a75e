// The framework's size query: an element computes the size it wants for the room it is given.
// The stand-in's panels answer it with their own size.
#pragma once

#include "kw/com/Types.h"
#include "kw/com/Unknown.h"

#define KW_METHODS_IVuDesiredSize(M, D) \
  M(D, 7, GetDesiredSize, (DWORD cx, DWORD cy, SIZE * size), (cx, cy, size))

struct IVuDesiredSize : IDispatch {
  KW_INTERFACE(IDispatch, "{6AD9DE48-EFF6-4432-B542-339A62B03E5E}");
  KW_DECLARE_METHODS(IVuDesiredSize)
};
