// The decoders behind CxImage, each over bytes in memory. Each checks the image's size with
// CxImage::SizeAllowed before it allocates pixels, and reports a failure as false with a reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kw/com/Types.h"

namespace kw::image {

struct Decoded {
  DWORD width = 0;
  DWORD height = 0;
  long frames = 1;
  long frame = 0;          // in: the frame to draw (GIF)
  bool infoOnly = false;   // in (GIF): size and frame count only, nothing drawn, no pixels
  long transIndex = -1;    // GIF: the drawn frame's transparent index
  std::vector<BYTE> palette;  // GIF: the drawn frame's colour map, 3 bytes per entry
  std::vector<BYTE> rgba;  // top-down, 4 bytes per pixel
  std::string error;
};

bool DecodePng(const BYTE* data, size_t size, Decoded* out);
bool DecodeJpeg(const BYTE* data, size_t size, Decoded* out);
bool DecodeGif(const BYTE* data, size_t size, Decoded* out);
// A Windows bitmap file ("BM").
bool DecodeBmp(const BYTE* data, size_t size, Decoded* out);
// An icon file: its largest entry, PNG or bitmap.
bool DecodeIco(const BYTE* data, size_t size, Decoded* out);

}  // namespace kw::image
