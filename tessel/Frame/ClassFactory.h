// The shared class factory: one instance per class, created on the first DllGetClassObject for the
// class and kept by the object map until the module unloads. Its reference count counts only the
// references handed out; while any is held it holds the module lock, so the module is not unloaded
// under a caller that still holds the factory.
#pragma once

#include <atomic>

#include "Frame/ObjectMap.h"

class CClassFactory final : public IClassFactory {
 public:
  explicit CClassFactory(const ObjectMapEntry* entry) : entry_(entry) {}
  CClassFactory(const CClassFactory&) = delete;
  CClassFactory& operator=(const CClassFactory&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL lock) override;

  // References handed out and not yet released.
  ULONG OutstandingRefs() const { return refs_.load(); }

 private:
  const ObjectMapEntry* entry_;
  std::atomic<ULONG> refs_{0};
};
