// The message-setting menu (receive types, picture blocking, attend content) and the quick bar that
// pops it up and shows on its button whether messages or pictures are held back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/Advisor/GroupMsgConfigMenuAdvisor.h"
#include "ChatFrame/Group/MsgCtrl/AppGroupQuickbarLogic.h"
#include "Frame/PlatformCore.h"
#include "Include/IGroupToolbarReport.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupMsgSetting.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMenuHost.h"
#include "support/CountingToolbarReport.h"
#include "support/ServiceFakes.h"
#include "support/ReportRecorder.h"

// The module's COM class-object entry point, declared by hand so that SetUp can forward class
// requests from the test platform to it.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;
// A second group that is in the world as well, so an event for it is turned down because the bar
// belongs to kGroup, not because the group is unknown.
constexpr DWORD kOtherGroup = 5009;

// Replaces the world with one where the account is a plain member of kGroup, whose number is 5001
// and whose code is 100001. Tests call it again to start a row from another receive type or flag.
// It returns whether the install worked, so wrap it in ASSERT_TRUE; otherwise a row would run
// against the previous world.
bool InstallWorld(DWORD receiveType, bool forbidPic = false, bool saveToServer = false) {
  return kw::WorldBuilder()
      .Account(kSelf, u"Me")
      .Group(kGroup, 100001, u"Hikers")
      .MsgRecvType(receiveType)
      .GroupField(u"bForbidPic", DWORD(forbidPic ? 1 : 0))
      .GroupField(u"bSaveToServer", DWORD(saveToServer ? 1 : 0))
      .Member(kSelf, kw::GroupRole::Member, u"Me")
      .Group(kOtherGroup, 100009, u"Others")
      .Install();
}

using fakes::CountingToolbarReport;

using fakes::RecordingReportExt;

// Tests build a real menu through the advisor, choose items from it as a user would, and read the
// effects from the stored settings and the journal. Each test starts with receive type 1, pictures
// allowed and local saving.
class MsgConfigMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(InstallWorld(1));
    // Each text is set to its own key, so an expectation such as "MainPanel_Menu_T" shows which
    // string the code looked up, whatever the wording shown to users.
    for (const char16_t* key :
         {u"MainPanel_Menu_S", u"MainPanel_Menu_T", u"MainPanel_Menu_V", u"MainPanel_Menu_X", u"MainPanel_Menu_U",
          u"Menu_GroupPage_ForbidPic", u"Menu_GroupPage_AttendContent", u"CF_GROUPSETTYPENOTIP_TIP",
          u"CF_GROUPSETTYPENOTIP_TIP2", u"CF_GROUPSETTYPEFORBIDALLMSG_TIP", u"CF_GROUPSETTYPEFORBIDALLMSG_TIP2",
          u"CF_GROUPSETTYPESHOWMSGCOUNT_TIP", u"CF_GROUPSETTYPESHOWMSGCOUNT_TIP2", u"CF_GROUPFORBIDPIC_TIP",
          u"CF_NOTGROUPFORBIDPIC_TIP"})
      kw::SetBundleString(std::u16string(u"platform:") + key, key);
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  }
  void TearDown() override { kw::ResetPlatform(); }

  static ComPtr<IVuMenu> NewMenu() {
    ComPtr<IVuMenu> menu;
    // EXPECT is used because the ASSERT macros need a function returning void. A failure therefore
    // does not stop here, and the null test below keeps Create from being called on nothing.
    EXPECT_EQ(Util::Vu::CreateObject(IVuMenu::iid, IVuMenu::iid, menu.put_void()), S_OK);
    if (menu) menu->Create(nullptr, 0);
    return menu;
  }
  // Each item as "name checked enabled text" ("-" for a separator).
  static std::vector<std::string> Items(IUnknown* menu) {
    std::vector<std::string> out;
    for (const auto& item : kw::vu::CoreOf(menu)->Children()) {
      auto* c = kw::vu::CoreOf(item.get());
      // An item without the property counts as an ordinary one.
      if (c->Prop("separator").value_or("0") == "1") {
        out.push_back("-");
        continue;
      }
      // Properties come back as text, with strings in quotes and "-" for one that was not set. So
      // 416 1 - "MainPanel_Menu_T" is the item named 416, checked, with no enabled property. An
      // item without a name gives a line that begins with a space, as the picture and
      // attend-content items do.
      out.push_back(Util::Convert::WSToUtf8(c->Name()) + " " + c->Prop("checked").value_or("-") + " " +
                    c->Prop("enabled").value_or("-") + " " + c->Prop("text").value_or("-"));
    }
    return out;
  }
  static std::vector<std::string> Tips() { return kw::JournalLines("chattip.line"); }
  // Builds and tracks the advisor's menu, then chooses an item.
  static int Choose(CGroupMsgConfigMenuAdvisor& advisor, std::u16string_view item) {
    ComPtr<IVuMenu> menu = NewMenu();
    advisor.BuildMenu(menu.get());
    // ChooseMenuItem takes no menu argument and works on the tracked one, so the popup must be
    // tracked first. The local menu must also stay alive until the choice is made.
    menu->TrackPopup(nullptr, 0, 0);
    // The item is given by name, or as "#n" by position for items without a name. Positions start
    // at 1 and count separators: five receive types and a separator come first, so "#7" is the
    // picture switch and "#9" is attend content. The result is 1 for a choice that was made and 0
    // for a disabled item.
    return kw::vu::ChooseMenuItem(item);
  }
};

TEST_F(MsgConfigMenuTest, ItemsListReceiveTypesWithTheCurrentOneChecked) {
  struct Row {
    DWORD receiveType;
    bool forbidPic;
    std::vector<std::string> items;
  };
  // An item's name is its receive type plus 415: type 1 checks 416 and type 4 checks 419. The
  // display order is not numeric, since 416 comes before 415 and 419 before 418. The picture
  // item's check follows bForbidPic, and the last item is enabled for type 4 but not for type 1.
  const Row rows[] = {
      {1, false,
       {"416 1 - \"MainPanel_Menu_T\"", "415 0 - \"MainPanel_Menu_S\"", "417 0 - \"MainPanel_Menu_V\"",
        "419 0 - \"MainPanel_Menu_U\"", "418 0 - \"MainPanel_Menu_X\"", "-", " 0 - \"Menu_GroupPage_ForbidPic\"", "-",
        " 0 0 \"Menu_GroupPage_AttendContent\""}},
      {4, true,
       {"416 0 - \"MainPanel_Menu_T\"", "415 0 - \"MainPanel_Menu_S\"", "417 0 - \"MainPanel_Menu_V\"",
        "419 1 - \"MainPanel_Menu_U\"", "418 0 - \"MainPanel_Menu_X\"", "-", " 1 - \"Menu_GroupPage_ForbidPic\"", "-",
        " 0 1 \"Menu_GroupPage_AttendContent\""}},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(InstallWorld(row.receiveType, row.forbidPic));
    CGroupMsgConfigMenuAdvisor advisor;
    advisor.SetGroupUin(kGroup);
    ComPtr<IVuMenu> menu = NewMenu();
    EXPECT_EQ(advisor.BuildMenu(menu.get()), S_OK);
    EXPECT_EQ(Items(menu.get()), row.items);
  }
}

TEST_F(MsgConfigMenuTest, BuildNeedsMenuGroupAndService) {
  CGroupMsgConfigMenuAdvisor advisor;
  // No group is set yet, but the result is S_OK, so the null menu is tested before the group.
  EXPECT_EQ(advisor.BuildMenu(nullptr), S_OK);
  ComPtr<IVuMenu> menu = NewMenu();
  EXPECT_EQ(advisor.BuildMenu(menu.get()), E_FAIL);
  advisor.SetGroupUin(5999);  // not in the list
  EXPECT_EQ(advisor.BuildMenu(menu.get()), E_FAIL);
  advisor.SetGroupUin(kGroup);
  // From here a listed group fails too, because the service that would look it up is gone.
  fakes::MapMissingService(IKwGroupListService::iid);
  EXPECT_EQ(advisor.BuildMenu(menu.get()), E_FAIL);
  // Three failed builds used this same menu, and none of them may leave a partial list in it.
  EXPECT_TRUE(Items(menu.get()).empty());
  // Without the service the type reads as 0, which is also the real type behind item 415, so a
  // caller cannot tell the two apart by this value.
  EXPECT_EQ(advisor.GetReceiveType(), 0u);
}

TEST_F(MsgConfigMenuTest, ChoosingAReceiveTypeWritesItsTip) {
  struct Row {
    DWORD oldType;
    const char16_t* item;
    DWORD newType;
    std::vector<std::string> tips;
  };
  // The tip depends on the old type as well as the new one. In these rows, coming from 0 or 1
  // gives the plain key and coming from 2, 3 or 4 gives the TIP2 key: 0 to 4 writes
  // SHOWMSGCOUNT_TIP, while 2 to 4 writes SHOWMSGCOUNT_TIP2. Going to type 0 or 1 writes no tip.
  const Row rows[] = {
      {2, u"419", 4, {"group 5001 0 \"CF_GROUPSETTYPESHOWMSGCOUNT_TIP2\""}},
      {0, u"419", 4, {"group 5001 0 \"CF_GROUPSETTYPESHOWMSGCOUNT_TIP\""}},
      {1, u"417", 2, {"group 5001 0 \"CF_GROUPSETTYPENOTIP_TIP\""}},
      {3, u"417", 2, {"group 5001 0 \"CF_GROUPSETTYPENOTIP_TIP2\""}},
      {1, u"418", 3, {"group 5001 0 \"CF_GROUPSETTYPEFORBIDALLMSG_TIP\""}},
      {4, u"418", 3, {"group 5001 0 \"CF_GROUPSETTYPEFORBIDALLMSG_TIP2\""}},
      {3, u"416", 1, {}},
      {2, u"415", 0, {}},
      {4, u"419", 4, {}},  // already set: nothing changes
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row.item) + " from " + std::to_string(row.oldType));
    ASSERT_TRUE(InstallWorld(row.oldType));
    // Cleared after the world is installed, so the counts below cover just what the choice wrote.
    kw::JournalClear();
    CGroupMsgConfigMenuAdvisor advisor;
    advisor.SetGroupUin(kGroup);
    EXPECT_EQ(Choose(advisor, row.item), 1);
    // Read back through a separate object, so this checks the stored setting and not something the
    // advisor remembers.
    EXPECT_EQ(Util::Group::CMsgPrevent(kGroup).GetSelfConfigType(), row.newType);
    EXPECT_EQ(Tips(), row.tips);
    // A change is written exactly once, and choosing the current type writes nothing, though the
    // choice itself still counts as made.
    EXPECT_EQ(kw::JournalLines("group.recvtype").size(), row.oldType == row.newType ? 0u : 1u);
  }
}

TEST_F(MsgConfigMenuTest, ReceiveTypeIsSavedOnTheServerWhenTheGroupSaysSo) {
  for (bool server : {false, true}) {
    ASSERT_TRUE(InstallWorld(1, false, server));
    kw::JournalClear();
    CGroupMsgConfigMenuAdvisor advisor;
    advisor.SetGroupUin(kGroup);
    // The argument is the item number, not the receive type: 418 - 415 = 3, which is the 3 in the
    // expected line.
    advisor.SetReceiveType(418);
    EXPECT_EQ(kw::JournalLines("group.recvtype"),
              std::vector<std::string>{server ? "5001 3 server" : "5001 3 local"});
  }
}

TEST_F(MsgConfigMenuTest, ForeignOrMissingNamesChangeNothing) {
  CGroupMsgConfigMenuAdvisor advisor;
  advisor.SetGroupUin(kGroup);
  kw::JournalClear();
  // 414 and 420 lie just outside the valid names 415 to 419, the long number does not fit in 32
  // bits, and -416 would pass if its sign were dropped. The first two hold no number at all.
  for (const char16_t* name : {u"", u"abc", u"414", u"420", u"99999999999999", u"-416"})
    advisor.OnReceiveTypeItem(kw::MakeRecord({{u"name", std::u16string(name)}}).get());
  advisor.OnReceiveTypeItem(nullptr);
  EXPECT_EQ(Util::Group::CMsgPrevent(kGroup).GetSelfConfigType(), 1u);
  // The whole journal is checked, so neither a write of the old value nor a tip may slip through.
  EXPECT_TRUE(kw::JournalLines().empty());
}

TEST_F(MsgConfigMenuTest, PictureSwitchTogglesWritesATipAndCounts) {
  auto report = fakes::InstallService<CountingToolbarReport, IGroupToolbarReport>();
  CGroupMsgConfigMenuAdvisor advisor;
  advisor.SetGroupUin(kGroup);
  kw::JournalClear();
  EXPECT_EQ(Choose(advisor, u"#7"), 1);
  EXPECT_TRUE(Util::Group::IsGroupForbidPic(kGroup));
  // Choose builds a new menu each time, so the second choice starts from the state the first one
  // stored and switches pictures back on.
  EXPECT_EQ(Choose(advisor, u"#7"), 1);
  EXPECT_FALSE(Util::Group::IsGroupForbidPic(kGroup));
  EXPECT_EQ(Tips(), (std::vector<std::string>{"group 5001 0 \"CF_GROUPFORBIDPIC_TIP\"",
                                                "group 5001 0 \"CF_NOTGROUPFORBIDPIC_TIP\""}));
  // Clicks are counted under the group code 100001, not the group number 5001, and both directions
  // use the same counter.
  EXPECT_EQ(report->counts, (std::vector<std::string>{"100001:21", "100001:21"}));
}

// With an empty text the picture switch still writes its tip; a receive type writes none.
TEST_F(MsgConfigMenuTest, AnEmptyTipTextIsWrittenOnlyByThePictureSwitch) {
  struct Row {
    const char16_t* item;
    const char16_t* key;
    std::vector<std::string> tips;
  };
  // The second row goes from type 1 to type 2, which looks up the plain NOTIP key and not the TIP2
  // one, so that is the text to blank.
  const Row rows[] = {
      {u"#7", u"CF_GROUPFORBIDPIC_TIP", {"group 5001 0 \"\""}},
      {u"417", u"CF_GROUPSETTYPENOTIP_TIP", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row.item));
    ASSERT_TRUE(InstallWorld(1));
    kw::SetBundleString(std::u16string(u"platform:") + row.key, u"");
    kw::JournalClear();
    CGroupMsgConfigMenuAdvisor advisor;
    advisor.SetGroupUin(kGroup);
    EXPECT_EQ(Choose(advisor, row.item), 1);
    EXPECT_EQ(Tips(), row.tips);
  }
}

TEST_F(MsgConfigMenuTest, AttendContentOnlyWhenTheReceiveTypeAllowsIt) {
  for (DWORD type : {0u, 1u, 2u, 3u, 4u}) {
    ASSERT_TRUE(InstallWorld(type));
    kw::JournalClear();
    CGroupMsgConfigMenuAdvisor advisor;
    advisor.SetGroupUin(kGroup);
    // Type 2 and type 4 enable the item. For the others the choice must return 0 and no window may
    // be shown.
    const bool enabled = type == 2 || type == 4;
    EXPECT_EQ(Choose(advisor, u"#9"), enabled ? 1 : 0) << type;
    EXPECT_EQ(kw::JournalLines("attendcontent.show").size(), enabled ? 1u : 0u) << type;
  }
}

// ---- the quick bar ----------------------------------------------------------------------------

class QuickbarTest : public MsgConfigMenuTest {
 protected:
  // The logic goes before the platform is reset, so its event sink is unregistered from the same
  // platform it was registered with.
  void TearDown() override {
    logic = nullptr;
    root = nullptr;
    MsgConfigMenuTest::TearDown();
  }
  // Creates the quick bar for one group on a panel built from the "Quickbar" markup. An ASSERT
  // failing in here leaves just this helper, not the test that called it.
  void Make(DWORD groupUin) {
    ASSERT_TRUE(CreatePlatformObject(ID_GroupQuickbarLogic(), ID_GroupQuickbarLogic(), logic.put_void()));
    ASSERT_TRUE(logic);
    ComPtr<IUnknown> type;
    // The group number reaches the logic through this type object, which Init receives along with
    // the panel.
    kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Group, groupUin, IUnknown::iid, type.put_void());
    root = kw::vu::CreateElement(IVuPanel::iid, u"Quickbar");
    EXPECT_EQ(logic->Init(root.get(), type.get()), S_OK);
  }
  // The interface id serves as the class id too, so Make passes it for both.
  static GUID ID_GroupQuickbarLogic() { return IGroupQuickbarLogic::iid; }
  // Gives nullopt while no icon has been set on the button, and otherwise the path in quotes.
  std::optional<std::string> Icon() {
    return kw::vu::GetProperty(kw::vu::FindByPath(root.get(), kQuickbarMsgSettingButton).get(), "icon");
  }
  // Sends the event to each registered sink and checks each answer. With no sink registered the
  // loop checks nothing, so call Make first.
  static void GroupEvent(DWORD eventId, DWORD groupUin, HRESULT expected) {
    for (const auto& sink : kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL))
      EXPECT_EQ(sink->OnGroupEvent(eventId, groupUin, nullptr), expected);
  }

  ComPtr<IAppChatFrameQuickbarLogic> logic;
  ComPtr<IVuElement> root;
};

TEST_F(QuickbarTest, IsMadeByItsIdsAndAnswersItsInterfaces) {
  Make(kGroup);
  for (const IID& iid : {IGroupQuickbarLogic::iid, IAppGroupQuickbarLogic::iid, IAppChatFrameQuickbarLogic::iid,
                         IAppChatFrameComponent::iid, IProvideClassInfo::iid}) {
    ComPtr<IUnknown> out;
    EXPECT_EQ(logic->QueryInterface(iid, out.put_void()), S_OK);
  }
}

TEST_F(QuickbarTest, IconFollowsGroupEventThree) {
  ASSERT_TRUE(InstallWorld(3));
  Make(kGroup);
  EXPECT_EQ(Icon(), std::nullopt) << "the markup icon stays until the first event";
  // An event for a group other than the bar's own is answered with E_NOTIMPL and leaves the button
  // alone.
  GroupEvent(3, kOtherGroup, E_NOTIMPL);
  EXPECT_EQ(Icon(), std::nullopt);
  GroupEvent(3, kGroup, S_OK);
  EXPECT_EQ(Icon(), "\"sysres:ChatFrame\\\\MidToolbar\\\\aio_quickbar_screen2.png\"");
  ComPtr<IKwGroupListService> service;
  kw::CreateGroupListService(IKwGroupListService::iid, service.put_void());
  ComPtr<IKwGroup> group;
  service->GetGroup(kGroup, group.put());
  // Changes the setting without telling the bar, so the icon is out of date until an event makes
  // the bar read the setting again.
  group->SetMsgRecvType(0);
  // Event 5 is still answered with S_OK because the group matches; the answer does not mean that
  // the icon was refreshed.
  GroupEvent(5, kGroup, S_OK);
  EXPECT_EQ(Icon(), "\"sysres:ChatFrame\\\\MidToolbar\\\\aio_quickbar_screen2.png\"") << "only event 3 refreshes";
  GroupEvent(3, kGroup, S_OK);
  EXPECT_EQ(Icon(), "\"sysres:ChatFrame\\\\MidToolbar\\\\aio_quickbar_screen1.png\"");
  // The receive type is still 0 here, so blocked pictures alone are enough to bring back the
  // screen2 icon.
  Util::Group::SetGroupForbidPic(kGroup, TRUE);
  GroupEvent(3, kGroup, S_OK);
  EXPECT_EQ(Icon(), "\"sysres:ChatFrame\\\\MidToolbar\\\\aio_quickbar_screen2.png\"");
}

TEST_F(QuickbarTest, ButtonPopsUpTheMenuBelowItself) {
  Make(kGroup);
  // The rectangle is left 10, top 20, right 40, bottom 50. The menu belongs at the button's left
  // and bottom edges, hence "track 10 50" below.
  kw::vu::SetScreenRect(kw::vu::FindByPath(root.get(), kQuickbarMsgSettingButton).get(), RECT{10, 20, 40, 50});
  kw::JournalClear();
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), kQuickbarMsgSettingButton, 4099), 1);
  ComPtr<IVuMenu> menu = kw::vu::LastTrackedMenu();
  ASSERT_TRUE(menu);
  // Five receive types, two separators, the picture switch and attend content.
  EXPECT_EQ(Items(menu.get()).size(), 9u);
  const auto lines = kw::JournalLines("vu.menu");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("track 10 50 ")) << lines[0];
}

TEST_F(QuickbarTest, AGroupOutOfTheListStillTracksAnEmptyMenu) {
  // BuildMenu fails for this number, as the menu tests show, but the bar goes on to track the menu
  // it made.
  Make(5999);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), kQuickbarMsgSettingButton, 4099), 1);
  ComPtr<IVuMenu> menu = kw::vu::LastTrackedMenu();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(Items(menu.get()).empty());
}

TEST_F(QuickbarTest, MessageViewIsReported) {
  auto ext = kw::MakeObject<RecordingReportExt>();
  // The recorder must be registered before the click, since it sees reports only as a sink of the
  // host.
  kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, ext.get());
  Make(kGroup);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), kQuickbarMessageViewButton, 322), 1);
  EXPECT_EQ(ext->ids, std::vector<std::string>{"0x80004ec"});
  kw::GetHostCore()->UnregisterSink(IKwDataReportExt::iid, ext.get());
}

TEST_F(QuickbarTest, ReleaseUnregistersTheGroupEvent) {
  Make(kGroup);
  // Shows that the sink was there, so that the empty list below can be put down to the release.
  EXPECT_EQ(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).size(), 1u);
  // This drops the test's reference to the logic. The registration must not keep the logic alive,
  // or it would never be destroyed and the sink would stay in the list.
  logic = nullptr;
  EXPECT_TRUE(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).empty());
}

}  // namespace
