// Local head loading: the centred square, the BMP conversion, the GIF frame and size limits, and the
// images refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CustomGroupHead/HeadFixtures.h"
#include "CustomGroupHead/HeadImageFrames.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/Platform.h"
#include "support/OutsideTestData.h"
#include "support/PeakAllocation.h"

namespace {

using headfix::Rgb;

// Writes generated image bytes to one picked path, loads them with CHeadImageFrames, and checks
// the result code, the frame count, decoded pixels and what is left in the temp folder. Tests that
// go on to SaveHead decode the destination file again, so they judge the bytes written and not the
// frames in memory. The tests share these two paths, so the fixture resets the platform on both
// sides of each test. CenteredSquare and HeadFramesWithinCap work on plain numbers and are checked
// by tables without the fixture.
const CKwStringW kSource(u"GlobalSysTemp:picked");
const CKwStringW kDest(u"GlobalSysTemp:head.out");

class HeadImageFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }

  // An ASSERT inside this helper returns only from the helper: after a failed write the test still
  // runs on, already marked as failed.
  static void Put(const std::string& bytes, const CKwStringW& path = kSource) {
    ASSERT_TRUE(kw::WriteFileBytes(path.View(), bytes));
  }
  // The files in "GlobalSysTemp:" other than the picked one.
  static std::vector<std::string> TempLeftovers() {
    std::vector<std::string> names;
    std::string native;
    // A folder that does not exist gives an empty list, the same answer as a clean one. SaveHead's
    // destination lies in this folder too and would be listed, so the tests look here before they
    // save.
    if (!kw::ResolvePath(u"GlobalSysTemp:", &native) || !std::filesystem::is_directory(native)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(native))
      if (entry.path().filename() != "picked") names.push_back(entry.path().filename().string());
    return names;
  }
  static CxImage Decoded(const CKwStringW& path, long frame = 0) {
    std::string bytes;
    EXPECT_TRUE(kw::ReadFileBytes(path.View(), &bytes));
    CxImage image(0);
    // The frame has to be chosen before Decode, which reads just that frame of an animation.
    image.SetFrame(frame);
    EXPECT_TRUE(image.Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), 0)) << image.GetLastError();
    return image;
  }
};

// Four bytes a pixel in the order red, green, blue, alpha, with no padding between rows. Pixel
// (20, 20) of a 40 wide image starts at (20 * 40 + 20) * 4 = 3280. Widening y first keeps the
// product out of 32-bit arithmetic. The pointer is into the image's buffer, so the image must
// outlive it.
const BYTE* PixelAt(const CxImage& image, DWORD x, DWORD y) { return &image.GetPixels()[(size_t{y} * image.GetWidth() + x) * 4]; }

TEST(CenteredSquareTest, Table) {
  struct Row {
    DWORD w, h;
    long left, top, right, bottom;
  };
  // Right and bottom are exclusive. The spare length is halved rounding down, so an odd pixel is
  // cut from the far side: 201 wide leaves 1 / 2 = 0 and the square is 0 to 200, 202 wide gives 1
  // to 201, and 203 high gives 1 to 201.
  for (const Row& r : {Row{300, 200, 50, 0, 250, 200}, Row{201, 200, 0, 0, 200, 200}, Row{202, 200, 1, 0, 201, 200},
                       Row{200, 300, 0, 50, 200, 250}, Row{200, 203, 0, 1, 200, 201}, Row{40, 40, 0, 0, 40, 40},
                       Row{1, 1, 0, 0, 1, 1}}) {
    const HeadSquare s = CenteredSquare(r.w, r.h);
    EXPECT_EQ(std::vector<long>({s.left, s.top, s.right, s.bottom}), std::vector<long>({r.left, r.top, r.right, r.bottom}))
        << r.w << "x" << r.h;
  }
}

TEST_F(HeadImageFramesTest, JpegBecomesBmpOfItsCentredSquare) {
  // Red left of column 50, blue from column 250: only the green square survives.
  Put(headfix::MakeJpeg(300, 200, [](int x, int) { return x < 50 ? Rgb{255, 0, 0} : x >= 250 ? Rgb{0, 0, 255} : Rgb{0, 255, 0}; }));
  CHeadImageFrames frames;
  ASSERT_EQ(frames.Load(kSource), kHeadLoadOk);
  EXPECT_EQ(frames.GetFrameType(), DWORD(CXIMAGE_FORMAT_JPG));
  // Loading a JPEG must write no file. This has to be asked before SaveHead, which puts head.out
  // into the same folder.
  EXPECT_TRUE(TempLeftovers().empty());
  frames.SetTargetSize(40, 40);
  ASSERT_TRUE(frames.SaveHead(kDest));
  const CxImage head = Decoded(kDest);
  EXPECT_EQ(head.GetType(), DWORD(CXIMAGE_FORMAT_BMP));
  ASSERT_EQ(head.GetWidth(), 40u);
  ASSERT_EQ(head.GetHeight(), 40u);
  // The 200 pixel square shrinks five times, so column 2 comes from source columns near 60 and
  // column 37 from those near 235, close to the red and blue borders at 50 and 250. The loose
  // bounds leave room for JPEG loss.
  for (DWORD x : {2u, 20u, 37u}) {
    const BYTE* p = PixelAt(head, x, 20);
    EXPECT_GT(p[1], 200) << x;
    EXPECT_LT(p[0], 60) << x;
    EXPECT_LT(p[2], 60) << x;
  }
}

TEST_F(HeadImageFramesTest, BmpIsConvertedToo) {
  Put(headfix::MakeBmp(64, 48, {10, 20, 200}));
  CHeadImageFrames frames;
  ASSERT_EQ(frames.Load(kSource), kHeadLoadOk);
  EXPECT_EQ(frames.GetFrameType(), DWORD(CXIMAGE_FORMAT_BMP));
  // No target size was set here, so the 40 pixels below are the default size.
  ASSERT_TRUE(frames.SaveHead(kDest));
  const CxImage head = Decoded(kDest);
  EXPECT_EQ(head.GetWidth(), 40u);
  const BYTE* p = PixelAt(head, 5, 5);
  // A single colour in a lossless source survives scaling unchanged, so the bytes can be compared
  // exactly.
  EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({10, 20, 200}));
  tagKwFileStatus status;
  ASSERT_TRUE(FS::GetStatus(kDest, status));
  // A 54 byte header and 24-bit rows: 40 * 3 = 120 is already a multiple of 4, so rows need no
  // padding and the file has 4854 bytes.
  EXPECT_EQ(status.llSize, 54 + 40 * 40 * 3);
}

TEST_F(HeadImageFramesTest, GifFrameLimit) {
  struct Row {
    int frames;
    int expected;
  };
  // Forty frames is the last count accepted. A refused file leaves no frames in the object, not
  // the first forty.
  for (const Row& row : {Row{1, kHeadLoadOk}, Row{40, kHeadLoadOk}, Row{41, kHeadLoadTooManyFrames}}) {
    Put(headfix::MakeGif({.width = 2, .height = 2, .frames = row.frames}));
    CHeadImageFrames frames;
    EXPECT_EQ(frames.Load(kSource), row.expected) << row.frames;
    EXPECT_EQ(frames.GetFrameCount(), row.expected == kHeadLoadOk ? size_t(row.frames) : 0u);
  }
}

TEST_F(HeadImageFramesTest, GifStaysAnAnimatedGifOfTheTargetSize) {
  Put(headfix::MakeGif({.width = 6, .height = 3, .frames = 3}));
  CHeadImageFrames frames;
  ASSERT_EQ(frames.Load(kSource), kHeadLoadOk);
  EXPECT_EQ(frames.GetFrameType(), DWORD(CXIMAGE_FORMAT_GIF));
  // Each frame is decoded on its own.
  const BYTE expected[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // The fixture draws frames 0, 1 and 2 in palette entries 1, 2 and 3, which are red, green and
  // blue.
  for (size_t i = 0; i < 3; ++i) {
    const BYTE* p = frames.GetFrame(i)->GetPixels().data();
    EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({expected[i][0], expected[i][1], expected[i][2]})) << i;
  }
  frames.SetTargetSize(40, 40);
  ASSERT_TRUE(frames.SaveHead(kDest));
  // Decoding frame 2 of the saved file shows that the last frame was scaled too; it is the blue
  // one, hence the check of byte 2 below.
  const CxImage last = Decoded(kDest, 2);
  EXPECT_EQ(last.GetType(), DWORD(CXIMAGE_FORMAT_GIF));
  EXPECT_EQ(last.GetWidth(), 40u);
  EXPECT_EQ(last.GetHeight(), 40u);
  EXPECT_EQ(last.GetNumFrames(), 3);
  EXPECT_GT(PixelAt(last, 20, 20)[2], 200);
}

TEST_F(HeadImageFramesTest, NoisyGifOverTheByteLimitIsTooLarge) {
  // Random indices hardly compress: 40 * 40 * 40 = 64000 of them stay well above the 51200 byte
  // limit. Forty frames and 256000 decoded bytes pass the other two limits, so only the file size
  // can refuse this one.
  Put(headfix::MakeGif({.width = 40, .height = 40, .frames = 40, .noise = true}));
  CHeadImageFrames frames;
  EXPECT_EQ(frames.Load(kSource), kHeadLoadTooLarge);
  // The scaled GIF that was measured stays behind under this name.
  EXPECT_EQ(TempLeftovers(), std::vector<std::string>{"_group_dynamic_head.temp"});
}

TEST_F(HeadImageFramesTest, ByteLimitOfTheConvertedHead) {
  struct Row {
    BOOL saved;
    int bytes;  // -1: no file
    int expected;
  };
  const CKwStringW file(u"GlobalSysTemp:converted");
  // The limit of 51200 bytes is inclusive. An empty file still passes, while a missing one counts
  // as not converted, and a failed save is refused even though a file of 100 bytes exists.
  for (const Row& row : {Row{TRUE, 51200, kHeadLoadOk}, Row{TRUE, 51201, kHeadLoadTooLarge}, Row{TRUE, 0, kHeadLoadOk},
                         Row{TRUE, -1, kHeadLoadNotConverted}, Row{FALSE, 100, kHeadLoadNotConverted}}) {
    // Without this the file of the row before would still be there for the row that needs none.
    FS::DeleteFileW(file);
    if (row.bytes >= 0) Put(std::string(static_cast<size_t>(row.bytes), 'x'), file);
    EXPECT_EQ(ConvertedHeadResult(row.saved, file), row.expected) << row.bytes;
  }
}

TEST_F(HeadImageFramesTest, TransparentIndexBecomesWhite) {
  Put(headfix::MakeGif({.width = 2, .height = 1, .frames = 1, .transparentIndex = 0}));
  CHeadImageFrames frames;
  ASSERT_EQ(frames.Load(kSource), kHeadLoadOk);
  const CxImage* frame = frames.GetFrame(0);
  EXPECT_EQ(frame->GetTransIndex(), -1);
  const BYTE* p = frame->GetPixels().data();
  // Pixel 0 has the transparent index and turns from black to opaque white; pixel 1 is index 1 and
  // stays red.
  EXPECT_EQ(std::vector<int>(p, p + 8), std::vector<int>({255, 255, 255, 255, 255, 0, 0, 255}));
}

TEST_F(HeadImageFramesTest, FailedGifScaleCopiesNothing) {
  Put(headfix::MakeGif({.width = 4, .height = 4, .frames = 2}));
  CHeadImageFrames frames;
  ASSERT_EQ(frames.Load(kSource), kHeadLoadOk);
  // For a GIF, SaveHead goes back to the source file, so that file has to stay in place between
  // Load and SaveHead.
  ASSERT_TRUE(FS::DeleteFileW(kSource));  // the scaler finds no source
  EXPECT_FALSE(frames.SaveHead(kDest));
  EXPECT_FALSE(FS::IsFileExist(kDest));
}

TEST_F(HeadImageFramesTest, RefusedInputsWriteNothing) {
  std::string bomb = headfix::MakeJpeg(16, 16, [](int, int) { return Rgb{1, 2, 3}; });
  // Looks for the baseline frame header, the marker FF C0. After the marker come two length bytes
  // and one precision byte, so height is at i + 5 and width at i + 7, high byte first: 0x7530 is
  // 30000.
  for (size_t i = 0; i + 9 < bomb.size(); ++i)
    if (static_cast<unsigned char>(bomb[i]) == 0xFF && static_cast<unsigned char>(bomb[i + 1]) == 0xC0) {
      bomb[i + 5] = bomb[i + 7] = static_cast<char>(0x75);  // 30000 x 30000
      bomb[i + 6] = bomb[i + 8] = static_cast<char>(0x30);
      break;
    }
  const std::string jpeg = headfix::MakeJpeg(32, 32, [](int x, int y) { return Rgb{static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 8), 0}; });
  std::string bigGif = headfix::MakeGif({.width = 2, .height = 2});
  // The GIF screen size is at bytes 6 to 9, low byte first, so the same 30000 is written as 30 75.
  bigGif[6] = bigGif[8] = static_cast<char>(0x30);
  bigGif[7] = bigGif[9] = static_cast<char>(0x75);
  // The length is given because the chunk begins with zero bytes, which would end a plain literal.
  // The file stops after the IHDR name, before any of its data.
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\rIHDR", 8);
  struct Row {
    const char* name;
    std::string bytes;
    int expected;
  };
  const Row rows[] = {
      {"not an image", "hello, world", kHeadLoadNotImage},
      {"empty file", "", kHeadLoadNotImage},
      {"truncated jpeg", jpeg.substr(0, jpeg.size() / 2), kHeadLoadNotImage},
      {"jpeg bomb", bomb, kHeadLoadNotImage},
      {"gif bomb", bigGif, kHeadLoadNotImage},
      {"truncated gif", headfix::MakeGif({.width = 8, .height = 8}).substr(0, 20), kHeadLoadNotImage},
      {"truncated bmp", headfix::MakeBmp(8, 8, {1, 2, 3}).substr(0, 100), kHeadLoadNotImage},
      {"broken png", png, kHeadLoadNotImage},
  };
  for (const Row& row : rows) {
    Put(row.bytes);
    CHeadImageFrames frames;
    EXPECT_EQ(frames.Load(kSource), row.expected) << row.name;
    EXPECT_EQ(frames.GetFrameCount(), 0u) << row.name;
    EXPECT_TRUE(TempLeftovers().empty()) << row.name;
  }
  CHeadImageFrames frames;
  EXPECT_EQ(frames.Load(CKwStringW()), kHeadLoadNotImage);
  EXPECT_EQ(frames.Load(CKwStringW(u"GlobalSysTemp:missing.jpg")), kHeadLoadNotImage);
  EXPECT_FALSE(frames.SaveHead(kDest));  // no frames
}

// GIFs whose frames, each drawn on the whole logical screen, would take more than the cap together
// are refused as too large before any frame is decoded: quickly, and without holding the frames.
TEST_F(HeadImageFramesTest, FramesOverTheDecodedCapAreRefusedBeforeDecoding) {
  // Header and global colour map of MakeGif, then the frame blocks, then the trailer.
  constexpr size_t kHead = 6 + 7 + 256 * 3;
  const std::string one = headfix::MakeGif({.width = 4096, .height = 4096});
  // Everything after the colour map except the one byte trailer, so the block can be repeated to
  // add frames without encoding each again.
  const std::string block = one.substr(kHead, one.size() - kHead - 1);
  std::string uniform = one.substr(0, kHead);
  for (int i = 0; i < 8; ++i) uniform += block;
  uniform += ";";
  const std::string tiny =
      headfix::MakeGif({.width = 4096, .height = 4096, .frames = 40, .frameWidth = 1, .frameHeight = 1});
  // A file this small still asks for forty screens of 64 MiB, so the file size alone cannot reveal
  // the cost.
  ASSERT_LT(tiny.size(), 2000u);
  const std::string two = one.substr(0, kHead) + block + block + ";";
  struct Row {
    const char* name;
    const std::string& bytes;
    int expected;
  };
  const Row rows[] = {
      {"forty 1x1 frames on a 4096x4096 screen", tiny, kHeadLoadTooLarge},
      {"eight uniform 4096x4096 frames", uniform, kHeadLoadTooLarge},
      {"two 4096x4096 frames", two, kHeadLoadTooLarge},
  };
  for (const Row& row : rows) {
    Put(row.bytes);
    CHeadImageFrames frames;
    int result = 0;
    const testalloc::Measure m = testalloc::Run([&] { result = frames.Load(kSource); });
    EXPECT_EQ(result, row.expected) << row.name;
    EXPECT_EQ(frames.GetFrameCount(), 0u) << row.name;
    EXPECT_TRUE(TempLeftovers().empty()) << row.name;
    // No frame is decoded: far below one screen of pixels (64 MiB), in well under a second.
    if (testalloc::Available()) {
      EXPECT_LT(m.peakBytes, size_t{8} << 20) << row.name;
    }
    EXPECT_LT(m.seconds, 2.0) << row.name;
  }
}

// The cap counts every frame as a whole screen of 4-byte pixels: one 4096 x 4096 screen fits.
TEST(HeadFramesCapTest, Table) {
  struct Row {
    DWORD w, h;
    long frames;
    bool within;
  };
  // The cap is 4096 * 4096 * 4 = 67108864 bytes and is inclusive. Forty frames of 640 x 640 take
  // 65536000 and fit; at 648 x 648 they take 67184640 and do not. The last row guards the
  // arithmetic: in 32 bits its product would wrap to 160 and pass.
  for (const Row& r : {Row{4096, 4096, 1, true}, Row{4096, 4096, 0, true}, Row{4096, 4096, 2, false},
                       Row{4096, 4097, 1, false}, Row{2048, 2048, 4, true}, Row{2048, 2048, 5, false},
                       Row{640, 640, 40, true}, Row{648, 648, 40, false}, Row{0xFFFFFFFF, 0xFFFFFFFF, 40, false}}) {
    EXPECT_EQ(HeadFramesWithinCap(r.w, r.h, r.frames), r.within) << r.w << "x" << r.h << " x" << r.frames;
  }
}

// PngSuite: a PNG decodes but has no head conversion (-3); the corrupt ones ("x...") are refused
// as no image at all (0). Nothing is left behind either way.
TEST_F(HeadImageFramesTest, PngSuite) {
  TESSEL_OUTSIDE_SET_OR_SKIP(dir, "png");
  size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    Put(testdata::ReadFixture(entry.path()));
    CHeadImageFrames frames;
    EXPECT_EQ(frames.Load(kSource), name[0] == 'x' ? kHeadLoadNotImage : kHeadLoadNotConverted);
    EXPECT_TRUE(TempLeftovers().empty());
    ++seen;
  }
  // Keeps the test from passing on an empty or wrong folder, where the loop checks nothing.
  EXPECT_GT(seen, 100u);
}

}  // namespace
