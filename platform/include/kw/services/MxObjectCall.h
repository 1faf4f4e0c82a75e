// A named object call from the client's web content to an extension, and the parameters object
// the client passes with a protocol link's call.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/com/Variant.h"

struct IKwMxObjectCall : IUnknown {
  KW_INTERFACE(IUnknown, "{328491C6-5BFC-4B9F-92C1-7EBD616A3581}");
  virtual HRESULT Call(LPCWSTR objectName, DWORD callId, VARIANT arg, VARIANT* result) = 0;  // slot 3
};

// GetParam(name as a VARIANT holding a BSTR, value): the value of the named parameter (a BSTR
// VARIANT; VT_EMPTY when the link has none).
struct IKwObjectParams : IDispatch {
  KW_INTERFACE(IDispatch, "{2859856E-8195-406B-9E7E-8F1D75477E1A}");
  virtual HRESULT GetParam(VARIANT name, VARIANT* value) = 0;  // slot 7
};
