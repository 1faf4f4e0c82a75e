// The fakes of the neighbouring services keep the rules callers rely on: the home page's time
// stamps, one display check per group, one window per group, the campus card record, the campus
// panel logic's sizes. They are reached the way components reach the real services.
#include <gtest/gtest.h>

#include <string>

#include "Frame/PlatformCore.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuHost.h"
#include "support/FakeCampusServices.h"
#include "support/FakeGroupSpaceServices.h"
#include "support/FakeManagementServices.h"

namespace {

// Pins down how the fake services answer, so that component tests built on them can rely on return
// codes, stored values and recorded calls. A test installs or maps a fake first, then reaches it
// through the platform's lookup or creation calls, or calls the installed fake directly. The fakes
// keep a text record of calls, and several tests compare its last line or the whole list. Platform
// state is shared between tests, so the fixture resets it before and after each one.
class NeighbourFakes : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

// Turns each answer into text such as "5001 TRUE", so one vector comparison covers the group, the
// flag and the number of answers.
class CheckSink : public kw::HostObject<IDyncDisplayCheckSink> {
 public:
  HRESULT OnCheckDyncDisplayResult(DWORD groupUin, BOOL show) override {
    answers.push_back(std::to_string(groupUin) + (show ? " TRUE" : " FALSE"));
    return S_OK;
  }
  std::vector<std::string> answers;
};

TEST_F(NeighbourFakes, DisplayCheckIsAskedOncePerGroupUntilOffline) {
  auto fake = fakes::InstallService<fakes::FakeGroupChatFrameDyncExtMgr, IGroupChatFrameDyncExtMgr>();
  kw::ComPtr<IGroupChatFrameDyncExtMgr> mgr;
  ASSERT_TRUE(GetPlatformService(IGroupChatFrameDyncExtMgr::iid, mgr.put()));
  ASSERT_TRUE(kw::SameObject(mgr.get(), fake.get()));
  auto sink = kw::MakeObject<CheckSink>();

  EXPECT_EQ(mgr->CheckDyncDisplay(0, sink.get()), E_INVALIDARG);
  EXPECT_EQ(mgr->CheckDyncDisplay(5001, sink.get()), S_OK);
  // A repeated question is not an error: S_FALSE says that 5001 was already asked. The repeat adds
  // no second answer either, as the sink ends up with a single line.
  EXPECT_EQ(mgr->CheckDyncDisplay(5001, sink.get()), S_FALSE);
  EXPECT_EQ(mgr->CheckDyncDisplay(5002, nullptr), S_OK) << "a null sink is allowed";
  EXPECT_TRUE(fake->ReplyFeeds(5001));
  // The reply for 5002 succeeds although no sink was given, and leaves no line in the answers.
  // 5003 was never asked, so there is nothing to reply to.
  EXPECT_TRUE(fake->ReplyFeeds(5002));
  EXPECT_FALSE(fake->ReplyFeeds(5003));
  EXPECT_EQ(sink->answers, (std::vector<std::string>{"5001 TRUE"}));
  // Going offline forgets which groups were asked, so 5001 gets S_OK again instead of S_FALSE.
  fake->OwnAccountOffline();
  EXPECT_EQ(mgr->CheckDyncDisplay(5001, sink.get()), S_OK);

  DWORD time = 0;
  EXPECT_EQ(mgr->GetTextReadTS(5001, &time), E_FAIL) << "nothing stored yet";
  EXPECT_EQ(mgr->SetTextReadTS(5001, 0), E_FAIL) << "time 0 is never written";
  // Text and album times are stored apart: after 77 is written for the album, reading the text
  // time of the same group still fails.
  EXPECT_EQ(mgr->SetAlbumReadTS(5001, 77), S_OK);
  EXPECT_EQ(mgr->GetAlbumReadTS(5001, &time), S_OK);
  EXPECT_EQ(time, 77u);
  EXPECT_EQ(mgr->GetTextReadTS(5001, &time), E_FAIL);
}

TEST_F(NeighbourFakes, HomePageStatusAndSizeFollowTheirTimeStamps) {
  auto fake = fakes::InstallService<fakes::FakeGroupMiniportalMgr, IGroupMiniportalMgr>();
  // Starting at 9 shows that the zeros read back for an unknown group were written by the call.
  int status = 9, first = 9, second = 9;
  DWORD ts = 9;
  EXPECT_EQ(fake->GetMiniportalStatus(5001, &status, &ts), S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ts, 0u);
  EXPECT_EQ(fake->GetMiniportalStatus(5001, nullptr, &ts), E_INVALIDARG);

  EXPECT_EQ(fake->SetMiniportalStatus(5001, 2, 0), E_INVALIDARG);
  // The two setters have opposite time rules. Set stores only when the given time equals the
  // stored one, Update only when it differs. With nothing stored, Set at 5 is skipped; Update then
  // stores 5, a second Update at 5 is skipped, and Set at 5 goes through.
  EXPECT_EQ(fake->SetMiniportalStatus(5001, 1, 5), S_FALSE) << "another time: not stored";
  EXPECT_EQ(fake->UpdateMiniportalStatus(5001, 1, 5), S_OK);
  EXPECT_EQ(fake->UpdateMiniportalStatus(5001, 0, 5), S_FALSE) << "the same time: not stored";
  EXPECT_EQ(fake->SetMiniportalStatus(5001, -1, 5), S_OK);
  EXPECT_EQ(fake->GetMiniportalStatus(5001, &status, &ts), S_OK);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(ts, 5u) << "SetMiniportalStatus keeps the stored time";

  EXPECT_EQ(fake->SetMiniportalSize(5001, 300, 200, 7), S_OK);
  EXPECT_EQ(fake->SetMiniportalSize(5001, 1, 1, 7), S_FALSE);
  // Traced from 300 and 200 at time 7: -1 turns the first size into 0, 0 leaves the second at 200,
  // and the time moves to 8. The call before it changed nothing because its time was still 7.
  EXPECT_EQ(fake->SetMiniportalSize(5001, -1, 0, 8), S_OK) << "-1 removes, 0 keeps";
  EXPECT_EQ(fake->GetMiniportalSize(5001, &first, &second, &ts), S_OK);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 200);
  EXPECT_EQ(ts, 8u);
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupMiniport", u"SetMiniportalSize(5001, -1, 0, 8)- oldTS=7"));

  // With the store switched off, both writing and reading fail, even for a group that has values.
  fake->storeAvailable = false;
  EXPECT_EQ(fake->UpdateMiniportalStatus(5001, 1, 9), E_FAIL);
  EXPECT_EQ(fake->GetMiniportalSize(5001, &first, &second, &ts), E_FAIL);
  EXPECT_EQ(fake->RefreshMiniportalPage(0, nullptr), E_INVALIDARG);
}

TEST_F(NeighbourFakes, SettingsAndHeadWindowsAreOnePerGroup) {
  auto config = fakes::InstallService<fakes::FakeGroupConfigFrameMgr, IGroupConfigFrameMgr>();
  auto head = fakes::InstallService<fakes::FakeCustomGroupHeadWndMgr, ICustomGroupHeadWndMgr>();
  EXPECT_EQ(config->ShowGroupConfigFrame(nullptr), E_FAIL);
  auto request = kw::MakeRecord({{u"dwGroupSvrID", DWORD(5001)}, {u"nPage", 2}, {u"nMode", 1}});
  EXPECT_EQ(config->ShowGroupConfigFrame(request.get()), S_OK);
  // The second request for the same group reuses its window: the record says "open window" and the
  // count stays at 1.
  EXPECT_EQ(config->ShowGroupConfigFrame(request.get()), S_OK);
  EXPECT_EQ(config->Calls().back(), "ShowGroupConfigFrame({dwGroupSvrID:5001, nPage:2, nMode:1}) open window");
  EXPECT_EQ(config->WindowCount(), 1u);
  EXPECT_EQ(config->Requests().front().page, 2);

  auto parent = kw::vu::CreateElement(IVuFrame::iid).query<IVuFrame>();
  EXPECT_EQ(head->ShowWnd(5001, parent.get()), S_OK);
  // The parent matters only when the window is first made; showing the open window again uses
  // none, although the caller passes one.
  EXPECT_EQ(head->ShowWnd(5001, parent.get()), S_OK);
  EXPECT_EQ(head->Calls(), (std::vector<std::string>{"ShowWnd(5001, parent) new window shown with parent",
                                                     "ShowWnd(5001, parent) open window shown with none"}));
}

TEST_F(NeighbourFakes, CampusCardKeepsItsRecord) {
  auto fake = fakes::InstallService<fakes::FakeCampusGroupUserTipMgr, ICampusGroupUserTipMgr>();
  const RECT r{1, 2, 3, 4};
  EXPECT_EQ(fake->ShowCard(10002, 0, 3, r, r, nullptr), E_FAIL);
  auto noGroup = kw::MakeRecord({{u"dwGroupID", DWORD(0)}});
  // Group 0 is refused before the record is touched, which the unchanged dump below confirms.
  EXPECT_EQ(fake->ShowCard(10002, 0, 3, r, r, noGroup.get()), E_FAIL);
  EXPECT_EQ(kw::DumpKwData(noGroup.get()), "{dwGroupID:0}") << "no dwUin written";
  auto extra = kw::MakeRecord({{u"dwGroupID", DWORD(5002)}});
  // The card's record holds the caller's group and gains dwUin from the first argument, 10002.
  EXPECT_EQ(fake->ShowCard(10002, 0, 3, r, r, extra.get()), S_OK);
  EXPECT_EQ(kw::DumpKwData(fake->cardData.get()), "{dwGroupID:5002, dwUin:10002}");
  EXPECT_EQ(fake->UpdateCardRect(RECT{}), S_OK);
  EXPECT_EQ(fake->Calls().back(), "UpdateCardRect(0, 0, 0, 0)");
}

TEST_F(NeighbourFakes, CampusPanelLogicIsMadeByItsIdAndReadsTheCampusSizes) {
  // The mapping must be in place before CreatePlatformObject asks for the id. The returned handle
  // lists the objects made, so the test can inspect the one behind the interface.
  auto made = fakes::MapFakeCampusPanelLogic();
  kw::ComPtr<IAppChatFramePanelLogic> logic;
  ASSERT_TRUE(CreatePlatformObject(IAppCampusGroupChatFramePanelLogic::iid, IAppCampusGroupChatFramePanelLogic::iid,
                                   logic.put()));
  ASSERT_EQ(made->created.size(), 1u);

  fakes::MapFakeCampusChatFrameType();
  kw::ComPtr<IRbChatFrameType> type;
  ASSERT_TRUE(CreatePlatformObject(IRbCampusGroupChatFrameType::iid, IRbCampusGroupChatFrameType::iid, type.put()));
  GUID typeGuid{};
  type->GetTypeGuid(&typeGuid);
  EXPECT_EQ(typeGuid, IRbCampusGroupChatFrameType::iid);

  // Init hands over the frame type that GetChatFrameType returns below, as the same object.
  EXPECT_EQ(logic->Init(type.get(), 0), S_OK);
  kw::ComPtr<IUnknown> back;
  EXPECT_EQ(logic->GetChatFrameType(back.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(back.get(), type.get()));

  SIZE size{};
  EXPECT_EQ(logic->GetMinSize(TRUE, &size), S_OK);
  EXPECT_EQ(size.cx, 600);
  EXPECT_EQ(size.cy, 540);
  EXPECT_EQ(logic->GetMinSize(FALSE, &size), S_OK);
  EXPECT_EQ(size.cx, 460);
  // Removing the configuration makes the size query fail; the 7s show that a failed call writes
  // nothing to the caller's size.
  kw::SetModuleConfigField(u"platform", kCampusGroupAIOCfg, nullptr);
  size = SIZE{7, 7};
  EXPECT_EQ(logic->GetMinSize(TRUE, &size), E_FAIL);
  EXPECT_EQ(size.cx, 7) << "no configuration: the size is left as it was";
  EXPECT_EQ(made->created[0]->Calls().front(), "Init(type, 0)");
}

TEST_F(NeighbourFakes, CampusExtensionHearsChatFrameEvents) {
  auto ext = fakes::RegisterFakeCampusChatFrameExt();
  ext->canClose = FALSE;
  auto sinks = kw::GetRegisteredSinks<IChatFrameExt>(IChatFrameExt::iid, GUID_NULL);
  ASSERT_EQ(sinks.size(), 1u);
  // Starts as TRUE, so the FALSE seen afterwards must come from the registered extension.
  BOOL canClose = TRUE;
  EXPECT_EQ(sinks[0]->OnComfirmCanCloseCF(5002, 0, &canClose), S_OK);
  EXPECT_EQ(canClose, FALSE);
  sinks[0]->OnEvent(5002, 4, nullptr);
  EXPECT_EQ(ext->Calls().back(), "OnEvent(5002, 4, <null record>)");
}

}  // namespace
