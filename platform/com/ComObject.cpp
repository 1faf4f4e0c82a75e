/*
 * Keeps the process-wide count of live host objects and decides whether two interface pointers
 * belong to one object.
 */
#include "kw/com/ComObject.h"

namespace {
std::atomic<long> g_liveHostObjects{0};
}

namespace kw {

long LiveHostObjectCount() { return g_liveHostObjects.load(); }
void AdjustLiveHostObjects(long delta) { g_liveHostObjects += delta; }

bool SameObject(IUnknown* a, IUnknown* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  ComPtr<IUnknown> ua, ub;
  // Interface pointers of one object may differ, but COM requires its IUnknown to be the same each
  // time, so that is what gets compared.
  a->QueryInterface(IUnknown::iid, ua.put_void());
  b->QueryInterface(IUnknown::iid, ub.put_void());
  return ua && ua == ub;
}

}  // namespace kw
