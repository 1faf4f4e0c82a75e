// The extension point of the group home page's extension calls: the page's call text
// "ExtCall://COMMAND/?subcmd=SUB&key=value..." reaches every registered extension as
// CTPCall(command, sub-command, record of the query). The command and the sub-command come
// lower-cased; the record's keys are lower-cased, its values as the page wrote them. Everything in
// it is the page's: an extension checks what it opens (a URL only when http or https).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IMiniportalCallExt : IUnknown {
  KW_INTERFACE(IUnknown, "{DBB0C223-69E5-4807-A5B1-584D080DAE49}");
  virtual HRESULT CTPCall(BSTR strCommand, BSTR bsSubCmd, IKwData* pParamResult) = 0;  // slot 3
};
