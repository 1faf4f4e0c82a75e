// The UI framework's object creation (Vu.dll).
#pragma once

#include "kw/com/Guid.h"
#include "kw/com/HResult.h"

namespace Util::Vu {

// Makes the framework's default object of a kind (class id = interface id: an element kind of
// kw/vu/VuKinds.h, the standard element IVuElement, or a kind another stand-in library added, such
// as the chat-frame panel control) and queries it for riid. An id that is no kind goes to the
// platform core's registry (CreatePlatformObject), where a module element class may be mapped.
// *out is null on failure; an id nobody knows gives CLASS_E_CLASSNOTAVAILABLE.
HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** out);

template <class T>
HRESULT CreateObject(REFCLSID clsid, REFIID riid, T** out) {
  return CreateObject(clsid, riid, reinterpret_cast<void**>(out));
}

}  // namespace Util::Vu
