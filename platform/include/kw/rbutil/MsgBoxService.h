// The host's message-box service: a component that takes a system message away from the message
// list hands it to the message box through the first operation.
//
// Journal line: "msgboxservice.call <value>". Tests and the host map it with
//   kw::MapService(IMsgBoxService::iid, kw::MakeMsgBoxService);
#pragma once

#include "kw/com/Unknown.h"

struct IMsgBoxService : IUnknown {
  KW_INTERFACE(IUnknown, "{446A3C3C-E780-4115-B904-DC9CB5F7A8D4}");
  virtual HRESULT ShowMsgBox(DWORD value) = 0;  // slot 3
};

namespace kw {

// Makes the stand-in service and queries it for riid.
HRESULT MakeMsgBoxService(REFIID riid, void** ppv);

}  // namespace kw
