// Arbitrary bytes through the image check: format detection, then a load with the format detected
// and with each format forced. Nothing may crash, and memory stays within the decoders' caps.
#include <cstddef>
#include <cstdint>

#include "kw/plinth/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DWORD found = CxImageHelper::FindFormat(data, size);
  CxMemFile file(data, size);
  if (CxImageHelper::FindFormat(&file) != found) __builtin_trap();

  CxImage image(0);
  if (image.Decode(&file, 0)) {
    if (!image.IsValid() || image.GetType() != found) __builtin_trap();
    if (image.GetPixels().size() != size_t{image.GetWidth()} * image.GetHeight() * 4) __builtin_trap();
    if (image.GetWidth() > CxImage::kMaxSide || image.GetHeight() > CxImage::kMaxSide) __builtin_trap();
  } else if (image.IsValid()) {
    __builtin_trap();
  }
  image.Destroy();

  for (DWORD format = CXIMAGE_FORMAT_BMP; format <= CXIMAGE_FORMAT_ICO; ++format) {
    CxImage typed(format);
    const bool ok = typed.Decode(data, size, 0);
    if (ok && format != found) __builtin_trap();
  }
  return 0;
}
