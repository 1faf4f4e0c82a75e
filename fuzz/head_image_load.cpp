// Arbitrary bytes as a local image picked for a group head: loaded, checked and, when accepted,
// converted to a head file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CustomGroupHead/HeadImageFrames.h"
#include "kw/plinth/FS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kw::WriteFileBytes(u"GlobalSysTemp:fuzz-picked", std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  CHeadImageFrames frames;
  if (frames.Load(CKwStringW(u"GlobalSysTemp:fuzz-picked")) == kHeadLoadOk) {
    frames.SetTargetSize(kHeadImageSide, kHeadImageSide);
    frames.SaveHead(CKwStringW(u"GlobalSysTemp:fuzz-head"));
  }
  return 0;
}
