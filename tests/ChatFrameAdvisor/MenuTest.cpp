// The view-setting menu (side bar and top-most items), submenus, and the member context menus of
// group and discussion members with the rights their actions check when they run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/Advisor/GroupMemberMenu.h"
#include "ChatFrame/Group/Advisor/GroupViewSettingMenuAdvisor.h"
#include "Include/IGroupToolbarReport.h"
#include "support/CountingToolbarReport.h"
#include "support/ServiceFakes.h"
#include "support/ChatWorld.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/plinth/Cursor.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/trellis/GroupMemMenuHelper.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMenuHost.h"
#include "kw/vu/VuWindow.h"

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10001;
// The number the calls take. The group's code, 100001, is a separate value given when the world is
// installed.
constexpr DWORD kGroup = 5001;
constexpr DWORD kDiscuss = 7001;

// The own account is a plain member of kGroup unless selfRole says otherwise.
bool InstallWorld(kw::GroupRole selfRole) {
  // Ann's role depends on selfRole so that the group has exactly one owner: with selfRole Owner
  // she is an Admin, otherwise she is the Owner. Bob is a plain member in both cases.
  return kw::WorldBuilder()
      .Account(kSelf, u"Me")
      .Group(kGroup, 100001, u"Hikers")
      .Member(10003, selfRole == kw::GroupRole::Owner ? kw::GroupRole::Admin : kw::GroupRole::Owner, u"Ann")
      .Member(kSelf, selfRole, u"Me")
      .Member(10002, kw::GroupRole::Member, u"Bob")
      .Discussion(kDiscuss, u"Weekend", {kSelf, 10002})
      .Install();
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears whatever an earlier test left behind, and must come before the world and the strings
    // are installed.
    kw::ResetPlatform();
    // A fatal failure in SetUp keeps the test body from running against a half-built world.
    ASSERT_TRUE(InstallWorld(kw::GroupRole::Member));
    ASSERT_EQ(chatworld::StartChatFrameComponent(), S_OK);
    // The menu items take their text from these two entries, and the expected strings below quote
    // them.
    kw::SetBundleString(u"platform:CF_GROUPTOPTOOLBAR_SETTING_SUBBAR", u"Side bar");
    kw::SetBundleString(u"platform:CF_GROUPTOPTOOLBAR_SETTING_SUBFOREMOST", u"Always on top");
  }
  void TearDown() override { kw::ResetPlatform(); }

  // Returns a null pointer when creation fails. The check is the non-fatal kind because a fatal
  // one cannot be used in a function that returns a value.
  static ComPtr<IVuMenu> NewMenu() {
    ComPtr<IVuMenu> menu;
    EXPECT_EQ(Util::Vu::CreateObject(IVuMenu::iid, IVuMenu::iid, menu.put_void()), S_OK);
    if (menu) menu->Create(nullptr, 0);
    return menu;
  }
  // Each item as "name checked reportId text".
  static std::vector<std::string> Items(IVuMenu* menu) {
    // Walks the direct children only, so the contents of a submenu are not listed. A missing
    // property is shown as "-", and string properties keep their quotes, as in 420 1
    // "GroupToolbarMenuItem_ShowRight" "Side bar".
    std::vector<std::string> out;
    for (const auto& item : kw::vu::CoreOf(menu)->Children()) {
      auto* c = kw::vu::CoreOf(item.get());
      out.push_back(Util::Convert::WSToUtf8(c->Name()) + " " + c->Prop("checked").value_or("-") + " " +
                    c->Prop("reportId").value_or("-") + " " + c->Prop("text").value_or("-"));
    }
    return out;
  }
  // Null while the group has no window, so a test that dereferences the result has to open the
  // window first.
  static ComPtr<IVuWindow> Window() {
    ComPtr<IVuElement> frame = Util::ChatSession::GetChatSessionMainWnd(kGroup, 1);
    return frame ? frame.query<IVuWindow>() : nullptr;
  }
};

TEST_F(MenuTest, ViewSettingItemsFollowTheWindow) {
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  struct Row {
    bool hideSidebar;
    BOOL topMost;
    std::vector<std::string> items;
  };
  // The two marks run in opposite senses: item 420 is checked while the side bar is shown, so
  // hideSidebar true gives 0, whereas item 421 follows topMost directly.
  const Row rows[] = {
      {false, FALSE,
       {"420 1 \"GroupToolbarMenuItem_ShowRight\" \"Side bar\"",
        "421 0 \"GroupToolbarMenuItem_TopMost\" \"Always on top\""}},
      {true, TRUE,
       {"420 0 \"GroupToolbarMenuItem_ShowRight\" \"Side bar\"",
        "421 1 \"GroupToolbarMenuItem_TopMost\" \"Always on top\""}},
  };
  for (const Row& row : rows) {
    ComPtr<IKwData> data;
    Util::Data::CreateKwData(data.put());
    // The window's own state, which the menu reads back (166 toggles the side bar).
    if (row.hideSidebar) Util::ChatSession::ChatFrameEvent(kGroup, 1, 166, data.get());
    // Set in every row, so nothing carries over from the row before.
    Window()->SetTopMost(row.topMost);
    CGroupViewSettingMenuAdvisor advisor;
    advisor.SetGroupUin(kGroup);
    ComPtr<IVuMenu> menu = NewMenu();
    EXPECT_EQ(advisor.BuildMenu(menu.get()), S_OK);
    EXPECT_EQ(Items(menu.get()), row.items);
    // The event toggles and does not set, so a second one brings the side bar back and each row
    // starts with it shown.
    if (row.hideSidebar) Util::ChatSession::ChatFrameEvent(kGroup, 1, 166, data.get());
  }
}

// The window may answer the side-bar query with a BOOL, a DWORD or an INT; the mark follows it in each.
TEST_F(MenuTest, SideBarMarkReadsTheWindowsAnswerInEveryKind) {
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  const kw::chatframe::FlagKind kinds[] = {kw::chatframe::FlagKind::DWord, kw::chatframe::FlagKind::Bool,
                                           kw::chatframe::FlagKind::Int};
  for (kw::chatframe::FlagKind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Changes the type of the window's answer, while the shown or hidden state stays as it was.
    kw::chatframe::SetSidebarStateKind(kind);
    for (bool hidden : {false, true}) {
      ComPtr<IKwData> data;
      Util::Data::CreateKwData(data.put());
      if (hidden) Util::ChatSession::ChatFrameEvent(kGroup, 1, 166, data.get());
      CGroupViewSettingMenuAdvisor advisor;
      advisor.SetGroupUin(kGroup);
      ComPtr<IVuMenu> menu = NewMenu();
      EXPECT_EQ(advisor.BuildMenu(menu.get()), S_OK);
      // The side-bar item comes first in the menu. Not hidden gives "420 1" and hidden gives "420
      // 0", whatever the kind.
      EXPECT_EQ(Items(menu.get()).front(),
                std::string("420 ") + (hidden ? "0" : "1") + " \"GroupToolbarMenuItem_ShowRight\" \"Side bar\"");
      // Without this second toggle the next kind would begin its "not hidden" pass with the side
      // bar still hidden, and would read 0 where 1 is expected.
      if (hidden) Util::ChatSession::ChatFrameEvent(kGroup, 1, 166, data.get());
    }
  }
}

TEST_F(MenuTest, ViewSettingNeedsMenuAndGroup) {
  CGroupViewSettingMenuAdvisor advisor;
  // A null menu gives S_OK even though no group has been set yet, so the menu is tested before the
  // group.
  EXPECT_EQ(advisor.BuildMenu(nullptr), S_OK);
  ComPtr<IVuMenu> menu = NewMenu();
  // With a menu but no group the build fails before adding an item, which is why the same menu can
  // be used again below.
  EXPECT_EQ(advisor.BuildMenu(menu.get()), E_FAIL);
  EXPECT_TRUE(Items(menu.get()).empty());
  // No window: the top-most mark is clear and choosing it changes nothing.
  advisor.SetGroupUin(kGroup);
  EXPECT_EQ(advisor.BuildMenu(menu.get()), S_OK);
  EXPECT_EQ(Items(menu.get()).back(), "421 0 \"GroupToolbarMenuItem_TopMost\" \"Always on top\"");
  // ChooseMenuItem is given only an item name, so the menu has to be tracked first.
  menu->TrackPopup(nullptr, 0, 0);
  // Choosing returns 1 here just as it does with a window open, so the empty journal is what
  // proves that nothing was changed.
  EXPECT_EQ(kw::vu::ChooseMenuItem(u"421"), 1);
  EXPECT_TRUE(kw::JournalLines("vu.window").empty());
}

TEST_F(MenuTest, ChoosingTopMostTogglesTheWindow) {
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  CGroupViewSettingMenuAdvisor advisor;
  advisor.SetGroupUin(kGroup);
  // The window starts out not top-most, so the first choice turns it on and the second turns it
  // off. The menu is rebuilt on each pass.
  for (BOOL expected : {TRUE, FALSE}) {
    ComPtr<IVuMenu> menu = NewMenu();
    advisor.BuildMenu(menu.get());
    menu->TrackPopup(nullptr, 0, 0);
    EXPECT_EQ(kw::vu::ChooseMenuItem(u"421"), 1);
    // Starts at the opposite of the expected value, so a GetTopMost that wrote nothing would fail
    // the comparison.
    BOOL topMost = !expected;
    Window()->GetTopMost(&topMost);
    EXPECT_EQ(topMost, expected);
  }
  ComPtr<IVuMenu> menu = NewMenu();
  advisor.BuildMenu(menu.get());
  menu->TrackPopup(nullptr, 0, 0);
  // Drops the lines from opening the window and from the earlier choices, because the comparison
  // below is against the complete list.
  kw::JournalClear();
  EXPECT_EQ(kw::vu::ChooseMenuItem(u"420"), 1);
  // The event carries the chosen item's record, here its name "420".
  EXPECT_EQ(kw::JournalLines("chatframe.event"), std::vector<std::string>{"view 166 {name:\"420\"}"});
  // Without the item's record the window still hears the toggle, with an empty one.
  kw::JournalClear();
  advisor.OnShowSidebar(nullptr);
  EXPECT_EQ(kw::JournalLines("chatframe.event"), std::vector<std::string>{"view 166 {}"});
}

TEST_F(MenuTest, SubmenuOfAFailingAdvisorIsLeftOut) {
  ComPtr<IVuMenu> menu = NewMenu();
  // It has no group, so its BuildMenu returns E_FAIL. AppendSubMenu passes that result on and
  // leaves no empty "view" entry in the parent.
  CGroupViewSettingMenuAdvisor noGroup;
  EXPECT_EQ(AppendSubMenu(menu.get(), {u"view", u"CF_GROUPTOPTOOLBAR_SETTING_SUBBAR"}, noGroup), E_FAIL);
  EXPECT_TRUE(Items(menu.get()).empty());
  CGroupViewSettingMenuAdvisor advisor;
  advisor.SetGroupUin(kGroup);
  // The pair holds the item's name and the key of its text. The key is given without the
  // "platform:" prefix it was stored under, and still resolves to "Side bar".
  EXPECT_EQ(AppendSubMenu(menu.get(), {u"view", u"CF_GROUPTOPTOOLBAR_SETTING_SUBBAR"}, advisor), S_OK);
  kw::JournalClear();
  menu->TrackPopup(nullptr, 3, 4);
  // Tracking writes the whole tree to the journal, indented by depth, which shows the advisor's
  // items sitting under "view" and not beside it.
  EXPECT_EQ(kw::JournalLines("vu.menu"),
            (std::vector<std::string>{"track 3 4 [\"view\"]", "  \"view\" text=\"Side bar\"",
                                      "    \"420\" checked=1 reportId=\"GroupToolbarMenuItem_ShowRight\" text=\"Side bar\"",
                                      "    \"421\" checked=0 reportId=\"GroupToolbarMenuItem_TopMost\" text=\"Always on top\""}));
}

// A separator of the shared menu code is a separator and nothing else.
TEST_F(MenuTest, ASeparatorCarriesNothingElse) {
  ComPtr<IVuMenu> menu = NewMenu();
  ASSERT_EQ(AppendMenuSeparator(menu.get()), S_OK);
  // Compares the complete dump, so an extra property or a second item would fail the test.
  EXPECT_EQ(kw::vu::DumpTree(menu.get()), "Menu \"\"\n  MenuItem \"\" separator=1\n");
}

TEST_F(MenuTest, MemberMenusCarryTheirPropertySets) {
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  // Both menus are tracked at the cursor, hence "track 40 60" in the two records.
  kw::SetCursorPos(40, 60);
  EXPECT_TRUE(ShowGroupMemberMenu(kGroup, 10002));
  EXPECT_TRUE(ShowDiscussMemberMenu(kDiscuss, 10002));
  // The group record has gid 5001 and all three enable flags at 1, although the own account is
  // only a plain member. The discussion record has gid 0, its number in discussId and the flags at
  // 0, and its menu has no Sheild, ModifyCardInfo or Remove item. The report ids differ by prefix,
  // GroupMemMenuItem_ or DiscussMemMenuItem_.
  EXPECT_EQ(kw::JournalLines("memmenu"),
            (std::vector<std::string>{
                "track 40 60 {sourceFrameType:0, uin:10002, gid:5001, discuss:0, discussId:0, removeEnable:1, "
                "modifyCardInfoEnable:1, sheildEnable:1, frame:window}",
                "  SendMsg reportId=\"GroupMemMenuItem_SendMsg\"", "  ViewInfo reportId=\"GroupMemMenuItem_ViewInfo\"",
                "  AddFriend reportId=\"GroupMemMenuItem_AddFriend\"", "  Sheild reportId=\"GroupMemMenuItem_Sheild\"",
                "  ModifyCardInfo reportId=\"GroupMemMenuItem_ModifyCardInfo\"",
                "  Remove reportId=\"GroupMemMenuItem_Remove\"", "  Impeach reportId=\"GroupMemMenuItem_Impeach\"",
                "track 40 60 {sourceFrameType:0, uin:10002, gid:0, discuss:1, discussId:7001, removeEnable:0, "
                "modifyCardInfoEnable:0, sheildEnable:0, frame:null}",
                "  SendMsg reportId=\"DiscussMemMenuItem_SendMsg\"", "  ViewInfo reportId=\"DiscussMemMenuItem_ViewInfo\"",
                "  AddFriend reportId=\"DiscussMemMenuItem_AddFriend\"",
                "  Impeach reportId=\"DiscussMemMenuItem_Impeach\""}));
}

TEST_F(MenuTest, MemberActionsCheckTheRoleWhenTheyRun) {
  struct Row {
    kw::GroupRole roleAtAction;
    DWORD member;
    const char16_t* item;
    std::string result;
  };
  // The role at the end of a refusal is that of the own account. In the third row it is Admin,
  // which makes Ann, 10003, the Owner, and removing her is refused. A plain member may change the
  // own card, 10001, but not Bob's, and may send Bob a message.
  const Row rows[] = {
      {kw::GroupRole::Member, 10002, u"Remove", "memmenu.refused Remove group 5001 member 10002: role member"},
      {kw::GroupRole::Owner, 10002, u"Remove", "memmenu.action Remove group 5001 member 10002"},
      {kw::GroupRole::Admin, 10003, u"Remove", "memmenu.refused Remove group 5001 member 10003: role admin"},
      {kw::GroupRole::Member, 10002, u"ModifyCardInfo",
       "memmenu.refused ModifyCardInfo group 5001 member 10002: role member"},
      {kw::GroupRole::Member, kSelf, u"ModifyCardInfo", "memmenu.action ModifyCardInfo group 5001 member 10001"},
      {kw::GroupRole::Member, 10002, u"SendMsg", "memmenu.action SendMsg group 5001 member 10002"},
  };
  for (const Row& row : rows) {
    // Each pass leaves the role of its own row behind, such as Owner after the second, so the
    // world is put back to Member before the menu is shown.
    ASSERT_TRUE(InstallWorld(kw::GroupRole::Member));
    ShowGroupMemberMenu(kGroup, row.member);
    // The menu offered the item to everyone; the role that counts is the one when it runs.
    ASSERT_TRUE(InstallWorld(row.roleAtAction));
    EXPECT_EQ(kw::trellis::ChooseMemberMenuItem(row.item), row.result);
  }
  EXPECT_EQ(kw::trellis::ChooseMemberMenuItem(u"Remove"), "memmenu.none Remove") << "choosing closed the menu";
}

using fakes::CountingToolbarReport;

TEST_F(MenuTest, SettingMenuClicksAreCountedByGroupCode) {
  ReportGroupSettingMenuClick(kGroup, 7);  // no service: nothing happens
  // The returned pointer is kept so that the recorded counts can be read at the end.
  auto report = fakes::InstallService<CountingToolbarReport, IGroupToolbarReport>();
  ReportGroupSettingMenuClick(kGroup, 7);
  // No group 5999 exists in the world, so its click is counted under code 0.
  ReportGroupSettingMenuClick(5999, 3);
  // Group 5001 is reported by its code, 100001. It appears once although it was clicked twice,
  // because the first click came before the service was installed.
  EXPECT_EQ(report->counts, (std::vector<std::string>{"100001:7", "0:3"}));
}

}  // namespace
