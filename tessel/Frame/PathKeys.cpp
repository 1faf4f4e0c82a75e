#include "Frame/PathKeys.h"

#include "Frame/BundleString.h"

namespace {
// The module's own keys begin with its resource namespace.
CKwStringW NamespaceKey(const char16_t* suffix) {
  CKwStringW key = GetResourceNamespace();
  key += suffix;
  return key;
}
}  // namespace

CKwStringW PathKeyGlobalSysTemp() { return CKwStringW(u"GlobalSysTemp:"); }
CKwStringW PathKeyGlobalSysMisc() { return CKwStringW(u"GlobalSysMisc:"); }
CKwStringW PathKeyUserDataImage() { return CKwStringW(u"UserDataImage:"); }
CKwStringW PathKeyUserDataMisc() { return CKwStringW(u"UserDataMisc:"); }
CKwStringW PathKeyUserDataRoot() { return CKwStringW(u"UserDataRoot:"); }
CKwStringW PathKeyUserSysMisc() { return CKwStringW(u"UserSysMisc:"); }
CKwStringW PathKeySysres() { return CKwStringW(u"sysres:"); }
CKwStringW PathKeySysresMisc() {
  CKwStringW key = PathKeySysres();
  key += u"Misc\\";
  return key;
}
CKwStringW PathKeySysDuml() { return CKwStringW(u"sysduml:"); }
CKwStringW PathKeyPlatformLocale() { return NamespaceKey(u"locale:"); }
CKwStringW PathKeyPlatformDuml() { return NamespaceKey(u"duml:"); }
CKwStringW PathKeyPlatformRes() { return NamespaceKey(u"res:"); }
CKwStringW PathKeyPlatformResMisc() {
  CKwStringW key = PathKeyPlatformRes();
  key += u"Misc\\";
  return key;
}
CKwStringW PathKeyOSRoot() { return CKwStringW(u"OSRoot:"); }
