// Generic completion callbacks of platform requests. The result comes first: -2 success, -3
// failure, -4 refused (the server's text in the record's "strFailPrompt"), -5 time-out.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwCallback : IUnknown {
  KW_INTERFACE(IUnknown, "{D6B6842B-C5CA-4516-A4A2-3C90C5FD4C44}");
  virtual HRESULT OnCallback(LONG result, IKwData* data) = 0;  // slot 3
};

struct IKwCallbackKey : IUnknown {
  KW_INTERFACE(IUnknown, "{44026A74-80D4-4C97-9227-F27EC43D5C0E}");
  // key: what the request was about (a group number for group requests).
  virtual HRESULT OnCallback(LONG result, DWORD key, IKwData* data) = 0;  // slot 3
};
