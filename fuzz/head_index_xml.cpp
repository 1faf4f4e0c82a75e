// Arbitrary bytes as the server's group head index, parsed into head records and the image queue.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CustomGroupHead/GroupHeadIndex.h"
#include "kw/plinth/FS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kw::WriteFileBytes(u"GlobalSysTemp:fuzz-index.xml", std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  CCustomGroupHeadCsLogic logic;
  logic.ParseXml(CKwStringW(u"GlobalSysTemp:fuzz-index.xml"));
  return 0;
}
