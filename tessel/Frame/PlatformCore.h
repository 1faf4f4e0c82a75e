// The module's way to the host: thin wrappers over the platform core's slots. Each fetches the
// core, calls one slot and releases the core again (nothing is cached). With no core a wrapper
// answers FALSE and leaves its out-argument as the caller set it; otherwise it answers TRUE
// exactly when the slot's result is a success code (S_FALSE included). Out-arguments belong to
// the caller.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/core/Core.h"

// The module always passes one GUID as both ids: the host's default objects are named that way.
BOOL CreatePlatformObject(REFCLSID clsid, REFIID riid, void** out);
BOOL GetPlatformService(REFGUID service, void** out);
// *out becomes an IKwExtPoint.
BOOL GetPlatformExtPoint(REFIID point, void** out);
// key GUID_NULL unless the point is keyed; filter null or a filter record.
BOOL RegisterPlatformSink(REFIID point, REFGUID key, IKwData* filter, IUnknown* sink);
BOOL UnregisterPlatformSinkByKey(REFIID point, REFGUID key);
// sink: the very object that was registered.
BOOL UnregisterPlatformSink(REFIID point, IUnknown* sink);
// name: for example "default"; data: a record or null.
BOOL FirePlatformEvent(REFIID point, REFGUID key, BSTR name, IUnknown* data);
// The default fourth argument of the markup creation calls. Always answers 0: no caller reads it.
BOOL GetPlatformMarkupParam(BSTR* out);

// Typed forms for callers that hold a ComPtr: GetPlatformService(id, p.put()).
template <class T>
BOOL GetPlatformService(REFGUID service, T** out) {
  return GetPlatformService(service, reinterpret_cast<void**>(out));
}
template <class T>
BOOL CreatePlatformObject(REFCLSID clsid, REFIID riid, T** out) {
  return CreatePlatformObject(clsid, riid, reinterpret_cast<void**>(out));
}
