// The module's five entry points, the only names the module exports.
#pragma once

#include "kw/com/Unknown.h"

#define TESSEL_EXPORT __attribute__((visibility("default")))

extern "C" {
TESSEL_EXPORT HRESULT DllCanUnloadNow();
TESSEL_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// Called by the host right after loading, with DLL_PROCESS_ATTACH.
TESSEL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, void* reserved);
TESSEL_EXPORT HRESULT DllRegisterServer();
TESSEL_EXPORT HRESULT DllUnregisterServer();
}
