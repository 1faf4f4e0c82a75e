// The imaging kit's editing calls and its encoder: crop bounds, resample limits, the BMP round
// trip, frame selection and the GIF scaler's refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kw/plinth/FS.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

// A w x h 24-bit bitmap whose pixel (x, y) is (x, y, 7).
std::vector<BYTE> Gradient(int w, int h) {
  // Bitmap rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes and are stored in 32.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  // 54 is the 14-byte file header plus the 40-byte info header. Fields not set below stay 0, which
  // for the compression field means uncompressed.
  std::vector<BYTE> file(54 + stride * static_cast<size_t>(h), 0);
  auto put32 = [&](size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<unsigned>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<unsigned>(w));
  // A negative height marks rows stored top first, so y = 0 in the loop below is the top row. For
  // h = 6 the field holds 0xFFFFFFFA.
  put32(22, static_cast<unsigned>(-h));  // top-down
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = &file[54 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
      // Bitmap pixels are stored blue, green, red. Decoded as RGBA, pixel (x, y) is therefore (x,
      // y, 7, 255). Sides above 256 would make the values wrap.
      p[0] = 7;
      p[1] = static_cast<BYTE>(y);
      p[2] = static_cast<BYTE>(x);
    }
  return file;
}

// A failed decode is reported here but the image is still returned, because an ASSERT cannot be
// used in a function that returns a value.
CxImage Loaded(const std::vector<BYTE>& bytes) {
  CxImage image(0);
  EXPECT_TRUE(image.Decode(bytes.data(), bytes.size(), 0)) << image.GetLastError();
  return image;
}

TEST(ImageEditTest, CropIsClippedToTheImage) {
  const CxImage source = Loaded(Gradient(10, 6));
  struct Row {
    long l, t, r, b;
    bool ok;
    DWORD w, h;
  };
  // The right and bottom edges are exclusive, so 2 to 5 is 3 wide. Edges outside are pulled in: -3
  // to 2 becomes 0 to 2, and 8 to 20 becomes 8 to 10. A rectangle that is empty, reversed or
  // starts at column 10 of a 10-wide image is refused, and the output stays 0 x 0.
  for (const Row& row : {Row{2, 1, 5, 4, true, 3, 3}, Row{-3, -3, 2, 2, true, 2, 2}, Row{8, 0, 20, 6, true, 2, 6},
                         Row{10, 0, 12, 6, false, 0, 0}, Row{3, 3, 3, 5, false, 0, 0}, Row{5, 2, 4, 1, false, 0, 0}}) {
    CxImage image = source;
    CxImage out(0);
    EXPECT_EQ(image.Crop(row.l, row.t, row.r, row.b, &out), row.ok) << row.l << "," << row.t;
    EXPECT_EQ(out.GetWidth(), row.w);
    EXPECT_EQ(out.GetHeight(), row.h);
  }
  CxImage image = source;
  ASSERT_TRUE(image.Crop(2, 1, 5, 4));  // in place
  // The new first pixel is the old (2, 1), whose colour carries its own coordinates. A 24-bit
  // source has no alpha, so it reads as 255.
  EXPECT_EQ(std::vector<int>(image.GetPixels().begin(), image.GetPixels().begin() + 4), std::vector<int>({2, 1, 7, 255}));
}

TEST(ImageEditTest, ResampleAndBmpRoundTrip) {
  CxImage image = Loaded(Gradient(64, 64));
  // A side of 0 and a side one past kMaxSide are both refused. The image must survive this, as the
  // next call resamples it.
  EXPECT_FALSE(image.Resample(0, 40));
  EXPECT_FALSE(image.Resample(40, CxImage::kMaxSide + 1));
  CxImage small(0);
  ASSERT_TRUE(image.Resample(40, 40, 0, &small));
  EXPECT_EQ(image.GetWidth(), 64u);  // the source stays
  CxMemFile file;
  EXPECT_FALSE(small.Encode(&file, CXIMAGE_FORMAT_JPG));
  ASSERT_TRUE(small.Encode(&file, CXIMAGE_FORMAT_BMP));
  // A row of 40 pixels is 120 bytes and needs no padding, so the file is 54 + 4800 = 4854 bytes.
  // The refused JPG call used the same file, so bytes left by it would show here too.
  EXPECT_EQ(file.GetBuffer().size(), 54u + 40 * 40 * 3);
  const CxImage back = Loaded(file.GetBuffer());
  EXPECT_EQ(back.GetType(), DWORD(CXIMAGE_FORMAT_BMP));
  EXPECT_EQ(back.GetWidth(), 40u);
  EXPECT_EQ(back.GetPixels(), small.GetPixels());
  // An image that holds no pixels can be neither encoded nor cropped, even though the file and the
  // rectangle are usable.
  CxImage empty(0);
  EXPECT_FALSE(empty.Encode(&file, CXIMAGE_FORMAT_BMP));
  EXPECT_FALSE(empty.Crop(0, 0, 1, 1));
}

TEST(ImageEditTest, OnlyAGifHasFramesPastTheFirst) {
  const std::vector<BYTE> bmp = Gradient(4, 4);
  CxImage image(0);
  // The frame is chosen before Decode and counts from 0, so 1 asks for a second frame, which a
  // bitmap cannot have.
  image.SetFrame(1);
  EXPECT_FALSE(image.Decode(bmp.data(), bmp.size(), 0));
  // A GIF of two 1 x 1 frames: the third does not exist.
  const std::vector<BYTE> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0,
                                 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0,
                                 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};
  for (long frame : {0L, 1L}) {
    CxImage f(0);
    f.SetFrame(frame);
    EXPECT_TRUE(f.Decode(gif.data(), gif.size(), 0)) << frame;
    // The count describes the whole file, whichever frame was decoded.
    EXPECT_EQ(f.GetNumFrames(), 2);
  }
  CxImage third(0);
  third.SetFrame(2);
  EXPECT_FALSE(third.Decode(gif.data(), gif.size(), 0));
  // Escape -1: the header and the frame count, no pixels.
  CxImage header(0);
  header.SetEscape(-1);
  EXPECT_TRUE(header.Decode(gif.data(), gif.size(), 0));
  // Decode returned true, yet the image is not valid because it has no pixels. After an escape of
  // -1 a caller must not take Decode's result as proof of pixels.
  EXPECT_FALSE(header.IsValid());
  EXPECT_TRUE(header.GetPixels().empty());
  EXPECT_EQ(header.GetType(), DWORD(CXIMAGE_FORMAT_GIF));
  EXPECT_EQ(header.GetNumFrames(), 2);
  EXPECT_EQ(header.GetWidth(), 1u);
  // Other formats decode whole.
  CxImage bitmap(0);
  bitmap.SetEscape(-1);
  EXPECT_TRUE(bitmap.Decode(bmp.data(), bmp.size(), 0));
  EXPECT_TRUE(bitmap.IsValid());
}

TEST(ImageEditTest, GifScalerRefusesWhatItCannotRead) {
  kw::ResetPlatform();
  // The text begins with a real GIF signature, so recognising the first six bytes is not enough to
  // refuse it.
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:not.gif", "GIF89a but not really"));
  const CKwStringW source = FS::ConvertToPureFile(u"GlobalSysTemp:not.gif");
  const CKwStringW target = FS::ConvertToPureFile(u"GlobalSysTemp:out.gif");
  // A negative result is a refusal and 0 is success. The calls share one target, so the check
  // below shows that none of them created it.
  EXPECT_LT(Util::GIF::GIFScale(source, target, 40, 40, 0), 0);
  EXPECT_LT(Util::GIF::GIFScale(source, target, 0, 40, 0), 0);
  EXPECT_LT(Util::GIF::GIFScale(nullptr, target, 40, 40, 0), 0);
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:out.gif"));
  kw::ResetPlatform();
}

// The scaler reads and writes through the file system's calls: a link as the source is not read,
// and a link as the destination is replaced, never written through.
TEST(ImageEditTest, GifScalerFollowsNoLink) {
  kw::ResetPlatform();
  const std::vector<BYTE> gif = {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255,  255, 255, 0,   0,
                                 0,   0x2c, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1,   0,   0x3b};
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:real.gif", std::string(gif.begin(), gif.end())));
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:victim", "keep"));
  const auto plain = [](const char16_t* path) { return FS::ConvertToPureFile(path); };
  // The standard library needs the native path as UTF-8, while the scaler takes the wide one from
  // plain().
  const auto native = [&](const char16_t* path) { return Util::Convert::WSToUtf8(plain(path).View()); };
  std::filesystem::create_symlink(native(u"GlobalSysTemp:real.gif"), native(u"GlobalSysTemp:link.gif"));
  std::filesystem::create_symlink(native(u"GlobalSysTemp:victim"), native(u"GlobalSysTemp:out-link.gif"));

  // The link points at a GIF that the next call scales without trouble, so the refusal comes from
  // the link and not from the content.
  EXPECT_LT(Util::GIF::GIFScale(plain(u"GlobalSysTemp:link.gif"), plain(u"GlobalSysTemp:out.gif"), 4, 4, 0), 0);
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:out.gif"));
  ASSERT_EQ(Util::GIF::GIFScale(plain(u"GlobalSysTemp:real.gif"), plain(u"GlobalSysTemp:out-link.gif"), 4, 4, 0), 0);
  std::string victim, scaled;
  ASSERT_TRUE(kw::ReadFileBytes(u"GlobalSysTemp:victim", &victim));
  // The old target keeps its text while the link's name now yields a GIF, so the two names no
  // longer share one file.
  EXPECT_EQ(victim, "keep");
  ASSERT_TRUE(kw::ReadFileBytes(u"GlobalSysTemp:out-link.gif", &scaled));
  CxImage out(0);
  ASSERT_TRUE(out.Decode(reinterpret_cast<const BYTE*>(scaled.data()), scaled.size(), CXIMAGE_FORMAT_GIF));
  // The source is 1 x 1, so a width of 4 shows that the output was really scaled and not just
  // copied.
  EXPECT_EQ(out.GetWidth(), 4u);
  kw::ResetPlatform();
}

}  // namespace
