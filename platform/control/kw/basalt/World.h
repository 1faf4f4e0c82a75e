// The host world: the data behind the contact and group calls of the IM libraries and the group
// list service. One world per process, empty at start and after kw::ResetPlatform(). The demo reads
// it from resources/world/*.json; tests build it in code:
//
//   kw::WorldBuilder()
//       .Account(10001, u"Me").Keys(u"sign-key", u"client-key")
//       .Group(5001, 100001, u"Hikers").AdminMaxNum(5)
//       .Member(10001, kw::GroupRole::Owner, u"Me")
//       .Member(10002, kw::GroupRole::Admin, u"Bob", u"Bob (trips)")
//       .Member(10003).Identity(0x08)
//       .Contact(10002, u"Bob")
//       .Discussion(7001, u"Weekend", {10001, 10002})
//       .Install();
//
// Records the group list service and Util::Group hand out are copies made from this data:
//   basic information  {dwGroupUin, dwGroupCode, strGroupName, strGroupMemo, dwGroupOwnerUin,
//                       [cAdminMaxNum,] ...the group's extra fields}
//   member             {dwUin, cGroupMemIdentity, strNick, strCardName, ...the member's extra fields}
// The extra fields come after the fixed ones and replace a fixed field of the same key.
//
// Identity bits ("cGroupMemIdentity"): bit 0 marks an administrator; an administrator's identity is
// 0x01 and everyone else's 0 unless Identity() sets the byte. The owner is the group's
// "dwGroupOwnerUin" and is no administrator by these bits.
//
// The show name of a member in a group is its card name, else its nickname in the group, else the
// contact's nickname, else empty.
//
// World file (UTF-8 JSON; unknown members are refused so that a typo is not silently dropped):
//   {"account": {"uin": 10001, "nick": "Me", "status": 10, "signKey": "...", "clientKey": "..."},
//    "contacts": [{"uin": 10002, "nick": "Bob", "status": 10}],
//    "groups": [{"uin": 5001, "code": 100001, "name": "Hikers", "memo": "", "adminMaxNum": 5,
//                "sysHeadIndex": 0, "campus": false, "msgRecvType": 1, "info": "{dwLevelFlag:1}",
//                "members": [{"uin": 10001, "role": "owner", "nick": "Me", "card": "",
//                             "identity": 0, "info": "{cCardGender:1}"}]}],
//    "discussions": [{"id": 7001, "name": "Weekend", "members": [10001, 10002], "msgType": 1}]}
// "info" holds extra record fields in the canonical record text (kw/plinth/KwDataText.h). Numbers
// are unsigned 32-bit (bytes 0-255); "role" is "owner", "admin" or "member".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataBuild.h"

namespace kw {

// Online states of the stand-in (the account's and each contact's "status").
constexpr DWORD kStatusOnline = 10;
constexpr DWORD kStatusOffline = 20;
// The own account does not want to be disturbed: incoming messages get no tip, tray entry or window.
constexpr DWORD kStatusDoNotDisturb = 70;

// A group's message receive setting ("msgRecvType") and a discussion's message type ("msgType"):
// 1, the default, receives messages with a tip and a tray entry; other values are the host's.
constexpr DWORD kMsgRecvNotify = 1;

enum class GroupRole { Member, Admin, Owner };

// "owner", "admin", "member".
const char* GroupRoleName(GroupRole role);
std::optional<GroupRole> GroupRoleFromName(std::string_view name);

struct WorldAccount {
  DWORD uin = 0;  // 0: nobody is logged in
  std::u16string nick;
  DWORD status = kStatusOnline;
  // Secrets: registered with kw::RegisterSecret when the world is installed.
  std::u16string signKey;
  std::u16string clientKey;
};

struct WorldContact {
  DWORD uin = 0;
  std::u16string nick;
  DWORD status = kStatusOnline;
};

struct WorldMember {
  DWORD uin = 0;
  GroupRole role = GroupRole::Member;
  std::u16string nick;
  std::u16string card;
  std::optional<BYTE> identity;  // "cGroupMemIdentity"; from the role when not set
  ComPtr<IKwData> extra;         // further fields of the member record, or null

  BYTE Identity() const;
};

struct WorldGroup {
  DWORD uin = 0;
  DWORD code = 0;
  std::u16string name;
  std::u16string memo;
  std::optional<BYTE> adminMaxNum;  // "cAdminMaxNum"; absent from the record when not set
  DWORD sysHeadIndex = 0;
  bool campus = false;
  // The client does not know the group's code yet (its information not loaded): code look-ups
  // answer 0 and find nothing.
  bool codeKnown = true;
  DWORD msgRecvType = kMsgRecvNotify;  // Util::Group::CMsgPrevent::GetMsgRecvType
  ComPtr<IKwData> extra;  // further fields of the basic information record, or null
  std::vector<WorldMember> members;

  const WorldMember* FindMember(DWORD memberUin) const;
  DWORD OwnerUin() const;  // 0 when the group has no owner

 private:
  // Positions in members by uin, made on first look-up; a hit is checked against members, and the
  // index is made again when members grew or a hit no longer matches.
  static size_t HashOfUin(DWORD uin) { return static_cast<size_t>(uin) * 0x9E3779B97F4A7C15ull >> 20; }
  mutable std::vector<uint32_t> memberIndex_;
  mutable size_t indexed_ = 0;  // members when the index was made
};

struct WorldDiscussion {
  DWORD id = 0;
  std::u16string name;
  std::vector<DWORD> members;
  DWORD msgType = kMsgRecvNotify;  // Util::Group::GetDiscussMsgType
};

struct World {
  WorldAccount account;
  std::vector<WorldContact> contacts;
  std::vector<WorldGroup> groups;
  std::vector<WorldDiscussion> discussions;
};

// ---- The current world ------------------------------------------------------------------------

// Checks the world (non-zero and unique group uins, codes, member uins within a group, contact
// uins and discussion ids; at most one owner per group) and makes it the current one, registering
// the account's keys as secrets. false with a reason, the current world unchanged, when it is not
// sound.
bool InstallWorld(World world, std::string* error = nullptr);
const World& CurrentWorld();
// Back to the empty world (also done by ResetPlatform()).
void ClearWorld();

const WorldGroup* FindWorldGroup(DWORD groupUin);
const WorldGroup* FindWorldGroupByCode(DWORD code);
const WorldContact* FindWorldContact(DWORD uin);
const WorldDiscussion* FindWorldDiscussion(DWORD id);
// The current world's group to change in place (the platform's own setters); null when unknown.
WorldGroup* FindMutableWorldGroup(DWORD groupUin);

// New records made from the current data (see above).
ComPtr<IKwData> MakeGroupBasicInfoRecord(const WorldGroup& group);
ComPtr<IKwData> MakeGroupMemberRecord(const WorldMember& member);
// The show name rule above.
std::u16string WorldMemberShowName(const WorldGroup& group, const WorldMember& member);

// ---- World files --------------------------------------------------------------------------------

// Reads a world file's text (the format above); false with "line:column: reason" or a field path.
bool ParseWorldJson(std::string_view json, World* out, std::string* error);
// Reads, checks and installs a world file; false with a reason and the world unchanged.
bool LoadWorldFile(const std::string& nativePath, std::string* error = nullptr);
// The folder of the shipped world files (resources/world).
std::string WorldFolder();

// ---- Building in code ---------------------------------------------------------------------------

// Group calls apply to the group added last, member calls to the member added last; a call with
// nothing to apply to makes Install fail with the reason.
class WorldBuilder {
 public:
  WorldBuilder& Account(DWORD uin, std::u16string nick = {}, DWORD status = kStatusOnline);
  WorldBuilder& Keys(std::u16string signKey, std::u16string clientKey);
  WorldBuilder& Contact(DWORD uin, std::u16string nick = {}, DWORD status = kStatusOnline);

  WorldBuilder& Group(DWORD uin, DWORD code, std::u16string name = {});
  WorldBuilder& Memo(std::u16string memo);
  WorldBuilder& AdminMaxNum(BYTE count);
  WorldBuilder& SysHeadIndex(DWORD index);
  // The last group's code is not known to the client yet (WorldGroup::codeKnown).
  WorldBuilder& CodeUnknown();
  WorldBuilder& Campus(bool campus = true);
  WorldBuilder& GroupField(std::u16string key, KwValue value);
  WorldBuilder& MsgRecvType(DWORD type);

  WorldBuilder& Member(DWORD uin, GroupRole role = GroupRole::Member, std::u16string nick = {},
                       std::u16string card = {});
  WorldBuilder& Identity(BYTE identity);
  WorldBuilder& MemberField(std::u16string key, KwValue value);

  WorldBuilder& Discussion(DWORD id, std::u16string name, std::vector<DWORD> members);
  // Applies to the discussion added last.
  WorldBuilder& DiscussMsgType(DWORD type);

  const World& Get() const { return world_; }
  bool Install(std::string* error = nullptr) const;

 private:
  WorldGroup* LastGroup(const char* call);
  WorldMember* LastMember(const char* call);

  World world_;
  std::string error_;
};

}  // namespace kw
