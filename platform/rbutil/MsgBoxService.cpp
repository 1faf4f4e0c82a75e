/*
 * Creates a message box service that journals the value it is given and reports success without
 * waiting for a reply.
 */
#include "kw/rbutil/MsgBoxService.h"

#include <string>

#include "kw/com/ComObject.h"
#include "kw/plinth/Journal.h"

namespace kw {
namespace {

class CMsgBoxService : public HostObject<IMsgBoxService> {
 public:
  HRESULT ShowMsgBox(DWORD value) override {
    JournalAppend("msgboxservice.call", std::to_string(value));
    return S_OK;
  }
};

}  // namespace

HRESULT MakeMsgBoxService(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  ComPtr<CMsgBoxService> service = MakeObject<CMsgBoxService>();
  if (!service) return E_OUTOFMEMORY;
  // The caller's reference comes from here; if the interface isn't supported, the service is
  // destroyed on return.
  return service->QueryInterface(riid, ppv);
}

}  // namespace kw
