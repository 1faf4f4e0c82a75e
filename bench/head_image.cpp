// A local head choice: a 1024 x 1024 JPEG loaded, checked and converted to a 40 x 40 BMP head (read
// through the files layer, decoded, the trial conversion written, measured and deleted, then the
// head itself written) against a floor doing the same work with one resample: a bare libjpeg decode,
// one stb_image_resize of the file's centred square to 40 x 40 (the resampler the platform uses),
// and the same two BMP files written; and against the decode and resample alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <stb/stb_image_resize.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "CustomGroupHead/HeadImageFrames.h"
#include "RatioReporter.h"
#include "kw/plinth/FS.h"

namespace {

const char16_t kPath[] = u"GlobalSysTemp:bench-1024.jpg";
const char16_t kHead[] = u"GlobalSysTemp:bench-head.bmp";

// A photo-like 1024 x 1024 JPEG: smooth gradients with some noise, quality 90.
const std::string& NativePath() {
  static const std::string native = [] {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = 1024;
    cinfo.image_height = 1024;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::mt19937 random(7);
    std::vector<unsigned char> row(1024 * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
      const unsigned y = cinfo.next_scanline;
      for (unsigned x = 0; x < 1024; ++x) {
        row[x * 3] = static_cast<unsigned char>((x / 4 + random() % 16) & 0xFF);
        row[x * 3 + 1] = static_cast<unsigned char>((y / 4 + random() % 16) & 0xFF);
        row[x * 3 + 2] = static_cast<unsigned char>(((x + y) / 8) & 0xFF);
      }
      JSAMPROW p = row.data();
      jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    kw::WriteFileBytes(kPath, std::string(reinterpret_cast<const char*>(mem), size));
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    std::string path;
    kw::ResolvePath(kPath, &path);
    return path;
  }();
  return native;
}

void BM_HeadFromJpeg(benchmark::State& state) {
  NativePath();
  for (auto _ : state) {
    CHeadImageFrames frames;
    if (frames.Load(CKwStringW(kPath)) != kHeadLoadOk) {
      state.SkipWithError("the head loading refused a valid JPEG");
      break;
    }
    frames.SetTargetSize(kHeadImageSide, kHeadImageSide);
    if (!frames.SaveHead(CKwStringW(kHead))) state.SkipWithError("no head was written");
  }
}
BENCHMARK(BM_HeadFromJpeg)->Unit(benchmark::kMillisecond);

// The decode and one resample of the centred square; the head's pixels in head.
void DecodeAndResample(benchmark::State& state, std::vector<unsigned char>& head) {
  const std::string& path = NativePath();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    state.SkipWithError("cannot open the file");
    return;
  }
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const unsigned w = cinfo.output_width, h = cinfo.output_height;
  std::vector<unsigned char> pixels(size_t{w} * h * 4);
  while (cinfo.output_scanline < h) {
    JSAMPROW p = &pixels[size_t{cinfo.output_scanline} * w * 4];
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  const unsigned m = w < h ? w : h;
  const unsigned char* square = &pixels[(size_t{(h - m) / 2} * w + (w - m) / 2) * 4];
  head.assign(40 * 40 * 4, 0);
  stbir_resize_uint8_srgb(square, static_cast<int>(m), static_cast<int>(m), static_cast<int>(w * 4), head.data(), 40,
                          40, 0, 4, 3, 0);
}

void BM_LibjpegDecodeAndResize(benchmark::State& state) {
  std::vector<unsigned char> head;
  for (auto _ : state) {
    DecodeAndResample(state, head);
    benchmark::DoNotOptimize(head.data());
  }
}
BENCHMARK(BM_LibjpegDecodeAndResize)->Unit(benchmark::kMillisecond);

// The 40 x 40 head as a 24-bit BMP in a file.
bool WriteBmp(const std::string& path, const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> rgb(40 * 40 * 3);
  for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) std::memcpy(&rgb[j], &rgba[i], 3);
  return stbi_write_bmp(path.c_str(), 40, 40, 3, rgb.data()) != 0;
}

void BM_DecodeResampleAndWrite(benchmark::State& state) {
  std::string trial, headPath;
  kw::ResolvePath(u"GlobalSysTemp:bench-floor-trial.temp", &trial, kw::PathUse::Write);
  kw::ResolvePath(u"GlobalSysTemp:bench-floor-head.bmp", &headPath, kw::PathUse::Write);
  std::vector<unsigned char> head;
  for (auto _ : state) {
    DecodeAndResample(state, head);
    // The trial conversion: written, measured, deleted; then the head.
    ::unlink(trial.c_str());
    struct stat st {};
    if (!WriteBmp(trial, head) || ::stat(trial.c_str(), &st) != 0) state.SkipWithError("no trial file");
    ::unlink(trial.c_str());
    if (!WriteBmp(headPath, head)) state.SkipWithError("no head file");
  }
}
BENCHMARK(BM_DecodeResampleAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("40 x 40 head from a 1024 x 1024 JPEG / decode, one resample, same files", "BM_HeadFromJpeg",
            "BM_DecodeResampleAndWrite", 1.3);
    r.Ratio("40 x 40 head from a 1024 x 1024 JPEG / decode and one resample", "BM_HeadFromJpeg",
            "BM_LibjpegDecodeAndResize");
  });
}
