// The group setting menu: its items by role and grade, what each item does, and leaving the group
// with its confirmation, the quit result and the boxes that tell how it went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/Advisor/GroupSettingMenuAdvisor.h"
#include "Include/IGroupToolbarReport.h"
#include "kw/basalt/World.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupSettingCalls.h"
#include "kw/rbutil/Misc.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuMenuHost.h"
#include "support/CountingToolbarReport.h"
#include "support/ChatWorld.h"
#include "support/FakeManagementServices.h"
#include "support/ServiceFakes.h"
#include "support/ReportRecorder.h"

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;

// Keeps exactly one owner in the group: Ann owns it unless the account does, and then she is an
// admin. levelFlag goes into dwLevelFlag, which the tests below use as the group's grade.
bool InstallWorld(kw::GroupRole role, DWORD levelFlag = 0) {
  return kw::WorldBuilder()
      .Account(kSelf, u"Me")
      .Group(kGroup, 100001, u"Hikers")
      .GroupField(u"dwLevelFlag", levelFlag)
      .Member(10003, role == kw::GroupRole::Owner ? kw::GroupRole::Admin : kw::GroupRole::Owner, u"Ann")
      .Member(kSelf, role, u"Me")
      .Install();
}

using fakes::RecordingReportExt;

// Tests make an advisor for kGroup, choose items from the menu it builds, and read what happened
// from the journal, the message boxes and the fake services. Each test starts as a plain member in
// a group of grade 0.
class SettingMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(InstallWorld(kw::GroupRole::Member));
    ASSERT_EQ(chatworld::StartChatFrameComponent(), S_OK);
    for (const char16_t* key : {u"CF_EXITGROUP_TIPS", u"CF_MESSAGE_TITLE", u"CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW",
                                u"CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW_ADM", u"CF_GROUPTOPTOOLBAR_SETTING_SUBMSGSETTING",
                                u"CF_GROUPTOPTOOLBAR_VIEWSETTING"})
      kw::SetBundleString(std::u16string(u"platform:") + key, key);
    // These texts hold placeholders instead of their own key, so the tests can check that the
    // advisor fills them in.
    kw::SetBundleString(u"platform:CF_EXITGROUP_FAIL", u"Could not leave $GROUPNAME$");
    // $GROUPUIN$ is filled with the group code 100001, not with the group number 5001, as the
    // leave test expects.
    kw::SetBundleString(u"platform:MainPanel_Menu_E7", u"You left $GROUPNAME$ ($GROUPUIN$)");
    kw::SetBundleString(u"platform:MxVip_VipURL_Para", u"https://vip.tessel.invalid/?w=$WHERE$&p=$PARA$");
  }
  void TearDown() override { kw::ResetPlatform(); }

  static ComPtr<IVuMenu> NewMenu() {
    ComPtr<IVuMenu> menu;
    EXPECT_EQ(Util::Vu::CreateObject(IVuMenu::iid, IVuMenu::iid, menu.put_void()), S_OK);
    if (menu) menu->Create(nullptr, 0);
    return menu;
  }
  // Each item's name ("-" a separator, "sub:" and the text key's text for a submenu item).
  static std::vector<std::string> Names(IUnknown* menu) {
    std::vector<std::string> out;
    for (const auto& item : kw::vu::CoreOf(menu)->Children()) {
      auto* c = kw::vu::CoreOf(item.get());
      if (c->Prop("separator").value_or("0") == "1")
        out.push_back("-");
      else if (c->Name().empty())
        out.push_back("sub:" + c->Prop("text").value_or(""));
      else
        out.push_back(Util::Convert::WSToUtf8(c->Name()));
    }
    return out;
  }
  // The advisor belongs to the caller and outlives the menu made here, which lets a test deliver a
  // late result, such as that of a quit request, after the choice.
  static int Choose(CGroupSettingMenuAdvisor& advisor, std::u16string_view item) {
    ComPtr<IVuMenu> menu = NewMenu();
    advisor.BuildMenu(menu.get());
    menu->TrackPopup(nullptr, 0, 0);
    return kw::vu::ChooseMenuItem(item);
  }
};

// The items that start the menu for every role.
const std::vector<std::string> kHead = {"IDM_TOPTOOLBAR_GROUPSETTING_VIEWGROUPINFO",
                                        "IDM_TOPTOOLBAR_GROUPSETTING_UPDATEGROUPINFO", "-",
                                        "IDM_TOPTOOLBAR_GROUPSETTING_MODIFYCARDINFO"};

// The first list is taken by value, so joining onto kHead leaves kHead unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SettingMenuTest, ItemsByRoleAndGrade) {
  const std::vector<std::string> subs = {"sub:\"CF_GROUPTOPTOOLBAR_SETTING_SUBMSGSETTING\"",
                                         "sub:\"CF_GROUPTOPTOOLBAR_VIEWSETTING\"", "-"};
  const std::string head = "IDM_TOPTOOLBAR_GROUPSETTING_CHANGEGROUPHEAD";
  const std::string manage = "IDM_TOPTOOLBAR_GROUPSETTING_MEMBERMANGER";
  const std::string shift = "IDM_TOPTOOLBAR_GROUPSETTING_SHIFTGROUP";
  const std::string develop = "IDM_TOPTOOLBAR_GROUPSETTING_DEVELOPGROUP";
  const std::string exitItem = "IDM_TOPTOOLBAR_GROUPSETTING_EXITGROUP";
  const std::string dismiss = "IDM_TOPTOOLBAR_GROUPSETTING_DISMISSGROUP";
  struct Row {
    kw::GroupRole role;
    DWORD grade;
    std::vector<std::string> items;
  };
  // Admins and owners also get the group head and member items. Just the owner gets shift and
  // dismiss, and dismiss replaces exit. The develop item depends on grade and role together: grade
  // 2 hides it from an admin but still shows it to the owner, who loses it at grade 3.
  const Row rows[] = {
      {kw::GroupRole::Member, 0, Join(Join(kHead, subs), {develop, exitItem})},
      {kw::GroupRole::Member, 1, Join(Join(kHead, subs), {exitItem})},
      {kw::GroupRole::Admin, 0, Join(Join(Join(kHead, {head}), subs), {manage, develop, exitItem})},
      {kw::GroupRole::Admin, 2, Join(Join(Join(kHead, {head}), subs), {manage, exitItem})},
      {kw::GroupRole::Owner, 2, Join(Join(Join(kHead, {head}), subs), {manage, shift, develop, dismiss})},
      {kw::GroupRole::Owner, 3, Join(Join(Join(kHead, {head}), subs), {manage, shift, dismiss})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(row.role)) + " grade " + std::to_string(row.grade));
    ASSERT_TRUE(InstallWorld(row.role, row.grade));
    auto advisor = MakeGroupSettingMenuAdvisor(kGroup);
    ASSERT_TRUE(advisor);
    ComPtr<IVuMenu> menu = NewMenu();
    EXPECT_EQ(advisor->BuildMenu(menu.get()), S_OK);
    EXPECT_EQ(Names(menu.get()), row.items);
  }
}

TEST_F(SettingMenuTest, ViewTextAndDevelopmentPageFollowTheRole) {
  struct Row {
    kw::GroupRole role;
    DWORD flags;
    const char* text;
    DWORD where;
  };
  // Owner and admin share the view text but not the page: an admin gets 541 like a member, and the
  // owner gets 522. An owner whose own contact has bit 4 set gets 516.
  const Row rows[] = {{kw::GroupRole::Member, 0, "CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW", 541},
                      {kw::GroupRole::Admin, 0, "CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW_ADM", 541},
                      {kw::GroupRole::Owner, 0, "CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW_ADM", 522},
                      {kw::GroupRole::Owner, 1u << 4, "CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW_ADM", 516}};
  for (const Row& row : rows) {
    ASSERT_TRUE(InstallWorld(row.role));
    // Set after the world is installed, and on the account's own contact, not on the group.
    kw::SetContactFlags(kSelf, row.flags);
    auto advisor = MakeGroupSettingMenuAdvisor(kGroup);
    CKwBSTR text;
    advisor->GetViewInfoText(text.put());
    // Both sides are turned into UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(Util::Convert::WSToUtf8(text.View()), Util::Convert::WSToUtf8(Util::Convert::Utf8ToWS(row.text).View()));
    EXPECT_EQ(advisor->GetVipPageWhere(), row.where);
    kw::JournalClear();
    advisor->OnDevelopGroup(nullptr);
    EXPECT_EQ(kw::JournalLines("url.openwnd").size(), 1u);
    // For an owner without the flag this looks for "w=522&p=100001": the page number fills $WHERE$
    // and the group code fills $PARA$.
    EXPECT_NE(kw::JournalLines("url.openwnd")[0].find("w=" + std::to_string(row.where) + "&p=100001"),
              std::string::npos);
    // A window of its own, 640 wide and 525 high, with the VIP head icon.
    EXPECT_NE(kw::JournalLines("url.openwnd")[0].find(" level 7 size 640x525 title "), std::string::npos)
        << kw::JournalLines("url.openwnd")[0];
    EXPECT_TRUE(kw::JournalLines("url.openwnd")[0].ends_with("icon \"sysres:vip\\vip_head.png\""))
        << kw::JournalLines("url.openwnd")[0];
  }
}

TEST_F(SettingMenuTest, NoServiceNoAdvisor) {
  fakes::MapMissingService(IKwGroupListService::iid);
  EXPECT_FALSE(MakeGroupSettingMenuAdvisor(kGroup));
  // The reset brings the service back but drops the world, so the world is installed again. The
  // next failure is then due to the group number alone.
  kw::ResetPlatform();
  ASSERT_TRUE(InstallWorld(kw::GroupRole::Member));
  EXPECT_FALSE(MakeGroupSettingMenuAdvisor(5999)) << "a group the service refuses";
}

using fakes::CountingToolbarReport;

TEST_F(SettingMenuTest, HandlersOpenTheirPages) {
  // The owner's menu holds each item in the table. Exit is not among an owner's items and has a
  // test of its own.
  ASSERT_TRUE(InstallWorld(kw::GroupRole::Owner));
  auto config = fakes::InstallService<fakes::FakeGroupConfigFrameMgr, IGroupConfigFrameMgr>();
  auto heads = fakes::InstallService<fakes::FakeCustomGroupHeadWndMgr, ICustomGroupHeadWndMgr>();
  auto report = fakes::InstallService<CountingToolbarReport, IGroupToolbarReport>();
  auto advisor = MakeGroupSettingMenuAdvisor(kGroup);
  struct Row {
    const char16_t* item;
    std::vector<std::string> journal;  // lines of the categories below
    int page;                          // settings window page, 0 none
    std::vector<std::string> counts;   // the click counted, by group code
  };
  // Shift and dismiss jump to a web page and count no click. Changing the group head counts under
  // the same number as editing the card, 13. For the update item the order matters too: the list
  // is refreshed before the group is updated.
  const Row rows[] = {
      {u"IDM_TOPTOOLBAR_GROUPSETTING_VIEWGROUPINFO", {}, 1, {"100001:11"}},
      {u"IDM_TOPTOOLBAR_GROUPSETTING_UPDATEGROUPINFO", {"grouplist.refresh", "group.update 5001"}, 0, {"100001:12"}},
      {u"IDM_TOPTOOLBAR_GROUPSETTING_MODIFYCARDINFO", {}, 3, {"100001:13"}},
      {u"IDM_TOPTOOLBAR_GROUPSETTING_MEMBERMANGER", {}, 2, {"100001:14"}},
      {u"IDM_TOPTOOLBAR_GROUPSETTING_SHIFTGROUP", {"url.jump 5001 8"}, 0, {}},
      {u"IDM_TOPTOOLBAR_GROUPSETTING_DISMISSGROUP", {"url.jump 5001 9"}, 0, {}},
      {u"IDM_TOPTOOLBAR_GROUPSETTING_CHANGEGROUPHEAD", {}, 0, {"100001:13"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row.item));
    kw::JournalClear();
    report->counts.clear();
    // The fake keeps its requests across rows, so each row compares with the size before its own
    // click.
    const size_t before = config->Requests().size();
    EXPECT_EQ(Choose(*advisor, row.item), 1);
    EXPECT_EQ(report->counts, row.counts);
    std::vector<std::string> lines;
    // Other journal lines, such as those from tracking the menu, are left out so that the order of
    // the listed ones can be compared exactly.
    for (const auto& l : kw::JournalLines())
      if (l.starts_with("grouplist.") || l.starts_with("group.") || l.starts_with("url.jump")) lines.push_back(l);
    EXPECT_EQ(lines, row.journal);
    if (row.page) {
      ASSERT_EQ(config->Requests().size(), before + 1);
      EXPECT_EQ(config->Requests().back().page, row.page);
      EXPECT_EQ(config->Requests().back().groupUin, kGroup);
      EXPECT_EQ(config->Requests().back().mode, 1);
    } else {
      EXPECT_EQ(config->Requests().size(), before);
    }
  }
  // Checked once after all rows, so it also shows that no other item opened the head window.
  EXPECT_EQ(heads->Calls(), std::vector<std::string>{"ShowWnd(5001, none) new window shown with none"});
}

TEST_F(SettingMenuTest, ActionsCheckTheRoleWhenTheyRun) {
  ASSERT_TRUE(InstallWorld(kw::GroupRole::Owner));
  auto config = fakes::InstallService<fakes::FakeGroupConfigFrameMgr, IGroupConfigFrameMgr>();
  auto advisor = MakeGroupSettingMenuAdvisor(kGroup);
  ComPtr<IVuMenu> menu = NewMenu();
  advisor->BuildMenu(menu.get());
  // The menu and the advisor were both made while the account was the owner. The items are
  // therefore still there, and a role remembered from that time would wrongly let the actions
  // through.
  ASSERT_TRUE(InstallWorld(kw::GroupRole::Member));  // demoted while the menu was open
  kw::JournalClear();
  for (const char16_t* item : {u"IDM_TOPTOOLBAR_GROUPSETTING_MEMBERMANGER", u"IDM_TOPTOOLBAR_GROUPSETTING_SHIFTGROUP",
                               u"IDM_TOPTOOLBAR_GROUPSETTING_DISMISSGROUP"}) {
    menu->TrackPopup(nullptr, 0, 0);
    // The choice itself succeeds because the old menu still offers the item; the refusal has to
    // come from the handler.
    EXPECT_EQ(kw::vu::ChooseMenuItem(item), 1);
  }
  EXPECT_TRUE(config->Requests().empty());
  EXPECT_TRUE(kw::JournalLines("url.jump").empty());
}

TEST_F(SettingMenuTest, LeavingTheGroup) {
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  auto ext = kw::MakeObject<RecordingReportExt>();
  kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, ext.get());
  struct Row {
    const char* name;
    // The scripted button in the question box: 1 is OK and 2 is Cancel, as in Windows.
    int answer;
    // What the quit request returns at once; the result below arrives later and separately.
    HRESULT refusal;
    bool answerQuit;
    DWORD result;
    std::vector<std::string> boxes;
    std::vector<UINT> styles;  // the question asks OK or Cancel; a failure warns; the leave informs
    std::string report;
    size_t quits;
  };
  // The report id follows the answer to the question, not the outcome, so all three OK rows share
  // one. 0xFFFFFFFE is -2 as a signed number and counts as having left, while 0 counts as a
  // failure. The style 0x41 is MB_OKCANCEL (1) plus MB_ICONINFORMATION (0x40), and 0x30 is
  // MB_ICONWARNING.
  const Row rows[] = {
      {"cancel", 2, S_OK, false, 0, {"CF_MESSAGE_TITLE: CF_EXITGROUP_TIPS"}, {0x41}, "C1AFED0B-DF78-4992-BD05-13B0C7665CE3", 0},
      {"refused at once", 1, E_FAIL, false, 0,
       {"CF_MESSAGE_TITLE: CF_EXITGROUP_TIPS", "CF_MESSAGE_TITLE: Could not leave Hikers"}, {0x41, 0x30},
       "F5AEBBA3-9593-4E97-BFF1-5FB08EEE6C68", 1},
      {"result 0", 1, S_OK, true, 0,
       {"CF_MESSAGE_TITLE: CF_EXITGROUP_TIPS", "CF_MESSAGE_TITLE: Could not leave Hikers"}, {0x41, 0x30},
       "F5AEBBA3-9593-4E97-BFF1-5FB08EEE6C68", 1},
      {"result -2", 1, S_OK, true, 0xFFFFFFFE,
       {"CF_MESSAGE_TITLE: CF_EXITGROUP_TIPS", "CF_MESSAGE_TITLE: You left Hikers (100001)"}, {0x41, 0x40},
       "F5AEBBA3-9593-4E97-BFF1-5FB08EEE6C68", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The advisor has to stay alive until the result is delivered, because it is the one that
    // shows the closing box.
    auto advisor = MakeGroupSettingMenuAdvisor(kGroup);
    kw::JournalClear();
    ext->ids.clear();
    // Scripted before the choice, since the question is asked and answered while the handler runs.
    kw::ScriptMessageBoxAnswers({row.answer});
    // Set in every row, so that the refusal of the second row does not carry over into the later
    // ones.
    kw::ScriptGroupQuitRefusal(row.refusal);
    const size_t before = kw::MessageBoxes().size();
    EXPECT_EQ(Choose(*advisor, u"IDM_TOPTOOLBAR_GROUPSETTING_EXITGROUP"), 1);
    // One waiting request takes the answer. The cancelled and refused rows skip this, as they
    // leave no request waiting.
    if (row.answerQuit) { EXPECT_EQ(kw::AnswerGroupQuit(row.result), 1u); }
    EXPECT_EQ(kw::JournalLines("msgbox"), row.boxes);
    std::vector<UINT> styles;
    // The list of boxes grows over the whole test, so reading starts at this row's first one.
    for (size_t i = before; i < kw::MessageBoxes().size(); ++i) styles.push_back(kw::MessageBoxes()[i].flags);
    EXPECT_EQ(styles, row.styles);
    EXPECT_EQ(ext->ids, std::vector<std::string>{row.report});
    EXPECT_EQ(kw::JournalLines("group.quit").size(), row.quits);
  }
  // A result arriving after the advisor went is answered by the adapter alone.
  {
    // The inner scope destroys the advisor while its quit request is still waiting. The refusal
    // left by the last row is S_OK, so the request does go out.
    auto advisor = MakeGroupSettingMenuAdvisor(kGroup);
    kw::ScriptMessageBoxAnswers({1});
    Choose(*advisor, u"IDM_TOPTOOLBAR_GROUPSETTING_EXITGROUP");
  }
  kw::JournalClear();
  // The request is still there to be answered, so the count is 1 although nobody is left to show a
  // box.
  EXPECT_EQ(kw::AnswerGroupQuit(0xFFFFFFFE), 1u);
  EXPECT_TRUE(kw::JournalLines("msgbox").empty());
  kw::GetHostCore()->UnregisterSink(IKwDataReportExt::iid, ext.get());
}

TEST_F(SettingMenuTest, GroupZeroMakesViewUpdateAndExitNoOps) {
  // Built directly and never given a group, because the factory used elsewhere returns nothing for
  // a group the service refuses.
  CGroupMemberSettingMenuAdvisor advisor;
  kw::JournalClear();
  advisor.OnViewGroupInfo(nullptr);
  advisor.OnUpdateGroupInfo(nullptr);
  // Even the confirmation must not appear, since a message box would leave a line in the journal.
  advisor.OnGroupEixt(nullptr);
  EXPECT_TRUE(kw::JournalLines().empty());
}

}  // namespace
