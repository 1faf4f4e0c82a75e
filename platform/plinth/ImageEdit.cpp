// The imaging kit's editing calls (transparency, crop, resample), its BMP encoder and the UI
// framework's GIF scaler. Resampling is stb_image_resize's, BMP writing stb_image_write's, GIF
// writing giflib's.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "kw/plinth/FS.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/TextConvert.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Edits, scales and re-encodes decoded images held as four bytes per pixel. Crop and Resample
// build their result in a separate buffer and change the target after that has succeeded, so the
// target may be the source itself; a different target first takes over the format, frame and
// palette state through CopyInfo, which leaves size and pixels to its caller. Encode drops the
// alpha and passes a BMP to a CxFile piece by piece. GIFScale decodes, resamples and quantises one
// frame at a time, collects the encoded GIF in a string, and writes the destination once the
// encoder has closed.
void CxImage::CopyInfo(const CxImage& source) {
  m_requestedType = source.m_requestedType;
  m_type = source.m_type;
  m_numFrames = source.m_numFrames;
  m_frame = source.m_frame;
  m_transIndex = source.m_transIndex;
  m_palette = source.m_palette;
  m_lastError.clear();
}

// A negative index ends transparency: pixels with alpha 0 are filled with the palette colour of
// the old index and made opaque. A SetPaletteColor on that index beforehand therefore chooses the
// fill colour. Setting an index of 0 or more changes the number alone, not the pixels.
void CxImage::SetTransIndex(long index) {
  if (index < 0 && m_transIndex >= 0) {
    const size_t entry = static_cast<size_t>(m_transIndex) * 3;
    BYTE colour[3] = {0, 0, 0};
    // The map holds 3 bytes per entry, so index 5 is read from bytes 15 to 17. An index beyond the
    // map leaves the fill black.
    if (entry + 3 <= m_palette.size()) std::memcpy(colour, &m_palette[entry], 3);
    for (size_t i = 0; i + 4 <= m_pixels.size(); i += 4) {
      if (m_pixels[i + 3] != 0) continue;
      std::memcpy(&m_pixels[i], colour, 3);
      m_pixels[i + 3] = 255;
    }
  }
  m_transIndex = index < 0 ? -1 : index;
}

// Red is the low byte: 0x112233 is stored as 33, 22, 11 (hex). Pixels already drawn keep their
// colour, and an index beyond the map is ignored.
void CxImage::SetPaletteColor(BYTE index, DWORD colour) {
  const size_t entry = size_t{index} * 3;
  if (entry + 3 > m_palette.size()) return;
  m_palette[entry] = static_cast<BYTE>(colour & 0xFF);
  m_palette[entry + 1] = static_cast<BYTE>((colour >> 8) & 0xFF);
  m_palette[entry + 2] = static_cast<BYTE>((colour >> 16) & 0xFF);
}

bool CxImage::Crop(long left, long top, long right, long bottom, CxImage* dst) {
  if (!IsValid()) return false;
  // The rectangle is clamped to the image, with right and bottom exclusive. On a 100 by 80 image,
  // (-10, 20, 50, 200) becomes (0, 20, 50, 80), a result of 50 by 60. A rectangle wholly outside
  // fails below and changes nothing.
  const long l = std::max(0L, left), t = std::max(0L, top);
  const long r = std::min(static_cast<long>(m_width), right), b = std::min(static_cast<long>(m_height), bottom);
  if (l >= r || t >= b) return false;
  const size_t w = static_cast<size_t>(r - l), h = static_cast<size_t>(b - t);
  std::vector<BYTE> pixels;
  try {
    pixels.resize(w * h * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t y = 0; y < h; ++y) {
    // Source rows are m_width pixels apart and result rows w apart, so each row is copied on its
    // own.
    const BYTE* from = &m_pixels[((static_cast<size_t>(t) + y) * m_width + static_cast<size_t>(l)) * 4];
    std::memcpy(&pixels[y * w * 4], from, w * 4);
  }
  CxImage& target = dst ? *dst : *this;
  // Passing the image itself as dst counts as cropping in place, the same as passing null.
  if (&target != this) target.CopyInfo(*this);
  target.m_width = static_cast<DWORD>(w);
  target.m_height = static_cast<DWORD>(h);
  target.m_pixels = std::move(pixels);
  return true;
}

bool CxImage::Resample(long newx, long newy, int /*mode*/, CxImage* out) {
  // Zero and negative sizes are turned into 0, which SizeAllowed refuses; a plain cast would make
  // a negative size enormous.
  if (!IsValid() || !SizeAllowed(newx > 0 ? static_cast<size_t>(newx) : 0, newy > 0 ? static_cast<size_t>(newy) : 0))
    return false;
  std::vector<BYTE> pixels;
  try {
    pixels.resize(static_cast<size_t>(newx) * static_cast<size_t>(newy) * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The zero strides mean tightly packed rows. Four channels with alpha at index 3 make stb weight
  // colours by alpha, so the hidden colour of transparent pixels does not bleed into the edges.
  if (!stbir_resize_uint8_srgb(m_pixels.data(), static_cast<int>(m_width), static_cast<int>(m_height), 0,
                               pixels.data(), static_cast<int>(newx), static_cast<int>(newy), 0, 4, 3, 0))
    return false;
  CxImage& target = out ? *out : *this;
  if (&target != this) target.CopyInfo(*this);
  target.m_width = static_cast<DWORD>(newx);
  target.m_height = static_cast<DWORD>(newy);
  target.m_pixels = std::move(pixels);
  return true;
}

namespace {

// Carries the target file and the outcome through stb's context pointer; the file is borrowed, not
// owned.
struct EncodeSink {
  CxFile* file;
  bool ok;
};

// stb calls this repeatedly and takes no result from it, so the first short write is remembered in
// ok and later pieces are dropped.
void WriteToFile(void* context, void* data, int size) {
  auto* sink = static_cast<EncodeSink*>(context);
  if (!sink->ok || size <= 0) return;
  const size_t n = static_cast<size_t>(size);
  if (sink->file->Write(data, 1, n) != n) sink->ok = false;
}

}  // namespace

bool CxImage::Encode(CxFile* file, DWORD imagetype) {
  if (!file || !IsValid() || imagetype != CXIMAGE_FORMAT_BMP) return false;
  std::vector<BYTE> rgb;
  try {
    rgb.resize(size_t{m_width} * m_height * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Copies three of every four bytes: pixel 1 goes from offset 4 to offset 3. Alpha is left out
  // without blending.
  for (size_t i = 0, j = 0; i + 4 <= m_pixels.size(); i += 4, j += 3) std::memcpy(&rgb[j], &m_pixels[i], 3);
  EncodeSink sink{file, true};
  if (!stbi_write_bmp_to_func(WriteToFile, &sink, static_cast<int>(m_width), static_cast<int>(m_height), 3,
                              rgb.data()))
    return false;
  // stb reports success even if the callback could not write, so the sink has the last word. On
  // failure the file may already hold part of the bitmap.
  return sink.ok;
}

namespace Util::GIF {
namespace {

// Owns the encoder handle. The destructor covers the early returns, while Close is for the normal
// end, where the result matters: closing writes the GIF trailer and can fail.
class GifWriter {
 public:
  explicit GifWriter(GifFileType* gif) : m_gif(gif) {}
  ~GifWriter() {
    if (m_gif) {
      int error = 0;
      EGifCloseFile(m_gif, &error);
    }
  }
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  GifFileType* get() const { return m_gif; }
  bool Close() {
    int error = 0;
    const bool ok = EGifCloseFile(m_gif, &error) == GIF_OK;
    // Cleared whatever the outcome, so the destructor does not close the handle a second time.
    m_gif = nullptr;
    return ok;
  }

 private:
  GifFileType* m_gif;
};

// One resampled frame, quantised to its own 256-colour map, as an image of the output.
bool PutFrame(GifFileType* gif, const CxImage& frame) {
  const unsigned w = frame.GetWidth(), h = frame.GetHeight();
  const size_t n = size_t{w} * h;
  // giflib's quantiser takes red, green and blue as separate planes, so the packed pixels are
  // split first.
  std::vector<GifByteType> r(n), g(n), b(n), indices(n);
  const std::vector<BYTE>& px = frame.GetPixels();
  for (size_t i = 0; i < n; ++i) {
    r[i] = px[i * 4];
    g[i] = px[i * 4 + 1];
    b[i] = px[i * 4 + 2];
  }
  // Zeroed because the quantiser may use fewer than 256 colours; the rest stay black. The map is
  // made with all 256 entries since giflib accepts only powers of two.
  GifColorType colours[256] = {};
  int mapSize = 256;
  if (GifQuantizeBuffer(w, h, &mapSize, r.data(), g.data(), b.data(), indices.data(), colours) != GIF_OK) return false;
  ColorMapObject* map = GifMakeMapObject(256, colours);
  if (!map) return false;
  bool ok = EGifPutImageDesc(gif, 0, 0, static_cast<int>(w), static_cast<int>(h), false, map) == GIF_OK;
  for (unsigned y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, &indices[size_t{y} * w], static_cast<int>(w)) == GIF_OK;
  // giflib keeps its own copy of the map, so this one is freed here, also after a failed line.
  GifFreeMapObject(map);
  return ok;
}

// giflib compares the returned count with the requested one and treats a difference as a write
// error.
int AppendEncoded(GifFileType* gif, const GifByteType* data, int length) {
  if (length <= 0) return 0;
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

}  // namespace

// Returns 0 on success, -1 for bad arguments or a source that cannot be read or decoded, and -2
// when scaling, encoding or writing fails.
int GIFScale(const char16_t* source, const char16_t* destination, int width, int height, int /*flags*/) {
  if (!source || !destination || width <= 0 || height <= 0 ||
      !CxImage::SizeAllowed(static_cast<size_t>(width), static_cast<size_t>(height)))
    return -1;
  // Both files go through the file system's own calls, which follow no link.
  const std::u16string sourcePath = std::u16string(u"OSRoot:") + source;
  const std::u16string destinationPath = std::u16string(u"OSRoot:") + destination;
  std::string bytes;
  if (!kw::ReadFileBytes(sourcePath, &bytes, CxImage::kMaxFileBytes) || bytes.empty()) return -1;
  const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
  CxImage first(CXIMAGE_FORMAT_GIF);
  if (!first.Decode(data, bytes.size(), CXIMAGE_FORMAT_GIF)) return -1;
  const long frames = first.GetNumFrames();
  // Declared before the writer so that it outlives it: closing the handle in the destructor still
  // appends to this string.
  std::string encoded;
  int error = 0;
  GifWriter out(EGifOpen(&encoded, AppendEncoded, &error));
  if (!out.get()) return -2;
  // Has to precede the screen descriptor, which writes the version into the header. That
  // descriptor has no global colour map, as each frame brings its own.
  EGifSetGifVersion(out.get(), true);
  if (EGifPutScreenDesc(out.get(), width, height, 8, 0, nullptr) != GIF_OK) return -2;
  for (long i = 0; i < frames; ++i) {
    CxImage frame(CXIMAGE_FORMAT_GIF);
    // The frame must be set before Decode, which reads it to choose the image. Frame 0 was already
    // decoded for the frame count, so it is copied instead.
    frame.SetFrame(i);
    if (i == 0) frame = first;
    else if (!frame.Decode(data, bytes.size(), CXIMAGE_FORMAT_GIF)) return -1;
    if (!frame.Resample(width, height, 1, nullptr) || !PutFrame(out.get(), frame)) return -2;
  }
  // The string lacks its trailer until the encoder is closed, so this precedes the write. Any
  // failure up to here leaves the destination untouched.
  if (!out.Close()) return -2;
  return kw::WriteFileBytes(destinationPath, encoded) ? 0 : -2;
}

}  // namespace Util::GIF
