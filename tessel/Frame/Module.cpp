#include "Frame/Module.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

#include "kw/com/Resources.h"
#include "kw/plinth/TextConvert.h"

namespace {

// Constant-initialised and trivially destructible, so objects released during static
// destruction still count correctly.
constinit std::atomic<LONG> g_lockCount{0};
#ifdef TESSEL_TEST_HOOKS
constinit std::atomic<bool> g_failNextInit{false};
#endif

// Any address inside this module's image identifies the image.
const char g_moduleAnchor = 0;

constexpr WORD kLangChineseSimplified = 2052;

// The module's resources are known to the platform from load to unload.
struct ModuleResources {
  ModuleResources() : instance(CTesselModule::Get().GetResourceInstance()) {
    kw::RegisterModuleString(instance, IDS_PROJNAME, kLangChineseSimplified, u"Tessel");
  }
  ~ModuleResources() { kw::WithdrawModuleResources(instance); }
  HINSTANCE instance;
} g_moduleResources;

}  // namespace

CTesselModule& CTesselModule::Get() {
  static CTesselModule module;
  return module;
}

HRESULT CTesselModule::Init(HINSTANCE) {
#ifdef TESSEL_TEST_HOOKS
  // The lock here cannot fail to initialise; the seam keeps the refusing path testable.
  if (g_failNextInit.exchange(false)) return E_OUTOFMEMORY;
#endif
  initialized_ = true;
  return S_OK;
}

LONG CTesselModule::Lock() { return ++g_lockCount; }
LONG CTesselModule::Unlock() { return --g_lockCount; }
LONG CTesselModule::GetLockCount() const { return g_lockCount.load(); }

HINSTANCE CTesselModule::GetResourceInstance() const {
  Dl_info info{};
  if (!dladdr(&g_moduleAnchor, &info)) return nullptr;
  return info.dli_fbase;
}

std::u16string CTesselModule::GetModuleFileName() const {
  Dl_info info{};
  if (!dladdr(&g_moduleAnchor, &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  if (char* real = realpath(info.dli_fname, nullptr)) {
    path = real;
    free(real);
  }
  return std::u16string(Util::Convert::Utf8ToWS(path).View());
}

#ifdef TESSEL_TEST_HOOKS
void CTesselModule::FailNextInitForTest(bool fail) { g_failNextInit = fail; }
#endif

// Straight to the counter: objects may outlive the module object during static destruction.
void CModuleLock::Lock() { ++g_lockCount; }
void CModuleLock::Unlock() { --g_lockCount; }
