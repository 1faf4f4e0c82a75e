// Small image files made with the encoders, for the head loading tests, fuzz seeds and benchmark.
#pragma once

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace headfix {

struct Rgb {
  unsigned char r, g, b;
};

// A JPEG whose pixel colour is colourAt(x, y).
template <class F>
std::string MakeJpeg(int w, int h, F colourAt, int quality = 95) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < w; ++x) {
      const Rgb c = colourAt(x, y);
      row[static_cast<size_t>(x) * 3] = c.r;
      row[static_cast<size_t>(x) * 3 + 1] = c.g;
      row[static_cast<size_t>(x) * 3 + 2] = c.b;
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(mem), size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

// A 24-bit bottom-up bitmap of one colour.
inline std::string MakeBmp(int w, int h, Rgb c) {
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  std::string file(54 + stride * static_cast<size_t>(h), '\0');
  auto put32 = [&](size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<unsigned>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<unsigned>(w));
  put32(22, static_cast<unsigned>(h));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = 54 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
      file[at] = static_cast<char>(c.b);
      file[at + 1] = static_cast<char>(c.g);
      file[at + 2] = static_cast<char>(c.r);
    }
  return file;
}

inline int AppendToString(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

struct GifSpec {
  int width = 1, height = 1;
  int frames = 1;
  int transparentIndex = -1;  // a graphics control block before each frame when >= 0
  bool noise = false;         // random indices instead of index (frame % 4)
  int frameWidth = 0, frameHeight = 0;  // each frame's own size at the screen's top left; 0: the screen's
};

// Palette: 0 black, 1 red, 2 green, 3 blue, then a ramp. Frame f is drawn with index f % 3 + 1
// (or noise), except that pixel 0 of every frame is index 0 when transparentIndex is 0.
inline std::string MakeGif(const GifSpec& spec) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToString, &error);
  if (!gif) return out;
  GifColorType colours[256];
  colours[0] = {0, 0, 0};
  colours[1] = {255, 0, 0};
  colours[2] = {0, 255, 0};
  colours[3] = {0, 0, 255};
  for (int i = 4; i < 256; ++i) colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, spec.width, spec.height, 8, 0, map);
  std::mt19937 random(7);
  const int fw = spec.frameWidth > 0 ? spec.frameWidth : spec.width;
  const int fh = spec.frameHeight > 0 ? spec.frameHeight : spec.height;
  std::vector<GifPixelType> line(static_cast<size_t>(fw));
  for (int f = 0; f < spec.frames; ++f) {
    if (spec.transparentIndex >= 0) {
      const GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(spec.transparentIndex)};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, 0, 0, fw, fh, false, nullptr);
    for (int y = 0; y < fh; ++y) {
      for (int x = 0; x < fw; ++x)
        line[static_cast<size_t>(x)] = static_cast<GifPixelType>(spec.noise ? random() % 256 : (f % 3) + 1);
      if (y == 0 && spec.transparentIndex == 0) line[0] = 0;
      EGifPutLine(gif, line.data(), fw);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

}  // namespace headfix
