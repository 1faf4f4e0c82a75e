#include "Frame/ObjectMap.h"

#include <memory>
#include <mutex>
#include <new>

#include "Frame/ClassFactory.h"
#include "Frame/Registration.h"
#include "kw/plinth/TextConvert.h"

namespace {

// Constant-initialised, so creators plugged from other files' static initialisers find it ready.
#define TESSEL_OBJECT_MAP_ROW(Class, clsid) ObjectMapEntry{clsid, u"" #Class},
constinit ObjectMapEntry g_objectMap[] = {
#include "Include/ObjectMapRows.h"
};
#undef TESSEL_OBJECT_MAP_ROW
static_assert(std::size(g_objectMap) == CObjectMap::kClassCount);

// Guards factory creation (the module's critical section).
constinit std::mutex g_factoryLock;

std::vector<std::string>& Mismatches() {
  static std::vector<std::string> list;
  return list;
}


// Factories live until the module unloads. One still referenced outside is left alone: deleting it
// would leave the holder with a dangling pointer, and the module lock it holds shows the leak.
void DropFactory(ObjectMapEntry& e) {
  if (e.pCF && e.pCF->OutstandingRefs() == 0) delete e.pCF;
  e.pCF = nullptr;
}

// The unload step that drops every factory, with the test classes of the test builds (one object,
// so that the list is still there when the unload step walks it). The shipped module answers only
// its 60 rows: the test classes exist only with TESSEL_TEST_HOOKS.
struct FactoriesAtUnload {
#ifdef TESSEL_TEST_HOOKS
  std::vector<std::unique_ptr<ObjectMapEntry>> testClasses;
#endif
  ~FactoriesAtUnload() {
    for (auto& e : g_objectMap) DropFactory(e);
#ifdef TESSEL_TEST_HOOKS
    CObjectMap::RemoveTestClasses();
#endif
  }
} g_factories;

#ifdef TESSEL_TEST_HOOKS
std::vector<std::unique_ptr<ObjectMapEntry>>& TestClasses() { return g_factories.testClasses; }
#endif

}  // namespace

HRESULT ObjectMapEntry::UpdateRegistry(bool bRegister) const { return UpdateClassRegistry(*this, bRegister); }

std::span<ObjectMapEntry> CObjectMap::Entries() { return g_objectMap; }

ObjectMapEntry* CObjectMap::Find(REFCLSID clsid) {
  for (auto& e : g_objectMap)
    if (e.clsid == clsid) return &e;
#ifdef TESSEL_TEST_HOOKS
  for (auto& e : TestClasses())
    if (e->clsid == clsid) return e.get();
#endif
  return nullptr;
}

ObjectMapEntry* CObjectMap::FindByName(std::u16string_view className) {
  for (auto& e : g_objectMap)
    if (className == e.className) return &e;
#ifdef TESSEL_TEST_HOOKS
  for (auto& e : TestClasses())
    if (className == e->className) return e.get();
#endif
  return nullptr;
}

HRESULT CObjectMap::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  std::lock_guard<std::mutex> guard(g_factoryLock);
  ObjectMapEntry* e = Find(clsid);
  if (!e) return CLASS_E_CLASSNOTAVAILABLE;
  if (!e->pCF) {
    e->pCF = new (std::nothrow) CClassFactory(e);
    if (!e->pCF) return E_OUTOFMEMORY;
  }
  return e->pCF->QueryInterface(riid, ppv);
}

bool CObjectMap::SetCreator(REFCLSID clsid, const char16_t* className, PFN_CREATE_INSTANCE create,
                            PFN_INTERFACE_IDS interfaceIds, bool aggregatable) {
  for (auto& e : g_objectMap) {
    if (e.clsid != clsid) continue;
    if (std::u16string_view(e.className) != className) {
      Mismatches().push_back(kw::GuidToString(clsid) + " belongs to " + Util::Convert::WSToUtf8(e.className) +
                             ", not " + Util::Convert::WSToUtf8(className));
      return false;
    }
    e.pfnCreateInstance = create;
    e.pfnInterfaceIds = interfaceIds;
    e.aggregatable = aggregatable;
    return true;
  }
  Mismatches().push_back(kw::GuidToString(clsid) + " (" + Util::Convert::WSToUtf8(className) +
                         ") has no row in the object map");
  return false;
}

const std::vector<std::string>& CObjectMap::CreatorMismatches() { return Mismatches(); }

#ifdef TESSEL_TEST_HOOKS
void CObjectMap::AddTestClass(REFCLSID clsid, const char16_t* className, PFN_CREATE_INSTANCE create) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  for (auto& e : TestClasses()) {
    if (e->clsid == clsid) {
      e->pfnCreateInstance = create;
      return;
    }
  }
  auto e = std::make_unique<ObjectMapEntry>(ObjectMapEntry{clsid, className, create});
  TestClasses().push_back(std::move(e));
}

void CObjectMap::RemoveTestClasses() {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  for (auto& e : TestClasses()) {
    // A factory still held outside must keep its row alive.
    if (e->pCF && e->pCF->OutstandingRefs() != 0) {
      (void)e.release();
      continue;
    }
    DropFactory(*e);
  }
  TestClasses().clear();
}
#endif
