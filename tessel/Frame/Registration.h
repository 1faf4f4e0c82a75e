// Per-class registration: the names derived from the class name, the class's compiled script, and
// the module-wide registration and removal.
#pragma once

#include <string>
#include <string_view>

#include "Frame/ObjectMap.h"
#include "Frame/RegistryScript.h"

struct ClassRegNames {
  std::u16string friendlyName;  // C + " Object"
  std::u16string viProgId;      // (C + "." + C), cut to its first 37 characters
  std::u16string progId;        // viProgId + ".1"
};
inline constexpr size_t kProgIdCut = 37;
inline constexpr std::u16string_view kThreadingModel = u"apartment";

ClassRegNames GetClassRegNames(std::u16string_view className);

// The class's entries under HKEY_CLASSES_ROOT as a compiled script.
CRegistryScript BuildClassRegScript(const ObjectMapEntry& entry);
// Runs the class's script with the module's replacements and the class's friendly name.
HRESULT UpdateClassRegistry(const ObjectMapEntry& entry, bool bRegister);

// DllRegisterServer / DllUnregisterServer.
HRESULT RegisterServer();
HRESULT UnregisterServer();
