// Windows bitmaps through stb_image, compiled here with only its BMP loader.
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

bool DecodeBmp(const BYTE* data, size_t size, Decoded* out) {
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    out->error = "file too large";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp)) {
    out->error = "not a bitmap";
    return false;
  }
  if (w <= 0 || h <= 0 || !CxImage::SizeAllowed(static_cast<size_t>(w), static_cast<size_t>(h))) {
    out->error = "image too large";
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    out->error = why ? why : "corrupt bitmap";
    return false;
  }
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  try {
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
