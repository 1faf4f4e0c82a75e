// The group tip card's basic page (the group's own texts, refilled per group, and its three clicks)
// and its feed pages (header, docking, states, the toggle and the header links).
#include <gtest/gtest.h>

#include <map>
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
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMarkup.h"
#include "kw/vu/VuWindows.h"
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
  GhostGroupList() { kw::CreateGroupListService(IKwGroupListService::iid, real_.put_void()); }
  HRESULT GetGroup(DWORD uin, IKwGroup** group) override {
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

TEST_F(TipPagesTest, TheBasicPageShowsOnlyTheBoundGroup) {
  struct Case {
    const char* name;
    DWORD group;
    bool ghost;                  // bind the ghost of a fake group list
    ComPtr<IKwData> ghostInfo;   // its basic information, null for none
    HRESULT result;
    std::string shown;
  };
  const std::string cleared =
      "name=\"\" nameTip=\"\" memo=\"\" memoTip=\"\" grade=\"\" gradeText=\"\" class=\"\" classEnabled=0 "
      "classTip=\"\"";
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
    ASSERT_EQ(Basic(), kGroupAShown);
    EXPECT_EQ(basic->BindAccount(c.group), c.result);
    EXPECT_EQ(Basic(), c.shown);
  }
}

TEST_F(TipPagesTest, BasicPageRefusalsAndMissingParts) {
  basic = MakeBasic();
  EXPECT_EQ(basic->Create(nullptr, 0), E_INVALIDARG);
  ASSERT_EQ(basic->Create(root.get(), 0), S_OK);
  ASSERT_EQ(basic->BindAccount(kGroupA), S_OK);
  EXPECT_EQ(basic->BindAccount(0), E_INVALIDARG);
  // The stored group is still A: its name opens A's settings.
  kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/stNameAndCode", 1);
  auto frames = kw::vu::OpenFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(kw::vu::GetProperty(frames[0].get(), "title").value_or("-"), "\"Trips - Group settings\"");

  // A markup without some of the parts: the others still fill.
  ComPtr<IVuElement> partial;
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
  EXPECT_EQ(basic->BindAccount(kGroupA), E_FAIL);
  EXPECT_EQ(Prop(u"stNameAndCode", "text"), "\"\"");

  // Once the window root is going, the page lets its elements go and binds touch nothing.
  kw::vu::RaiseEvent(root.get(), 0x1002);
  kw::MapService(IKwGroupListService::iid, [](REFIID riid, void** ppv) { return kw::CreateGroupListService(riid, ppv); });
  EXPECT_EQ(basic->BindAccount(kGroupA), S_OK);
  EXPECT_EQ(Prop(u"stNameAndCode", "text"), "\"\"");
  partial->Close();
}

TEST_F(TipPagesTest, TheBasicPageClicksOpenSettingsClassAndLevelPages) {
  basic = MakeBasic();
  ASSERT_EQ(basic->Create(root.get(), 0), S_OK);
  ASSERT_EQ(basic->BindAccount(kGroupA), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/stClass", 1), 1);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/imgLevel", 0x1003), 1);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/imgLevel", 1), 0);  // only the info click
  const auto opened = kw::OpenedUrls();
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
  ASSERT_EQ(basic->BindAccount(kGroupB), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"sp_BasicPage/stNameAndCode", 1), 1);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
}

}  // namespace
