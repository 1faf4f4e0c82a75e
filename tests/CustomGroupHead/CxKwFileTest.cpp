// The imaging kit's file over the platform file system: item counts, byte counts, keyed and plain
// paths, the failure log and the perf records of each call.
#include <gtest/gtest.h>

#include <string>

#include "CustomGroupHead/CxKwFile.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

// Files, logs and perf records belong to the platform, so it is reset on both sides of a test and
// nothing leaks into the next one.
class CxKwFileTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

// The answer is a count of items, and a read that ends inside an item answers 0 altogether: 8
// stored bytes read as 4x3 give 2, but 10 bytes give 0 rather than 2. A size or count of zero also
// gives 0.
TEST_F(CxKwFileTest, ReadCountsWholeItemsOnly) {
  struct Row {
    size_t stored, size, count, expected;
  };
  for (const Row& row : {Row{10, 4, 3, 0}, Row{8, 4, 3, 2}, Row{12, 4, 3, 3}, Row{20, 4, 3, 3}, Row{0, 4, 3, 0},
                         Row{5, 1, 0, 0}, Row{5, 0, 2, 0}}) {
    ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:r.bin", std::string(row.stored, 'a')));
    CxKwFile file(u"GlobalSysTemp:r.bin", 0);
    ASSERT_TRUE(file.IsOpen());
    char buffer[32] = {};
    EXPECT_EQ(file.Read(buffer, row.size, row.count), row.expected) << row.stored << " " << row.size << "x" << row.count;
    // The bytes reach the buffer even when the answer is 0, as in the row with 10 stored bytes.
    if (row.stored >= 8 && row.size == 4) { EXPECT_EQ(std::string(buffer, 8), "aaaaaaaa"); }
  }
}

// Unlike Read, Write answers in bytes: three items of four give 12, and the extra character moves
// the position to 13. The inner block closes the file before its contents are read back.
TEST_F(CxKwFileTest, WriteAnswersBytesAndSeekTellSizeFollow) {
  {
    CxKwFile file(u"GlobalSysTemp:w.bin", 0x9001);
    ASSERT_TRUE(file.IsOpen());
    const char data[12] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b'};
    EXPECT_EQ(file.Write(data, 4, 3), 12u);
    EXPECT_TRUE(file.PutC('c'));
    EXPECT_EQ(file.Tell(), 13);
  }
  std::string bytes;
  ASSERT_TRUE(kw::ReadFileBytes(u"GlobalSysTemp:w.bin", &bytes));
  EXPECT_EQ(bytes, "0123456789abc");

  CxKwFile file(u"GlobalSysTemp:w.bin", 0);
  EXPECT_EQ(file.Size(), 13);
  // Three back from the end of 13 bytes is position 10, the letter a.
  EXPECT_TRUE(file.Seek(-3, SEEK_END));
  EXPECT_EQ(file.GetC(), 'a');
  EXPECT_EQ(file.GetC(), 'b');
  EXPECT_EQ(file.GetC(), 'c');
  EXPECT_EQ(file.GetC(), -1);
  EXPECT_FALSE(file.Seek(-100, SEEK_SET));
  EXPECT_FALSE(file.Flush());
  // Still false after GetC has run past the end, so a reading loop has to stop at the -1 and not
  // rely on Eof.
  EXPECT_FALSE(file.Eof());
  EXPECT_EQ(file.Error(), 0);
}

// A null path opens nothing. Size tells a closed file by -1, whereas Tell answers 0, which is also
// a valid position, so IsOpen is the check to use.
TEST_F(CxKwFileTest, ClosedFileAnswersNothing) {
  CxKwFile file(nullptr, 0);
  char c = 0;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Read(&c, 1, 1), 0u);
  EXPECT_EQ(file.Write(&c, 1, 1), 0u);
  EXPECT_FALSE(file.Seek(0, SEEK_SET));
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.Size(), -1);
  EXPECT_TRUE(file.Close());
}

// The same file is written through its keyed path and opened through the plain one, so the
// matching bytes prove that both lead to one place.
TEST_F(CxKwFileTest, PlainPathIsOpenedUnderOsRoot) {
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:plain.bin", "xyz"));
  const CKwStringW plain = FS::ConvertToPureFile(u"GlobalSysTemp:plain.bin");
  ASSERT_FALSE(FS::IsFileSystemFile(plain));
  CxKwFile file(plain, 0);
  ASSERT_TRUE(file.IsOpen());
  char buffer[3] = {};
  EXPECT_EQ(file.Read(buffer, 1, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "xyz");
  EXPECT_FALSE(file.Open(plain, 0));  // already open
}

TEST_F(CxKwFileTest, FailedOpenIsLoggedWithPathAndFlags) {
  CxKwFile file(u"GlobalSysTemp:missing.bin", 0);
  EXPECT_FALSE(file.IsOpen());
  // Searches with only the start of the message; the full text, with path and flags, is compared
  // below.
  const auto entry = kw::Logs().Find(2, u"Assert", u"里个文件打不开");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->text.str(), u"里个文件打不开： GlobalSysTemp:missing.bin flag=00000000");
  EXPECT_EQ(entry->function.str(), u"CxKwFile::Open");
  // The flags as eight upper-case hexadecimal digits.
  CxKwFile refused(u"GlobalSysTemp:missing.bin", 0xBEEF);
  EXPECT_FALSE(refused.IsOpen());
  EXPECT_TRUE(kw::Logs().Find(2, u"Assert", u"里个文件打不开： GlobalSysTemp:missing.bin flag=0000BEEF").has_value());
}

TEST_F(CxKwFileTest, EachCallIsBracketedByPerfRecords) {
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:p.bin", "ab"));
  CxKwFile file(u"GlobalSysTemp:p.bin", 0);
  char c = 0;
  file.Read(&c, 1, 1);
  file.Seek(0, SEEK_SET);
  file.Tell();
  // Picks one record, Begin or End, for each of four calls. The path is part of the name, so
  // records of different files stay apart.
  for (const char16_t* name : {u"*.FS-KwFileInit<GlobalSysTemp:p.bin>.Begin", u"*.FS-xFileRead<GlobalSysTemp:p.bin>.End",
                               u"*.FS-xFileSeek<GlobalSysTemp:p.bin>.Begin", u"*.FS-xFileTell<GlobalSysTemp:p.bin>.End"})
    EXPECT_TRUE(kw::Perfs().Find(name).has_value()) << Util::Convert::WSToUtf8(name);
  // Opening is recorded at level 2 and reading at level 1.
  EXPECT_EQ(kw::Perfs().Find(u"*.FS-xFileRead<GlobalSysTemp:p.bin>.Begin")->level, 1);
  EXPECT_EQ(kw::Perfs().Find(u"*.FS-KwFileInit<GlobalSysTemp:p.bin>.Begin")->level, 2);
}

}  // namespace
