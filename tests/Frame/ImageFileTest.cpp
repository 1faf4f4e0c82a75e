// Image files read through the files layer: keyed paths decode, a planted link is never read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Frame/ImageFile.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

// A 1 x 1 24-bit bitmap, one red pixel.
std::string OnePixelBmp() {
  // 58 bytes are 54 of headers and one pixel row: three colour bytes, padded to four because
  // bitmap rows end on a four-byte boundary.
  std::string file(58, '\0');
  // Writes a 32-bit number low byte first, as the bitmap format requires.
  auto put32 = [&](size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, 58);
  put32(10, 54);
  put32(14, 40);
  put32(18, 1);
  put32(22, 1);
  file[26] = 1;
  file[28] = 24;
  // Pixels start at offset 54 in the order blue, green, red, so the red byte is at 56.
  file[56] = static_cast<char>(0xFF);
  return file;
}

// The standard library's symlink call needs real file system paths, not keyed ones.
std::string Native(std::u16string_view path) {
  std::string native;
  EXPECT_TRUE(kw::ResolvePath(path, &native, kw::PathUse::Write));
  return native;
}

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(ImageFileTest, DecodesAKeyedFileAndRefusesALink) {
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:real.bmp", OnePixelBmp()));
  std::error_code error;
  // The link leads to a bitmap that decodes by itself, so a refusal can only be due to the link.
  std::filesystem::create_symlink(Native(u"GlobalSysTemp:real.bmp"), Native(u"GlobalSysTemp:link.bmp"), error);
  ASSERT_FALSE(error) << error.message();
  struct Row {
    const char16_t* path;
    DWORD type;
    bool decoded;
  };
  // Type 0 names no format and still decodes, while naming PNG for a bitmap fails.
  for (const Row& row :
       {Row{u"GlobalSysTemp:real.bmp", 0, true}, Row{u"GlobalSysTemp:real.bmp", CXIMAGE_FORMAT_BMP, true},
        Row{u"GlobalSysTemp:real.bmp", CXIMAGE_FORMAT_PNG, false}, Row{u"GlobalSysTemp:link.bmp", 0, false},
        Row{u"GlobalSysTemp:missing.bmp", 0, false}}) {
    // Each row gets a new image, so a picture from an earlier row cannot make a failed decode look
    // valid.
    CxImage image(0);
    EXPECT_EQ(DecodeImageFile(CKwStringW(row.path), row.type, image), row.decoded) << Util::Convert::WSToUtf8(row.path);
    EXPECT_EQ(image.IsValid(), row.decoded);
  }
}

}  // namespace
