// Completion of a group file (picture) fetch, identified by the cookie the request returned.
#pragma once

#include "kw/com/Unknown.h"

struct IKwGroupGetFileSink : IUnknown {
  KW_INTERFACE(IUnknown, "{3F533B80-6360-4C27-BA8C-7A0ED456D1C4}");
  virtual HRESULT OnSucceed(DWORD cookie) = 0;                              // slot 3
  virtual HRESULT OnFail(DWORD cookie, DWORD errorCode, DWORD extra) = 0;  // slot 4
};
