// The head record's keys as the setters write them and the getters read them back.
#include <gtest/gtest.h>

#include "CustomGroupHead/GroupHeadRecord.h"
#include "kw/basalt/World.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"

namespace {

constexpr DWORD kGroup = 4001;

kw::ComPtr<IKwData> NewRecord() {
  kw::ComPtr<IKwData> record;
  EXPECT_TRUE(Util::Data::CreateKwData(record.put()));
  return record;
}

class GroupHeadRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // The level flag of 3 is what the default head's file name is derived from in the first test.
    ASSERT_TRUE(kw::WorldBuilder().Group(kGroup, 14001, u"Hikers").GroupField(u"dwLevelFlag", DWORD(3)).Install());
  }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(GroupHeadRecordTest, SystemHeadZeroIsTheLevelsDefault) {
  auto record = NewRecord();
  GroupHeadRecord head(record.get());
  head.SetSystemHead(kGroup, 0);
  EXPECT_EQ(Util::Data::GetKwDataStr(record.get(), u"strImageFilePath"), u"sysres:GroupHead\\Default_L3.png");
  // The key itself must be written even for head 0. GetGroupFace cannot show that, since it also
  // returns 0 without a record, so the word is read directly into a variable that starts at
  // another value.
  WORD face = 9;
  ASSERT_TRUE(SUCCEEDED(record->GetWord(u"wGroupFace", &face)));
  EXPECT_EQ(face, 0);
  EXPECT_EQ(head.GetGroupFace(), 0);
  EXPECT_FALSE(head.IsCustomHead());
  EXPECT_EQ(head.GetHeadType(), kHeadTypeSystem);
}

TEST_F(GroupHeadRecordTest, SystemHeadByIndex) {
  auto record = NewRecord();
  GroupHeadRecord head(record.get());
  // A head other than 0 is named by its own number and does not depend on the group's level.
  head.SetSystemHead(kGroup, 12);
  EXPECT_EQ(Util::Data::GetKwDataStr(record.get(), u"strImageFilePath"), u"sysres:GroupHead\\Sys12_40.png");
  EXPECT_EQ(head.GetGroupFace(), 12);
  EXPECT_EQ(head.GetHeadType(), kHeadTypeSystem);
}

TEST_F(GroupHeadRecordTest, CustomHeadsHideAnEarlierFace) {
  struct Row {
    const char* name;
    // A pointer to the setter lets both kinds of custom head run through the same checks; they
    // differ only in the type they record.
    void (GroupHeadRecord::*set)(const CKwStringW&);
    DWORD type;
  };
  for (const Row& row : {Row{"listed", &GroupHeadRecord::SetListedHead, kHeadTypeListed},
                         Row{"local", &GroupHeadRecord::SetLocalHead, kHeadTypeLocal}}) {
    SCOPED_TRACE(row.name);
    auto record = NewRecord();
    GroupHeadRecord head(record.get());
    // Leaves a face number in the record first. After the custom setter the type must win, so that
    // GetGroupFace gives 0 and not the earlier 7.
    head.SetSystemHead(kGroup, 7);
    (head.*row.set)(CKwStringW(u"GlobalSysMisc:GroupHead\\a.bmp"));
    EXPECT_EQ(head.GetHeadType(), row.type);
    EXPECT_TRUE(head.IsCustomHead());
    EXPECT_EQ(head.GetGroupFace(), 0);
    EXPECT_EQ(Util::Data::GetKwDataStr(record.get(), u"strImageFilePath"), u"GlobalSysMisc:GroupHead\\a.bmp");
  }
}

TEST_F(GroupHeadRecordTest, HeadTypeOutsideTheKnownOnesIsThree) {
  struct Row {
    // False leaves dwHeadType out altogether, which has to read the same as a value outside 0 to
    // 3.
    bool write;
    DWORD value;
    DWORD expected;
  };
  for (const Row& row : {Row{false, 0, 3}, Row{true, 7, 3}, Row{true, 0, 0}, Row{true, 1, 1}, Row{true, 2, 2},
                         Row{true, 3, 3}}) {
    auto record = NewRecord();
    if (row.write) record->SetDWord(u"dwHeadType", row.value);
    EXPECT_EQ(GroupHeadRecord(record.get()).GetHeadType(), row.expected) << row.write << " " << row.value;
  }
}

TEST_F(GroupHeadRecordTest, ImagePathIsFilledEvenWhenTheFileIsGone) {
  auto record = NewRecord();
  GroupHeadRecord head(record.get());
  CKwStringW path;
  // Without a path in the record the result is false and the caller's string stays empty.
  EXPECT_FALSE(head.GetImagePath(path));
  EXPECT_TRUE(path.IsEmpty());

  const CKwStringW file(u"GlobalSysTemp:head.bmp");
  ASSERT_TRUE(kw::WriteFileBytes(file.View(), "BM"));
  head.SetLocalHead(file);
  EXPECT_TRUE(head.GetImagePath(path));
  ASSERT_TRUE(FS::DeleteFileW(file));
  // Emptied so that the last check proves that the failing call filled it. A caller may therefore
  // use the path even when the result is false, which then says only that the file is missing.
  path = u"";
  EXPECT_FALSE(head.GetImagePath(path));
  EXPECT_EQ(path.str(), file.str());
}

TEST_F(GroupHeadRecordTest, WithoutARecordNothingHappens) {
  // With a null record the setters do nothing and the getters fall back to their defaults, so
  // callers need no check of their own.
  GroupHeadRecord head(nullptr);
  head.SetSystemHead(kGroup, 3);
  head.SetLocalHead(CKwStringW(u"x"));
  CKwStringW path;
  EXPECT_FALSE(head.GetImagePath(path));
  EXPECT_FALSE(head.IsCustomHead());
  EXPECT_EQ(head.GetGroupFace(), 0);
  EXPECT_EQ(head.GetHeadType(), kHeadTypeUnknown);
}

}  // namespace
