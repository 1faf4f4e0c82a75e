/*
 * Holds one process-wide World of account, contacts, groups and discussions and answers lookups in
 * it. A new World is checked whole by InstallWorld, has its keys registered as secrets and then
 * replaces the current one; a refused World changes nothing. The finders return pointers into the
 * current World, which must not be used after the next InstallWorld or ClearWorld. The record
 * makers turn a group or a member into an IKwData of named fields. WorldBuilder collects a World
 * through chained calls, keeps the first error and reports it from Install.
 */
#include "kw/basalt/World.h"

#include <set>
#include <utility>

#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

World& Current() {
  // Never destroyed: the records it holds belong to the base library, which may go first at exit.
  static World* world = new World();
  return *world;
}

// The comma expression runs the registration during static initialisation and leaves true as the
// value of the constant.
const bool registered = (RegisterResetHook([] { ClearWorld(); }), true);

std::string Number(DWORD v) { return std::to_string(v); }

// Returns false so that a caller can set the text and fail in a single return statement; a null
// error drops the text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Stops at the first broken rule. Zero ids are refused because the finders answer null for 0, and
// duplicates because the finders stop at the first match and would hide the second entry.
bool Check(const World& world, std::string* error) {
  std::set<DWORD> contacts;
  for (const auto& c : world.contacts) {
    if (c.uin == 0) return Fail(error, "a contact has uin 0");
    if (!contacts.insert(c.uin).second) return Fail(error, "contact " + Number(c.uin) + " appears twice");
  }
  // Two separate sets: one group's uin may equal another group's code, but neither may repeat
  // among its own kind.
  std::set<DWORD> uins, codes;
  for (const auto& g : world.groups) {
    if (g.uin == 0) return Fail(error, "a group has uin 0");
    if (g.code == 0) return Fail(error, "group " + Number(g.uin) + " has code 0");
    if (!uins.insert(g.uin).second) return Fail(error, "group " + Number(g.uin) + " appears twice");
    if (!codes.insert(g.code).second) return Fail(error, "group code " + Number(g.code) + " is used twice");
    // Started afresh for each group, so one uin may be a member of several groups but not twice of
    // the same one.
    std::set<DWORD> members;
    int owners = 0;
    for (const auto& m : g.members) {
      if (m.uin == 0) return Fail(error, "group " + Number(g.uin) + " has a member with uin 0");
      if (!members.insert(m.uin).second)
        return Fail(error, "member " + Number(m.uin) + " appears twice in group " + Number(g.uin));
      if (m.role == GroupRole::Owner) ++owners;
    }
    // A group without an owner passes; OwnerUin() then answers 0.
    if (owners > 1) return Fail(error, "group " + Number(g.uin) + " has more than one owner");
  }
  std::set<DWORD> discussions;
  for (const auto& d : world.discussions) {
    if (d.id == 0) return Fail(error, "a discussion has id 0");
    if (!discussions.insert(d.id).second) return Fail(error, "discussion " + Number(d.id) + " appears twice");
  }
  return true;
}

// Writes the extra fields after the fixed ones; a same-named field is replaced in place.
void AddExtra(IKwData* target, IKwData* extra) {
  if (target && extra) extra->CopyTo(target);
}

}  // namespace

const char* GroupRoleName(GroupRole role) {
  switch (role) {
    case GroupRole::Owner:
      return "owner";
    case GroupRole::Admin:
      return "admin";
    case GroupRole::Member:
      break;
  }
  return "member";
}

std::optional<GroupRole> GroupRoleFromName(std::string_view name) {
  if (name == "owner") return GroupRole::Owner;
  if (name == "admin") return GroupRole::Admin;
  if (name == "member") return GroupRole::Member;
  return std::nullopt;
}

// An explicit identity wins over the role, even when it is 0. Without one, an admin gives 1, while
// an owner gives 0 just like a plain member; the owner is told apart by dwGroupOwnerUin in the
// group record.
BYTE WorldMember::Identity() const {
  if (identity) return *identity;
  return role == GroupRole::Admin ? BYTE(0x01) : BYTE(0);
}

// Looks the uin up in a hash index that is built on first need, so this const method may rewrite
// memberIndex_ and indexed_. Say 10 members are indexed and an 11th is added: the old ten are
// still found, while a search for the new one misses, sees 10 against 11, rebuilds and looks
// again.
const WorldMember* WorldGroup::FindMember(DWORD memberUin) const {
  auto lookUp = [&]() -> const WorldMember* {
    // Before the first build there is no table, and size() - 1 would wrap round to a huge mask.
    if (memberIndex_.empty()) return nullptr;
    const size_t mask = memberIndex_.size() - 1;
    // Linear probing: a taken slot leads to the next, and the mask wraps the end to the start, so
    // with 16 slots 15 is followed by 0. The loop has no bound of its own; it ends because a table
    // at most half full has a zero slot.
    for (size_t i = HashOfUin(memberUin) & mask;; i = (i + 1) & mask) {
      const uint32_t entry = memberIndex_[i];
      if (!entry) return nullptr;
      // The range test comes first so that an entry beyond the present end of members is not
      // dereferenced.
      if (entry <= members.size() && members[entry - 1].uin == memberUin) return &members[entry - 1];
    }
  };
  if (const WorldMember* m = lookUp()) return m;
  // Members are added, never renumbered: an index of every member that misses has no such member.
  if (indexed_ == members.size()) return nullptr;
  // Positions plus one in an open table at most half full; the first of equal uins is found.
  size_t size = 16;
  while (size < members.size() * 2) size *= 2;
  // The size is a power of two, which the masking relies on: 8 members fit in 16 slots, 9 need 32,
  // 100 need 256. Swapping with a fresh vector gives zeroed slots and frees the old storage.
  std::vector<uint32_t>(size, 0).swap(memberIndex_);
  const size_t mask = size - 1;
  for (size_t pos = 0; pos < members.size(); ++pos) {
    // The probe stops at a free slot or at one holding the same uin. In the second case the slot
    // is left alone, which keeps the earlier position.
    size_t i = HashOfUin(members[pos].uin) & mask;
    while (memberIndex_[i] && members[memberIndex_[i] - 1].uin != members[pos].uin) i = (i + 1) & mask;
    // Stored plus one because 0 marks a free slot: the member at position 0 is entry 1.
    if (!memberIndex_[i]) memberIndex_[i] = static_cast<uint32_t>(pos + 1);
  }
  // Set after the table is complete; from now on a miss is final until the number of members
  // changes.
  indexed_ = members.size();
  return lookUp();
}

DWORD WorldGroup::OwnerUin() const {
  for (const auto& m : members)
    if (m.role == GroupRole::Owner) return m.uin;
  return 0;
}

// Takes the World by value, so the caller chooses between copying and moving. On failure the
// current World stays and error names the first broken rule.
bool InstallWorld(World world, std::string* error) {
  if (!Check(world, error)) return false;
  // Registered before the world is visible, so no call can read a key before it is masked.
  if (!world.account.signKey.empty()) RegisterSecret(std::u16string_view(world.account.signKey));
  if (!world.account.clientKey.empty()) RegisterSecret(std::u16string_view(world.account.clientKey));
  // The old World is moved out and dies when this function returns, so its records are released
  // after the new World is already in place.
  World old = std::exchange(Current(), std::move(world));
  return true;
}

const World& CurrentWorld() { return Current(); }

void ClearWorld() {
  // As in InstallWorld, the empty World is in place before the old records are released.
  World old = std::exchange(Current(), World());
}

const WorldGroup* FindWorldGroup(DWORD groupUin) {
  if (groupUin == 0) return nullptr;
  for (const auto& g : Current().groups)
    if (g.uin == groupUin) return &g;
  return nullptr;
}

WorldGroup* FindMutableWorldGroup(DWORD groupUin) {
  if (groupUin == 0) return nullptr;
  for (auto& g : Current().groups)
    if (g.uin == groupUin) return &g;
  return nullptr;
}

// A group whose codeKnown is false is passed over here, though FindWorldGroup still finds it by
// uin.
const WorldGroup* FindWorldGroupByCode(DWORD code) {
  if (code == 0) return nullptr;
  for (const auto& g : Current().groups)
    if (g.codeKnown && g.code == code) return &g;
  return nullptr;
}

const WorldContact* FindWorldContact(DWORD uin) {
  if (uin == 0) return nullptr;
  for (const auto& c : Current().contacts)
    if (c.uin == uin) return &c;
  return nullptr;
}

const WorldDiscussion* FindWorldDiscussion(DWORD id) {
  if (id == 0) return nullptr;
  for (const auto& d : Current().discussions)
    if (d.id == id) return &d;
  return nullptr;
}

ComPtr<IKwData> MakeGroupBasicInfoRecord(const WorldGroup& group) {
  std::vector<KwField> fields = {{u"dwGroupUin", group.uin},
                                 {u"dwGroupCode", group.code},
                                 {u"strGroupName", group.name},
                                 {u"strGroupMemo", group.memo},
                                 {u"dwGroupOwnerUin", group.OwnerUin()}};
  // The field is left out when no count was set, so a reader can tell "not given" from 0.
  if (group.adminMaxNum) fields.push_back({u"cAdminMaxNum", *group.adminMaxNum});
  ComPtr<IKwData> record = MakeRecord(fields);
  // Has to come last: extra fields are meant to win, so a GroupField named strGroupName replaces
  // the group's own name in the record.
  AddExtra(record.get(), group.extra.get());
  return record;
}

ComPtr<IKwData> MakeGroupMemberRecord(const WorldMember& member) {
  ComPtr<IKwData> record = MakeRecord({{u"dwUin", member.uin},
                                       {u"cGroupMemIdentity", member.Identity()},
                                       {u"strNick", member.nick},
                                       {u"strCardName", member.card}});
  AddExtra(record.get(), member.extra.get());
  return record;
}

// The card in the group comes first, then the member's nick, then the nick of a contact with the
// same uin. A member with none of these gets an empty text.
std::u16string WorldMemberShowName(const WorldGroup&, const WorldMember& member) {
  if (!member.card.empty()) return member.card;
  if (!member.nick.empty()) return member.nick;
  if (const WorldContact* contact = FindWorldContact(member.uin)) return contact->nick;
  return {};
}

std::string WorldFolder() { return ResourceRoot() + "/world"; }

// ---- WorldBuilder -------------------------------------------------------------------------------

WorldGroup* WorldBuilder::LastGroup(const char* call) {
  if (world_.groups.empty()) {
    // Only the first error is kept, since later ones often follow from it. The chain goes on
    // regardless, and Install reports the error.
    if (error_.empty()) error_ = std::string(call) + " before any Group()";
    return nullptr;
  }
  return &world_.groups.back();
}

WorldMember* WorldBuilder::LastMember(const char* call) {
  // When there is no group at all, LastGroup has already recorded the error under the same call
  // name.
  WorldGroup* group = LastGroup(call);
  if (!group) return nullptr;
  if (group->members.empty()) {
    if (error_.empty()) error_ = std::string(call) + " before any Member() of group " + Number(group->uin);
    return nullptr;
  }
  return &group->members.back();
}

WorldBuilder& WorldBuilder::Account(DWORD uin, std::u16string nick, DWORD status) {
  world_.account.uin = uin;
  world_.account.nick = std::move(nick);
  world_.account.status = status;
  return *this;
}

WorldBuilder& WorldBuilder::Keys(std::u16string signKey, std::u16string clientKey) {
  world_.account.signKey = std::move(signKey);
  world_.account.clientKey = std::move(clientKey);
  return *this;
}

WorldBuilder& WorldBuilder::Contact(DWORD uin, std::u16string nick, DWORD status) {
  world_.contacts.push_back({uin, std::move(nick), status});
  return *this;
}

WorldBuilder& WorldBuilder::Group(DWORD uin, DWORD code, std::u16string name) {
  WorldGroup group;
  group.uin = uin;
  group.code = code;
  group.name = std::move(name);
  world_.groups.push_back(std::move(group));
  return *this;
}

WorldBuilder& WorldBuilder::Memo(std::u16string memo) {
  if (WorldGroup* g = LastGroup("Memo()")) g->memo = std::move(memo);
  return *this;
}

WorldBuilder& WorldBuilder::AdminMaxNum(BYTE count) {
  if (WorldGroup* g = LastGroup("AdminMaxNum()")) g->adminMaxNum = count;
  return *this;
}

WorldBuilder& WorldBuilder::SysHeadIndex(DWORD index) {
  if (WorldGroup* g = LastGroup("SysHeadIndex()")) g->sysHeadIndex = index;
  return *this;
}

WorldBuilder& WorldBuilder::CodeUnknown() {
  if (WorldGroup* g = LastGroup("CodeUnknown()")) g->codeKnown = false;
  return *this;
}

WorldBuilder& WorldBuilder::Campus(bool campus) {
  if (WorldGroup* g = LastGroup("Campus()")) g->campus = campus;
  return *this;
}

namespace {
// Creates the record at the first field and reuses it afterwards, so repeated calls add fields to
// one record. A group or member without such calls keeps a null record, which AddExtra skips.
void SetField(ComPtr<IKwData>& record, const std::u16string& key, const KwValue& value, std::string& error) {
  if (!record && !Util::Data::CreateKwData(record.put())) {
    if (error.empty()) error = "out of memory";
    return;
  }
  if (FAILED(value.WriteTo(record.get(), key.c_str())) && error.empty())
    error = "field " + Util::Convert::WSToUtf8(key) + " cannot be stored";
}
}  // namespace

WorldBuilder& WorldBuilder::GroupField(std::u16string key, KwValue value) {
  if (WorldGroup* g = LastGroup("GroupField()")) SetField(g->extra, key, value, error_);
  return *this;
}

WorldBuilder& WorldBuilder::Member(DWORD uin, GroupRole role, std::u16string nick, std::u16string card) {
  if (WorldGroup* g = LastGroup("Member()")) {
    WorldMember member;
    member.uin = uin;
    member.role = role;
    member.nick = std::move(nick);
    member.card = std::move(card);
    g->members.push_back(std::move(member));
  }
  return *this;
}

WorldBuilder& WorldBuilder::Identity(BYTE identity) {
  if (WorldMember* m = LastMember("Identity()")) m->identity = identity;
  return *this;
}

WorldBuilder& WorldBuilder::MemberField(std::u16string key, KwValue value) {
  if (WorldMember* m = LastMember("MemberField()")) SetField(m->extra, key, value, error_);
  return *this;
}

WorldBuilder& WorldBuilder::Discussion(DWORD id, std::u16string name, std::vector<DWORD> members) {
  world_.discussions.push_back({id, std::move(name), std::move(members)});
  return *this;
}

WorldBuilder& WorldBuilder::MsgRecvType(DWORD type) {
  if (WorldGroup* g = LastGroup("MsgRecvType()")) g->msgRecvType = type;
  return *this;
}

WorldBuilder& WorldBuilder::DiscussMsgType(DWORD type) {
  if (world_.discussions.empty()) {
    if (error_.empty()) error_ = "DiscussMsgType() before any Discussion()";
  } else {
    world_.discussions.back().msgType = type;
  }
  return *this;
}

// An error from the chain is reported before any check of the World. The World is passed as a
// copy, so the builder keeps its content and can be extended and installed again.
bool WorldBuilder::Install(std::string* error) const {
  if (!error_.empty()) return Fail(error, error_);
  return InstallWorld(world_, error);
}

}  // namespace kw
