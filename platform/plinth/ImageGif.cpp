// GIF through giflib's record reader: the chosen image (the first by default) is decoded onto the
// logical screen, the others are only counted (their pixel data is skipped without decompressing it).
#include <gif_lib.h>

#include <cstring>
#include <new>
#include <vector>

#include "ImageDecoders.h"
#include "kw/plinth/Image.h"

namespace kw::image {
namespace {

// Counting stops here; callers only ask whether a file has more than a few dozen frames.
constexpr long kMaxCountedFrames = 10000;

// A cursor over borrowed bytes; pos never passes size, which ReadBytes relies on when it subtracts
// them.
struct Reader {
  const BYTE* data;
  size_t size;
  size_t pos;
};

int ReadBytes(GifFileType* gif, GifByteType* buffer, int length) {
  auto* r = static_cast<Reader*>(gif->UserData);
  if (length <= 0) return 0;
  size_t n = static_cast<size_t>(length);
  // At the end of the data fewer bytes are returned than asked for, down to 0, and giflib takes
  // that as a read error.
  if (n > r->size - r->pos) n = r->size - r->pos;
  std::memcpy(buffer, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// Closes the decoder on each way out of DecodeGif; a failed open leaves a null handle, which is
// skipped.
class GifHandle {
 public:
  explicit GifHandle(GifFileType* gif) : m_gif(gif) {}
  ~GifHandle() {
    if (m_gif) {
      int error = 0;
      DGifCloseFile(m_gif, &error);
    }
  }
  GifHandle(const GifHandle&) = delete;
  GifHandle& operator=(const GifHandle&) = delete;
  GifFileType* get() const { return m_gif; }

 private:
  GifFileType* m_gif;
};

// Steps through the image's data blocks until giflib hands back a null block. The blocks must be
// consumed, or the next record would be looked for in the middle of them.
bool SkipImageData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
  while (block) {
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// Decodes the current image onto the canvas through its colour map.
bool DrawImage(GifFileType* gif, int transparent, std::vector<BYTE>& canvas, int sw, int sh) {
  const GifImageDesc& d = gif->Image;
  // An image's own colour map takes precedence over the global one; with neither, the image cannot
  // be drawn.
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || d.Width <= 0 || d.Height <= 0) return false;
  // An image states its own size, which may exceed the screen, so it is checked separately before
  // the line buffer is allocated.
  if (!CxImage::SizeAllowed(static_cast<size_t>(d.Width), static_cast<size_t>(d.Height))) return false;
  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2, 6,
  // then 1, 3, 5, 7, 9.
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = d.Interlace ? kStart[pass] : 0;
    const int step = d.Interlace ? kStep[pass] : 1;
    for (int row = start; row < d.Height; row += step) {
      // The line is read before the range test because the compressed data is sequential: a row
      // that falls off the canvas must still be decoded to reach the next one.
      if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return false;
      const int y = d.Top + row;
      if (y < 0 || y >= sh) continue;
      for (int col = 0; col < d.Width; ++col) {
        const int x = d.Left + col;
        if (x < 0 || x >= sw) continue;
        const int index = line[static_cast<size_t>(col)];
        // Skipped pixels keep what the canvas holds, which is alpha 0. A transparent value of -1
        // matches no index, and indices beyond the map are not looked up.
        if (index == transparent || index >= map->ColorCount) continue;
        BYTE* px = &canvas[(static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x)) * 4];
        px[0] = map->Colors[index].Red;
        px[1] = map->Colors[index].Green;
        px[2] = map->Colors[index].Blue;
        px[3] = 255;
      }
    }
  }
  return true;
}

}  // namespace

// Goes through the records in file order, drawing the image numbered out->frame and counting the
// rest. Reading continues after the drawn image because the total is reported too.
bool DecodeGif(const BYTE* data, size_t size, Decoded* out) {
  Reader reader{data, size, 0};
  int error = 0;
  GifHandle gif(DGifOpen(&reader, ReadBytes, &error));
  if (!gif.get()) {
    out->error = "not a GIF image";
    return false;
  }
  GifFileType* g = gif.get();
  const int sw = g->SWidth, sh = g->SHeight;
  if (sw <= 0 || sh <= 0 || !CxImage::SizeAllowed(static_cast<size_t>(sw), static_cast<size_t>(sh))) {
    out->error = "image too large";
    return false;
  }
  std::vector<BYTE> canvas;
  try {
    // All zeros means fully transparent, so the area outside the image stays see-through. Without
    // drawing, no canvas is allocated.
    if (!out->infoOnly) canvas.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4, 0);
  } catch (const std::bad_alloc&) {
    out->error = "out of memory";
    return false;
  }

  long frames = 0;
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(g, &type) != GIF_OK) break;  // a damaged tail ends the file
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(g, &code, &ext) != GIF_OK) break;
      // ext[0] is the block length, bit 0 of ext[1] says whether a transparent index is given, and
      // ext[4] holds it.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
      bool ok = true;
      // The remaining blocks of the extension are read off so the next record starts in the right
      // place. The flag is needed because break leaves just this inner loop.
      while (ext) {
        if (DGifGetExtensionNext(g, &ext) != GIF_OK) {
          ok = false;
          break;
        }
      }
      if (!ok) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) break;
    if (DGifGetImageDesc(g) != GIF_OK) break;
    // frames is still the zero-based number of the current image here. Damage in the chosen image
    // fails the decode, while damage in a skipped one merely ends the counting.
    if (frames == out->frame && !out->infoOnly) {
      if (!DrawImage(g, transparent, canvas, sw, sh)) {
        out->error = "corrupt GIF image";
        return false;
      }
      const ColorMapObject* map = g->Image.ColorMap ? g->Image.ColorMap : g->SColorMap;
      out->palette.clear();
      for (int i = 0; map && i < map->ColorCount; ++i) {
        out->palette.push_back(map->Colors[i].Red);
        out->palette.push_back(map->Colors[i].Green);
        out->palette.push_back(map->Colors[i].Blue);
      }
      out->transIndex = transparent;
    } else if (!SkipImageData(g)) {
      break;
    }
    // A graphics control block applies to the one image that follows it, so its index must not
    // carry over.
    transparent = -1;
    if (++frames >= kMaxCountedFrames) break;
  }
  if (frames == 0) {
    out->error = "GIF without an image";
    return false;
  }
  // Numbers start at 0, so frame 3 of a 3-frame file fails here. This also catches a file that
  // breaks off before the requested image, when the canvas would still be blank.
  if (out->frame >= frames) {
    out->error = "no such frame";
    return false;
  }
  // The size is that of the logical screen, matching the canvas, not that of the drawn image.
  out->width = static_cast<DWORD>(sw);
  out->height = static_cast<DWORD>(sh);
  out->frames = frames;
  out->rgba = std::move(canvas);
  return true;
}

}  // namespace kw::image
