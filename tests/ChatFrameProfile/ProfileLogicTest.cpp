// The profile area of group chat windows: the level icon and its page, the sign icon an extension
// fills in (its page and usage report), the information page and the group title.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ChatFrame/Group/Profile/AppGroupProfileCtrlLogic.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/UtilVu.h"
#include "support/FakeManagementServices.h"
#include "support/ReportRecorder.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;

// Drives the module's profile logic through its public interface and checks what it leaves behind:
// element properties, journal lines, registered sinks and the host's call log. A test calls Make,
// which creates the logic and an element tree with the two containers, then InitProfile, and then
// raises clicks, extension items or group events. Everything hangs on the platform state, so tests
// that loop over cases run TearDown and SetUp before each one, and Make has to come after that.
constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;
constexpr DWORD kGroupCode = 100001;
constexpr DWORD kCampusGroup = 5003;
constexpr DWORD kOtherGroup = 5009;
constexpr GUID kProfileLogicId = "{43D2949F-B086-43AF-A331-67B6833A3CC0}"_guid;
// The journal writes this sign as ***, so tests look for it in OpenedUrls, where the address is
// kept in full.
const std::u16string kSign = u"S1GN0123456789abcdef0123456789ab";

using fakes::RecordingReportExt;

// A path that leads nowhere gives the text "<no element>", so a failed comparison tells an absent
// element from one whose property has another value.
std::optional<std::string> Prop(IUnknown* root, std::u16string_view path, const std::string& key) {
  ComPtr<IVuElement> e = kw::vu::FindByPath(root, path);
  if (!e) return std::string("<no element>");
  return kw::vu::GetProperty(e.get(), key);
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(kSign, u"client-key")
                    .Group(kGroup, kGroupCode, u"Hikers")
                    .GroupField(u"dwLevelFlag", DWORD(2))
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Group(kCampusGroup, 100003, u"Class of 2024")
                    .Campus()
                    .Group(kOtherGroup, 100009, u"Others")
                    .Install());
    // Class requests go to the module's own DllGetClassObject, so the logic under test is the
    // module's class. This comes after the reset and has to be repeated after each one, which is
    // why the loops call SetUp and not just ResetPlatform.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  }
  void TearDown() override {
    // The elements and the logic are released before the reset, so they end while the platform
    // they were made on still stands. Keep this order.
    root = nullptr;
    logic = nullptr;
    kw::ResetPlatform();
  }

  // The logic of a window of groupUin (0: no Init), and a profile root with the two containers.
  void Make(DWORD groupUin, bool first = true, bool second = true) {
    // The class id doubles as the interface id asked for. The assertions return only from Make: a
    // test goes on after a failure here.
    ASSERT_TRUE(CreatePlatformObject(kProfileLogicId, kProfileLogicId, logic.put()));
    ASSERT_TRUE(logic);
    if (groupUin) {
      ComPtr<IUnknown> type;
      kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Group, groupUin, IUnknown::iid, type.put_void());
      logic->Init(type.get(), 0);
    }
    // The names given here are the path parts that the logic and FindByPath look for; leaving out
    // a container is how a test breaks the area.
    root = kw::vu::CreateElement(IVuPanel::iid, u"ProfileCtrl");
    if (first) kw::vu::CreateElement(IVuPanel::iid, u"GroupProfileFirst", root.get());
    if (second) kw::vu::CreateElement(IVuPanel::iid, u"GroupProfileSecond", root.get());
  }

  // The element-extension element under the second container; null when there is none.
  ComPtr<IVuExtElement> ExtElement() {
    ComPtr<IVuElement> second = kw::vu::FindByPath(root.get(), u"GroupProfileSecond");
    ComPtr<kw::vu::IVuStandInElement> standIn;
    if (!second || FAILED(second->QueryInterface(kw::vu::IVuStandInElement::iid, standIn.put_void()))) return nullptr;
    // Only direct children are searched, and the first one that answers to IVuExtElement is taken.
    for (const auto& child : standIn->GetCore()->Children()) {
      ComPtr<IVuExtElement> ext;
      if (SUCCEEDED(child->QueryInterface(IVuExtElement::iid, ext.put_void())) && ext) return ext;
    }
    return nullptr;
  }

  // The extension's item, raised on the extension element.
  void ExtItem(IKwData* item) {
    ComPtr<IVuExtElement> ext = ExtElement();
    // A fatal assertion ends just this helper and not the calling test, but it keeps the line
    // below from using a null element.
    ASSERT_TRUE(ext);
    EXPECT_EQ(kw::vu::RaiseEvent(ext.get(), 0, item), 1);
  }

  std::optional<std::string> Level(const std::string& key) { return Prop(root.get(), u"GroupProfileFirst/imgGroupLevel", key); }
  std::optional<std::string> Sign(const std::string& key) {
    return Prop(root.get(), u"GroupProfileSecond/imgGroupProfileIcon", key);
  }
  int ClickLevel() { return kw::vu::RaiseEvent(root.get(), u"GroupProfileFirst/imgGroupLevel", 0x1003); }
  int ClickSign() { return kw::vu::RaiseEvent(root.get(), u"GroupProfileSecond/imgGroupProfileIcon", 0x1003); }

  static std::vector<std::string> Opened() { return kw::JournalLines("url.open"); }

  ComPtr<IAppGroupProfileCtrlLogic> logic;
  ComPtr<IVuElement> root;
};


// The expected text includes the quotes and two backslash characters, since it is compared with
// the property as GetProperty writes it. The 2 in Level2 goes back to the dwLevelFlag of 2 set in
// SetUp.
const std::string kLevelIcon = "\"sysres:GroupLevel\\\\Level2_1.png\"";
const std::string kLevelTip = "\"Group level 2\"";
// uin is the account, guin the group's id 5001 and gcode its code 100001. The two group numbers
// are easy to swap, and the page needs each in its place.
const std::string kLevelPage = "https://qun.tessel.invalid/level?uin=10001&guin=5001&gcode=100001&key=***";

// The item an extension would send for the sign icon. Without properties the pProperties field is
// absent altogether, rather than an empty record.
ComPtr<IKwData> SignItem(const std::u16string& type, const std::u16string& url, bool withProperties = true) {
  ComPtr<IKwData> item = kw::MakeRecord({{u"strType", type}});
  item->SetGuid(u"guidExtId", ELEMENTEXT_GroupProfileSign);
  if (withProperties) {
    ComPtr<IKwData> props = kw::MakeRecord(
        {{u"strIconFilePath", std::u16string(u"ext:sign.png")}, {u"strToolTip", std::u16string(u"Signed in")}, {u"strClickUrl", url}});
    item->SetInterface(u"pProperties", props.get());
  }
  return item;
}

TEST_F(ProfileTest, TheLogicIsTheModuleClassOverTheHostProfileLogic) {
  Make(kGroup);
  // The journal line ends in "module", which shows who made the object; the interface checks below
  // would not tell that.
  EXPECT_EQ(kw::JournalLines("chatframe.create"),
            std::vector<std::string>{"{43D2949F-B086-43AF-A331-67B6833A3CC0} module"});
  for (const IID& iid : {kProfileLogicId, IAppGroupProfileCtrlLogic::iid, IAppChatFrameProfileCtrlLogic::iid,
                         IAppChatFrameLogic::iid, IAppChatFrameComponent::iid, IProvideClassInfo::iid}) {
    ComPtr<IUnknown> probe;
    EXPECT_EQ(logic->QueryInterface(iid, probe.put_void()), S_OK) << kw::GuidToString(iid);
  }
}

TEST_F(ProfileTest, InitProfileBuildsTheAreaAndThenCallsTheHost) {
  Make(kGroup);
  // Clearing after Make keeps calls made during creation and Init out of the count, so the single
  // entry expected below is InitProfile's own.
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(logic->InitProfile(root.get()), S_OK);
  EXPECT_EQ(Level("image"), kLevelIcon);
  EXPECT_EQ(Level("tip"), kLevelTip);
  EXPECT_EQ(Level("imageState"), "0");
  // The sign icon waits, empty, for its extension.
  EXPECT_EQ(Sign("image"), "\"\"");
  EXPECT_EQ(Sign("tip"), "\"\"");
  EXPECT_EQ(Sign("imageState"), "1");
  ComPtr<IVuExtElement> ext = ExtElement();
  ASSERT_TRUE(ext) << kw::vu::DumpTree(root.get());
  // The extension element is set up with the group's id in its properties, which is how the
  // extension learns whose sign to supply.
  EXPECT_EQ(kw::vu::GetProperty(ext.get(), "extId"), "{9839804A-4E86-4C9A-B8E4-FEC6C33D803E}");
  EXPECT_EQ(kw::vu::GetProperty(ext.get(), "properties"), "{dwGroupId:5001}");
  EXPECT_EQ(kw::vu::GetProperty(ext.get(), "flags"), "0,1");
  // InitProfile is also what subscribes the logic to group events; Uninit ends that subscription.
  EXPECT_EQ(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).size(), 1u);
  const auto host = kw::chatframe::CallLog("ProfileLogic");
  ASSERT_EQ(host.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test. The argument's
  // text is left out of the comparison.
  EXPECT_EQ(host[0].rfind("ProfileLogic.InitProfile(", 0), 0u) << host[0];
}

// The cases pin down the order of building: the level icon in the first container comes first,
// then the second container is needed. A failure does not undo earlier work, so without a second
// container the level icon stays. In every failing case the host is not called and no group event
// sink is registered.
TEST_F(ProfileTest, InitProfileStopsAtAMissingPart) {
  struct Case {
    const char* name;
    bool first, second;
    bool imageFails;
    bool levelIcon;  // the level icon was made
  };
  const Case cases[] = {
      {"no first container", false, true, false, false},
      {"no second container", true, false, false, true},
      {"images cannot be made", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new platform, so a creation failure set by one case cannot leak into
    // the next.
    TearDown();
    SetUp();
    Make(kGroup, c.first, c.second);
    // Only images are refused. Both containers exist here, so the first step to fail is making the
    // level icon, and none is found afterwards.
    if (c.imageFails) kw::vu::SetCreateFailure(IVuImage::iid, E_OUTOFMEMORY);
    kw::chatframe::ClearCallLog();
    EXPECT_TRUE(FAILED(logic->InitProfile(root.get())));
    EXPECT_TRUE(kw::chatframe::CallLog("ProfileLogic").empty());
    EXPECT_TRUE(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).empty());
    EXPECT_EQ(kw::vu::FindByPath(root.get(), u"GroupProfileFirst/imgGroupLevel") != nullptr, c.levelIcon);
  }
  // The last case left image creation failing. A fresh setup makes the null root the only possible
  // reason for E_FAIL below.
  TearDown();
  SetUp();
  Make(kGroup);
  EXPECT_EQ(logic->InitProfile(nullptr), E_FAIL);
}

TEST_F(ProfileTest, AnUnknownGroupLeavesTheLevelIconEmpty) {
  // 5999 is not among the groups installed in SetUp.
  Make(5999);
  EXPECT_EQ(logic->InitProfile(root.get()), S_OK);
  EXPECT_EQ(Level("image"), "\"\"");
  // The level icon keeps state 0 even with no image, unlike the sign icon, which has state 1 until
  // it is filled.
  EXPECT_EQ(Level("imageState"), "0");
}

// Three outcomes are kept apart by result and image: event 3 of the own group redraws the icon,
// the same event of another group is turned down with E_NOTIMPL, and event 10 of the own group is
// accepted with S_OK but redraws nothing.
TEST_F(ProfileTest, GroupEventsRefreshTheLevelIconOfTheOwnGroupOnly) {
  struct Case {
    const char* name;
    DWORD eventId, groupUin;
    HRESULT result;
    bool refreshed;
  };
  const Case cases[] = {
      {"event 3 of the own group", 3, kGroup, S_OK, true},
      {"event 3 of another group", 3, kOtherGroup, E_NOTIMPL, false},
      {"event 10 of the own group", 10, kGroup, S_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Make(kGroup);
    ASSERT_EQ(logic->InitProfile(root.get()), S_OK);
    ComPtr<IVuImage> icon;
    ASSERT_EQ(kw::vu::FindByPath(root.get(), u"GroupProfileFirst/imgGroupLevel")->QueryInterface(IVuImage::iid, icon.put_void()), S_OK);
    // A false image is planted after InitProfile. A refresh would otherwise be invisible, because
    // it sets the same picture that is already there.
    icon->SetImageFile(CKwBSTR(u"stale.png"));
    auto sinks = kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL);
    ASSERT_EQ(sinks.size(), 1u);
    // The sink is called directly, so its own result can be checked rather than what a broadcast
    // makes of it.
    EXPECT_EQ(sinks[0]->OnGroupEvent(c.eventId, c.groupUin, nullptr), c.result);
    EXPECT_EQ(Level("image"), c.refreshed ? kLevelIcon : "\"stale.png\"");
  }
}

TEST_F(ProfileTest, ALevelIconClickOpensTheSignedLevelPage) {
  Make(kGroup);
  ASSERT_EQ(logic->InitProfile(root.get()), S_OK);
  EXPECT_EQ(ClickLevel(), 1);
  EXPECT_EQ(Opened(), std::vector<std::string>{kLevelPage + " level 0 target \"\""});
  ASSERT_EQ(kw::OpenedUrls().size(), 1u);
  // The journal line above shows only ***. This checks that the page really receives the sign.
  EXPECT_NE(kw::OpenedUrls()[0].url.find(u"key=" + kSign), std::u16string::npos);
}

// The type is compared with regard to case: "default" fills the icon, "Default" does not. An item
// that is refused leaves image, tip and state exactly as InitProfile set them.
TEST_F(ProfileTest, ExtensionItemsFillTheSignIconOnlyForTypeDefault) {
  struct Case {
    const char* name;
    ComPtr<IKwData> item;
    bool filled;
  };
  const Case cases[] = {
      {"type default", SignItem(u"default", u"https://ext.example/sign"), true},
      {"type Default", SignItem(u"Default", u"https://ext.example/sign"), false},
      {"another type", SignItem(u"custom", u"https://ext.example/sign"), false},
      {"no properties", SignItem(u"default", u"", false), false},
      {"no item", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Make(kGroup);
    ASSERT_EQ(logic->InitProfile(root.get()), S_OK);
    // For the last case this raises the event with a null item, which the logic has to bear
    // without touching the icon.
    ExtItem(c.item.get());
    EXPECT_EQ(Sign("image"), c.filled ? "\"ext:sign.png\"" : "\"\"");
    EXPECT_EQ(Sign("tip"), c.filled ? "\"Signed in\"" : "\"\"");
    EXPECT_EQ(Sign("imageState"), c.filled ? "0" : "1");
    // Without data a click does nothing.
    EXPECT_EQ(ClickSign(), 1);
    EXPECT_EQ(Opened().size(), c.filled ? 1u : 0u);
  }
}

// An extension gives any text as its page: only what the address rule takes is opened and counted.
TEST_F(ProfileTest, ASignIconOpensOnlyWebAddresses) {
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto ext = kw::MakeObject<RecordingReportExt>();
    // The recorder is registered anew in each round because SetUp has just reset the platform.
    kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, ext.get());
    Make(kGroup);
    ASSERT_EQ(logic->InitProfile(root.get()), S_OK);
    ExtItem(SignItem(u"default", c.address).get());
    EXPECT_EQ(ClickSign(), 1);
    // An accepted address is opened unchanged and at level 7, where the level page uses level 0. A
    // refused one leaves no journal line at all.
    EXPECT_EQ(Opened(), c.web ? std::vector<std::string>{Util::Convert::WSToUtf8(c.address) + " level 7 target \"\""}
                              : std::vector<std::string>{});
    // The usage report follows the opening: one for an opened page, none for a refused address, so
    // clicks that lead nowhere are not counted.
    EXPECT_EQ(ext->ids.size(), c.web ? 1u : 0u);
  }
}

// A campus group reports under a different id than an ordinary one, and each branch has its own
// fixed perf line: 199 for the campus group, 201 for the other. An empty page or one that is not a
// web address gives neither an opening nor a report.
TEST_F(ProfileTest, ASignIconClickOpensTheExtensionPageThenReports) {
  struct Case {
    const char* name;
    DWORD groupUin;
    std::u16string url;
    std::string opened;  // empty: nothing opened and nothing reported
    std::string report;
    int line = 0;  // the fixed line of the report's perf record
  };
  const Case cases[] = {
      {"a group", kGroup, u"https://ext.example/sign?a=1", "https://ext.example/sign?a=1", "5A50286D-1F58-450f-8790-6FDA17389CC7", 201},
      {"a campus group", kCampusGroup, u"http://ext.example/c", "http://ext.example/c", "7F2FFBDC-0CE0-418c-B105-F67BCCA27ADC", 199},
      {"an empty page", kGroup, u"", "", ""},
      {"a page that is no web page", kGroup, u"file:///etc/passwd", "", ""},
      {"a script", kGroup, u"javascript:alert(1)", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto ext = kw::MakeObject<RecordingReportExt>();
    kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, ext.get());
    Make(c.groupUin);
    ASSERT_EQ(logic->InitProfile(root.get()), S_OK);
    ExtItem(SignItem(u"default", c.url).get());
    // Entries from building the area are dropped, so those read below come from the click alone.
    kw::Perfs().Clear();
    EXPECT_EQ(ClickSign(), 1);
    if (c.opened.empty()) {
      EXPECT_TRUE(Opened().empty());
      EXPECT_TRUE(ext->ids.empty());
    } else {
      EXPECT_EQ(Opened(), std::vector<std::string>{c.opened + " level 7 target \"\""});
      EXPECT_EQ(ext->ids, std::vector<std::string>{c.report});
      std::vector<kw::PerfEntry> perfs;
      // Other perf entries may be written during the click; only those of extension calls, known
      // by their name's prefix, are kept.
      for (const auto& e : kw::Perfs().Entries())
        if (e.name.View().starts_with(u"*.ExtPt-CallExten")) perfs.push_back(e);
      // The names are joined only to be printed when the count below is wrong.
      std::string names;
      for (const auto& e : perfs) names += Util::Convert::WSToUtf8(e.name.View()) + "\n";
      // One report with one registered extension gives two entries. The first is the Begin record
      // and is the one checked in detail.
      ASSERT_EQ(perfs.size(), 2u) << names;
      EXPECT_EQ(Util::Convert::WSToUtf8(perfs[0].name.View()),
                "*.ExtPt-CallExten<OnReport(L\"" + c.report + "\")>.Begin");
      EXPECT_EQ(perfs[0].level, 2);
      EXPECT_EQ(perfs[0].function, u"CAppGroupProfileCtrlLogic::OnClickProfileSignIcon");
      // The module's path text, as every report names its source, never the build tree's path.
      EXPECT_EQ(Util::Convert::WSToUtf8(perfs[0].file.View()), "App/Tessel/ChatFrame/Group/Profile/AppGroupProfileCtrlLogic");
      EXPECT_EQ(perfs[0].line, c.line);
    }
    // The registration is ended before ext leaves scope at the end of this round.
    kw::GetHostCore()->UnregisterSink(IKwDataReportExt::iid, ext.get());
  }
}

// The settings window is opened through a service and not through the host's profile logic, whose
// call log stays empty throughout.
TEST_F(ProfileTest, TheInfoPageIsTheGroupSettingsWindowOnItsInformationPage) {
  Make(kGroup);
  kw::chatframe::ClearCallLog();
  // Without the settings service nothing is shown.
  EXPECT_EQ(logic->OpenInfoPage(nullptr), S_OK);
  // The service is installed after the logic was made and had already been asked once, yet the
  // next call finds it: the lookup happens at the time of the call.
  auto fake = fakes::InstallService<fakes::FakeGroupConfigFrameMgr, IGroupConfigFrameMgr>();
  // The text is not read: the page is the window group's.
  EXPECT_EQ(logic->OpenInfoPage(CKwBSTR(u"another group")), S_OK);
  EXPECT_EQ(logic->OpenInfoPage(nullptr), S_OK);
  // The text "another group" appears in neither line; both carry 5001, the group given to Init.
  // The first call makes a new window and the second finds it open.
  EXPECT_EQ(fake->Calls(), (std::vector<std::string>{
                               "ShowGroupConfigFrame({dwGroupSvrID:5001, nPage:1, nMode:1}) new window",
                               "ShowGroupConfigFrame({dwGroupSvrID:5001, nPage:1, nMode:1}) open window"}));
  EXPECT_TRUE(kw::chatframe::CallLog("ProfileLogic").empty());
}

// The title comes from the group's level flag: 2 gives "Level 2 group", and a group installed
// without the flag is an "Ordinary group". An unknown group and a logic without Init both fail
// with E_FAIL.
TEST_F(ProfileTest, TheGroupTitleIsTheGradeOfTheLevelFlag) {
  struct Case {
    const char* name;
    DWORD groupUin;
    HRESULT result;
    const char16_t* title;  // null: untouched
  };
  const Case cases[] = {
      {"level 2", kGroup, S_OK, u"Level 2 group"},
      {"no level flag", kOtherGroup, S_OK, u"Ordinary group"},
      {"an unknown group", 5999, E_FAIL, nullptr},
      {"no window", 0, E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Make(c.groupUin);
    kw::chatframe::ClearCallLog();
    // Starting from a value that is not null makes the check below meaningful: the pointer can
    // only be null there if GetGroupTitle wrote it.
    BSTR title = reinterpret_cast<BSTR>(0x1);  // a failure leaves it null
    EXPECT_EQ(logic->GetGroupTitle(&title), c.result);
    if (c.title) {
      EXPECT_EQ(kw::BstrView(title), std::u16string_view(c.title));
    } else {
      EXPECT_EQ(title, nullptr);
    }
    // SysFreeString accepts null, so the failing cases need no branch of their own.
    SysFreeString(title);
    EXPECT_TRUE(kw::chatframe::CallLog("ProfileLogic").empty());
  }
  // The logic left over from the last case has no window, which alone would give E_FAIL. E_POINTER
  // shows that the out pointer is checked first.
  EXPECT_EQ(logic->GetGroupTitle(nullptr), E_POINTER);
}

TEST_F(ProfileTest, UninitEndsTheGroupEventsAndCallsTheHost) {
  Make(kGroup);
  ASSERT_EQ(logic->InitProfile(root.get()), S_OK);
  // The vector is kept across Uninit on purpose, so the sink can still be called after its
  // registration has ended.
  auto sinks = kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL);
  ASSERT_EQ(sinks.size(), 1u);
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(logic->Uninit(), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog("ProfileLogic"), std::vector<std::string>{"ProfileLogic.Uninit()"});
  EXPECT_TRUE(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).empty());
  // A kept adapter reaches nothing.
  EXPECT_EQ(sinks[0]->OnGroupEvent(3, kOtherGroup, nullptr), S_OK);
  // The sign icon lives on until the logic goes.
  ExtItem(SignItem(u"default", u"https://ext.example/sign").get());
  EXPECT_EQ(Sign("image"), "\"ext:sign.png\"");
  // The logic is released while the element tree still stands, the reverse of the order in
  // TearDown.
  logic = nullptr;
}

// A second InitProfile on another tree succeeds and builds there too, but must not subscribe
// again: with two sinks, each group event would be handled twice.
TEST_F(ProfileTest, BuildingTheAreaTwiceRegistersTheGroupEventsOnce) {
  Make(kGroup);
  ASSERT_EQ(logic->InitProfile(root.get()), S_OK);
  ComPtr<IVuElement> other = kw::vu::CreateElement(IVuPanel::iid, u"ProfileCtrl");
  kw::vu::CreateElement(IVuPanel::iid, u"GroupProfileFirst", other.get());
  kw::vu::CreateElement(IVuPanel::iid, u"GroupProfileSecond", other.get());
  EXPECT_EQ(logic->InitProfile(other.get()), S_OK);
  EXPECT_EQ(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).size(), 1u);
}

TEST_F(ProfileTest, WithoutTheHostProfileLogicTheHostCallsFail) {
  // The mapping is set before Make, so the logic is created without a host logic behind it.
  // Creation still succeeds, as Make asserts.
  kw::MapObject(IAppGroupProfileCtrlLogic::iid, [](REFIID, void** ppv) {
    *ppv = nullptr;
    return E_FAIL;
  });
  Make(kGroup);
  // The area itself can be built here; the failure is that of the host call, which ends
  // InitProfile. OpenInfoPage below does not need the host logic and still gives S_OK.
  EXPECT_EQ(logic->InitProfile(root.get()), E_FAIL);
  EXPECT_EQ(logic->Uninit(), E_FAIL);
  EXPECT_EQ(logic->OpenInfoPage(nullptr), S_OK);
}

// Unlike a container or an image, the extension element is optional. InitProfile goes on without
// it: the sign icon stays in its waiting state, and the level icon, the event sink and the host
// call are all as usual.
TEST_F(ProfileTest, WithoutTheExtensionElementTheAreaIsStillBuilt) {
  struct Case {
    const char* name;
    bool noProperties;  // the properties record cannot be made
    bool noElement;     // the extension element cannot be made
  };
  const Case cases[] = {{"no properties record", true, false}, {"no extension element", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Both failures are set after SetUp, whose reset comes first, and before InitProfile, which is
    // where the element is made.
    if (c.noProperties)
      kw::MapObject(ID_ProfileExtProperties, [](REFIID, void** ppv) {
        *ppv = nullptr;
        return E_OUTOFMEMORY;
      });
    if (c.noElement) kw::vu::SetCreateFailure(ID_ProfileExtElement, E_OUTOFMEMORY);
    Make(kGroup);
    kw::chatframe::ClearCallLog();
    EXPECT_EQ(logic->InitProfile(root.get()), S_OK);
    EXPECT_FALSE(ExtElement());
    EXPECT_EQ(Sign("imageState"), "1");
    EXPECT_EQ(Level("image"), kLevelIcon);
    EXPECT_EQ(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).size(), 1u);
    EXPECT_EQ(kw::chatframe::CallLog("ProfileLogic").size(), 1u);
  }
}

}  // namespace
