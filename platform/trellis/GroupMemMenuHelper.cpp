/*
 * Stands in for the context menu on a group or discussion member. The setters fill a state,
 * TrackPopupMenu writes it and the items it offers to the journal and keeps a copy, and
 * ChooseMemberMenuItem later plays the user's click on that copy. A choice is checked first
 * against the items offered and then against the roles in the current world. The outcome is a
 * journal line and the same text as the result; no action is carried out on the world.
 */
#include "kw/trellis/GroupMemMenuHelper.h"

#include <optional>
#include <vector>

#include "kw/basalt/World.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

// One slot for the whole process: tracking a second menu replaces the first.
std::optional<CGroupMemMenuHelper::State>& Tracked() {
  static std::optional<CGroupMemMenuHelper::State> state;
  return state;
}
const bool reset = (kw::RegisterResetHook([] { Tracked().reset(); }), true);

// Points into the State it was built from, so that State must outlive the items and stay where it
// is.
struct Item {
  const char* name;
  const CKwStringW* reportId;
};

// Both the journal of the menu and the check of a choice use this list, so what is shown and what
// can be chosen agree. A discussion never offers ModifyCardInfo or Remove, whatever their enable
// flags say.
std::vector<Item> ItemsOf(const CGroupMemMenuHelper::State& s) {
  std::vector<Item> items{{"SendMsg", &s.sendMsgReportId}, {"ViewInfo", &s.viewInfoReportId},
                          {"AddFriend", &s.addFriendReportId}};
  if (s.sheildEnable) items.push_back({"Sheild", &s.sheildReportId});
  if (!s.discuss && s.modifyCardEnable) items.push_back({"ModifyCardInfo", &s.modifyCardReportId});
  if (!s.discuss && s.removeEnable) items.push_back({"Remove", &s.removeReportId});
  items.push_back({"Impeach", &s.impeachReportId});
  return items;
}

std::string Quote(const CKwStringW& text) { return "\"" + Util::Convert::WSToUtf8(text.GetString()) + "\""; }

// Gives for example "group 10 member 20", or "discuss 7 member 20" when the discuss flag is set.
std::string Target(const CGroupMemMenuHelper::State& s) {
  return (s.discuss ? "discuss " + std::to_string(s.discussId) : "group " + std::to_string(s.gid)) + " member " +
         std::to_string(s.uin);
}

// Why the own account may not run the action now; empty when it may.
std::string Refusal(const std::string& item, const CGroupMemMenuHelper::State& s) {
  const kw::World& world = kw::CurrentWorld();
  const DWORD self = world.account.uin;
  if (s.discuss) {
    // Discussions have no role check here; the one limit is on acting against oneself.
    if (item != "SendMsg" && item != "ViewInfo" && s.uin == self) return "the member is the own account";
    return {};
  }
  const kw::WorldGroup* group = nullptr;
  for (const auto& g : world.groups)
    if (g.uin == s.gid) group = &g;
  if (!group) return "no such group";
  const kw::WorldMember* target = group->FindMember(s.uin);
  if (!target) return "not a member";
  const kw::WorldMember* me = group->FindMember(self);
  // An own account that is not in the group counts as a plain member and so manages nobody.
  const kw::GroupRole myRole = me ? me->role : kw::GroupRole::Member;
  // An owner manages everyone, an admin plain members only: an admin acting on another admin or on
  // the owner is refused with the admin's role as the reason.
  const bool manages = myRole == kw::GroupRole::Owner ||
                       (myRole == kw::GroupRole::Admin && target->role == kw::GroupRole::Member);
  const std::string role = std::string("role ") + kw::GroupRoleName(myRole);
  if (item == "Remove") {
    // Comes before the role check, because an owner who picks himself would pass it.
    if (s.uin == self) return "the member is the own account";
    return manages ? std::string() : role;
  }
  // One's own card may be changed in any role.
  if (item == "ModifyCardInfo") return s.uin == self || manages ? std::string() : role;
  if (item == "SendMsg" || item == "ViewInfo") return {};
  // What is left, such as AddFriend, Sheild and Impeach, needs no role but makes no sense on
  // oneself.
  return s.uin == self ? "the member is the own account" : std::string();
}

}  // namespace

CGroupMemMenuHelper::CGroupMemMenuHelper() = default;
CGroupMemMenuHelper::~CGroupMemMenuHelper() = default;

// The setters touch m_state alone, so a change shows at the next TrackPopupMenu and not in a menu
// already tracked.
void CGroupMemMenuHelper::SetSourceFrameType(DWORD type) { m_state.sourceFrameType = type; }
void CGroupMemMenuHelper::SetUin(DWORD uin) { m_state.uin = uin; }
void CGroupMemMenuHelper::SetGid(DWORD groupUin) { m_state.gid = groupUin; }
void CGroupMemMenuHelper::SetDiscuss(BOOL discuss) { m_state.discuss = discuss; }
void CGroupMemMenuHelper::SetDiscussId(DWORD discussId) { m_state.discussId = discussId; }
void CGroupMemMenuHelper::SetRemoveEnable(BOOL enable) { m_state.removeEnable = enable; }
void CGroupMemMenuHelper::SetModifyCardInfoEnable(BOOL enable) { m_state.modifyCardEnable = enable; }
void CGroupMemMenuHelper::SetSheildEnable(BOOL enable) { m_state.sheildEnable = enable; }
void CGroupMemMenuHelper::SetFrame(IUnknown* frame) { m_state.frame = frame; }
void CGroupMemMenuHelper::SetSendMsgReportId(LPCWSTR id) { m_state.sendMsgReportId = id; }
void CGroupMemMenuHelper::SetViewInfoReportId(LPCWSTR id) { m_state.viewInfoReportId = id; }
void CGroupMemMenuHelper::SetAddFriendReportId(LPCWSTR id) { m_state.addFriendReportId = id; }
void CGroupMemMenuHelper::SetRemoveReportId(LPCWSTR id) { m_state.removeReportId = id; }
void CGroupMemMenuHelper::SetSheildReportId(LPCWSTR id) { m_state.sheildReportId = id; }
void CGroupMemMenuHelper::SetModifyCardReportId(LPCWSTR id) { m_state.modifyCardReportId = id; }
void CGroupMemMenuHelper::SetImpeachReportId(LPCWSTR id) { m_state.impeachReportId = id; }

// Returns at once without waiting for a choice, and ignores its first argument.
HRESULT CGroupMemMenuHelper::TrackPopupMenu(IUnknown*, POINT pt) {
  const State& s = m_state;
  kw::JournalAppend("memmenu", "track " + std::to_string(pt.x) + " " + std::to_string(pt.y) +
                                   " {sourceFrameType:" + std::to_string(s.sourceFrameType) +
                                   ", uin:" + std::to_string(s.uin) + ", gid:" + std::to_string(s.gid) +
                                   ", discuss:" + std::to_string(s.discuss) + ", discussId:" +
                                   std::to_string(s.discussId) + ", removeEnable:" + std::to_string(s.removeEnable) +
                                   ", modifyCardInfoEnable:" + std::to_string(s.modifyCardEnable) +
                                   ", sheildEnable:" + std::to_string(s.sheildEnable) +
                                   ", frame:" + (s.frame ? "window" : "null") + "}");
  for (const Item& item : ItemsOf(s))
    kw::JournalAppend("memmenu", std::string("  ") + item.name + " reportId=" + Quote(*item.reportId));
  // A copy, so the choice can come after this helper has changed or gone.
  Tracked() = s;
  return S_OK;
}

namespace kw::trellis {

// A menu serves one choice. Even a name it does not offer uses it up, and a second call then
// answers "memmenu.none" until another menu is tracked.
std::string ChooseMemberMenuItem(std::u16string_view item) {
  std::optional<CGroupMemMenuHelper::State> tracked = std::move(Tracked());
  // Moving from an optional leaves it holding a moved-from value, so the slot has to be emptied
  // explicitly.
  Tracked().reset();
  const std::string name = Util::Convert::WSToUtf8(item);
  bool offered = false;
  if (tracked)
    for (const Item& i : ItemsOf(*tracked)) offered = offered || name == i.name;
  // Without a tracked menu offered stays false, so the code below this block can count on tracked
  // having a value.
  if (!offered) {
    kw::JournalAppend("memmenu.none", name);
    return "memmenu.none " + name;
  }
  const std::string why = Refusal(name, *tracked);
  const std::string category = why.empty() ? "memmenu.action" : "memmenu.refused";
  // A refused choice reads for example "memmenu.refused Remove group 10 member 20: the member is
  // the own account".
  const std::string text = name + " " + Target(*tracked) + (why.empty() ? std::string() : ": " + why);
  kw::JournalAppend(category, text);
  return category + " " + text;
}

}  // namespace kw::trellis
