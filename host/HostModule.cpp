#include "HostModule.h"

#include <dlfcn.h>

#include <cstdlib>

namespace host {

HostModule::~HostModule() { Unload(); }

bool HostModule::Load(const std::string& path, std::string* error) {
  Unload();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = std::string("cannot load module: ") + dlerror();
    return false;
  }
  auto find = [&](const char* name) -> void* {
    void* p = dlsym(handle, name);
    if (!p && error && error->empty()) *error = std::string("module lacks the entry point ") + name;
    return p;
  };
  if (error) error->clear();
  canUnloadNow_ = reinterpret_cast<PfnCanUnloadNow>(find("DllCanUnloadNow"));
  getClassObject_ = reinterpret_cast<PfnGetClassObject>(find("DllGetClassObject"));
  dllMain_ = reinterpret_cast<PfnDllMain>(find("DllMain"));
  registerServer_ = reinterpret_cast<PfnRegister>(find("DllRegisterServer"));
  unregisterServer_ = reinterpret_cast<PfnRegister>(find("DllUnregisterServer"));
  if (!canUnloadNow_ || !getClassObject_ || !dllMain_ || !registerServer_ || !unregisterServer_) {
    dlclose(handle);
    return false;
  }
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(dllMain_), &info)) {
    if (error) *error = "cannot find the module's image";
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  instance_ = info.dli_fbase;
  path_ = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    path_ = real;
    free(real);
  }
  return true;
}

BOOL HostModule::Attach() {
  if (!handle_) return FALSE;
  const BOOL ok = dllMain_(instance_, DLL_PROCESS_ATTACH, nullptr);
  if (!ok) {
    dlclose(handle_);
    handle_ = nullptr;
    instance_ = nullptr;
    return FALSE;
  }
  attached_ = true;
  return TRUE;
}

void HostModule::Unload() {
  if (!handle_) return;
  if (attached_) dllMain_(instance_, DLL_PROCESS_DETACH, nullptr);
  attached_ = false;
  dlclose(handle_);
  handle_ = nullptr;
  instance_ = nullptr;
}

std::string HostModule::DefaultPath(const std::string& builtPath) {
  if (const char* env = std::getenv("TESSEL_MODULE"); env && *env) return env;
  return builtPath;
}

}  // namespace host
