// The five entry points the platform calls. Everything else in the module is hidden; these stay
// thin so that nothing inside the module calls an exported name.
#include "Frame/DllExports.h"

#include "Frame/ObjectMap.h"
#include "Frame/Registration.h"

extern "C" HRESULT DllCanUnloadNow() { return CTesselModule::Get().GetLockCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  return CObjectMap::GetClassObject(rclsid, riid, ppv);
}

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) return SUCCEEDED(CTesselModule::Get().Init(instance)) ? TRUE : FALSE;
  return TRUE;
}

extern "C" HRESULT DllRegisterServer() { return RegisterServer(); }

extern "C" HRESULT DllUnregisterServer() { return UnregisterServer(); }
