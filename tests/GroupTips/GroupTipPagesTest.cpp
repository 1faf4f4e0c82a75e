// The group tip card's basic page (the group's own texts, refilled per group, and its three clicks)
// and its feed pages (header, docking, states, the toggle and the header links).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/VuElementHelpers.h"
#include "GroupConfig/GroupConfigFrameMgr.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "Include/IGroupTipPages.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/plinth/FS.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMarkup.h"
#include "kw/vu/VuWindows.h"
#include "support/FakeManagementServices.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10000;
constexpr DWORD kGroupA = 20001;  // code 880001
constexpr DWORD kGroupB = 20002;  // code 880002
constexpr DWORD kGhost = 20009;   // known to a fake group list only
constexpr const char16_t* kSign = u"SIGN32SIGN32SIGN32SIGN32SIGN32AB";

std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// A group object the world does not hold: its basic information is the given record, or fails.
class GhostGroup : public kw::HostObject<IKwGroup> {
 public:
  explicit GhostGroup(ComPtr<IKwData> info) : info_(std::move(info)) {}
  HRESULT GetBasicInfo(IKwData** info) override {
    *info = nullptr;
    // No record means the ghost exists but has no basic information. With a record the caller gets
    // a fresh copy, so nothing it does to the answer changes the scripted one.
    if (!info_ || !Util::Data::CreateKwData(info)) return E_FAIL;
    return info_->CopyTo(*info);
  }
  HRESULT GetMemberInfo(DWORD, IKwData**) override { return E_NOTIMPL; }
  HRESULT GetMemberRole(DWORD, BOOL*, BOOL*) override { return E_NOTIMPL; }
  HRESULT GetSelfRole(BOOL*, BOOL*) override { return E_NOTIMPL; }
  HRESULT GetMemberList(IKwArray**) override { return E_NOTIMPL; }
  HRESULT GetGroupUin(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetGroupCode(DWORD*) override { return E_NOTIMPL; }
  HRESULT SetMsgRecvType(DWORD) override { return E_NOTIMPL; }
  HRESULT SaveMsgRecvTypeToServer(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT UpdateInfo(DWORD) override { return E_NOTIMPL; }
  HRESULT QuitGroup(IKwGroupSink*) override { return E_NOTIMPL; }
  HRESULT SetDyncInfoTime(DWORD) override { return E_NOTIMPL; }
  HRESULT GetDyncInfoTime(DWORD*) override { return E_NOTIMPL; }
  HRESULT RequestBasicInfo(IKwGroupSink*) override { return E_NOTIMPL; }
  HRESULT RequestMemberList(IKwGroupSink*) override { return E_NOTIMPL; }
  HRESULT RequestMemberInfo(DWORD, IKwGroupUserSink*) override { return E_NOTIMPL; }
  HRESULT SetMemberCards(IKwArray*, IKwGroupSink*) override { return E_NOTIMPL; }
  HRESULT RequestGroupSignature(IKwGroupSink*) override { return E_NOTIMPL; }

 private:
  ComPtr<IKwData> info_;
};

// The world's group list, plus one ghost group.
class GhostGroupList : public kw::HostObject<IKwGroupListService> {
 public:
  // The real list comes straight from its factory, not from the service lookup, because this
  // object is itself mapped as that service and would otherwise risk finding itself.
  GhostGroupList() { kw::CreateGroupListService(IKwGroupListService::iid, real_.put_void()); }
  HRESULT GetGroup(DWORD uin, IKwGroup** group) override {
    // Groups of the world pass through, so a test can bind group A and then the ghost with the
    // same list. The ghost is built on each call from the current info, which may therefore be set
    // after the list is made. QueryInterface gives the caller its own reference before the local
    // one is dropped.
    if (uin != kGhost) return real_->GetGroup(uin, group);
    auto ghost = kw::MakeObject<GhostGroup>(info);
    return ghost->QueryInterface(IKwGroup::iid, reinterpret_cast<void**>(group));
  }
  HRESULT GetGroupCode(DWORD uin, DWORD* code) override {
    if (uin != kGhost) return real_->GetGroupCode(uin, code);
    *code = 990009;
    return S_OK;
  }
  HRESULT GetGroupUinList(IKwArray** uins) override { return real_->GetGroupUinList(uins); }
  HRESULT Refresh(DWORD r) override { return real_->Refresh(r); }
  HRESULT JoinGroup(DWORD uin, IKwCallbackKey* cb) override { return real_->JoinGroup(uin, cb); }
  HRESULT SendJoinRequest(DWORD uin, IKwData* r, IKwCallbackKey* cb) override { return real_->SendJoinRequest(uin, r, cb); }

  ComPtr<IKwData> info;  // null: the ghost has no basic information

 private:
  ComPtr<IKwGroupListService> real_;
};

class TipPagesTest : public ::testing::Test {
 protected:
  // Group A carries a memo, a class and a level flag, while group B is given only its code and one
  // member. Binding B after A therefore shows whether each text is emptied or replaced. Some tests
  // call this again in the middle of a loop, so it begins with a reset.
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(kSign, u"CLIENTKEY")
                    .Group(kGroupA, 880001, u"Trips")
                    .Memo(u"Walks on Sundays")
                    .GroupField(u"dwGroupClassEx", DWORD(3))
                    .GroupField(u"dwLevelFlag", DWORD(2))
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Group(kGroupB, 880002)
                    .Member(kSelf, kw::GroupRole::Member, u"Me")
                    .Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapService(IGroupConfigFrameMgr::iid, CLSID_GroupConfigFrameMgr);
    ASSERT_EQ(CreateVuElementByDumlEx((PathKeyPlatformDuml() + u"GroupTips\\GroupTips.xml|GroupTips_Wnd").GetString(),
                                      root.put(), nullptr, nullptr),
              S_OK);
  }
  // Frames opened by a name click go first, then the page, then the window it was created on. The
  // null check matters because a failed SetUp can leave no root, and because the loops run this by
  // hand between cases.
  void TearDown() override {
    for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
    basic = nullptr;
    if (root) root->Close();
    root = nullptr;
    kw::ResetPlatform();
  }

  ComPtr<IGroupTipBasicPageLogic> MakeBasic() {
    ComPtr<IGroupTipBasicPageLogic> page;
    kw::CreateModuleObject(CLSID_GroupTipBasicPageLogic, IGroupTipBasicPageLogic::iid, page.put_void());
    return page;
  }
  // Keeps three outcomes apart: "missing" when no such element exists, "-" when the element has no
  // such property, and otherwise the value as markup. Strings come back quoted, so an emptied text
  // reads as two quote marks and not as "-".
  std::string Prop(const char16_t* name, const char* key) {
    ComPtr<IVuElement> e;
    if (FAILED(root->FindChild(CKwBSTR(name), e.put())) || !e) return "missing";
    return kw::vu::GetProperty(e.get(), key).value_or("-");
  }
  // The basic page's visible state, one line.
  std::string Basic() {
    return "name=" + Prop(u"stNameAndCode", "text") + " nameTip=" + Prop(u"stNameAndCode", "tip") +
           " memo=" + Prop(u"stMemo", "text") + " memoTip=" + Prop(u"stMemo", "tip") +
           " grade=" + Prop(u"stImage", "image") + " gradeText=" + Prop(u"stProp", "text") +
           " class=" + Prop(u"stClass", "text") + " classEnabled=" + Prop(u"stClass", "enabled") +
           " classTip=" + Prop(u"stClass", "tip") + " level=" + Prop(u"imgLevel", "image") +
           " levelTip=" + Prop(u"imgLevel", "tip");
  }

  ComPtr<IVuElement> root;
  ComPtr<IGroupTipBasicPageLogic> basic;
};

const std::string kGroupAShown =
    "name=\"Trips (880001)\" nameTip=\"Trips (880001): open the group's information\" "
    "memo=\"Walks on Sundays\" memoTip=\"Walks on Sundays\" grade=\"sysres:GroupGrade\\\\MiniCard2.png\" "
    "gradeText=\"Level 2 group\" class=\"Class 3\" classEnabled=1 classTip=\"Group class: Class 3\" "
    "level=\"sysres:GroupLevel\\\\Level2_1.png\" levelTip=\"Group level 2\"";

// Each case first fills the page from group A and then binds the case's group, so that anything
// left over from A shows up in the compared line.
TEST_F(TipPagesTest, TheBasicPageShowsOnlyTheBoundGroup) {
  struct Case {
    const char* name;
    DWORD group;
    bool ghost;                  // bind the ghost of a fake group list
    ComPtr<IKwData> ghostInfo;   // its basic information, null for none
    HRESULT result;
    std::string shown;
  };
  // Stops before the level icon, because the cases append that part themselves.
  const std::string cleared =
      "name=\"\" nameTip=\"\" memo=\"\" memoTip=\"\" grade=\"\" gradeText=\"\" class=\"\" classEnabled=0 "
      "classTip=\"\"";
  // The last three cases part the level icon from the other texts. A ghost with a record fills
  // name, grade and class yet has an empty icon, whereas group B, which has no level flag, still
  // shows level 0. Only the group nobody knows makes the bind itself fail, and it must clear the
  // page all the same.
  const std::vector<Case> cases = {
      {"a group with everything", kGroupA, false, nullptr, S_OK, kGroupAShown},
      {"no name, memo, class or level after A", kGroupB, false, nullptr, S_OK,
       "name=\"880002\" nameTip=\"880002: open the group's information\" memo=\"\" memoTip=\"\" "
       "grade=\"sysres:GroupGrade\\\\MiniCard0.png\" gradeText=\"Ordinary group\" class=\"\" classEnabled=0 "
       "classTip=\"\" level=\"sysres:GroupLevel\\\\Level0_1.png\" levelTip=\"Group level 0\""},
      {"no basic information after A, no level icon either", kGhost, true, nullptr, S_OK,
       cleared + " level=\"\" levelTip=\"\""},
      {"basic information but no level icon", kGhost, true,
       kw::MakeRecord({{u"strGroupName", std::u16string(u"Ghosts")}, {u"dwGroupClassEx", DWORD(7)}}), S_OK,
       "name=\"Ghosts (990009)\" nameTip=\"Ghosts (990009): open the group's information\" memo=\"\" "
       "memoTip=\"\" grade=\"sysres:GroupGrade\\\\MiniCard0.png\" gradeText=\"Ordinary group\" "
       "class=\"Class 7\" classEnabled=1 classTip=\"Group class: Class 7\" level=\"\" levelTip=\"\""},
      {"a group nobody knows after A", 30303, false, nullptr, E_FAIL, cleared + " level=\"\" levelTip=\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world and window per case keeps a ghost list mapped for one case from serving the
    // next. The fixture's own SetUp covers only the first round, and its TearDown cleans up after
    // the last.
    TearDown();
    SetUp();
    if (c.ghost) {
      auto list = kw::MakeObject<GhostGroupList>();
      list->info = c.ghostInfo;
      fakes::MapServiceObject(IKwGroupListService::iid, list);
    }
    basic = MakeBasic();
    ASSERT_TRUE(basic);
    ASSERT_EQ(basic->Create(root.get(), 0), S_OK);
    ASSERT_EQ(basic->BindAccount(kGroupA), S_OK);
    // Asserted, not just expected: if A had not filled the page, empty texts after the second bind
    // would prove nothing.
    ASSERT_EQ(Basic(), kGroupAShown);
    EXPECT_EQ(basic->BindAccount(c.group), c.result);
    EXPECT_EQ(Basic(), c.shown);
  }
}

TEST_F(TipPagesTest, BasicPageRefusalsAndMissingParts) {
  basic = MakeBasic();
  // A refused Create does not spoil the page; the same object is created properly on the next
  // line.
  EXPECT_EQ(basic->Create(nullptr, 0), E_INVALIDARG);
  ASSERT_EQ(basic->Create(root.get(), 0), S_OK);
  ASSERT_EQ(basic->BindAccount(kGroupA), S_OK);
  // Zero is turned down before anything is stored, unlike an unknown group, which clears the page.
  EXPECT_EQ(basic->BindAccount(0), E_INVALIDARG);
  // The stored group is still A: its name opens A's settings.
  kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/stNameAndCode", 1);
  auto frames = kw::vu::OpenFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(kw::vu::GetProperty(frames[0].get(), "title").value_or("-"), "\"Trips - Group settings\"");

  // A markup without some of the parts: the others still fill.
  ComPtr<IVuElement> partial;
  // Only the memo and the level image exist here, so the bind has to pass over the absent name,
  // grade and class elements and still return S_OK.
  ASSERT_EQ(kw::vu::CreateFromMarkupText(
                "<duml><Element name=\"w\"><Label name=\"stMemo\"/><Image name=\"imgLevel\"/></Element></duml>", u"w",
                nullptr, partial.put()),
            S_OK);
  ComPtr<IGroupTipBasicPageLogic> other = MakeBasic();
  ASSERT_EQ(other->Create(partial.get(), 0), S_OK);
  EXPECT_EQ(other->BindAccount(kGroupA), S_OK);
  EXPECT_EQ(kw::vu::GetProperty(kw::vu::FindByPath(partial.get(), u"stMemo").get(), "text"), "\"Walks on Sundays\"");

  // Without the group list nothing can be known of any group.
  fakes::MapMissingService(IKwGroupListService::iid);
  // The group list is looked up at bind time, so taking it away now affects a page created
  // earlier. The failed bind also empties the name that A had put there.
  EXPECT_EQ(basic->BindAccount(kGroupA), E_FAIL);
  EXPECT_EQ(Prop(u"stNameAndCode", "text"), "\"\"");

  // Once the window root is going, the page lets its elements go and binds touch nothing.
  kw::vu::RaiseEvent(root.get(), 0x1002);
  // The group list is put back so that the bind can succeed. The name staying empty is then due to
  // the released elements and not to a failed lookup.
  kw::MapService(IKwGroupListService::iid, [](REFIID riid, void** ppv) { return kw::CreateGroupListService(riid, ppv); });
  EXPECT_EQ(basic->BindAccount(kGroupA), S_OK);
  EXPECT_EQ(Prop(u"stNameAndCode", "text"), "\"\"");
  // TearDown closes only root, so this second window is closed here.
  partial->Close();
}

TEST_F(TipPagesTest, TheBasicPageClicksOpenSettingsClassAndLevelPages) {
  basic = MakeBasic();
  ASSERT_EQ(basic->Create(root.get(), 0), S_OK);
  ASSERT_EQ(basic->BindAccount(kGroupA), S_OK);
  // RaiseEvent gives 1 where the page handles the event and 0 where it does not. The level image
  // reacts to 0x1003 alone, while the class text reacts to event 1.
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/stClass", 1), 1);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/imgLevel", 0x1003), 1);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/imgLevel", 1), 0);  // only the info click
  const auto opened = kw::OpenedUrls();
  // Two addresses for three clicks: the plain click on the level image opened nothing. The class
  // address carries class=3 from the group's record, and the level address carries the group code
  // 880001 in addition to the group number 20001.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(Utf8(opened[0].url),
            "https://qun.tessel.invalid/class?uin=10000&guin=20001&class=3&key=" + Utf8(kSign));
  EXPECT_EQ(opened[0].modifyLevel, 5u);
  EXPECT_EQ(Utf8(opened[1].url),
            "https://qun.tessel.invalid/level?uin=10000&guin=20001&gcode=880001&key=" + Utf8(kSign));
  EXPECT_EQ(opened[1].modifyLevel, 0u);

  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/stNameAndCode", 1), 1);
  auto frames = kw::vu::OpenFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(kw::vu::GetProperty(frames[0].get(), "title").value_or("-"), "\"Trips - Group settings\"");
  // Without the settings service a name click does nothing.
  fakes::MapMissingService(IGroupConfigFrameMgr::iid);
  // Binding B makes the next click one for a different group. The count of 1 is the frame already
  // open for A; the click is still reported as handled although no second frame appears.
  ASSERT_EQ(basic->BindAccount(kGroupB), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/stNameAndCode", 1), 1);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
}

// The name click asks the settings service for the bound group's information page, in the
// ordinary mode.
TEST_F(TipPagesTest, TheNameClickAsksForTheInformationPageOfTheBoundGroup) {
  auto config = kw::MakeObject<fakes::FakeGroupConfigFrameMgr>();
  fakes::MapServiceObject(IGroupConfigFrameMgr::iid, config);
  basic = MakeBasic();
  ASSERT_EQ(basic->Create(root.get(), 0), S_OK);
  ASSERT_EQ(basic->BindAccount(kGroupA), S_OK);
  // The second bind replaces the stored group, so the request has to name B even though the page
  // was first filled from A.
  ASSERT_EQ(basic->BindAccount(kGroupB), S_OK);
  kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/stNameAndCode", 1);
  // Exactly one request after two binds and one click shows that binding alone asks the settings
  // service for nothing.
  ASSERT_EQ(config->Requests().size(), 1u);
  EXPECT_EQ(config->Requests()[0].groupUin, kGroupB);
  EXPECT_EQ(config->Requests()[0].page, 1);
  EXPECT_EQ(config->Requests()[0].mode, 1);
}

// A content control that records its binds and answers with a given result.
class RecordingCtrl : public kw::vu::CVuElementImpl<IGroupTipInternalCtrl> {
 public:
  RecordingCtrl() : CVuElementImpl("RecordingCtrl") {}
  HRESULT BindAccount(DWORD uin, DWORD* latest, DWORD since, IPicDownloadSink* sink) override {
    binds.push_back({uin, latest, since, sink});
    // A recognisable value written through the caller's pointer lets a test see that the page
    // passed its pointer on. Null is allowed, as several tests bind without asking for the time.
    if (latest) *latest = 4242;
    return result;
  }
  struct Bind {
    DWORD uin;
    DWORD* latest;
    DWORD since;
    IPicDownloadSink* sink;
  };
  std::vector<Bind> binds;
  HRESULT result = S_OK;
};

// Adds a feed page and its content control to the window of the base fixture. Tests dock the
// control through Build, read the result through At and State, and look at the control's recorded
// binds.
class RichPageTest : public TipPagesTest {
 protected:
  void SetUp() override {
    // The base part runs first because it resets the platform and builds the window; the control
    // is made only afterwards. Its name is what lets State find it as "/content" under the docked
    // page.
    TipPagesTest::SetUp();
    ctrl = kw::MakeObject<RecordingCtrl>();
    ctrl->SetName(CKwBSTR(u"content"));
  }
  void TearDown() override {
    // The page and the control are released before the base closes the window they may be docked
    // in.
    rich = nullptr;
    ctrl = nullptr;
    TipPagesTest::TearDown();
  }
  ComPtr<IGroupTipRichPageLogic> MakeRich() {
    ComPtr<IGroupTipRichPageLogic> page;
    kw::CreateModuleObject(CLSID_GroupTipRichPageLogic, IGroupTipRichPageLogic::iid, page.put_void());
    return page;
  }
  // Makes a new page each time and drops the one held before. E_UNEXPECTED means the page object
  // could not be made, which keeps that apart from a failure of Create. The header record is a
  // temporary that this function holds only until Create returns.
  HRESULT Build(std::vector<kw::KwField> header) {
    rich = MakeRich();
    if (!rich) return E_UNEXPECTED;
    return rich->Create(root.get(), ctrl.get(), kw::MakeRecord(header).get());
  }
  // The path is relative to the docked page, and an empty one means the page itself. If nothing is
  // docked every path reads "missing".
  std::string At(const std::u16string& path, const char* key) {
    auto e = kw::vu::FindByPath(root.get(), u"MainDockPanel/sp_RichPage" + path);
    if (!e) return "missing";
    return kw::vu::GetProperty(e.get(), key).value_or("-");
  }
  // Page hidden, drop-down toggle, content hidden.
  std::string State() {
    // Three digits in a fixed order: "010" is a visible page with the toggle on and the content
    // shown, "001" a visible page with the toggle off and the content hidden.
    return At(u"", "hidden") + At(u"/sp_RichPageHeader/DropDown_Btn", "toggle") + At(u"/content", "hidden");
  }
  int ClickHeader() { return kw::vu::RaiseEvent(root.get(), u"MainDockPanel/sp_RichPage/sp_RichPageHeader/PluginProfile_Frame", 1); }

  ComPtr<RecordingCtrl> ctrl;
  ComPtr<IGroupTipRichPageLogic> rich;
};

TEST_F(RichPageTest, APageDocksWithItsHeaderAndMovesBetweenItsStates) {
  ASSERT_EQ(Build({{u"strRichPageProfileText", std::u16string(u"Album")},
                   {u"strRichPageProfileUrl", std::u16string(u"impress")}}),
            S_OK);
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupTips", u"CGroupTipRichPageLogic::Create"));
  EXPECT_EQ(At(u"", "dock"), "2");
  EXPECT_EQ(At(u"", "text"), "\"Album\"");
  // The header gave no icon path, so the icon is hidden and the link sits at offset 7. With an
  // icon the offset is 32, as the header link cases expect.
  EXPECT_EQ(At(u"/sp_RichPageHeader/PluginIcon_Btn", "hidden"), "1");
  const std::u16string link = u"/sp_RichPageHeader/PluginProfile_Frame/ProfileLink_Rs";
  EXPECT_EQ(At(link, "text"), "\"Album\"");
  EXPECT_EQ(At(link, "leftOffset"), "7");
  EXPECT_EQ(At(link, "cursor"), "\"hand\"");
  EXPECT_EQ(At(link, "inactive"), "0");

  struct Step {
    const char* what;
    int setState;  // -1: click the header instead
    HRESULT result;
    std::string state;  // page hidden, toggle, content hidden
  };
  // All steps act on one page in this order, so each result depends on the state before it. A
  // header click goes from "010" to "001" and back, a refused state leaves the digits as they
  // were, and hiding after "expanded again" changes only the first digit, giving "110".
  const std::vector<Step> steps = {
      {"expanded", 2, S_OK, "010"},          {"header click collapses", -1, S_OK, "001"},
      {"header click expands", -1, S_OK, "010"}, {"collapsed", 1, S_OK, "001"},
      {"collapsed again", 1, S_OK, "001"},   {"3 changes nothing", 3, E_FAIL, "001"},
      {"expanded again", 2, S_OK, "010"},    {"-1 changes nothing", -2, E_FAIL, "010"},
      {"hidden", 0, S_OK, "110"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // In this field -1 already means a click, so -2 stands for the refused value: it is sent as
    // 0xFFFFFFFF, the DWORD form of the -1 in the step's name.
    if (s.setState == -1)
      EXPECT_EQ(ClickHeader(), 1);
    else
      EXPECT_EQ(rich->SetState(s.setState == -2 ? 0xFFFFFFFFu : DWORD(s.setState)), s.result);
    EXPECT_EQ(State(), s.state);
  }
}

TEST_F(RichPageTest, HeaderLinksOpenTheJumpAddressOnlyWithATarget) {
  struct Case {
    const char* name;
    std::vector<kw::KwField> header;
    std::string iconHidden, iconCursor, iconInactive, linkOffset, linkCursor, linkInactive;
    std::vector<std::string> opened;  // icon click, then link click
  };
  // The expected address is this prefix, then the target, then the key. The target is
  // percent-encoded: "/[01]/#" becomes "%2F%5B01%5D%2F%23", with the digits unchanged. The bind
  // passes the group number 20001, but the address holds the group code 880001.
  const std::string jump = "https://qun.tessel.invalid/jump/tips?lang=2052&uin=10000&gcode=880001&target=";
  const std::string key = "&key=" + Utf8(kSign);
  // A hidden icon has neither cursor nor inactive set, hence "-" in the first case. An icon that
  // is shown without a target gets the arrow and is inactive, and the link follows the same rule
  // by its own target, independently of the icon.
  const std::vector<Case> cases = {
      {"no icon, no link target", {{u"strRichPageProfileText", std::u16string(u"All")}}, "1", "-", "-", "7",
       "\"arrow\"", "1", {}},
      {"icon without a target, link with one",
       {{u"strRichPageIconPath", std::u16string(u"platformres:i.png")},
        {u"strRichPageProfileUrl", std::u16string(u"/[01]/#")}},
       "0", "\"arrow\"", "1", "32", "\"hand\"", "0", {jump + "%2F%5B01%5D%2F%23" + key}},
      {"both with targets",
       {{u"strRichPageIconPath", std::u16string(u"platformres:i.png")},
        {u"strRichPageIconUrl", std::u16string(u"share")}, {u"strRichPageProfileUrl", std::u16string(u"activity")}},
       "0", "\"hand\"", "0", "32", "\"hand\"", "0", {jump + "share" + key, jump + "activity" + key}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_EQ(Build(c.header), S_OK);
    // The address contains the group's code, so a group has to be bound before the clicks.
    ASSERT_EQ(rich->BindAccount(kGroupA, nullptr), S_OK);
    const std::u16string icon = u"/sp_RichPageHeader/PluginIcon_Btn";
    const std::u16string link = u"/sp_RichPageHeader/PluginProfile_Frame/ProfileLink_Rs";
    EXPECT_EQ(At(icon, "hidden"), c.iconHidden);
    EXPECT_EQ(At(icon, "cursor"), c.iconCursor);
    EXPECT_EQ(At(icon, "inactive"), c.iconInactive);
    EXPECT_EQ(At(link, "leftOffset"), c.linkOffset);
    EXPECT_EQ(At(link, "cursor"), c.linkCursor);
    EXPECT_EQ(At(link, "inactive"), c.linkInactive);
    // Both clicks count as handled even when there is no target, so the return value cannot tell
    // whether a page was opened. Only the list of opened addresses does.
    EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"MainDockPanel/sp_RichPage" + icon, 0x1003), 1);
    EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"MainDockPanel/sp_RichPage" + link, 1), 1);
    std::vector<std::string> opened;
    for (const auto& o : kw::OpenedUrls()) {
      opened.push_back(Utf8(o.url));
      EXPECT_EQ(o.modifyLevel, 7u);
    }
    EXPECT_EQ(opened, c.opened);
  }
}

TEST_F(RichPageTest, BindsGoToTheContentControl) {
  rich = MakeRich();
  DWORD latest = 1;
  // Create has not run on this page, so there is no control to pass the bind to. Build then
  // replaces the page with a new one.
  EXPECT_EQ(rich->BindAccount(kGroupA, &latest), E_FAIL);  // no control yet
  ASSERT_EQ(Build({}), S_OK);
  // Zero is refused by the page itself; the empty list on the next line shows that the control was
  // not asked.
  EXPECT_EQ(rich->BindAccount(0, &latest), E_FAIL);
  EXPECT_TRUE(ctrl->binds.empty());
  // S_FALSE is a success code other than S_OK, so seeing it come back proves that the page returns
  // the control's own result and not a fixed one.
  ctrl->result = S_FALSE;
  EXPECT_EQ(rich->BindAccount(kGroupB, &latest), S_FALSE);
  ASSERT_EQ(ctrl->binds.size(), 1u);
  EXPECT_EQ(ctrl->binds[0].uin, kGroupB);
  // The very same address is expected, so the control writes straight into the caller's variable.
  // The page adds a start time of 0 and no download sink.
  EXPECT_EQ(ctrl->binds[0].latest, &latest);
  EXPECT_EQ(ctrl->binds[0].since, 0u);
  EXPECT_EQ(ctrl->binds[0].sink, nullptr);
  EXPECT_EQ(latest, 4242u);
  EXPECT_EQ(rich->BindAccount(0, &latest), E_FAIL);
  EXPECT_EQ(ctrl->binds.size(), 1u);
}

// A refused bind keeps the group stored before it: the link still opens that group's page.
TEST_F(RichPageTest, ARefusedBindKeepsTheGroupTheLinkOpens) {
  ASSERT_EQ(Build({{u"strRichPageProfileUrl", std::u16string(u"share")}}), S_OK);
  ASSERT_EQ(rich->BindAccount(kGroupB, nullptr), S_OK);
  // Had the zero been stored, the address below could not carry 880002, the code of group B.
  EXPECT_EQ(rich->BindAccount(0, nullptr), E_FAIL);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"MainDockPanel/sp_RichPage/sp_RichPageHeader/PluginProfile_Frame/ProfileLink_Rs", 1), 1);
  const auto opened = kw::OpenedUrls();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(Utf8(opened[0].url),
            "https://qun.tessel.invalid/jump/tips?lang=2052&uin=10000&gcode=880002&target=share&key=" + Utf8(kSign));
}

TEST_F(RichPageTest, AFailedCreateLeavesNothingBehind) {
  rich = MakeRich();
  ComPtr<IKwData> header = kw::MakeRecord({{u"strRichPageProfileUrl", std::u16string(u"share")}});
  // Each argument is left out in turn. The same page object is used throughout this test, so every
  // refusal must leave it fit for the next attempt.
  EXPECT_EQ(rich->Create(nullptr, ctrl.get(), header.get()), E_INVALIDARG);
  EXPECT_EQ(rich->Create(root.get(), nullptr, header.get()), E_INVALIDARG);
  EXPECT_EQ(rich->Create(root.get(), ctrl.get(), nullptr), E_INVALIDARG);

  // A window without the dock panel.
  ComPtr<IVuElement> bare = kw::vu::CreateElement(IVuPanel::iid, u"bare");
  EXPECT_EQ(rich->Create(bare.get(), ctrl.get(), header.get()), E_FAIL);
  // After a failed Create the page has no state to change. The event on the next line returning 0
  // shows that no listener was left on the window either.
  EXPECT_EQ(rich->SetState(2), E_FAIL);
  EXPECT_EQ(kw::vu::RaiseEvent(bare.get(), 0x1002), 0);
  bare->Close();

  // A page markup without its drop-down button.
  char pattern[] = "/tmp/tessel-richpage-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string res = pattern;
  std::filesystem::create_directories(res + "/duml/GroupTips");
  {
    std::ifstream in(kw::ResourceRoot() + "/duml/GroupTips/GroupTips.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    // The pattern is 19 characters long: 6 for name=", 12 for DropDown_Btn and 1 for the closing
    // quote. Only the name changes, so the markup still parses and the page fails on the absent
    // button alone.
    const size_t at = xml.find("name=\"DropDown_Btn\"");
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, 19, "name=\"NoDropDown\"");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the resource root is pointed at it.
    std::ofstream(res + "/duml/GroupTips/GroupTips.xml") << xml;
  }
  kw::SetResourceRoot(res);
  EXPECT_EQ(rich->Create(root.get(), ctrl.get(), header.get()), E_FAIL);
  // Goes back to the ordinary resources straight after the failed attempt, since the last Create
  // needs the whole markup.
  kw::SetResourceRoot("");
  // Starts at -1 so that a count that was never written cannot pass for an empty panel.
  long docked = -1;
  kw::vu::FindByPath(root.get(), u"MainDockPanel")->GetChildCount(&docked);
  EXPECT_EQ(docked, 0);
  EXPECT_EQ(rich->SetState(2), E_FAIL);
  EXPECT_EQ(rich->BindAccount(kGroupA, nullptr), E_FAIL);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), 0x1002), 0);  // no listener stays on the window
  // The control must be free of a parent again, because the final Create docks this same object a
  // second time.
  ComPtr<IVuElement> controlParent;
  ctrl->GetParent(controlParent.put());
  EXPECT_FALSE(controlParent);
  std::filesystem::remove_all(res);

  // The same page builds once the markup is whole.
  EXPECT_EQ(rich->Create(root.get(), ctrl.get(), header.get()), S_OK);
  EXPECT_EQ(rich->SetState(2), S_OK);
}

}  // namespace
