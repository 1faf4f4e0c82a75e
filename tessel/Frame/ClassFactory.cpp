#include "Frame/ClassFactory.h"

#include <new>

HRESULT CClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IUnknown::iid && riid != IClassFactory::iid) return E_NOINTERFACE;
  *ppv = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CClassFactory::AddRef() {
  const ULONG n = ++refs_;
  if (n == 1) CTesselModule::Get().Lock();
  return n;
}

ULONG CClassFactory::Release() {
  const ULONG n = --refs_;
  // The object map owns the factory; the last outside reference only gives back the lock.
  if (n == 0) CTesselModule::Get().Unlock();
  return n;
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && riid != IUnknown::iid) return CLASS_E_NOAGGREGATION;
  const PFN_CREATE_INSTANCE create = entry_->pfnCreateInstance;
  if (!create) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    // The creator builds the object (aggregated inside outer when given), queries it for riid and
    // destroys it when that fails.
    return create(outer, riid, ppv);
  } catch (const std::bad_alloc&) {
    *ppv = nullptr;
    return E_OUTOFMEMORY;
  } catch (...) {
    *ppv = nullptr;
    return E_UNEXPECTED;
  }
}

HRESULT CClassFactory::LockServer(BOOL lock) {
  if (lock)
    CTesselModule::Get().Lock();
  else
    CTesselModule::Get().Unlock();
  return S_OK;
}
