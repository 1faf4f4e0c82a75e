// PNG through libpng's simplified reader, which keeps its error jumps inside libpng.
#include <png.h>

#include <cstring>
#include <new>

#include "ImageDecoders.h"
#include "kw/plinth/Image.h"

namespace kw::image {

bool DecodePng(const BYTE* data, size_t size, Decoded* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    out->error = image.message[0] ? image.message : "not a PNG image";
    png_image_free(&image);
    return false;
  }
  if (!CxImage::SizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    out->error = "image too large";
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  try {
    out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    out->error = "out of memory";
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
    out->error = image.message[0] ? image.message : "corrupt PNG image";
    png_image_free(&image);
    out->rgba.clear();
    return false;
  }
  out->width = image.width;
  out->height = image.height;
  out->frames = 1;
  png_image_free(&image);
  return true;
}

}  // namespace kw::image
