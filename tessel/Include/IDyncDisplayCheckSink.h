// The answer of the chat window's dynamic-information display check.
#pragma once

#include "kw/com/Unknown.h"

struct IDyncDisplayCheckSink : IUnknown {
  KW_INTERFACE(IUnknown, "{6B1BA6AA-5A40-42B0-871E-751BC7E657AF}");
  virtual HRESULT OnCheckDyncDisplayResult(DWORD groupUin, BOOL show) = 0;  // slot 3
};
