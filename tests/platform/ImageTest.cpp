/*
 * Builds images in memory, feeds them to CxImage and checks what loads, with which format, size,
 * frame count and colour, and what is refused. Bitmaps, icons and hostile PNGs are put together
 * byte by byte, the rest with libpng, libjpeg and giflib. MakeDib supplies the body for both
 * MakeBmp and MakeIco, and tests then cut or patch the finished bytes. For damaged PNGs, FindChunk
 * locates a field and FixCrc renews the checksum after the change, so that the decoder gets as far
 * as the bad field. The bomb and truncation tests also limit the decoding time through
 * SecondsToDecode.
 */
#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "Misc/DownloadFileCenter.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "support/OutsideTestData.h"

namespace {

using Bytes = std::vector<BYTE>;

// The member order matches both PNG_FORMAT_RGBA and the decoded pixel buffer, so MakePng can copy
// the four bytes as they are.
struct Rgba {
  BYTE r, g, b, a;
};

// ---- Fixtures written with the encoders --------------------------------------------------------

Bytes MakePng(DWORD w, DWORD h, Rgba fill) {
  png_image image;
  // libpng's simplified API wants the structure zeroed and its version set before use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  std::vector<BYTE> pixels(size_t{w} * h * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], &fill, 4);
  png_alloc_size_t size = 0;
  // With no buffer the call only works out the size. The second call writes the file and sets size
  // to the bytes really used, to which the vector is then trimmed.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

Bytes MakeJpeg(int w, int h, BYTE r, BYTE g, BYTE b) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager must be in place before jpeg_create_compress, which can itself report errors
  // through it.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one and enlarges it as needed. The pointer and the size
  // are final only after jpeg_finish_compress, and the caller has to free the memory.
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<BYTE> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  // jpeg_write_scanlines advances next_scanline itself. The same row is sent each time, as the
  // picture has one colour.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

// The output callback of giflib. UserData is the pointer given to EGifOpen, and returning less
// than length would be taken as a write error.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A GIF of the given screen with `frames` frames of 1x1 (colour index 1 = red).
Bytes MakeGif(int screenW, int screenH, int frames, int frameW = 1, int frameH = 1) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  EXPECT_NE(gif, nullptr);
  GifColorType colours[2] = {{0, 0, 0}, {255, 0, 0}};
  // giflib accepts only colour maps whose size is a power of two. EGifPutScreenDesc keeps its own
  // copy, so this map is freed separately below.
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, screenW, screenH, 1, 0, map), GIF_OK);
  std::vector<GifPixelType> line(static_cast<size_t>(frameW), 1);
  for (int f = 0; f < frames; ++f) {
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, frameW, frameH, false, nullptr), GIF_OK);
    for (int y = 0; y < frameH; ++y) EXPECT_EQ(EGifPutLine(gif, line.data(), frameW), GIF_OK);
  }
  // Closing writes the trailer byte and frees gif, so the vector is a complete file only after
  // this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Little-endian, as bitmap and icon headers need it. It overwrites bytes that must already exist
// and does not grow the vector.
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A 24-bit bitmap's info header and bottom-up rows of one colour (B, G, R).
Bytes MakeDib(int w, int h, int storedHeight, BYTE r, BYTE g, BYTE b) {
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  // In an icon the stored height is twice the picture's, to count the transparency mask. Those
  // extra rows stay zero, which means opaque. storedHeight must be at least h, or the loop below
  // would write past the end.
  Bytes dib(40 + stride * static_cast<size_t>(storedHeight), 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, static_cast<uint32_t>(w));
  Put32(dib, 8, static_cast<uint32_t>(storedHeight));
  Put16(dib, 12, 1);
  Put16(dib, 14, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = &dib[40 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return dib;
}

Bytes MakeBmp(int w, int h, BYTE r, BYTE g, BYTE b) {
  Bytes dib = MakeDib(w, h, h, r, g, b);
  Bytes file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, static_cast<uint32_t>(14 + dib.size()));
  // The pixels start after the 14-byte file header and the 40-byte info header. A 5 x 1 bitmap has
  // one row of 15 bytes padded to 16, so the file is 70 bytes long.
  Put32(file, 10, 54);
  for (BYTE byte : dib) file.push_back(byte);  // not insert: GCC 12 warns falsely on a fixed-size head
  return file;
}

Bytes MakeIco(const Bytes& entry, int w, int h) {
  // A 6-byte directory head and one 16-byte entry, so the image itself starts at offset 22, the
  // value stored in the entry's last field.
  Bytes ico(6 + 16, 0);
  Put16(ico, 2, 1);
  Put16(ico, 4, 1);
  // The entry has one byte for each side, so this suits sizes up to 255; 256 would be stored as 0.
  ico[6] = static_cast<BYTE>(w);
  ico[7] = static_cast<BYTE>(h);
  Put16(ico, 6 + 4, 1);
  Put16(ico, 6 + 6, 24);
  Put32(ico, 6 + 8, static_cast<uint32_t>(entry.size()));
  Put32(ico, 6 + 12, 22);
  for (BYTE b : entry) ico.push_back(b);
  return ico;
}

// Writes through the keyed path but returns the native one, which can be given to fopen and to
// CxImage::Load alike.
std::u16string WriteTemp(const std::string& name, const Bytes& bytes) {
  const std::u16string keyed = u"GlobalSysTemp:\\" + Util::Convert::Utf8ToWS(name).str();
  EXPECT_TRUE(kw::WriteFileBytes(keyed, std::string(bytes.begin(), bytes.end())));
  return FS::ConvertToPureFile(keyed.c_str()).str();
}

Rgba PixelAt(const CxImage& image, DWORD x, DWORD y) {
  // Four bytes per pixel, top row first. The coordinates must lie inside the image, as no check is
  // made. The row is widened to size_t before multiplying so that a large image does not overflow
  // 32 bits.
  const BYTE* p = &image.GetPixels()[(size_t{y} * image.GetWidth() + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(ImageTest, DetectsAndLoadsEachFormatByContent) {
  struct Row {
    const char* name;
    Bytes bytes;
    DWORD format;
    DWORD width, height;
    Rgba first;
    bool exactColour;  // JPEG is lossy
  };
  // Used as a file of its own and as the content of an icon, where the format must be reported as
  // the icon's and not as PNG.
  const Bytes png = MakePng(3, 2, {10, 200, 30, 255});
  const std::vector<Row> rows = {
      {"png", png, CXIMAGE_FORMAT_PNG, 3, 2, {10, 200, 30, 255}, true},
      {"jpeg", MakeJpeg(4, 3, 250, 10, 10), CXIMAGE_FORMAT_JPG, 4, 3, {250, 10, 10, 255}, false},
      {"gif", MakeGif(2, 2, 1, 2, 2), CXIMAGE_FORMAT_GIF, 2, 2, {255, 0, 0, 255}, true},
      {"bmp", MakeBmp(5, 1, 0, 0, 255), CXIMAGE_FORMAT_BMP, 5, 1, {0, 0, 255, 255}, true},
      {"ico with a png", MakeIco(png, 3, 2), CXIMAGE_FORMAT_ICO, 3, 2, {10, 200, 30, 255}, true},
      {"ico with a bitmap", MakeIco(MakeDib(2, 2, 4, 1, 2, 3), 2, 2), CXIMAGE_FORMAT_ICO, 2, 2, {1, 2, 3, 255}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(CxImageHelper::FindFormat(r.bytes.data(), r.bytes.size()), r.format);
    CxMemFile mem(r.bytes.data(), r.bytes.size());
    mem.Seek(0, SEEK_SET);
    EXPECT_EQ(CxImageHelper::FindFormat(&mem), r.format);
    EXPECT_EQ(mem.Tell(), 0);  // the position is put back

    // Through a file, the way the download center checks a download.
    const std::u16string path = WriteTemp(std::string("img_") + r.name, r.bytes);
    FILE* fp = std::fopen(Util::Convert::WSToUtf8(path).c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    {
      // The inner block ends the wrapper's life before the file is read again, which shows that
      // destroying it does not close a FILE it only borrowed.
      CxIOFile borrowed(fp);
      EXPECT_EQ(CxImageHelper::FindFormat(&borrowed), r.format);
    }
    EXPECT_EQ(std::fgetc(fp), r.bytes[0]);  // still open, still at the start
    std::fclose(fp);

    CxImage image(0);
    ASSERT_TRUE(image.Load(path.c_str(), 0)) << image.GetLastError();
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetType(), r.format);
    EXPECT_EQ(image.GetWidth(), r.width);
    EXPECT_EQ(image.GetHeight(), r.height);
    EXPECT_EQ(image.GetNumFrames(), 1);
    const Rgba px = PixelAt(image, 0, 0);
    if (r.exactColour) {
      EXPECT_EQ(std::vector<int>({px.r, px.g, px.b, px.a}),
                std::vector<int>({r.first.r, r.first.g, r.first.b, r.first.a}));
    } else {
      // Lossy coding may shift a channel a little: a red of 250 may come back as low as 238.
      EXPECT_NEAR(px.r, r.first.r, 12);
      EXPECT_NEAR(px.g, r.first.g, 12);
      EXPECT_NEAR(px.b, r.first.b, 12);
    }
    // Asked for as the format it is, it loads; asked for as another, it does not.
    CxImage typed;
    EXPECT_TRUE(typed.Decode(r.bytes.data(), r.bytes.size(), r.format));
    // For a PNG the wrong format is GIF, for the others it is PNG, so the two never coincide.
    const DWORD other = r.format == CXIMAGE_FORMAT_PNG ? CXIMAGE_FORMAT_GIF : CXIMAGE_FORMAT_PNG;
    EXPECT_FALSE(typed.Decode(r.bytes.data(), r.bytes.size(), other));
    // The same object held a good image from the decode above. A failed decode must drop it, not
    // leave the old pixels in place.
    EXPECT_FALSE(typed.IsValid());
    EXPECT_TRUE(image.Destroy());
    EXPECT_FALSE(image.IsValid());
  }
}

TEST_F(ImageTest, RefusesWhatIsNotADecodableImage) {
  const Bytes png = MakePng(8, 8, {1, 2, 3, 255});
  const Bytes jpeg = MakeJpeg(16, 16, 1, 2, 3);
  const Bytes gif = MakeGif(4, 4, 1, 4, 4);
  const Bytes bmp = MakeBmp(4, 4, 1, 2, 3);
  // n must not exceed the size of b, as the end iterator is not checked.
  auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
  struct Row {
    const char* name;
    Bytes bytes;
  };
  const std::string text = "<html>404 Not Found</html>";
  // The cuts fall on format borders: 8 bytes are the PNG signature, 13 the GIF signature and
  // screen descriptor, 14 the bitmap's file header. The icon is 22 bytes long and its entry claims
  // 65535 bytes at offset 22, exactly where the file ends.
  const std::vector<Row> rows = {
      {"text", Bytes(text.begin(), text.end())},
      {"empty", {}},
      {"png signature only", cut(png, 8)},
      {"truncated png", cut(png, png.size() / 2)},
      {"jpeg marker only", {0xFF, 0xD8, 0xFF}},
      {"truncated jpeg header", cut(jpeg, 20)},
      {"gif header only", cut(gif, 13)},
      {"bmp header only", cut(bmp, 14)},
      {"icon without entries", {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 24, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CxImage image;
    EXPECT_FALSE(image.Decode(r.bytes.data(), r.bytes.size(), 0));
    EXPECT_FALSE(image.IsValid());
    // Each refusal must leave a message, since other tests print it when a load fails.
    EXPECT_NE(std::string(image.GetLastError()), "");
  }
  CxImage image;
  EXPECT_FALSE(image.Load(u"/nonexistent/file.png", 0));
  EXPECT_FALSE(image.Load(nullptr, 0));
  EXPECT_FALSE(image.IsValid());
}

TEST_F(ImageTest, CapsWidthAndHeightBeforeDecoding) {
  struct Row {
    const char* name;
    Bytes bytes;
  };
  // The PNG is sound and breaks only the width limit. The GIF uses the largest sides its 16-bit
  // fields can hold, and as RGBA its screen would need about 16 GiB.
  const std::vector<Row> rows = {
      {"png wider than the cap", MakePng(CxImage::kMaxSide + 1, 1, {0, 0, 0, 255})},
      {"gif screen of 65535 x 65535", MakeGif(65535, 65535, 1)},
      {"bmp claiming 100000 x 100000", [] {
         // Only the width at 18 and the height at 22 are changed. The file stays 58 bytes long
         // while claiming ten thousand million pixels.
         Bytes b = MakeBmp(1, 1, 0, 0, 0);
         Put32(b, 18, 100000);
         Put32(b, 22, 100000);
         return b;
       }()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CxImage image;
    EXPECT_FALSE(image.Decode(r.bytes.data(), r.bytes.size(), 0));
    EXPECT_FALSE(image.IsValid());
  }
  // At the cap itself the image still loads.
  const Bytes edge = MakePng(CxImage::kMaxSide, 1, {0, 0, 0, 255});
  CxImage image;
  EXPECT_TRUE(image.Decode(edge.data(), edge.size(), 0)) << image.GetLastError();
  EXPECT_EQ(image.GetWidth(), CxImage::kMaxSide);
}

TEST_F(ImageTest, CountsTheFramesOfAGif) {
  // Five 1 x 1 frames on a 3 x 3 screen, so a decoder that took its size from a frame instead of
  // the screen would report 1.
  const Bytes gif = MakeGif(3, 3, 5);
  CxImage image;
  ASSERT_TRUE(image.Decode(gif.data(), gif.size(), CXIMAGE_FORMAT_GIF));
  EXPECT_EQ(image.GetNumFrames(), 5);
  EXPECT_EQ(image.GetWidth(), 3u);
  // Outside the 1x1 frames the screen stays transparent.
  EXPECT_EQ(PixelAt(image, 2, 2).a, 0);
  EXPECT_EQ(PixelAt(image, 0, 0).r, 255);
}

// ---- Corrupt PNGs made from a good one, one per kind of damage PngSuite's "x" images show --------

uint32_t Crc32(const BYTE* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // When the low bit is set, 0 - 1 gives a mask of all ones and the constant is applied;
    // otherwise the mask is 0 and only the shift remains.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Offset of the chunk of type `type` (its length field), or 0.
size_t FindChunk(const Bytes& png, const char* type) {
  // Starts after the 8-byte signature. The 12 bytes are a chunk's length, type and CRC, so the
  // condition keeps the reads below inside the file. Offset 0 lies in the signature and can
  // therefore stand for not found.
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t len = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
    if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
    at += 12 + len;
  }
  return 0;
}

// Writes the chunk's CRC again, so that only the damage done to its data is wrong.
void FixCrc(Bytes& png, size_t chunk) {
  const size_t len = (size_t{png[chunk]} << 24) | (size_t{png[chunk + 1]} << 16) | (size_t{png[chunk + 2]} << 8) | png[chunk + 3];
  Put32(png, chunk + 8 + len, 0);
  // The CRC covers the type and the data but not the length field. For IHDR, with 13 bytes of
  // data, it is stored at chunk + 21, and unlike Put32 it goes out with the high byte first.
  const uint32_t crc = Crc32(&png[chunk + 4], 4 + len);
  png[chunk + 8 + len] = BYTE(crc >> 24);
  png[chunk + 9 + len] = BYTE(crc >> 16);
  png[chunk + 10 + len] = BYTE(crc >> 8);
  png[chunk + 11 + len] = BYTE(crc);
}

TEST_F(ImageTest, RefusesCorruptPngOfEveryKind) {
  const Bytes good = MakePng(4, 4, {9, 8, 7, 255});
  const size_t ihdr = FindChunk(good, "IHDR");
  const size_t idat = FindChunk(good, "IDAT");
  // The damage below is placed relative to these offsets, so the test stops if they are not as
  // expected.
  ASSERT_EQ(ihdr, 8u);
  ASSERT_NE(idat, 0u);
  auto damaged = [&](const std::function<void(Bytes&)>& damage) {
    Bytes b = good;
    damage(b);
    return b;
  };
  struct Row {
    const char* name;
    Bytes bytes;
  };
  // From the start of IHDR the width is at 8, the bit depth at 16, the colour type at 17 and the
  // CRC at 21. The byte before IEND is the last CRC byte of the chunk ahead of it. Rows about a
  // bad field renew the CRC, while the two CRC rows leave it wrong on purpose.
  const std::vector<Row> rows = {
      {"signature byte 1 changed", damaged([](Bytes& b) { b[1] = 'Q'; })},
      {"signature with CR-LF made LF", damaged([](Bytes& b) { b.erase(b.begin() + 4); })},
      {"signature with LF made CR-LF", damaged([](Bytes& b) { b.insert(b.begin() + 7, 0x0D); })},
      {"colour type 1", damaged([&](Bytes& b) { b[ihdr + 17] = 1; FixCrc(b, ihdr); })},
      {"colour type 9", damaged([&](Bytes& b) { b[ihdr + 17] = 9; FixCrc(b, ihdr); })},
      {"bit depth 0", damaged([&](Bytes& b) { b[ihdr + 16] = 0; FixCrc(b, ihdr); })},
      {"bit depth 3", damaged([&](Bytes& b) { b[ihdr + 16] = 3; FixCrc(b, ihdr); })},
      {"bit depth 99", damaged([&](Bytes& b) { b[ihdr + 16] = 99; FixCrc(b, ihdr); })},
      {"width 0", damaged([&](Bytes& b) { Put32(b, ihdr + 8, 0); FixCrc(b, ihdr); })},
      {"wrong header CRC", damaged([&](Bytes& b) { b[ihdr + 8 + 13] ^= 0x55; })},
      {"wrong data CRC", damaged([&](Bytes& b) { b[FindChunk(b, "IEND") - 1] ^= 0x55; })},
      {"no image data", damaged([&](Bytes& b) {
         // Removes everything from the first IDAT up to IEND, so no image data remains however
         // many chunks the encoder wrote.
         const size_t len = FindChunk(b, "IEND") - idat;
         b.erase(b.begin() + static_cast<long>(idat), b.begin() + static_cast<long>(idat + len));
       })},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Guards against damage that changes nothing, which would make the refusal below meaningless.
    ASSERT_NE(r.bytes, good);
    CxImage image;
    EXPECT_FALSE(image.Decode(r.bytes.data(), r.bytes.size(), 0));
    EXPECT_FALSE(image.IsValid());
  }
  // The undamaged file loads, so the refusals above come from the damage and not from the picture.
  CxImage image;
  EXPECT_TRUE(image.Decode(good.data(), good.size(), 0)) << image.GetLastError();
}

// PngSuite: the images whose names start with "x" are corrupt and must be refused; every other one
// loads with the size its header gives.
TEST_F(ImageTest, PngSuite) {
  TESSEL_OUTSIDE_SET_OR_SKIP(dir, "png");
  size_t good = 0, corrupt = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(name);
    const std::string file = testdata::ReadFixture(entry.path());
    const Bytes bytes(file.begin(), file.end());
    CxImage image(0);
    const bool loaded = image.Load(Util::Convert::Utf8ToWS(entry.path().string()).GetString(), 0);
    if (name[0] == 'x') {
      ++corrupt;
      EXPECT_FALSE(loaded);
      EXPECT_FALSE(image.IsValid());
      continue;
    }
    ++good;
    ASSERT_TRUE(loaded) << image.GetLastError();
    // The width at 16 and the height at 20 follow the signature and IHDR's length and type, so the
    // header must reach byte 24 before be32 reads it.
    ASSERT_GE(bytes.size(), 24u);
    auto be32 = [&](size_t at) {
      return (DWORD(bytes[at]) << 24) | (DWORD(bytes[at + 1]) << 16) | (DWORD(bytes[at + 2]) << 8) | bytes[at + 3];
    };
    EXPECT_EQ(image.GetWidth(), be32(16));
    EXPECT_EQ(image.GetHeight(), be32(20));
    EXPECT_EQ(image.GetType(), DWORD(CXIMAGE_FORMAT_PNG));
    // The decoded buffer has four bytes per pixel whatever the colour type and bit depth of the
    // file.
    EXPECT_EQ(image.GetPixels().size(), size_t{be32(16)} * be32(20) * 4);
  }
  // Lower bounds on both counts, so that an empty or partial folder does not pass without having
  // tested anything.
  EXPECT_GT(good, 100u);
  EXPECT_GT(corrupt, 5u);
}

// ---- Hostile files -----------------------------------------------------------------------------

void PutBe32(Bytes& b, uint32_t v) {
  // Appends to the vector with the high byte first, whereas Put32 overwrites in place with the low
  // byte first.
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBe32(png, static_cast<uint32_t>(data.size()));
  // Taken after the length field is written, so the CRC covers just the type and the data. type
  // must have at least four characters.
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A zlib stream of `megabytes` MiB of zeros, built from one flushed block repeated, so that a
// stream that inflates to a GiB costs a moment to make.
Bytes ZeroStream(size_t megabytes) {
  const Bytes zeros(size_t{1} << 20, 0);
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  Bytes out;
  auto run = [&](int flush) {
    Bytes chunk(size_t{64} << 10);
    Bytes produced;
    z.next_in = const_cast<BYTE*>(zeros.data());
    z.avail_in = flush == Z_FINISH ? 0 : static_cast<uInt>(zeros.size());
    // A full output buffer means deflate may have more to give, so it is called again until some
    // room is left over.
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      produced.insert(produced.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
    return produced;
  };
  // Only the first block carries the zlib header, so it is kept apart from the one that is
  // repeated.
  const Bytes first = run(Z_FULL_FLUSH);
  const Bytes repeated = run(Z_FULL_FLUSH);  // after a full flush every MiB of zeros is the same block
  out = first;
  // For 1024 MiB the first block gives one, this loop 1022 and the line after it the last. With 1
  // neither adds anything.
  for (size_t i = 2; i < megabytes; ++i) out.insert(out.end(), repeated.begin(), repeated.end());
  if (megabytes > 1) out.insert(out.end(), repeated.begin(), repeated.end());
  // The end: an empty final block, then the Adler-32 of all those zeros.
  z.next_in = nullptr;
  z.avail_in = 0;
  Bytes end(64);
  z.next_out = end.data();
  z.avail_out = static_cast<uInt>(end.size());
  deflate(&z, Z_FINISH);
  // deflate ends with an Adler-32 of the 2 MiB it was really given. Those four bytes are cut off,
  // and the checksum for the full length is written below.
  end.resize(end.size() - z.avail_out - 4);
  deflateEnd(&z);
  out.insert(out.end(), end.begin(), end.end());
  const uint64_t length = uint64_t(megabytes) << 20;
  // For zeros the low half of an Adler-32 stays 1 and the high half is the length modulo 65521.
  // For 1 GiB that is 49197.
  PutBe32(out, static_cast<uint32_t>(((length % 65521) << 16) | 1));
  return out;
}

// A 1x1 grey PNG with the chunks before its image data, and the given image data.
Bytes GreyPixelPng(const std::vector<std::pair<const char*, Bytes>>& before, const Bytes& idat) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBe32(ihdr, 1);
  PutBe32(ihdr, 1);
  // Bit depth 8 and colour type 0, which is grey, then the standard compression and filter methods
  // and no interlacing.
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  PutChunk(png, "IHDR", ihdr);
  for (const auto& [type, data] : before) PutChunk(png, type, data);
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", {});
  return png;
}

Bytes Compressed(const Bytes& raw) {
  // compressBound gives the worst case, so the output always fits. compress2 then sets size to the
  // real length.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

double SecondsToDecode(const Bytes& bytes, bool* loaded) {
  const auto start = std::chrono::steady_clock::now();
  CxImage image;
  *loaded = image.Decode(bytes.data(), bytes.size(), 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(ImageTest, PngBombsAreRefusedAndTextChunksCostNothing) {
  // Two bytes are all that a 1 x 1 grey image needs, so with this data the picture is complete and
  // valid.
  const Bytes row = Compressed({0, 0x80});  // filter byte, one grey pixel
  const Bytes textBomb = [] {
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes body = Compressed(Bytes(size_t{4} << 20, ' '));
    text.insert(text.end(), body.begin(), body.end());
    return text;
  }();
  const Bytes itxtBomb = [&] {
    // After the keyword and its zero come the compression flag 1 and method 0, then an empty
    // language tag and an empty translated keyword, each just its closing zero.
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 1, 0, 0, 0};
    const Bytes body = Compressed(Bytes(size_t{4} << 20, ' '));
    text.insert(text.end(), body.begin(), body.end());
    return text;
  }();
  struct Row {
    const char* name;
    Bytes bytes;
    bool valid;
  };
  // Inflated, the 300 text chunks would come to 1200 MiB, so the time limit shows that they are
  // not expanded. The first row's image data is far more than the two bytes its header allows for
  // and is refused.
  const std::vector<Row> rows = {
      {"image data inflating to 1 GiB", GreyPixelPng({}, ZeroStream(1024)), false},
      {"300 zTXt chunks of 4 MiB each", GreyPixelPng(std::vector<std::pair<const char*, Bytes>>(300, {"zTXt", textBomb}), row), true},
      {"300 iTXt chunks of 4 MiB each", GreyPixelPng(std::vector<std::pair<const char*, Bytes>>(300, {"iTXt", itxtBomb}), row), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    bool loaded = false;
    EXPECT_LT(SecondsToDecode(r.bytes, &loaded), 0.5);
    EXPECT_EQ(loaded, r.valid);
  }
}

TEST_F(ImageTest, TruncatedFilesAreRefusedFast) {
  auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
  const Bytes bmp = MakeBmp(512, 512, 1, 2, 3);
  const Bytes jpeg = MakeJpeg(512, 512, 1, 2, 3);
  const Bytes dib = MakeDib(64, 64, 128, 1, 2, 3);
  const Bytes icoCut = [&] {
    // The eight rows are 1536 bytes, 1576 with the header. MakeIco records that real size in the
    // directory, so only the bitmap's own header claims more than there is.
    Bytes ico = MakeIco(cut(dib, 40 + 64 * 3 * 8), 64, 64);  // the header and eight rows of 64
    return ico;
  }();
  const std::vector<std::pair<const char*, Bytes>> rows = {
      {"bmp header without its rows", cut(bmp, 54)},
      {"bmp with half its rows", cut(bmp, bmp.size() / 2)},
      {"bmp one byte short", cut(bmp, bmp.size() - 1)},
      {"jpeg cut after its header", cut(jpeg, 700)},
      {"jpeg cut in half", cut(jpeg, jpeg.size() / 2)},
      {"icon bitmap without most rows", icoCut},
  };
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    // Starts as true, so the check below passes only if the decoder really reported a failure.
    bool loaded = true;
    EXPECT_LT(SecondsToDecode(bytes, &loaded), 0.5);
    EXPECT_FALSE(loaded);
  }
}

TEST_F(ImageTest, ATopDownBitmapLoads) {
  // Rows stored top first: the first stored row is red, the second blue.
  Bytes bmp = MakeBmp(2, 2, 0, 0, 255);
  // Height -2 is stored as 0xFFFFFFFE. The loop then paints only the first stored row, at offset
  // 54, leaving the second blue. Read bottom-up, the picture would show blue on top and the checks
  // would fail.
  Put32(bmp, 22, static_cast<uint32_t>(-2));
  for (int x = 0; x < 2; ++x) {
    BYTE* p = &bmp[54 + static_cast<size_t>(x) * 3];
    p[0] = 0;
    p[1] = 0;
    p[2] = 255;
  }
  CxImage image;
  ASSERT_TRUE(image.Decode(bmp.data(), bmp.size(), 0)) << image.GetLastError();
  EXPECT_EQ(image.GetHeight(), 2u);
  EXPECT_EQ(PixelAt(image, 0, 0).r, 255);
  EXPECT_EQ(PixelAt(image, 0, 1).b, 255);
}

TEST_F(ImageTest, TheDownloadCheckRefusesALinkedFile) {
  const std::u16string real = u"GlobalSysTemp:\\outside.png";
  const Bytes png = MakePng(2, 2, {1, 2, 3, 255});
  ASSERT_TRUE(kw::WriteFileBytes(real, std::string(png.begin(), png.end())));
  // The file is accepted under its own name, so the refusal at the end can only come from reaching
  // it through the link.
  EXPECT_TRUE(CDownloadFileCenter::IsValidImageFile(CKwStringW(real)));
  const std::string target = Util::Convert::WSToUtf8(FS::ConvertToPureFile(real.c_str()).View());
  const std::u16string linked = u"UserDataImage:\\linked.png";
  std::string linkPath;
  ASSERT_TRUE(kw::ResolvePath(linked, &linkPath, kw::PathUse::Write));
  // create_symlink does not create missing folders, so the parent must exist first.
  std::filesystem::create_directories(std::filesystem::path(linkPath).parent_path());
  std::filesystem::create_symlink(target, linkPath);
  EXPECT_FALSE(CDownloadFileCenter::IsValidImageFile(CKwStringW(linked)));
}

}  // namespace
