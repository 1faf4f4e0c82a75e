// The campus group chat window's frame type, panel logic and profile logic: the campus type GUID,
// the minimum sizes from the campus record, and the campus profile logic with its title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CampusGroup/CampusGroupChatFrame.h"
#include "Frame/BundleString.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/plinth/KwString.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/ModuleConfig.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuHost.h"

namespace {

using kw::ComPtr;

// Checks the campus chat frame classes, each of which wraps or hands out an ordinary group object.
// The fixture maps those group objects to the host's recording defaults, so the call log shows
// which calls are passed on and which the campus classes answer themselves. Tests that need a
// missing object map its id to a failing maker before creating the logic. The call log is shared,
// so it is cleared before each step whose calls are compared.
constexpr DWORD kCampus = 5001;
const GUID kGroupProfileLogicId = "{43D2949F-B086-43AF-A331-67B6833A3CC0}"_guid;
const GUID kGroupMsgLogicId = "{40F547C7-CB0F-4D94-9CD3-63EC719927BF}"_guid;

class CampusChatFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Me").Group(kCampus, 100001, u"Campus").Install());
    // The group logics the campus classes wrap or hand out are the host's defaults here, so the
    // call log shows what reaches them.
    const std::pair<GUID, IID> rows[] = {{kGroupProfileLogicId, IAppGroupProfileCtrlLogic::iid},
                                         {kGroupMsgLogicId, IAppGroupChatMsgLogic::iid}};
    for (const auto& [id, host] : rows) {
      // The lambda outlives the loop, so it captures a copy. A structured binding such as host
      // cannot be captured directly before C++20.
      const IID hostId = host;
      // The requested interface is ignored: what comes back is the host's default object through
      // its own interface.
      kw::MapObject(id, [hostId](REFIID, void** out) { return kw::GetHostCore()->CreateObject(hostId, hostId, out); });
    }
    // Makes a new campus profile logic for every request. The reference taken by QueryInterface
    // keeps the object alive once the temporary is gone.
    kw::MapObject(IAppCampusGroupProfileCtrlLogic::iid, [](REFIID riid, void** out) {
      return kw::MakeObject<CAppCampusGroupProfileCtrlLogic>()->QueryInterface(riid, out);
    });
  }
  void TearDown() override { kw::ResetPlatform(); }

  static ComPtr<IRbGroupChatFrameType> CampusType(DWORD uin) {
    auto made = kw::MakeObject<CCampusGroupChatFrameType>();
    ComPtr<IRbGroupChatFrameType> type(static_cast<IRbGroupChatFrameType*>(made.get()));
    type->SetUin(uin);
    return type;
  }
  // Gives a panel logic already set up for the campus group. The log is cleared last, so that what
  // Init passes on does not show up in a test's expected calls.
  static ComPtr<IAppChatFramePanelLogic> PanelLogic() {
    auto logic = kw::MakeObject<CAppCampusGroupChatFramePanelLogic>();
    ComPtr<IAppChatFramePanelLogic> out(static_cast<IAppChatFramePanelLogic*>(logic.get()));
    out->Init(CampusType(kCampus).get(), 0);
    kw::chatframe::ClearCallLog();
    return out;
  }
};

TEST_F(CampusChatFrameTest, TheCampusTypeAnswersTheCampusGuid) {
  auto type = CampusType(kCampus);
  ASSERT_TRUE(type);
  // Starts from the null GUID, so a call that returns S_OK without writing the value is caught.
  GUID typeGuid = GUID_NULL;
  EXPECT_EQ(type->GetTypeGuid(&typeGuid), S_OK);
  EXPECT_EQ(typeGuid, IRbCampusGroupChatFrameType::iid);
  DWORD uin = 0;
  EXPECT_EQ(type->GetUin(&uin), S_OK);
  EXPECT_EQ(uin, kCampus);
  ComPtr<IUnknown> campus, identity;
  ASSERT_EQ(type->QueryInterface(IRbCampusGroupChatFrameType::iid, campus.put_void()), S_OK);
  ASSERT_EQ(type->QueryInterface(IUnknown::iid, identity.put_void()), S_OK);
  // By COM's rules one object gives the same IUnknown through all its interfaces, so this shows
  // that the campus interface belongs to the type object itself and not to a helper.
  EXPECT_TRUE(kw::SameObject(campus.get(), identity.get()));
  EXPECT_TRUE(type.query<IProvideClassInfo>());
}

TEST_F(CampusChatFrameTest, MinimumSizesComeFromTheCampusRecord) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::u16string, DWORD>> record;  // empty: no record
    // Any value but FALSE counts as a visible side bar: 7 gives 600 by 540, just as TRUE does.
    BOOL withSidebar;
    HRESULT hr;
    SIZE size;
  };
  const std::vector<std::pair<std::u16string, DWORD>> full = {{u"GroupMinWidthWithSidebar", 600},
                                                              {u"GroupMinHeightWithSidebar", 540},
                                                              {u"GroupMinWidthWithHiddenSidebar", 460},
                                                              {u"GroupMinHeightWithHiddenSidebar", 530}};
  const std::vector<std::pair<std::u16string, DWORD>> sidebarOnly = {{u"GroupMinWidthWithSidebar", 600},
                                                                     {u"GroupMinHeightWithSidebar", 540}};
  // The flag chooses which pair of fields is read. A missing field reads as 0 and the call still
  // succeeds, with no fallback to the other pair, so sidebarOnly gives 0 by 0 for a hidden side
  // bar. With no record at all the call fails and leaves the size as it was.
  const Row rows[] = {
      {"with side bar", full, TRUE, S_OK, {600, 540}},
      {"side-bar flag other than 1", full, 7, S_OK, {600, 540}},
      {"hidden side bar", full, FALSE, S_OK, {460, 530}},
      {"only the side-bar pair, hidden side bar", sidebarOnly, FALSE, S_OK, {0, 0}},
      {"no record", {}, TRUE, E_FAIL, {-1, -1}},
  };
  // One logic serves all rows while the record changes under it, so the sizes have to be read at
  // each call and not kept from Init.
  auto logic = PanelLogic();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.record.empty()) {
      kw::SetModuleConfigField(u"platform", kCampusGroupAIOCfg, nullptr);
    } else {
      ComPtr<IKwData> record;
      ASSERT_TRUE(Util::Data::CreateKwData(record.put()));
      for (const auto& [key, value] : row.record) record->SetDWord(key.c_str(), value);
      kw::SetModuleConfigField(u"platform", kCampusGroupAIOCfg, record.get());
    }
    // No row expects -1 from a successful call, so a size left unwritten is noticed.
    SIZE size{-1, -1};
    EXPECT_EQ(logic->GetMinSize(row.withSidebar, &size), row.hr);
    EXPECT_EQ(size.cx, row.size.cx);
    EXPECT_EQ(size.cy, row.size.cy);
  }
}

TEST_F(CampusChatFrameTest, TheProfileAreaGetsTheCampusProfileLogicAndOthersTheGroupOnes) {
  auto logic = PanelLogic();

  auto profile = kw::vu::CreateElement(IAppChatFrameProfileCtrl::iid, u"profile");
  ASSERT_TRUE(profile);
  EXPECT_EQ(logic->AttachLogic(profile.get()), S_OK);
  // The order matters: the wrapped group logic gets its outer object first, then the frame type,
  // and only then is the finished logic given to the control.
  EXPECT_EQ(kw::chatframe::CallLog(),
            (std::vector<std::string>{"ProfileLogic.SetOuter(outer)", "ProfileLogic.Init(type(5001), 0)",
                                      "ProfileCtrl.SetLogic(object)"}));
  ComPtr<IUnknown> attached;
  ASSERT_EQ(profile.query<IAppChatFrameCtrl>()->GetLogic(attached.put()), S_OK);
  // The control holds the campus logic itself, not the group logic wrapped inside it.
  EXPECT_TRUE(attached.query<IAppCampusGroupProfileCtrlLogic>());
  CKwBSTR title;
  ASSERT_EQ(attached.query<IAppGroupProfileCtrlLogic>()->GetGroupTitle(title.put()), S_OK);
  // The first comparison ties the title to its string id. The second checks the text, since the
  // first would also hold if both sides came back empty.
  EXPECT_EQ(std::u16string(static_cast<BSTR>(title)), std::u16string(LoadBundleString(u"AIO_Campus_Title")));
  EXPECT_EQ(std::u16string(static_cast<BSTR>(title)), u"Campus group");

  // The message area goes to the wrapped group panel logic (here the host's default one).
  kw::chatframe::ClearCallLog();
  auto msg = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"msg");
  logic->AttachLogic(msg.get());
  EXPECT_EQ(kw::chatframe::CallLog(), std::vector<std::string>{"PanelLogic.AttachLogic(\"msg\")"});

  // No sub-control: the wrapped group panel logic's too.
  kw::chatframe::ClearCallLog();
  logic->AttachLogic(nullptr);
  ASSERT_EQ(kw::chatframe::CallLog().size(), 1u);
  // Compares only the start of the entry, so the test does not depend on how a null control is
  // printed.
  EXPECT_EQ(kw::chatframe::CallLog()[0].rfind("PanelLogic.AttachLogic(", 0), 0u);
  profile->Close();
  msg->Close();
}

TEST_F(CampusChatFrameTest, ACampusProfileLogicThatCannotBeMadeLeavesTheControlAlone) {
  // Replaces the mapping from SetUp for this test and has to be in place before AttachLogic asks
  // for the logic.
  kw::MapObject(IAppCampusGroupProfileCtrlLogic::iid, [](REFIID, void** out) {
    *out = nullptr;
    return E_FAIL;
  });
  auto logic = PanelLogic();
  auto profile = kw::vu::CreateElement(IAppChatFrameProfileCtrl::iid, u"profile");
  EXPECT_EQ(logic->AttachLogic(profile.get()), E_FAIL);
  ComPtr<IUnknown> attached;
  // S_FALSE shows that the control was given no logic at all, rather than a half-made one.
  EXPECT_EQ(profile.query<IAppChatFrameCtrl>()->GetLogic(attached.put()), S_FALSE);
  profile->Close();
}

// Without the group panel logic every area but the profile has nobody to give it a logic: its
// AttachLogic answers failure; the minimum sizes are still the campus record's.
TEST_F(CampusChatFrameTest, WithoutTheGroupPanelLogicTheOtherAreasFail) {
  // Mapped before the object is made, so that the wrapped panel logic is missing from the start.
  // The PanelLogic helper is not used here, which leaves Init out.
  kw::MapObject(ID_AppGroupChatFramePanelLogic, [](REFIID, void** out) {
    *out = nullptr;
    return E_FAIL;
  });
  auto made = kw::MakeObject<CAppCampusGroupChatFramePanelLogic>();
  ComPtr<IAppChatFramePanelLogic> logic(static_cast<IAppChatFramePanelLogic*>(made.get()));
  auto msg = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"msg");
  EXPECT_EQ(logic->AttachLogic(msg.get()), E_FAIL);
  EXPECT_EQ(logic->AttachLogic(nullptr), E_FAIL);
  ComPtr<IUnknown> attached;
  EXPECT_EQ(msg.query<IAppChatFrameCtrl>()->GetLogic(attached.put()), S_FALSE);
  ComPtr<IKwData> record;
  ASSERT_TRUE(Util::Data::CreateKwData(record.put()));
  // Only the width is set, so the expected height is 0, the value of a missing field.
  record->SetDWord(u"GroupMinWidthWithHiddenSidebar", 460);
  kw::SetModuleConfigField(u"platform", kCampusGroupAIOCfg, record.get());
  SIZE size{-1, -1};
  EXPECT_EQ(logic->GetMinSize(FALSE, &size), S_OK);
  EXPECT_EQ(size.cx, 460);
  EXPECT_EQ(size.cy, 0);
  msg->Close();
}

TEST_F(CampusChatFrameTest, WithoutTheirWrappedObjectsForwardedOperationsFail) {
  // Takes the wrapped profile logic away before the campus logic is made.
  kw::MapObject(kGroupProfileLogicId, [](REFIID, void** out) {
    *out = nullptr;
    return E_FAIL;
  });
  auto profile = kw::MakeObject<CAppCampusGroupProfileCtrlLogic>();
  auto asLogic = static_cast<IAppGroupProfileCtrlLogic*>(profile.get());
  // Init is passed on to the wrapped logic, so it fails without one.
  EXPECT_EQ(asLogic->Init(nullptr, 0), E_FAIL);
  CKwBSTR title;
  EXPECT_EQ(asLogic->GetGroupTitle(title.put()), S_OK) << "the title is the campus logic's own";
}

}  // namespace
