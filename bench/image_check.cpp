// The download center's image check of a 4 MB valid PNG (read through the files layer, decoded with
// the bounded reader) against libpng's own decode of the same file; the ratio is printed after the
// usual table (about 1 when the check adds little to the decode itself).
#include <benchmark/benchmark.h>
#include <png.h>

#include "RatioReporter.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Misc/DownloadFileCenter.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwString.h"

namespace {

const char16_t kPath[] = u"UserDataImage:\\bench-4mb.png";

// A 1024 x 1024 RGBA image of noise: it hardly compresses, so the file is about 4 MB.
const std::string& NativePath() {
  static const std::string native = [] {
    std::vector<png_byte> pixels(size_t{1024} * 1024 * 4);
    std::mt19937 random(7);
    for (auto& b : pixels) b = static_cast<png_byte>(random());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 1024;
    image.height = 1024;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    kw::WriteFileBytes(kPath, bytes);
    std::string path;
    kw::ResolvePath(kPath, &path);
    return path;
  }();
  return native;
}

void BM_ImageCheck(benchmark::State& state) {
  NativePath();
  for (auto _ : state) {
    const bool valid = CDownloadFileCenter::IsValidImageFile(CKwStringW(kPath));
    if (!valid) state.SkipWithError("the image check refused a valid PNG");
    benchmark::DoNotOptimize(valid);
  }
}
BENCHMARK(BM_ImageCheck)->Unit(benchmark::kMillisecond);

void BM_LibpngDecode(benchmark::State& state) {
  const std::string& path = NativePath();
  for (auto _ : state) {
    std::vector<png_byte> out;  // a decode makes its own pixels, as the check does
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
      state.SkipWithError("libpng could not open the file");
      break;
    }
    image.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("libpng failed");
    png_image_free(&image);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("image check of a 4 MB PNG / libpng decode", "BM_ImageCheck", "BM_LibpngDecode");
  });
}
