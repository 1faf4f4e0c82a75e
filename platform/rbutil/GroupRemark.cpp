#include "kw/rbutil/GroupRemark.h"

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupRequests.h"

namespace kw {
namespace {

// Hands a group request's answer to a key sink.
class CKeySinkBridge : public HostObject<IKwGroupSink> {
 public:
  explicit CKeySinkBridge(IKwCallbackKey* sink) : m_sink(sink) {}
  HRESULT OnCallback(DWORD result, DWORD groupUin, IKwData* data) override {
    return m_sink ? m_sink->OnCallback(static_cast<LONG>(result), groupUin, data) : S_OK;
  }

 private:
  ComPtr<IKwCallbackKey> m_sink;
};

class CGroupRemarkService : public HostObject<IKwGroupRemarkService> {
 public:
  HRESULT SetRemark(DWORD groupUin, IKwData* record, IKwCallbackKey* sink) override {
    if (!record || !sink) return E_INVALIDARG;
    auto bridge = MakeObject<CKeySinkBridge>(sink);
    if (!bridge) return E_OUTOFMEMORY;
    return QueueGroupRequest("SetRemark", groupUin, 0, bridge.get(), nullptr, record);
  }
};

HRESULT CreateGroupRemarkService(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto service = MakeObject<CGroupRemarkService>();
  if (!service) return E_OUTOFMEMORY;
  return service->QueryInterface(riid, ppv);
}

void Register() { MapService(IKwGroupRemarkService::iid, &CreateGroupRemarkService); }

const bool registered = [] {
  Register();
  RegisterResetHook(Register);
  return true;
}();

}  // namespace
}  // namespace kw
