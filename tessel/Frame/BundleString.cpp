#include "Frame/BundleString.h"

#include "kw/plinth/StringBundle.h"

namespace {
constexpr const char16_t* kResourceNamespace = u"platform";
}  // namespace

CKwStringW GetResourceNamespace() { return CKwStringW(kResourceNamespace); }

LPCWSTR LoadBundleString(LPCWSTR id) {
  CKwStringW key(kResourceNamespace);
  key += u":";
  key += id;  // a null id reads as the empty identifier
  return KwStringBundle::LoadStringW(key);
}
