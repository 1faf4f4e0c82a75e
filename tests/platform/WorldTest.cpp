// The host world: building and installing it, the contact and group calls answered from it, the
// group list service reached through the core, and world files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/World.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/GroupObjects.h"

namespace {

// The installed world is shared by the whole process, so it is reset on both sides of each test:
// before, to drop what an earlier test left, and after, so that later suites start empty.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }

  // ASSERT_TRUE returns from this helper alone. A failed install is recorded, but the calling test
  // still runs on.
  static void InstallSample() {
    std::string error;
    // The order of the chain is part of the data: group calls apply to the last Group() and member
    // calls to the last Member(). Identity(3) and cCardGender therefore land on 10003, and
    // Campus() on 5002. Member 10005 is left without a name on purpose, so that its show name has
    // to come from the contact entry.
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(10001, u"Lin")
                    .Keys(u"sign-secret-1", u"client-secret-2")
                    .Contact(10002, u"Bo")
                    .Contact(10005, u"Er", kw::kStatusOffline)
                    .Group(5001, 100001, u"Hikers")
                    .Memo(u"weekends")
                    .AdminMaxNum(5)
                    .SysHeadIndex(4)
                    .GroupField(u"dwLevelFlag", DWORD(1))
                    .Member(10001, kw::GroupRole::Owner, u"Lin")
                    .Member(10002, kw::GroupRole::Admin, u"Bo", u"Bo (trips)")
                    .Member(10003, kw::GroupRole::Member, u"Chen")
                    .Identity(3)
                    .MemberField(u"cCardGender", BYTE(2))
                    .Member(10005)
                    .Group(5002, 100002, u"Class")
                    .Campus()
                    .Member(10001, kw::GroupRole::Member, u"Lin", u"Lin W.")
                    .Discussion(7001, u"Weekend", {10001, 10002})
                    .Install(&error))
        << error;
  }

  // Reaches the service the way a client does, by asking the core for it by interface id. The
  // checks are EXPECT because the ASSERT macros need a function that returns void; after a failed
  // query the caller still receives the pointer, so tests assert it before use.
  static kw::ComPtr<IKwGroupListService> Service() {
    kw::ComPtr<IKwCore> core;
    EXPECT_TRUE(Util::Core::GetPlatformCore(core.put()));
    kw::ComPtr<IKwGroupListService> service;
    EXPECT_EQ(core->QueryService(IKwGroupListService::iid, service.put_void()), S_OK);
    return service;
  }

  static kw::ComPtr<IKwGroup> Group(DWORD uin) {
    kw::ComPtr<IKwGroup> group;
    EXPECT_EQ(Service()->GetGroup(uin, group.put()), S_OK);
    return group;
  }
};

TEST_F(WorldTest, GroupCallsAnswerFromTheWorld) {
  InstallSample();
  EXPECT_EQ(Util::Contact::GetSelfUin(), 10001u);

  struct Row {
    DWORD uin;
    DWORD code;
    BOOL campus;
    DWORD head;
  };
  // The last two rows name no group: an unknown uin and uin 0 both answer with zeros and FALSE
  // instead of an error. The head index is 4 only for 5001, because 5002 never sets one.
  const Row rows[] = {{5001, 100001, FALSE, 4}, {5002, 100002, TRUE, 0}, {5999, 0, FALSE, 0}, {0, 0, FALSE, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.uin);
    EXPECT_EQ(Util::Group::GetCodeByUin(r.uin), r.code);
    // Code 0 means that no group was found, so there is nothing to look up in reverse.
    if (r.code) {
      EXPECT_EQ(Util::Group::GetUinByCode(r.code), r.uin);
    }
    EXPECT_EQ(Util::Group::IsCampusGroup(r.uin), r.campus);
    EXPECT_EQ(Util::Group::CHead(r.uin).GetSysHeadIndex(), r.head);
  }
  EXPECT_EQ(Util::Group::GetUinByCode(5001), 0u) << "a uin is not a code";

  // A group whose code the client does not know yet: listed, but code look-ups find nothing.
  {
    // Installing replaces the whole world, so a copy of the sample is kept here and put back at
    // the end of the block. The checks on 5001 and 5002 further down depend on that.
    kw::World saved = kw::CurrentWorld();
    ASSERT_TRUE(kw::WorldBuilder().Account(10001).Group(6001, 600001).Campus().CodeUnknown().Install());
    EXPECT_EQ(Util::Group::GetCodeByUin(6001), 0u);
    EXPECT_EQ(Util::Group::GetUinByCode(600001), 0u);
    EXPECT_TRUE(Util::Group::IsCampusGroup(6001));
    kw::InstallWorld(saved);
  }

  kw::ComPtr<IKwData> info;
  // The owner field is derived from the member list: 10001 holds the Owner role in 5001, while
  // 5002 has no owner and shows 0. Fields added through GroupField come after the built-in ones,
  // and the head index is not part of this record.
  ASSERT_TRUE(Util::Group::GetGroupBasicInfo(5001, info.put()));
  EXPECT_EQ(kw::DumpKwData(info.get()),
            "{dwGroupUin:5001, dwGroupCode:100001, strGroupName:\"Hikers\", strGroupMemo:\"weekends\", "
            "dwGroupOwnerUin:10001, cAdminMaxNum:5, dwLevelFlag:1}");
  ASSERT_TRUE(Util::Group::GetGroupBasicInfo(5002, info.put()));
  EXPECT_EQ(kw::DumpKwData(info.get()),
            "{dwGroupUin:5002, dwGroupCode:100002, strGroupName:\"Class\", strGroupMemo:\"\", dwGroupOwnerUin:0}")
      << "no cAdminMaxNum field unless the world sets one";
  // Emptied before the failing call, so that the null check below shows that nothing was handed
  // out.
  info = nullptr;
  EXPECT_FALSE(Util::Group::GetGroupBasicInfo(5999, info.put()));
  EXPECT_EQ(info, nullptr);
  EXPECT_FALSE(Util::Group::GetGroupBasicInfo(5001, nullptr));
}

// Members are found by uin whenever they joined: before the first look-up or after it.
TEST_F(WorldTest, MembersAreFoundAlsoWhenAddedAfterALookUp) {
  InstallSample();
  // This pointer is kept across the push below. The push grows the group's own member list, not
  // the world's list of groups, so the group stays where it is. Members are looked up again each
  // time instead of being held.
  const kw::WorldGroup* group = kw::FindWorldGroup(5001);
  ASSERT_NE(group, nullptr);
  for (DWORD uin : {10001u, 10002u, 10003u, 10005u}) {
    ASSERT_NE(group->FindMember(uin), nullptr) << uin;
    EXPECT_EQ(group->FindMember(uin)->uin, uin);
  }
  EXPECT_EQ(group->FindMember(10009), nullptr);
  kw::WorldMember joined;
  joined.uin = 10009;
  joined.nick = u"Dee";
  // The member goes straight into the list, past the builder and past Install. The look-ups above
  // have already run, so a result remembered from before the join must not hide the new member.
  kw::FindMutableWorldGroup(5001)->members.push_back(joined);
  ASSERT_NE(group->FindMember(10009), nullptr);
  EXPECT_EQ(group->FindMember(10009)->nick, u"Dee");
  EXPECT_EQ(group->FindMember(10002)->nick, u"Bo");
  // Membership is per group: 10002 belongs to 5001 only.
  EXPECT_EQ(kw::FindWorldGroup(5002)->FindMember(10002), nullptr);
}

// In a large group every member is found as itself, uins sharing their low bits included; uins
// of no member find nothing, and members who join later are found too.
TEST_F(WorldTest, EveryMemberOfALargeGroupIsFoundByUin) {
  kw::WorldBuilder builder;
  builder.Account(10001, u"Lin").Group(5001, 100001, u"Hikers").Member(10001, kw::GroupRole::Owner, u"Lin");
  std::vector<DWORD> uins;
  // Two kinds of uin are mixed. When i is not a multiple of 3 the result is dense, from 20007 (i =
  // 1) to 40993 (i = 2999). When it is, i is shifted left by 16, so 3 gives 196608, and all 999 of
  // these have the same sixteen low bits, zero. The ranges do not overlap, so no uin repeats,
  // which Install would refuse.
  for (DWORD i = 1; i < 3000; ++i) uins.push_back(i % 3 ? 20000 + i * 7 : i << 16);
  // The nickname is computed from the uin, so the loop below can work it out again and notice a
  // record that belongs to someone else. For 20007 the remainder by 26 is 13, which gives "mn".
  for (DWORD uin : uins) builder.Member(uin, kw::GroupRole::Member, u"m" + std::u16string(1, char16_t(u'a' + uin % 26)));
  std::string error;
  ASSERT_TRUE(builder.Install(&error)) << error;
  const kw::WorldGroup* group = kw::FindWorldGroup(5001);
  ASSERT_NE(group, nullptr);
  for (DWORD uin : uins) {
    const kw::WorldMember* m = group->FindMember(uin);
    ASSERT_NE(m, nullptr) << uin;
    EXPECT_EQ(m->uin, uin);
    EXPECT_EQ(m->nick, u"m" + std::u16string(1, char16_t(u'a' + uin % 26)));
  }
  // Near misses: 20001 and 20003 lie below the first dense uin, 65535 and 65537 lie beside a
  // multiple of 65536, and 3000 << 16 has the low bits of the shifted members but is one step past
  // the end of the loop.
  for (DWORD uin : {20001u, 20003u, 65535u, 65537u, 3000u << 16, 0u}) EXPECT_EQ(group->FindMember(uin), nullptr) << uin;
  // One late uin of each kind. 20001 has just been looked up without success, so an earlier miss
  // must not stick, and 3001 << 16 shares its low bits with 999 members already there.
  for (DWORD uin : {20001u, 3001u << 16}) {
    kw::WorldMember joined;
    joined.uin = uin;
    joined.nick = u"late";
    kw::FindMutableWorldGroup(5001)->members.push_back(joined);
    ASSERT_NE(group->FindMember(uin), nullptr) << uin;
    EXPECT_EQ(group->FindMember(uin)->nick, u"late");
  }
  EXPECT_EQ(group->FindMember(10001)->nick, u"Lin");
  // The last member of the original list is still found after two more have been appended behind
  // it.
  EXPECT_EQ(group->FindMember(uins.back())->uin, uins.back());
}

TEST_F(WorldTest, ShowNameIsCardThenNicknameThenContactName) {
  InstallSample();
  struct Row {
    DWORD group, member;
    std::u16string expected;
  };
  // The rows take away one source of names at a time: 10002 has a card and a nickname, 10003 only
  // a nickname, and 10005 neither. For an unknown group the result is empty even for the account's
  // own uin, so the account's name is no fallback.
  const Row rows[] = {
      {5001, 10002, u"Bo (trips)"},  // card name
      {5001, 10003, u"Chen"},        // nickname in the group
      {5001, 10005, u"Er"},          // no name in the group: the contact's
      {5002, 10001, u"Lin W."},      // the same account has another card in another group
      {5001, 10004, u""},            // no member
      {5999, 10001, u""},            // no group
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.group) + "/" + std::to_string(r.member));
    EXPECT_EQ(Util::Group::GetGroupMemShowName(r.group, r.member).str(), r.expected);
  }
}

TEST_F(WorldTest, BuilderAndInstallRefuseUnsoundWorlds) {
  std::string error;
  // A chained call has no way to report failure, so a call made out of order is remembered by the
  // builder and comes back as the error of Install().
  EXPECT_FALSE(kw::WorldBuilder().Member(1).Install(&error));
  EXPECT_EQ(error, "Member() before any Group()");
  EXPECT_FALSE(kw::WorldBuilder().Group(5, 6).Identity(1).Install(&error));
  EXPECT_EQ(error, "Identity() before any Member() of group 5");

  // The row keeps the builder, not a finished world, so that Install() runs later, while the
  // sample world is in place.
  struct Row {
    kw::WorldBuilder world;
    std::string reason;
  };
  // Each row breaks one rule: uins, codes and discussion ids are not 0, group uins and codes are
  // unique in the world, member uins are unique within a group, and a group has at most one owner.
  // The same account in two groups is fine, as is a group without an owner; the sample world has
  // both.
  std::vector<Row> rows;
  rows.push_back({kw::WorldBuilder().Group(0, 1), "a group has uin 0"});
  rows.push_back({kw::WorldBuilder().Group(5, 0), "group 5 has code 0"});
  rows.push_back({kw::WorldBuilder().Group(5, 1).Group(5, 2), "group 5 appears twice"});
  rows.push_back({kw::WorldBuilder().Group(5, 1).Group(6, 1), "group code 1 is used twice"});
  rows.push_back({kw::WorldBuilder().Group(5, 1).Member(7).Member(7), "member 7 appears twice in group 5"});
  rows.push_back({kw::WorldBuilder().Group(5, 1).Member(7, kw::GroupRole::Owner).Member(8, kw::GroupRole::Owner),
                  "group 5 has more than one owner"});
  rows.push_back({kw::WorldBuilder().Contact(0), "a contact has uin 0"});
  rows.push_back({kw::WorldBuilder().Discussion(0, u"d", {}), "a discussion has id 0"});

  // Installed before the refused worlds, so that each pass can show that a failed Install() leaves
  // the current world untouched.
  InstallSample();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reason);
    EXPECT_FALSE(r.world.Install(&error));
    EXPECT_EQ(error, r.reason);
    EXPECT_EQ(Util::Group::GetCodeByUin(5001), 100001u) << "the installed world stays";
  }
}

TEST_F(WorldTest, AccountKeysAreMaskedOnceInstalled) {
  InstallSample();
  // Masking goes by the secret's value, not by the parameter's name: "sign=" stays although the
  // key itself starts with "sign".
  EXPECT_EQ(kw::MaskSecrets(std::string_view("sign=sign-secret-1&ck=client-secret-2")), "sign=***&ck=***");
  // The journal masks what it stores, and a line is the tag, a space and the text. The plain key
  // therefore never reaches JournalLines().
  kw::JournalAppend("test", "url?k=sign-secret-1");
  EXPECT_EQ(kw::JournalLines().back(), "test url?k=***");
}

TEST_F(WorldTest, GroupListServiceIsInTheManifest) {
  InstallSample();
  kw::ComPtr<IKwGroupListService> service = Service();
  ASSERT_TRUE(service);

  kw::ComPtr<IKwArray> uins;
  ASSERT_EQ(service->GetGroupUinList(uins.put()), S_OK);
  EXPECT_EQ(kw::DumpKwArray(uins.get()), "[5001, 5002]");
  // The 7 is a marker. Success overwrites it, while the failing call for 5999 further down must
  // leave it alone. GetMemberRole behaves differently and writes its results even when it fails.
  DWORD code = 7;
  EXPECT_EQ(service->GetGroupCode(5002, &code), S_OK);
  EXPECT_EQ(code, 100002u);
  code = 7;
  EXPECT_EQ(service->GetGroupCode(5999, &code), E_FAIL);
  EXPECT_EQ(code, 7u);

  kw::ComPtr<IKwGroup> missing;
  EXPECT_EQ(service->GetGroup(5999, missing.put()), E_FAIL);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(service->GetGroup(5001, nullptr), E_POINTER);

  kw::ComPtr<IKwGroup> group = Group(5001);
  ASSERT_TRUE(group);
  kw::ComPtr<IKwArray> members;
  ASSERT_EQ(group->GetMemberList(members.put()), S_OK);
  // Owner 10001 has identity 0, just like the plain member 10005, so ownership cannot be read from
  // cGroupMemIdentity. The Admin role gives 1, Identity(3) is passed through as it is, and the
  // extra cCardGender field follows the fixed ones.
  EXPECT_EQ(kw::DumpKwArray(members.get()),
            "[{dwUin:10001, cGroupMemIdentity:0, strNick:\"Lin\", strCardName:\"\"}, "
            "{dwUin:10002, cGroupMemIdentity:1, strNick:\"Bo\", strCardName:\"Bo (trips)\"}, "
            "{dwUin:10003, cGroupMemIdentity:3, strNick:\"Chen\", strCardName:\"\", cCardGender:2}, "
            "{dwUin:10005, cGroupMemIdentity:0, strNick:\"\", strCardName:\"\"}]");

  struct Row {
    DWORD uin;
    HRESULT hr;
    BOOL manager, owner;
  };
  // The manager flag is identity & 1: 1 and 3 give TRUE, 0 gives FALSE. The owner is therefore not
  // a manager here, and callers who mean "may administer" have to test both flags.
  const Row rows[] = {{10001, S_OK, FALSE, TRUE},
                      {10002, S_OK, TRUE, FALSE},
                      {10003, S_OK, TRUE, FALSE},  // identity 3: bit 0 is the administrator bit
                      {10005, S_OK, FALSE, FALSE},
                      {10004, E_FAIL, FALSE, FALSE}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.uin);
    // 7 is neither TRUE nor FALSE, so the comparisons prove that both flags were written, also for
    // 10004, where the call returns E_FAIL.
    BOOL manager = 7, owner = 7;
    EXPECT_EQ(group->GetMemberRole(r.uin, &manager, &owner), r.hr);
    EXPECT_EQ(manager, r.manager);
    EXPECT_EQ(owner, r.owner);
  }
  BOOL manager = 7, owner = 7;
  // The self role is that of the account's uin, 10001, which owns this group.
  EXPECT_EQ(group->GetSelfRole(&manager, &owner), S_OK);
  EXPECT_EQ(owner, TRUE);
  // Both results are optional; a caller may pass null for a flag it does not need.
  EXPECT_EQ(group->GetMemberRole(10002, nullptr, nullptr), S_OK);

  kw::ComPtr<IKwData> member;
  ASSERT_EQ(group->GetMemberInfo(10002, member.put()), S_OK);
  EXPECT_EQ(Util::Data::GetKwDataStr(member.get(), u"strCardName"), u"Bo (trips)");
  // The pointer still holds the record of 10002 when this call starts and has to be null after the
  // failure, so that a caller cannot mistake the old record for an answer.
  EXPECT_EQ(group->GetMemberInfo(10004, member.put()), E_FAIL);
  EXPECT_EQ(member, nullptr);
}

TEST_F(WorldTest, RecordsAreCopiesAndGroupObjectsFollowTheWorld) {
  InstallSample();
  kw::ComPtr<IKwGroup> group = Group(5001);
  ASSERT_TRUE(group);
  kw::ComPtr<IKwData> info;
  ASSERT_EQ(group->GetBasicInfo(info.put()), S_OK);
  // Changes only the record handed out. The next GetBasicInfo builds its answer from the world
  // again and shows the old name.
  info->SetStr(u"strGroupName", u"changed");
  ASSERT_EQ(group->GetBasicInfo(info.put()), S_OK);
  EXPECT_EQ(Util::Data::GetKwDataStr(info.get(), u"strGroupName"), u"Hikers");

  // The group object keeps its uin and looks the group up in the current world on every call. It
  // therefore survives the change of world and reports the new code.
  ASSERT_TRUE(kw::WorldBuilder().Group(5001, 200001, u"Renamed").Install());
  DWORD code = 0;
  EXPECT_EQ(group->GetGroupCode(&code), S_OK);
  EXPECT_EQ(code, 200001u) << "an object made earlier reads the world installed later";

  kw::ClearWorld();
  kw::ComPtr<IKwArray> members;
  // With the world gone, calls that need the group's data fail, while GetGroupUin still succeeds
  // because the object holds the uin itself.
  EXPECT_EQ(group->GetMemberList(members.put()), E_FAIL);
  EXPECT_EQ(group->GetBasicInfo(info.put()), E_FAIL);
  DWORD uin = 0;
  EXPECT_EQ(group->GetGroupUin(&uin), S_OK);
  EXPECT_EQ(uin, 5001u);
}

TEST_F(WorldTest, ResetEmptiesTheWorldAndKeepsTheService) {
  InstallSample();
  // The reset empties the data but leaves the service registered. Queries still work afterwards,
  // and the group list is an empty array with S_OK, not an error.
  kw::ResetPlatform();
  EXPECT_EQ(Util::Contact::GetSelfUin(), 0u);
  EXPECT_EQ(Util::Group::GetCodeByUin(5001), 0u);
  EXPECT_TRUE(kw::CurrentWorld().groups.empty());
  kw::ComPtr<IKwGroupListService> service = Service();
  ASSERT_TRUE(service);
  kw::ComPtr<IKwArray> uins;
  ASSERT_EQ(service->GetGroupUinList(uins.put()), S_OK);
  EXPECT_EQ(kw::DumpKwArray(uins.get()), "[]");
}

TEST_F(WorldTest, TheDemoWorldFileLoads) {
  std::string error;
  ASSERT_TRUE(kw::LoadWorldFile(kw::WorldFolder() + "/demo.json", &error)) << error;
  const kw::World& w = kw::CurrentWorld();
  EXPECT_EQ(w.account.uin, 10001u);
  EXPECT_EQ(w.groups.size(), 2u);
  EXPECT_EQ(w.discussions.size(), 1u);
  ASSERT_NE(kw::FindWorldDiscussion(7001), nullptr);
  EXPECT_EQ(kw::FindWorldDiscussion(7001)->members, (std::vector<DWORD>{10001, 10002, 10004}));
  ASSERT_NE(kw::FindWorldContact(10003), nullptr);
  EXPECT_EQ(kw::FindWorldContact(10003)->status, kw::kStatusOffline);
  // Keys that come from a world file are masked just like those given to the builder.
  EXPECT_EQ(kw::MaskSecrets(std::string_view("x demo-sign-key-0123456789abcdef")), "x ***");
}

TEST_F(WorldTest, WorldFilesWithFaultsAreRefusedWithTheirPlace) {
  struct Row {
    const char* json;
    const char* reason;  // a part of the error text
  };
  // Faults come from three stages, and the text shows which. Broken JSON gives a line and column:
  // in the second row the stray brace is character 13. A wrong shape gives the path to the value,
  // such as groups[0].members[0].role. Rules between entries are checked last and give the message
  // of Install(). The numbers sit just past their limits: 4294967296 is 2^32, and 256 is one more
  // than a byte holds.
  const Row rows[] = {
      {"", "Line 1, Column 1"},
      {"{\"groups\": [}", "Line 1, Column 13"},
      {"[1]", "world: must be an object"},
      {"{\"grups\": []}", "world: unknown member \"grups\""},
      {"{\"groups\": {}}", "groups: must be a list"},
      {"{\"account\": {\"nick\": \"a\"}}", "account: \"uin\" is missing"},
      {"{\"account\": {\"uin\": -1}}", "account.uin: must be an unsigned 32-bit number"},
      {"{\"account\": {\"uin\": 4294967296}}", "account.uin: must be an unsigned 32-bit number"},
      {"{\"account\": {\"uin\": 1.5}}", "account.uin: must be an unsigned 32-bit number"},
      {"{\"account\": {\"uin\": 1, \"nick\": 5}}", "account.nick: must be a text"},
      {"{\"groups\": [{\"uin\": 5, \"code\": 6, \"members\": [{\"uin\": 7, \"role\": \"boss\"}]}]}",
       "groups[0].members[0].role: must be \"owner\", \"admin\" or \"member\""},
      {"{\"groups\": [{\"uin\": 5, \"code\": 6, \"members\": [{\"uin\": 7, \"identity\": 256}]}]}",
       "groups[0].members[0].identity: must be a number from 0 to 255"},
      {"{\"groups\": [{\"uin\": 5, \"code\": 6, \"info\": \"{dwX:\"}]}", "groups[0].info: offset"},
      {"{\"groups\": [{\"uin\": 5, \"code\": 6, \"campus\": 1}]}", "groups[0].campus: must be true or false"},
      {"{\"groups\": [{\"uin\": 5, \"code\": 6}, {\"uin\": 5, \"code\": 7}]}", "group 5 appears twice"},
      {"{\"account\": {\"uin\": 1}, \"account\": {\"uin\": 2}}", "Duplicate key"},
      {"{\"account\": {\"uin\": 1}} x", "Extra non-whitespace"},
  };
  // The same file under two names: it is written through the UserDataRoot: alias and loaded by its
  // native path.
  const std::string path = kw::FileRoot() + "/UserData/world.json";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json);
    ASSERT_TRUE(kw::WriteFileBytes(u"UserDataRoot:world.json", r.json));
    std::string error;
    EXPECT_FALSE(kw::LoadWorldFile(path, &error));
    // Only a part is compared, since the full message may hold more than the reason, for example
    // the parser's own wording.
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    EXPECT_TRUE(kw::CurrentWorld().groups.empty()) << "nothing is installed";
  }
  std::string error;
  EXPECT_FALSE(kw::LoadWorldFile(path + ".missing", &error));
  EXPECT_EQ(error, "cannot read " + path + ".missing");
}

}  // namespace

namespace {

// A plain TEST without the fixture, so it has to reset the platform itself at the start and at the
// end.
TEST(GroupDyncInfoTime, KeptPerGroupForTheSessionAndJournaled) {
  kw::ResetPlatform();
  ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Lin").Group(5001, 100001).Group(5002, 100002).Install());
  kw::ComPtr<IKwGroup> first, again, other;
  ASSERT_EQ(kw::CreateGroupObject(5001, IKwGroup::iid, first.put_void()), S_OK);
  ASSERT_EQ(kw::CreateGroupObject(5001, IKwGroup::iid, again.put_void()), S_OK);
  ASSERT_EQ(kw::CreateGroupObject(5002, IKwGroup::iid, other.put_void()), S_OK);
  // Starts at 7 to show that a time never set is written as 0 and not just left alone.
  DWORD time = 7;
  EXPECT_EQ(first->GetDyncInfoTime(&time), S_OK);
  EXPECT_EQ(time, 0u) << "never set";
  EXPECT_EQ(first->SetDyncInfoTime(1700000000), S_OK);
  EXPECT_EQ(again->GetDyncInfoTime(&time), S_OK);
  EXPECT_EQ(time, 1700000000u) << "one time per group, whichever object set it";
  EXPECT_EQ(other->GetDyncInfoTime(&time), S_OK);
  EXPECT_EQ(time, 0u);
  EXPECT_EQ(first->GetDyncInfoTime(nullptr), E_POINTER);
  // A single entry, with uin and time: setting is journaled, reading is not.
  EXPECT_EQ(kw::JournalLines("group.dync-time"), std::vector<std::string>{"5001 1700000000"});
  kw::ResetPlatform();
  // The same group is installed again, so the 0 below comes from the reset having dropped the time
  // and not from the group being absent.
  ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Lin").Group(5001, 100001).Install());
  ASSERT_EQ(kw::CreateGroupObject(5001, IKwGroup::iid, first.put_void()), S_OK);
  EXPECT_EQ(first->GetDyncInfoTime(&time), S_OK);
  EXPECT_EQ(time, 0u) << "gone with the session";
  kw::ResetPlatform();
}

}  // namespace
