// The module as the client loads it: dlopen, the five entry points by name, DllMain with the
// process-attach reason right after loading, and the handle (the image base) that DllMain gets.
#pragma once

#include <string>

#include "kw/com/Unknown.h"

namespace host {

class HostModule {
 public:
  using PfnCanUnloadNow = HRESULT (*)();
  using PfnGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  using PfnDllMain = BOOL (*)(HINSTANCE, DWORD, void*);
  using PfnRegister = HRESULT (*)();

  HostModule() = default;
  HostModule(const HostModule&) = delete;
  HostModule& operator=(const HostModule&) = delete;
  ~HostModule();

  // Loads the file and finds the entry points; false with a reason when that fails. Does not call
  // DllMain. A path without a slash names a file in the current folder.
  bool Load(const std::string& path, std::string* error);
  // DllMain(process attach); a module that refuses is unloaded again.
  BOOL Attach();
  // DllMain(process detach), then unload. Safe to call when nothing is loaded.
  void Unload();
  bool IsLoaded() const { return handle_ != nullptr; }

  // The module's instance handle: the base of its image.
  HINSTANCE Instance() const { return instance_; }
  // The loaded file's full path.
  const std::string& Path() const { return path_; }

  HRESULT CanUnloadNow() const { return canUnloadNow_(); }
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) const { return getClassObject_(clsid, riid, ppv); }
  HRESULT RegisterServer() const { return registerServer_(); }
  HRESULT UnregisterServer() const { return unregisterServer_(); }
  PfnGetClassObject GetClassObjectEntry() const { return getClassObject_; }

  // The sanitizer runtime (libasan.so.N, ...) a 64-bit ELF file names among its needed libraries,
  // or "". Loading such a module into a host without that runtime ends in the runtime's own abort,
  // so a host built without sanitizers asks first and refuses with a reason.
  static std::string SanitizerRuntimeNeeded(const std::string& path);

  // The first sanitizer runtime symbol (__asan_..., __ubsan_..., __sanitizer_...) the file needs
  // and this process does not define, or "". clang links its sanitizer runtimes into the programs
  // of a build, not into its libraries, so a module of such a build loads only into those programs.
  static std::string RuntimeSymbolMissing(const std::string& path);

  // The module file tessel-host loads by default: $TESSEL_MODULE when set, else the built one.
  static std::string DefaultPath(const std::string& builtPath);

 private:
  void* handle_ = nullptr;
  HINSTANCE instance_ = nullptr;
  std::string path_;
  bool attached_ = false;
  PfnCanUnloadNow canUnloadNow_ = nullptr;
  PfnGetClassObject getClassObject_ = nullptr;
  PfnDllMain dllMain_ = nullptr;
  PfnRegister registerServer_ = nullptr;
  PfnRegister unregisterServer_ = nullptr;
};

}  // namespace host
