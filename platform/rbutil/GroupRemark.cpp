/*
 * Sends a group's new remark into the group request queue under the name "SetRemark". A static
 * initializer hands out SendRemark as the sender, and the bridge passes the queue's answer back to
 * the caller's key sink.
 */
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

// The queue holds the bridge and the bridge holds the sink, so the caller's sink stays alive until
// the request is answered or dropped.
HRESULT SendRemark(DWORD groupUin, IKwData* record, IKwCallbackKey* sink) {
  if (!record || !sink) return E_INVALIDARG;
  auto bridge = MakeObject<CKeySinkBridge>(sink);
  if (!bridge) return E_OUTOFMEMORY;
  return QueueGroupRequest("SetRemark", groupUin, 0, bridge.get(), nullptr, record);
}

const bool registered = (SetGroupRemarkSender(&SendRemark), true);

}  // namespace
}  // namespace kw
