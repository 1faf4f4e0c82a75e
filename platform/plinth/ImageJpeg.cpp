// JPEG through libjpeg-turbo. libjpeg reports fatal errors by calling error_exit, which must not
// return; it jumps back here with longjmp. The jump lands in a frame that holds no C++ object and
// only reads state kept in a context the caller owns, so no destructor is skipped and no local is
// read after being changed between setjmp and longjmp.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "ImageDecoders.h"
#include "kw/plinth/Image.h"

namespace kw::image {
namespace {

// Corrupt data makes libjpeg warn and go on; a flood of warnings means the data is not an image.
constexpr long kMaxWarnings = 1000;
// A progressive image may hold any number of scans; each one costs a pass over the image.
constexpr int kMaxScans = 256;

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  long warnings;
  char message[JMSG_LENGTH_MAX];
};

struct Context {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  JDIMENSION width;
  JDIMENSION height;
  bool created;
};

[[noreturn]] void OnErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnEmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // libjpeg pads a file that ends early with grey rows; a cut file is not an image.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    std::strcpy(err->message, "premature end of JPEG data");
    std::longjmp(err->jump, 1);
  }
  if (level < 0 && ++err->warnings > kMaxWarnings) {
    std::strcpy(err->message, "too many JPEG warnings");
    std::longjmp(err->jump, 1);
  }
}

void OnOutputMessage(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::strcpy(err->message, "too many JPEG scans");
    std::longjmp(err->jump, 1);
  }
}

void Fail(Context* ctx, const char* why) {
  std::strcpy(ctx->err.message, why);
  jpeg_destroy_decompress(&ctx->cinfo);
  ctx->created = false;
}

// Reads the header and starts decompression. Only plain data lives in this frame; everything it
// changes is in ctx.
bool ReadHeader(Context* ctx, const BYTE* data, size_t size) {
  ctx->cinfo.err = jpeg_std_error(&ctx->err.pub);
  ctx->err.pub.error_exit = OnErrorExit;
  ctx->err.pub.emit_message = OnEmitMessage;
  ctx->err.pub.output_message = OnOutputMessage;
  if (setjmp(ctx->err.jump)) {
    if (ctx->created) jpeg_destroy_decompress(&ctx->cinfo);
    ctx->created = false;
    return false;
  }
  jpeg_create_decompress(&ctx->cinfo);
  ctx->created = true;
  ctx->progress.progress_monitor = OnProgress;
  ctx->cinfo.progress = &ctx->progress;
  jpeg_mem_src(&ctx->cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&ctx->cinfo, TRUE) != JPEG_HEADER_OK) {
    Fail(ctx, "no JPEG image");
    return false;
  }
  if (!CxImage::SizeAllowed(ctx->cinfo.image_width, ctx->cinfo.image_height)) {
    Fail(ctx, "image too large");
    return false;
  }
  ctx->cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&ctx->cinfo);
  ctx->width = ctx->cinfo.output_width;
  ctx->height = ctx->cinfo.output_height;
  if (!CxImage::SizeAllowed(ctx->width, ctx->height) || ctx->cinfo.output_components != 4) {
    Fail(ctx, "unexpected JPEG output");
    return false;
  }
  return true;
}

// Decodes the rows into pixels (width * height * 4 bytes) and ends the decompression either way.
bool ReadPixels(Context* ctx, BYTE* pixels) {
  if (setjmp(ctx->err.jump)) {
    if (ctx->created) jpeg_destroy_decompress(&ctx->cinfo);
    ctx->created = false;
    return false;
  }
  const size_t stride = static_cast<size_t>(ctx->width) * 4;
  while (ctx->cinfo.output_scanline < ctx->cinfo.output_height) {
    JSAMPROW row = pixels + stride * ctx->cinfo.output_scanline;
    if (jpeg_read_scanlines(&ctx->cinfo, &row, 1) != 1) {
      Fail(ctx, "truncated JPEG image");
      return false;
    }
  }
  jpeg_finish_decompress(&ctx->cinfo);
  jpeg_destroy_decompress(&ctx->cinfo);
  ctx->created = false;
  return true;
}

}  // namespace

bool DecodeJpeg(const BYTE* data, size_t size, Decoded* out) {
  if (!data || size == 0) {
    out->error = "no JPEG image";
    return false;
  }
  auto* ctx = static_cast<Context*>(std::calloc(1, sizeof(Context)));
  if (!ctx) {
    out->error = "out of memory";
    return false;
  }
  bool ok = ReadHeader(ctx, data, size);
  if (ok) {
    // Decoded straight into the image's own buffer: one copy of the pixels.
    try {
      out->rgba.assign(static_cast<size_t>(ctx->width) * ctx->height * 4, 0);
    } catch (const std::bad_alloc&) {
      Fail(ctx, "out of memory");
      ok = false;
    }
    ok = ok && ReadPixels(ctx, out->rgba.data());
  }
  if (ok) {
    out->width = ctx->width;
    out->height = ctx->height;
    out->frames = 1;
  } else {
    out->rgba.clear();
    out->rgba.shrink_to_fit();
    out->error = ctx->err.message[0] ? ctx->err.message : "corrupt JPEG image";
  }
  std::free(ctx);
  return ok;
}

}  // namespace kw::image
