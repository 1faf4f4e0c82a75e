// The shared stub for components with nothing to connect: Connect and Disconnect do nothing and
// answer S_OK. Such components store their handlers when they are built.
//
//   class CGroupNodeExt : public CPlatformComponentStub<IPlatformComponent, IDispatch, ...> { ... };
//
// The interface list is passed on to CModuleObject unchanged, so the first interface is the
// object's identity and the object holds the module lock.
#pragma once

#include "Frame/Module.h"
#include "kw/core/PlatformComponent.h"

template <class... Itfs>
class CPlatformComponentStub : public CModuleObject<Itfs...> {
 public:
  HRESULT Connect() { return S_OK; }
  HRESULT Disconnect() { return S_OK; }
};
