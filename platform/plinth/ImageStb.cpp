// Windows bitmaps through stb_image, compiled here with only its BMP loader.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "ImageDecoders.h"
#include "kw/plinth/Image.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_THREAD_LOCALS
// stb_image refuses a bitmap with a side above this; it has to be defined before the header is
// included to take effect.
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wshadow"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kw::image {
namespace {

uint32_t Le32(const BYTE* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// stb fills rows the file does not hold: the pixel bytes of every row must be there. Only the
// uncompressed layouts are read at all.
bool PixelBytesPresent(const BYTE* data, size_t size, uint64_t width, uint64_t height) {
  // The 14-byte file header and the first 16 bytes of the info header must be there, because the
  // reads below reach up to byte 29.
  if (size < 14 + 16) return false;
  const uint64_t offset = Le32(data + 10);
  const uint32_t headerSize = Le32(data + 14);
  // A 12-byte header has 16-bit sides, which puts the bit count at 14 + 10 = 24; the longer
  // headers have 32-bit sides, which puts it at 14 + 14 = 28.
  const uint64_t bits = headerSize == 12 ? Le16(data + 24) : (size >= 30 ? Le16(data + 28) : 0);
  if (bits == 0 || bits > 32) return false;
  // Rows are padded to 4 bytes, but the last one may lack its padding. With width 3 at 24 bits a
  // row has 9 bytes and the stride is 12, so two rows at offset 54 need 54 + 12 + 9 = 75 bytes.
  const uint64_t stride = (width * bits + 31) / 32 * 4;
  const uint64_t lastRow = (width * bits + 7) / 8;
  return offset + stride * (height - 1) + lastRow <= size;
}

}  // namespace

bool DecodeBmp(const BYTE* data, size_t size, Decoded* out) {
  // stb takes the length as an int, so a larger size would not survive the casts below.
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    out->error = "file too large";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp)) {
    out->error = "not a bitmap";
    return false;
  }
  // A negative height is a top-down bitmap.
  if (h < 0 && h != std::numeric_limits<int>::min()) h = -h;
  // Runs before the load, so a refused size costs no pixel buffer. The minimum int, which cannot
  // be negated, is still negative here and is refused too.
  if (w <= 0 || h <= 0 || !CxImage::SizeAllowed(static_cast<size_t>(w), static_cast<size_t>(h))) {
    out->error = "image too large";
    return false;
  }
  if (!PixelBytesPresent(data, size, static_cast<uint64_t>(w), static_cast<uint64_t>(h))) {
    out->error = "truncated bitmap";
    return false;
  }
  // The last argument asks for four channels whatever the file holds, hence the factor 4 below;
  // comp only receives the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    out->error = why ? why : "corrupt bitmap";
    return false;
  }
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  try {
    // The stb buffer has no owning object, so both this failure and the normal path must free it.
    out->rgba.assign(pixels, pixels + bytes);
  } catch (...) {
    stbi_image_free(pixels);
    out->error = "out of memory";
    return false;
  }
  stbi_image_free(pixels);
  out->width = static_cast<DWORD>(w);
  out->height = static_cast<DWORD>(h);
  out->frames = 1;
  return true;
}

}  // namespace kw::image
