// The module object: the module's identity, its lock count and its load-time initialisation.
// Every object the module creates derives from CModuleObject<Itfs...>, so it holds the module lock
// while it lives and DllCanUnloadNow never answers S_OK while the platform still holds one.
#pragma once

#include <string>

#include "kw/com/ComObject.h"

// At once the server's AppID, the LIBID (1.0) of every class's type information and "MODULEGUID".
inline constexpr GUID MODULE_GUID = "{88910FA3-5B9F-4271-93CA-2A8975720766}"_guid;

// String resource of the module name, and the AppID registry script the module does not ship.
inline constexpr UINT IDS_PROJNAME = 100;
inline constexpr UINT IDR_TESSEL = 101;

class CTesselModule {
 public:
  static CTesselModule& Get();

  // Process attach: sets the identity and registers the module's resources with the platform. A
  // failure makes DllMain refuse the attach. Calling it again after success changes nothing.
  HRESULT Init(HINSTANCE instance);
  bool IsInitialized() const { return initialized_; }

  // Module lock: one count per live module object and per LockServer(TRUE).
  LONG Lock();
  LONG Unlock();
  LONG GetLockCount() const;

  REFGUID GetModuleGuid() const { return MODULE_GUID; }
  // The base of this module's image: the handle its resources are registered under (from load to
  // unload: string 100 "Tessel", language 2052; no registry script).
  HINSTANCE GetResourceInstance() const;
  // The module file's full path (UTF-16), for the registration replacements "Module" and "Module_Raw".
  std::u16string GetModuleFileName() const;

  // Test seam: the next Init fails as if the module's lock could not be initialised. Only the test
  // builds of the module have it (TESSEL_TEST_HOOKS); the shipped module has no such path.
  static void FailNextInitForTest(bool fail);

 private:
  CTesselModule() = default;
  bool initialized_ = false;
};

// The lock policy of module objects.
struct CModuleLock {
  static void Lock();
  static void Unlock();
};

template <class... Itfs>
using CModuleObject = kw::ComObject<CModuleLock, Itfs...>;
