/*
 * Turns each wrapper's arguments into a lambda over one IKwCore slot and lets WithCore run it, so
 * fetching the core, checking it and folding the HRESULT into a BOOL happen in a single place.
 */
#include "Frame/PlatformCore.h"

#include "kw/com/ComPtr.h"

namespace {

// Runs one slot on a freshly fetched core; FALSE without touching anything when there is none.
template <class Slot>
BOOL WithCore(Slot slot) {
  kw::ComPtr<IKwCore> core;
  // The pointer is tested as well as the answer, so a TRUE that came without a core never reaches
  // the slot.
  if (!Util::Core::GetPlatformCore(core.put()) || !core) return FALSE;
  return SUCCEEDED(slot(core.get())) ? TRUE : FALSE;
}

}  // namespace

BOOL CreatePlatformObject(REFCLSID clsid, REFIID riid, void** out) {
  return WithCore([&](IKwCore* core) { return core->CreateObject(clsid, riid, out); });
}

BOOL GetPlatformService(REFGUID service, void** out) {
  return WithCore([&](IKwCore* core) { return core->QueryService(service, out); });
}

BOOL GetPlatformExtPoint(REFIID point, void** out) {
  return WithCore([&](IKwCore* core) { return core->GetExtPoint(point, out); });
}

BOOL RegisterPlatformSink(REFIID point, REFGUID key, IKwData* filter, IUnknown* sink) {
  return WithCore([&](IKwCore* core) { return core->RegisterSink(point, key, filter, sink); });
}

BOOL UnregisterPlatformSinkByKey(REFIID point, REFGUID key) {
  return WithCore([&](IKwCore* core) { return core->UnregisterByKey(point, key); });
}

BOOL UnregisterPlatformSink(REFIID point, IUnknown* sink) {
  return WithCore([&](IKwCore* core) { return core->UnregisterSink(point, sink); });
}

BOOL FirePlatformEvent(REFIID point, REFGUID key, BSTR name, IUnknown* data) {
  return WithCore([&](IKwCore* core) { return core->FireEvent(point, key, name, data); });
}

// WithCore's answer is dropped, so the return value tells a caller nothing about success; only
// *out, set before the call, can show it.
BOOL GetPlatformMarkupParam(BSTR* out) {
  WithCore([&](IKwCore* core) { return core->GetMarkupParam(out); });
  return 0;
}
