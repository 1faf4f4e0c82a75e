/*
 * Builds keyed paths by joining strings; only LongPathOf asks the file system anything. The host's
 * keys are fixed literals, while the module's own keys take their prefix from GetResourceNamespace
 * on each call.
 */
#include "Frame/PathKeys.h"

#include "Frame/BundleString.h"

#include "kw/plinth/FS.h"

namespace {
// The module's own keys begin with its resource namespace.
CKwStringW NamespaceKey(const char16_t* suffix) {
  // With the namespace "platform", the suffix "res:" gives "platformres:".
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
  // Ends in a separator, so a file name can be appended directly.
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

CKwStringW OsRootPath(const CKwStringW& plain) { return PathKeyOSRoot() + plain; }

CKwStringW LongPathOf(const CKwStringW& plain) {
  // The check needs the keyed form, but the caller gets the plain path back without the key.
  return FS::IsFileExist(OsRootPath(plain)) ? plain : CKwStringW();
}

CKwStringW FolderOfPlainPath(const CKwStringW& plain) {
  const std::u16string_view view = plain.View();
  // The last separator of either kind wins: "/a/b.png" cuts at 2 and gives "/a/".
  const size_t cut = view.find_last_of(u"/\\");
  if (cut == std::u16string_view::npos) return {};
  // The slice of the view has no terminator of its own; the temporary string supplies one for
  // c_str().
  return CKwStringW(std::u16string(view.substr(0, cut + 1)).c_str());
}
