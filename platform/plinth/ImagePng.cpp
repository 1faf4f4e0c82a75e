// PNG through libpng's full reader, so that the work a file can cause stays bounded: text and
// colour-profile chunks are skipped unread, the compressed data may not be much larger than the raw
// image, and reading stops after the last row (nothing behind it is inflated).
//
// libpng reports fatal errors by longjmp to the setjmp of the frame that called it. Those frames
// hold no C++ object and keep what they change in a context the caller owns.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ImageDecoders.h"
#include "kw/plinth/Image.h"

namespace kw::image {
namespace {

// Chunks that cost work and give the check nothing: texts (zTXt and iTXt inflate), the colour
// profile (inflates too), time and the rest of the metadata.
constexpr png_byte kSkipped[] = {
    'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0', 't', 'E', 'X', 't', '\0', 'i', 'C', 'C', 'P', '\0',
    't', 'I', 'M', 'E', '\0', 's', 'P', 'L', 'T', '\0', 'h', 'I', 'S', 'T', '\0', 'e', 'X', 'I', 'f', '\0',
};

uint32_t Be32(const BYTE* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The compressed image data a PNG of this header may hold: its filtered rows (with the extra
// filter bytes of interlacing) plus what deflate adds to incompressible data, and a fixed margin.
uint64_t IdatAllowance(uint32_t width, uint32_t height, int bitDepth, int colourType, bool interlaced) {
  int channels = 1;
  switch (colourType) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
  }
  const uint64_t rowBytes = (uint64_t(width) * channels * bitDepth + 7) / 8;
  uint64_t raw = uint64_t(height) * (rowBytes + 1);
  if (interlaced) raw += uint64_t(height) * 7 + 7 * 8;
  return raw + raw / 8 + 4096;
}

// Walks the chunks before decoding: the sum of the IDAT lengths against the header's allowance.
bool IdatWithinAllowance(const BYTE* data, size_t size) {
  if (size < 8 + 8 + 13) return true;  // libpng reports what is wrong
  const BYTE* ihdr = data + 8;
  if (std::memcmp(ihdr + 4, "IHDR", 4) != 0 || Be32(ihdr) != 13) return true;
  const uint64_t allowance =
      IdatAllowance(Be32(ihdr + 8), Be32(ihdr + 12), ihdr[16], ihdr[17], ihdr[20] != 0);
  uint64_t idat = 0;
  size_t pos = 8;
  while (pos + 8 <= size) {
    const uint64_t length = Be32(data + pos);
    if (std::memcmp(data + pos + 4, "IDAT", 4) == 0) {
      idat += length;
      if (idat > allowance) return false;
    }
    if (std::memcmp(data + pos + 4, "IEND", 4) == 0) break;
    pos += 12 + length;
    if (pos < 12) break;
  }
  return true;
}

struct Context {
  png_structp png;
  png_infop info;
  const BYTE* data;
  size_t size;
  size_t pos;
  png_uint_32 width;
  png_uint_32 height;
  char message[128];
};

void OnRead(png_structp png, png_bytep out, size_t length) {
  auto* ctx = static_cast<Context*>(png_get_io_ptr(png));
  if (length > ctx->size - ctx->pos) png_error(png, "truncated PNG image");
  std::memcpy(out, ctx->data + ctx->pos, length);
  ctx->pos += length;
}

void OnError(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<Context*>(png_get_error_ptr(png));
  std::strncpy(ctx->message, message ? message : "corrupt PNG image", sizeof ctx->message - 1);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Reads the header and sets the output to 8-bit RGBA. Only plain data in this frame.
bool ReadHeader(Context* ctx) {
  if (setjmp(png_jmpbuf(ctx->png))) return false;
  png_set_read_fn(ctx->png, ctx, OnRead);
  png_set_keep_unknown_chunks(ctx->png, PNG_HANDLE_CHUNK_NEVER, kSkipped, sizeof kSkipped / 5);
  png_set_keep_unknown_chunks(ctx->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);  // and every unknown one
  png_set_user_limits(ctx->png, CxImage::kMaxSide, CxImage::kMaxSide);
  png_set_chunk_cache_max(ctx->png, 128);
  png_set_chunk_malloc_max(ctx->png, size_t{1} << 20);
  png_read_info(ctx->png, ctx->info);
  int bitDepth = 0, colourType = 0;
  png_get_IHDR(ctx->png, ctx->info, &ctx->width, &ctx->height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  if (!CxImage::SizeAllowed(ctx->width, ctx->height)) {
    std::strcpy(ctx->message, "image too large");
    return false;
  }
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(ctx->png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(ctx->png);
  if (png_get_valid(ctx->png, ctx->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(ctx->png);
  if (bitDepth == 16) png_set_scale_16(ctx->png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(ctx->png);
  png_set_filler(ctx->png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(ctx->png);
  png_read_update_info(ctx->png, ctx->info);
  if (png_get_rowbytes(ctx->png, ctx->info) != size_t{ctx->width} * 4) {
    std::strcpy(ctx->message, "unexpected PNG output");
    return false;
  }
  return true;
}

// Reads every row (every pass) into rows; stops there, so nothing after the image is read.
bool ReadRows(Context* ctx, png_bytepp rows) {
  if (setjmp(png_jmpbuf(ctx->png))) return false;
  png_read_image(ctx->png, rows);
  return true;
}

}  // namespace

bool DecodePng(const BYTE* data, size_t size, Decoded* out) {
  if (!data || size < 8) {
    out->error = "not a PNG image";
    return false;
  }
  if (!IdatWithinAllowance(data, size)) {
    out->error = "PNG image data larger than its image";
    return false;
  }
  auto* ctx = static_cast<Context*>(std::calloc(1, sizeof(Context)));
  if (!ctx) {
    out->error = "out of memory";
    return false;
  }
  ctx->data = data;
  ctx->size = size;
  ctx->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx, OnError, OnWarning);
  ctx->info = ctx->png ? png_create_info_struct(ctx->png) : nullptr;
  bool ok = ctx->info != nullptr && ReadHeader(ctx);
  if (ok) {
    std::vector<png_bytep> rows;
    try {
      out->rgba.assign(size_t{ctx->width} * ctx->height * 4, 0);
      rows.resize(ctx->height);
    } catch (const std::bad_alloc&) {
      std::strcpy(ctx->message, "out of memory");
      ok = false;
    }
    for (size_t y = 0; ok && y < rows.size(); ++y) rows[y] = out->rgba.data() + y * size_t{ctx->width} * 4;
    ok = ok && ReadRows(ctx, rows.data());
  }
  if (ok) {
    out->width = ctx->width;
    out->height = ctx->height;
    out->frames = 1;
  } else {
    out->rgba.clear();
    out->rgba.shrink_to_fit();
    out->error = ctx->message[0] ? ctx->message : "corrupt PNG image";
  }
  if (ctx->png) png_destroy_read_struct(&ctx->png, ctx->info ? &ctx->info : nullptr, nullptr);
  std::free(ctx);
  return ok;
}

}  // namespace kw::image
