// Arbitrary bytes as the group space text dictionary (server configuration item 7, 6): walked by
// the dictionary, then looked up by the ids a message may ask for.
#include <cstddef>
#include <cstdint>

#include "GroupSpaceMsg/GroupSpaceI18NDictMgr.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  kw::ComPtr<CGroupSpaceI18NDictMgr> dict = kw::MakeObject<CGroupSpaceI18NDictMgr>();
  dict->ParseXML(CKwStringA(std::string_view(reinterpret_cast<const char*>(data), size)));
  for (DWORD id : {0u, 1u, 201u, 0xFFFFFFFFu}) {
    BSTR text = nullptr;
    dict->LookupString(id, &text);
    SysFreeString(text);
  }
  return 0;
}
