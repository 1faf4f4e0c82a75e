// The reply sink of a client-server command sent through the command processor: exactly one of the
// two calls comes for each request that went out.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwNetSendSink : IUnknown {
  KW_INTERFACE(IUnknown, "{FB5B41B8-E2C2-4239-98B6-98ECD5C009D3}");
  virtual HRESULT OnRecvReply(IKwData* reply, IKwData* request) = 0;  // slot 3: the decoded reply
  virtual HRESULT OnTimeOut(IKwData* request) = 0;                    // slot 4: no reply came
};
