// The shipped demo world, read through the module's helpers and the group list service as the
// components read it.
#include <gtest/gtest.h>

#include <string>

#include "Frame/GroupHelpers.h"
#include "Frame/PlatformServices.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/World.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupObjects.h"

namespace {

class DemoWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    std::string error;
    // A failed load ends SetUp fatally and the test body is skipped, so the tests never run
    // against an empty world. The error text says why loading failed.
    ASSERT_TRUE(kw::LoadWorldFile(kw::WorldFolder() + "/demo.json", &error)) << error;
  }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(DemoWorld, GroupsHaveTheirCodes) {
  EXPECT_EQ(Util::Contact::GetSelfUin(), 10001u);
  // Groups have two numbers, and the helpers map both ways: uin 5001 gives code 100001, and code
  // 100002 gives uin 5002.
  EXPECT_EQ(Util::Group::GetCodeByUin(5001), 100001u);
  EXPECT_EQ(Util::Group::GetUinByCode(100002), 5002u);
  EXPECT_TRUE(Util::Group::IsCampusGroup(5002));
  EXPECT_FALSE(Util::Group::IsCampusGroup(5001));
  EXPECT_TRUE(IsSysHeadIndex4(5001));
  EXPECT_EQ(GetAdminMaxNum(5001), 5);
  EXPECT_EQ(GetAdminMaxNum(5002), 0);
}

TEST_F(DemoWorld, MembersRolesAndNames) {
  kw::ComPtr<IKwGroupListService> service;
  ASSERT_TRUE(GetGroupListService(service.put()));
  kw::ComPtr<IKwGroup> group;
  ASSERT_EQ(service->GetGroup(5001, group.put()), S_OK);
  kw::ComPtr<IKwArray> members;
  ASSERT_EQ(group->GetMemberList(members.put()), S_OK);
  long count = 0;
  members->GetCount(&count);
  // The loop below uses the member index to pick a row, so any count other than five must stop the
  // test before it reads past the table.
  ASSERT_EQ(count, 5);

  struct Row {
    DWORD uin;
    BYTE identity;
    BOOL manager, owner;
    std::u16string name;
  };
  // Rows follow the order of the member list. A manager is a member whose identity has bit 0 set:
  // 0x01 and 0x03 qualify, 0x02 does not. The owner has identity 0x00 and is not a manager, so
  // ownership cannot be read from that byte.
  const Row rows[] = {
      {10001, 0x00, FALSE, TRUE, u"Lin"},
      {10002, 0x01, TRUE, FALSE, u"Bo (trips)"},
      {10003, 0x03, TRUE, FALSE, u"Chen"},
      {10004, 0x02, FALSE, FALSE, u"Dai"},
      {10005, 0x00, FALSE, FALSE, u"Er"},  // no name in the group: the contact's nickname
  };
  for (long i = 0; i < count; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.uin);
    kw::ComPtr<IKwData> member;
    ASSERT_EQ(members->GetData(i, member.put()), S_OK);
    DWORD uin = 0;
    // No row uses 0xEE, so a read that leaves the variable untouched fails the comparison.
    BYTE identity = 0xEE;
    member->GetDWord(u"dwUin", &uin);
    member->GetByte(u"cGroupMemIdentity", &identity);
    EXPECT_EQ(uin, r.uin);
    EXPECT_EQ(identity, r.identity);
    BOOL manager = FALSE, owner = FALSE;
    EXPECT_EQ(group->GetMemberRole(uin, &manager, &owner), S_OK);
    EXPECT_EQ(manager, r.manager);
    EXPECT_EQ(owner, r.owner);
    // The fallback text is empty, so a name can only come from the world's data.
    EXPECT_EQ(GetGroupMemberShowName(5001, uin, CKwStringW()).str(), r.name);
  }
  // These are 10002 and 10003, the two with bit 0 set; the owner is not counted.
  EXPECT_EQ(GetAdminCount(5001), 2);
  EXPECT_EQ(GetAdminCount(5002), 0);
  // The same member shows as "Lin" in group 5001.
  EXPECT_EQ(GetGroupMemberShowName(5002, 10001, CKwStringW()).str(), u"Lin W.") << "a card of its own per group";
}

}  // namespace
