// The object map: one row per component class, in the fixed order, with the class's CLSID, its
// instance creator and the slot of its cached class factory. Every row exists from the start; a
// class that is not built yet has no creator, so its factory answers CLASS_E_CLASSNOTAVAILABLE.
//
// A class plugs its creator into its row from its own .cpp:
//   TESSEL_OBJECT_ENTRY(CLSID_GroupSpaceMsgMgr, CGroupSpaceMsgMgr);
// The row is found by CLSID at load and must carry the same class name (checked by a test).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Frame/Module.h"

using PFN_CREATE_INSTANCE = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);
// The interfaces a class answers by its interface list (with their ancestors).
using PFN_INTERFACE_IDS = std::vector<IID> (*)();

class CClassFactory;

struct ObjectMapEntry {
  CLSID clsid;
  const char16_t* className;
  PFN_CREATE_INSTANCE pfnCreateInstance = nullptr;  // null until the class is built
  CClassFactory* pCF = nullptr;                     // created on the first request, kept until unload
  PFN_INTERFACE_IDS pfnInterfaceIds = nullptr;      // set with the creator
  bool aggregatable = true;                         // whether an outer object may hold it

  // The shared registration routine: runs the class's compiled script.
  HRESULT UpdateRegistry(bool bRegister) const;
  // No class has a description, a category or a start/stop hook.
  const char16_t* GetObjectDescription() const { return nullptr; }
  void ObjectMain(bool /*starting*/) const {}
};

class CObjectMap {
 public:
  static constexpr size_t kClassCount = 60;

  // The 60 rows, in order.
  static std::span<ObjectMapEntry> Entries();
  // A row of the map or a test class; null when unknown.
  static ObjectMapEntry* Find(REFCLSID clsid);
  static ObjectMapEntry* FindByName(std::u16string_view className);

  // The factory of the class (created and cached on the first request) queried for riid.
  static HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

  // Fills a row's creator (TESSEL_OBJECT_ENTRY). A CLSID that has no row, or a row of another
  // class, is recorded in CreatorMismatches() and plugs nothing.
  static bool SetCreator(REFCLSID clsid, const char16_t* className, PFN_CREATE_INSTANCE create,
                         PFN_INTERFACE_IDS interfaceIds = nullptr, bool aggregatable = true);
  static const std::vector<std::string>& CreatorMismatches();

  // Test builds only (TESSEL_TEST_HOOKS): a class served by DllGetClassObject beside the 60 rows
  // (never registered). The shipped module has neither.
  static void AddTestClass(REFCLSID clsid, const char16_t* className, PFN_CREATE_INSTANCE create);
  // Drops every test class and its factory (factories still referenced outside are kept alive).
  static void RemoveTestClasses();
};

#define TESSEL_OBJECT_ENTRY(clsid, Class)                                                          \
  [[maybe_unused]] static const bool kw_objectEntry_##Class = ::CObjectMap::SetCreator(            \
      (clsid), u"" #Class, &::kw::CreateInstance<Class>, &Class::InterfaceIds, Class::kAggregatable)
