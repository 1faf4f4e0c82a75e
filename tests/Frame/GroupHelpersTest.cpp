// The shared group helpers: show names, date texts, administrator counts, dictionary texts and the
// regulated 32-bit time.
#include <gtest/gtest.h>

#include <string>

#include "Frame/GroupHelpers.h"
#include "Frame/RegulatedTime.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupObjects.h"
#include "support/FakeGroupSpaceServices.h"

namespace {

class GroupHelpers : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(GroupHelpers, ShowNameFallsBackToTheGivenTextThenTheUin) {
  // The members cover a name in the group, a nickname only, no name at all, and the largest 32-bit
  // uin.
  ASSERT_TRUE(kw::WorldBuilder()
                  .Group(5001, 100001)
                  .Member(10002, kw::GroupRole::Member, u"Bo", u"Bo (trips)")
                  .Member(10003, kw::GroupRole::Member, u"Chen")
                  .Member(10004)
                  .Member(4294967295u)
                  .Install());
  struct Row {
    DWORD group, member;
    std::u16string fallback, expected;
  };
  // The order is the name in the group, then the nickname, then the given text, then the uin in
  // decimal. Member 10004 has no name, so it shows "fallback" when that is given and "10004" when
  // the given text is empty. An unknown group or member takes the same path and is no error.
  const Row rows[] = {
      {5001, 10002, u"fallback", u"Bo (trips)"},
      {5001, 10003, u"", u"Chen"},
      {5001, 10004, u"fallback", u"fallback"},  // a member without any name
      {5001, 10004, u"", u"10004"},
      {5001, 4294967295u, u"", u"4294967295"},  // "%lu": unsigned 32-bit
      {5999, 10002, u"", u"10002"},              // no such group
      {5001, 0, u"", u"0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.group) + "/" + std::to_string(r.member));
    EXPECT_EQ(GetGroupMemberShowName(r.group, r.member, CKwStringW(r.fallback)).str(), r.expected);
  }
}

TEST_F(GroupHelpers, DateTextIsTheLocalDate) {
  struct Row {
    INT64 utc;
    LONG zone;
    std::u16string dashes, plain;
  };
  // The zone is an offset in seconds added to the UTC time before the date is taken. At -5 * 3600,
  // 02:00 on the 10th becomes 21:00 on the 9th, so the date steps back a day.
  const Row rows[] = {
      // 2024-03-09 20:30:00 UTC is already the 10th at UTC+8.
      {1710016200, 8 * 3600, u"2024-03-10", u"20240310"},
      {1710016200, 0, u"2024-03-09", u"20240309"},
      // 2024-03-10 02:00:00 UTC is still the 9th at UTC-5.
      {1710036000, -5 * 3600, u"2024-03-09", u"20240309"},
      // 2023-12-31 23:59:59 UTC at UTC+8: a new year.
      {1704067199, 8 * 3600, u"2024-01-01", u"20240101"},
      // No local calendar form: the fields stay zero.
      {-100000000000LL, 8 * 3600, u"0000-00-00", u"00000000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.utc) + " at " + std::to_string(r.zone));
    // The offset is global clock state, so each row sets its own before formatting, and TearDown
    // puts it back.
    kw::Clock::SetTimeZoneOffset(r.zone);
    EXPECT_EQ(FormatDateText(r.utc, TRUE).str(), r.dashes);
    EXPECT_EQ(FormatDateText(r.utc, FALSE).str(), r.plain);
  }
}

TEST_F(GroupHelpers, AdminCountCountsIdentityBitZero) {
  // Only bit 0 of the identity decides. In group 5001 the values 1 and 3 have it while 2 and 0x08
  // do not, which gives 2. The owner is not counted, and 0xFF in group 5003 counts once.
  ASSERT_TRUE(kw::WorldBuilder()
                  .Group(5001, 100001)
                  .Member(1, kw::GroupRole::Owner)
                  .Member(2, kw::GroupRole::Admin)  // identity 1
                  .Member(3).Identity(3)            // counts
                  .Member(4).Identity(2)            // does not
                  .Member(5).Identity(0x08)
                  .Member(6)
                  .Group(5002, 100002)
                  .Group(5003, 100003)
                  .Member(7).Identity(0xFF)
                  .Install());
  EXPECT_EQ(GetAdminCount(5001), 2);
  EXPECT_EQ(GetAdminCount(5002), 0) << "no members";
  EXPECT_EQ(GetAdminCount(5003), 1);
  EXPECT_EQ(GetAdminCount(5999), 0) << "no group";

  // The world stays as it is and only the service goes away, so the zero comes from the failed
  // lookup and not from missing members.
  fakes::MapMissingService(IKwGroupListService::iid);
  EXPECT_EQ(GetAdminCount(5001), 0) << "no service";
  kw::RegisterGroupListService();
  // The count returns as soon as the service does, so the earlier zero was not remembered.
  EXPECT_EQ(GetAdminCount(5001), 2);
  kw::SetCoreAvailable(false);
  EXPECT_EQ(GetAdminCount(5001), 0) << "no core";
}

TEST_F(GroupHelpers, AdminMaxNumReadsTheByteField) {
  ASSERT_TRUE(kw::WorldBuilder()
                  .Group(5001, 100001).AdminMaxNum(5)
                  .Group(5002, 100002)
                  .Group(5003, 100003).GroupField(u"cAdminMaxNum", DWORD(7))  // another kind: not read
                  .Group(5004, 100004).AdminMaxNum(255)
                  .Install());
  EXPECT_EQ(GetAdminMaxNum(5001), 5);
  EXPECT_EQ(GetAdminMaxNum(5002), 0) << "no field";
  EXPECT_EQ(GetAdminMaxNum(5003), 0);
  // 255 has to come back positive, which shows that the byte is widened as an unsigned value.
  EXPECT_EQ(GetAdminMaxNum(5004), 255);
  EXPECT_EQ(GetAdminMaxNum(5999), 0) << "no record";
}

TEST_F(GroupHelpers, SysHeadIndex4) {
  // An index of 3 next to 4 shows that the helper tests for exactly 4 and not merely for a value
  // being present.
  ASSERT_TRUE(kw::WorldBuilder().Group(5001, 1).SysHeadIndex(4).Group(5002, 2).SysHeadIndex(3).Install());
  EXPECT_TRUE(IsSysHeadIndex4(5001));
  EXPECT_FALSE(IsSysHeadIndex4(5002));
  EXPECT_FALSE(IsSysHeadIndex4(5999));
}

TEST_F(GroupHelpers, ServiceTextComesFromTheDictionary) {
  // Taken before the first lookup, so that the comparison at the end covers the failing lookups as
  // well as the successful ones.
  const long bstrs = kw::LiveBstrCount();
  EXPECT_EQ(GetServiceText(9).str(), u"") << "no service";

  auto dict = fakes::InstallService<fakes::FakeGroupSpaceI18NDictMgr, IGroupSpaceI18NDictMgr>();
  EXPECT_EQ(GetServiceText(9).str(), u"");
  EXPECT_TRUE(kw::Logs().Find(2, u"GroupSpace", u"[EXCEPTION] [fatal exception]Load Dict fail or no data!"))
      << "an empty dictionary cannot be loaded";

  // The fake is filled in place after a failed load. The next lookup succeeds, so the failure is
  // not kept and the dictionary is tried again.
  dict->texts = {{9, u"uploaded a photo"}, {21, u"created a vote"}};
  EXPECT_EQ(GetServiceText(9).str(), u"uploaded a photo");
  EXPECT_EQ(GetServiceText(21).str(), u"created a vote");
  EXPECT_EQ(GetServiceText(22).str(), u"");
  EXPECT_TRUE(kw::Logs().Find(2, u"GroupSpace", u"[EXCEPTION] string can not found"));
  EXPECT_EQ(GetServiceText(0).str(), u"") << "id 0 is refused";
  // The recorded call shows that id 0 is passed on to the dictionary and refused there, not
  // filtered out by the helper.
  EXPECT_EQ(dict->Calls().back(), "LookupString(0)");
  EXPECT_EQ(kw::LiveBstrCount(), bstrs) << "every text is freed";
}

TEST_F(GroupHelpers, RegulatedTime32IsTheLowWord) {
  kw::Clock::SetUtcSeconds(0x123456789LL);
  kw::Clock::SetRegulatedOffset(0x10);
  // 0x123456789 plus the offset 0x10 is 0x123456799, and keeping the low 32 bits leaves
  // 0x23456799.
  EXPECT_EQ(GetRegulatedTime32(), 0x23456799u);
  kw::Clock::SetUtcSeconds(1704067200);
  kw::Clock::SetRegulatedOffset(-200);
  // A negative offset moves the time back: 1704067200 - 200 = 1704067000, which fits in 32 bits
  // unchanged.
  EXPECT_EQ(GetRegulatedTime32(), 1704067000u);
}

}  // namespace
