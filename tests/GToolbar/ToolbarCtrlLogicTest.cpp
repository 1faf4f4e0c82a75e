// The group window's tool bar logic: building the bar, the delayed request for the group's own
// button list, the side-bar tabs, member invitation and the teardown of its registrations.
#include "ChatFrame/Group/ToolBar/AppGroupToolbarCtrlLogic.h"
#include "Frame/PlatformCore.h"
#include "GToolbarTestSupport.h"
#include "Include/IGToolbarActionEvt.h"
#include "Include/IGToolbarIconEvt.h"
#include "Include/IGToolbarInfoMgr.h"
#include "Include/IGroupConfigFrameMgr.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuIE.h"
#include "support/HostileAddresses.h"

namespace gtb {
namespace {

using kw::ComPtr;

// Same GUID text as the param of extension button 9 in the shared document, but no test here
// installs that document. The tests use it purely as the key of a side-bar tab.
constexpr GUID kTab = "{11111111-2222-3333-4444-555555555555}"_guid;

// Records the requests for a group's button list.
class RecordingInfoMgr : public kw::HostObject<IGToolbarInfoMgr> {
 public:
  // The three readers refuse, so no test here can depend on button data. Only the two request
  // methods below are recorded.
  HRESULT GetGToolbarData(DWORD, BOOL, IKwArray**) override { return E_NOTIMPL; }
  HRESULT GetButtonData(WORD, IKwData**, BOOL) override { return E_NOTIMPL; }
  HRESULT GetMenuData(WORD, IKwArray**) override { return E_NOTIMPL; }
  HRESULT UpdateToolbarInfo(DWORD groupUin) override {
    // The prefix tells the two requests apart: the delayed one after Create shows up as "update
    // 1001", the one after a class change as "refresh 1001".
    calls.push_back("update " + std::to_string(groupUin));
    return S_OK;
  }
  HRESULT RefreshToolbarInfo(DWORD groupUin) override {
    calls.push_back("refresh " + std::to_string(groupUin));
    return S_OK;
  }
  // Kept in call order. Tests compare the whole list or its size, so a surplus request fails them
  // just as a missing one does.
  std::vector<std::string> calls;
};

// Drives the logic from three sides: through its own interface, through the sinks it registers,
// and through a real tool-bar control that holds it. Time moves only by Scheduler::Advance, which
// makes the 1500 ms delay testable to the millisecond.
class ToolbarCtrlLogicTest : public ToolbarTest {
 protected:
  void SetUp() override {
    // Must be read before the base SetUp, which points the resource root at the fixture's own
    // folder. Read afterwards, it would return that folder and the restore below would do nothing.
    const std::string markupRoot = kw::ResourceRoot();
    ToolbarTest::SetUp();
    // The bar's markup comes from the shipped resources, not the fixture's icon folder.
    kw::SetResourceRoot(markupRoot);
    info = kw::MakeObject<RecordingInfoMgr>();
    // The lambda reads the member at each lookup instead of holding its own reference, so info has
    // to stay set for as long as the logic may ask for the service.
    kw::MapService(IGToolbarInfoMgr::iid, [this](REFIID riid, void** out) { return info->QueryInterface(riid, out); });
  }
  void TearDown() override {
    // Teardown runs from user to used: the control that was given the logic, then the logic, then
    // the service, and the platform reset last. ctrl is null after Make(false) and in tests that
    // have already closed it.
    if (ctrl) ctrl->Close();
    ctrl = nullptr;
    logic = nullptr;
    info = nullptr;
    ToolbarTest::TearDown();
  }
  // The logic as the panel logic makes it; with a tool-bar control when attached.
  void Make(bool attached = true) {
    // A failed ASSERT leaves only Make, not the calling test, so the test would carry on with an
    // empty logic.
    ASSERT_TRUE(CreatePlatformObject(IGroupToolbarCtrlLogic::iid, IGroupToolbarCtrlLogic::iid, logic.put_void()));
    ASSERT_TRUE(logic);
    ComPtr<IUnknown> type;
    // The type object carries the group, here 1001, and Init passes it on. This is what makes
    // kGroup the own group and kCampus a foreign one in the tests below.
    kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Group, kGroup, IUnknown::iid, type.put_void());
    logic->Init(type.get(), 0);
    // Without a control the logic has no container, the state in which Create returns E_FAIL.
    if (!attached) return;
    ctrl = kw::vu::CreateElement(IAppChatFrameToolbarCtrl::iid, u"ToolbarCtrl");
    ASSERT_TRUE(ctrl);
    ctrl.query<IAppChatFrameToolbarCtrl>()->SetLogic(logic.get());
  }
  // Counts the sinks registered under GUID_NULL. The test that uses it compares with a count taken
  // beforehand, so sinks of other objects do not disturb it.
  static size_t Sinks(REFIID point) { return kw::GetRegisteredSinks<IUnknown>(point, GUID_NULL).size(); }
  ComPtr<IGToolbarActionEvt> Action() {
    // Returns on the first pass, so it yields the first registered sink, or null when there is
    // none. Callers assert the result before using it.
    for (const auto& sink : kw::GetRegisteredSinks<IGToolbarActionEvt>(IGToolbarActionEvt::iid, GUID_NULL))
      return sink;
    return nullptr;
  }

  ComPtr<RecordingInfoMgr> info;
  ComPtr<IGroupToolbarCtrlLogic> logic;
  ComPtr<IVuElement> ctrl;
};

TEST_F(ToolbarCtrlLogicTest, AnswersItsInterfaces) {
  Make();
  for (const IID& iid : {IGroupToolbarCtrlLogic::iid, IAppGroupToolbarCtrlLogic::iid,
                         IAppChatFrameToolbarCtrlLogic::iid, IAppChatFrameLogic::iid, IAppChatFrameEventHandler::iid,
                         IProvideClassInfo::iid}) {
    // Declared inside the loop so that each answered reference is released before the next
    // interface is asked for.
    ComPtr<IUnknown> out;
    EXPECT_EQ(logic->QueryInterface(iid, out.put_void()), S_OK);
  }
}

TEST_F(ToolbarCtrlLogicTest, CreateFailsWithoutAContainer) {
  Make(false);
  EXPECT_EQ(logic->Create(), E_FAIL);
  // 2000 ms is past the 1500 ms delay, so an empty list shows that the failed Create left no
  // request pending.
  kw::Scheduler::Advance(2000);
  EXPECT_TRUE(info->calls.empty());
}

TEST_F(ToolbarCtrlLogicTest, ServerRequestGoesOutOnce1500msAfterCreate) {
  Make();
  ASSERT_EQ(logic->Create(), S_OK);
  // 1499 ms plus the 1 ms below hits the delay exactly, which pins the limit from both sides.
  kw::Scheduler::Advance(1499);
  EXPECT_TRUE(info->calls.empty());
  kw::Scheduler::Advance(1);
  EXPECT_EQ(info->calls, (std::vector<std::string>{"update 1001"}));
  // Another 5000 ms would hold three more periods of 1500 ms. The count staying at 1 shows that
  // the timer does not repeat.
  kw::Scheduler::Advance(5000);
  EXPECT_EQ(info->calls.size(), 1u);
}

TEST_F(ToolbarCtrlLogicTest, DestroyingBeforeTheTimerSendsNothingAndUnregisters) {
  // Taken before Make, because the sinks are already registered once Make returns, ahead of
  // Create.
  const size_t before[] = {Sinks(IGToolbarActionEvt::iid), Sinks(IGToolbarIconEvt::iid), Sinks(IKwGroupEvent::iid)};
  Make();
  EXPECT_EQ(Sinks(IGToolbarActionEvt::iid), before[0] + 1);
  EXPECT_EQ(Sinks(IGToolbarIconEvt::iid), before[1] + 1);
  EXPECT_EQ(Sinks(IKwGroupEvent::iid), before[2] + 1);
  ASSERT_EQ(logic->Create(), S_OK);
  // Stops 500 ms short of the request, so the timer is still pending when the control and the
  // logic go away.
  kw::Scheduler::Advance(1000);
  ctrl->Close();
  ctrl = nullptr;
  logic = nullptr;
  EXPECT_EQ(Sinks(IGToolbarActionEvt::iid), before[0]);
  EXPECT_EQ(Sinks(IGToolbarIconEvt::iid), before[1]);
  EXPECT_EQ(Sinks(IKwGroupEvent::iid), before[2]);
  // Brings the total to 6000 ms, well past the deadline. A timer that outlived the logic would
  // show up here as an "update" entry.
  kw::Scheduler::Advance(5000);
  EXPECT_TRUE(info->calls.empty());
}

TEST_F(ToolbarCtrlLogicTest, OtherTimerIdsAndOtherGroupsAreIgnored) {
  Make();
  // The cast reaches handler methods that the test calls directly, without a timer or an event
  // source. It is valid only because Make creates exactly this class.
  auto* impl = static_cast<CAppGroupToolbarCtrlLogic*>(logic.get());
  // An unknown timer id is answered with S_OK yet sends nothing, so the empty list is the real
  // check here.
  EXPECT_EQ(impl->OnToolbarTimer(1), S_OK);
  EXPECT_TRUE(info->calls.empty());
  EXPECT_EQ(impl->OnToolbarGroupEvent(3, kCampus, nullptr), E_FAIL);
  EXPECT_EQ(impl->OnToolbarButtonAction(kCampus, kToolbarActionSelectDiscussMembers), E_FAIL);
  EXPECT_EQ(impl->OnToolbarButtonAction(kGroup, GUID_NULL), E_FAIL);
  // The class is read at Create; an unchanged class asks for nothing.
  ASSERT_EQ(logic->Create(), S_OK);
  EXPECT_EQ(impl->OnToolbarGroupEvent(3, kGroup, nullptr), S_OK);
  EXPECT_TRUE(info->calls.empty());
}

TEST_F(ToolbarCtrlLogicTest, SideBarTabsKeepOneWebElementEach) {
  Make();
  auto action = Action();
  ASSERT_TRUE(action);
  // Preset to TRUE so that the later EXPECT_FALSE proves the successful call wrote the value.
  BOOL enabled = TRUE;
  EXPECT_EQ(action->OnGetGroupSidebarEnable(kCampus, kTab, &enabled), E_FAIL);
  EXPECT_EQ(action->OnGetGroupSidebarEnable(kGroup, GUID_NULL, &enabled), E_FAIL);
  EXPECT_EQ(action->OnGetGroupSidebarEnable(kGroup, kTab, &enabled), S_OK);
  EXPECT_FALSE(enabled);
  // Disabling a tab that was never enabled changes nothing; another group's call does nothing.
  EXPECT_EQ(action->OnSetGroupSidebarEnable(kGroup, kTab, FALSE), S_OK);
  EXPECT_EQ(action->OnSetGroupSidebarEnable(kCampus, kTab, TRUE), S_OK);
  EXPECT_EQ(action->OnGetGroupSidebarEnable(kGroup, kTab, &enabled), S_OK);
  EXPECT_FALSE(enabled);

  EXPECT_EQ(action->OnSetGroupSidebarEnable(kGroup, kTab, TRUE), S_OK);
  ComPtr<IUnknown> first;
  EXPECT_EQ(action->OnGetGroupSidebarCtrl(kGroup, kTab, nullptr, CKwBSTR(u"http://127.0.0.1/tab"), 0, first.put()),
            S_OK);
  // Enabling an enabled tab again must keep its web element, so the control is fetched once before
  // and once after.
  EXPECT_EQ(action->OnSetGroupSidebarEnable(kGroup, kTab, TRUE), S_OK);
  ComPtr<IUnknown> second;
  EXPECT_EQ(action->OnGetGroupSidebarCtrl(kGroup, kTab, nullptr, CKwBSTR(u"http://127.0.0.1/tab"), 0, second.put()),
            S_OK);
  // first still holds a reference, so equal pointers mean the same element and not a new one at a
  // reused address.
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(action->OnGetGroupSidebarEnable(kGroup, kTab, &enabled), S_OK);
  EXPECT_TRUE(enabled);

  // Another group's request gets no control; an unknown tab fails.
  ComPtr<IUnknown> none;
  // The two refusals differ: a foreign group gets S_OK with a null control, while an unknown tab
  // of the own group gets E_FAIL. A caller therefore has to check the pointer as well as the
  // result.
  EXPECT_EQ(action->OnGetGroupSidebarCtrl(kCampus, kTab, nullptr, nullptr, 0, none.put()), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(action->OnGetGroupSidebarCtrl(kGroup, "{99999999-2222-3333-4444-555555555555}"_guid, nullptr, nullptr,
                                          0, none.put()),
            E_FAIL);

  EXPECT_EQ(action->OnSetGroupSidebarEnable(kGroup, kTab, FALSE), S_OK);
  EXPECT_EQ(action->OnGetGroupSidebarEnable(kGroup, kTab, &enabled), S_OK);
  EXPECT_FALSE(enabled);
}

// The tab's address comes from the server configuration: only a web page is navigated.
TEST_F(ToolbarCtrlLogicTest, ATabNavigatesOnlyToAWebAddress) {
  Make();
  auto action = Action();
  ASSERT_TRUE(action);
  ASSERT_EQ(action->OnSetGroupSidebarEnable(kGroup, kTab, TRUE), S_OK);
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    // The journal keeps growing over the loop, so without this an earlier address would be counted
    // against the current case.
    kw::JournalClear();
    ComPtr<IUnknown> control;
    // A refused address still yields S_OK and a control. Only the journal below shows whether the
    // page was navigated: one line with the address for a web page, none otherwise.
    EXPECT_EQ(action->OnGetGroupSidebarCtrl(kGroup, kTab, nullptr, CKwBSTR(c.address.c_str()), 0, control.put()), S_OK);
    EXPECT_TRUE(control);
    EXPECT_EQ(kw::JournalLines("web.navigate"),
              c.web ? std::vector<std::string>{Util::Convert::WSToUtf8(c.address)} : std::vector<std::string>{});
  }
}

TEST_F(ToolbarCtrlLogicTest, SideBarWidthSetsSizeAndMinWidthOnlyWhenGiven) {
  Make();
  auto action = Action();
  ASSERT_TRUE(action);
  action->OnSetGroupSidebarEnable(kGroup, kTab, TRUE);
  ComPtr<IUnknown> control;
  ASSERT_EQ(action->OnGetGroupSidebarCtrl(kGroup, kTab, nullptr, CKwBSTR(u"http://127.0.0.1/t"), 0, control.put()),
            S_OK);
  auto web = control.query<IVuWebBrowser>();
  ASSERT_TRUE(web);
  ComPtr<IKwData> data;
  // The first request passed width 0, so no item data has been attached to the element yet.
  web->GetItemData(data.put());
  EXPECT_FALSE(data);
  // Emptied before it is reused as an out pointer. web keeps its own reference, and the checks
  // below read the same element through it.
  control = nullptr;
  ASSERT_EQ(action->OnGetGroupSidebarCtrl(kGroup, kTab, nullptr, CKwBSTR(u"http://127.0.0.1/t"), 240, control.put()),
            S_OK);
  SIZE size{};
  web->GetSize(&size);
  EXPECT_EQ(size.cx, 240);
  ASSERT_EQ(web->GetItemData(data.put()), S_OK);
  ASSERT_TRUE(data);
  // The minimum width is compared in text form: width 240 gives cx 240 and strMinWidth "240".
  EXPECT_EQ(Text(data.get(), u"strMinWidth"), "240");
}

// Only an information change (event 3) of the own group that brings a new class asks the server
// again; other events, even with a new class, ask nothing.
TEST_F(ToolbarCtrlLogicTest, OnlyEvent3WithANewClassRefreshesTheList) {
  Make();
  auto* impl = static_cast<CAppGroupToolbarCtrlLogic*>(logic.get());
  ASSERT_EQ(logic->Create(), S_OK);
  kw::WorldGroup* group = kw::FindMutableWorldGroup(kGroup);
  ASSERT_TRUE(group);
  // Changes the stored group without raising an event, so the logic can notice the new class only
  // when the test calls its handler.
  group->extra = kw::MakeRecord({{u"dwGroupClassEx", DWORD(4)}});
  for (DWORD other : {0u, 2u, 4u, 9u}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(impl->OnToolbarGroupEvent(other, kGroup, nullptr), S_OK);
  }
  EXPECT_TRUE(info->calls.empty());
  EXPECT_EQ(impl->OnToolbarGroupEvent(3, kGroup, nullptr), S_OK);
  EXPECT_EQ(info->calls, (std::vector<std::string>{"refresh 1001"}));
  // The new class is now the known one.
  EXPECT_EQ(impl->OnToolbarGroupEvent(3, kGroup, nullptr), S_OK);
  EXPECT_EQ(info->calls.size(), 1u);
}

// The tab's web element: its report id, the "ie" style and both flags; a width keeps the height.
TEST_F(ToolbarCtrlLogicTest, SideBarElementIsDressedForTheTab) {
  Make();
  auto action = Action();
  ASSERT_TRUE(action);
  ASSERT_EQ(action->OnSetGroupSidebarEnable(kGroup, kTab, TRUE), S_OK);
  ComPtr<IUnknown> control;
  ASSERT_EQ(action->OnGetGroupSidebarCtrl(kGroup, kTab, nullptr, CKwBSTR(u"http://127.0.0.1/t"), 0, control.put()),
            S_OK);
  ASSERT_TRUE(control);
  // The "-" fallback makes a missing property fail visibly. Text values come back with their
  // quotes, the flags as plain 1.
  EXPECT_EQ(kw::vu::GetProperty(control.get(), "reportId").value_or("-"),
            "\"{CA194603-5B5D-47a1-9A15-5E6BFA146886}\"");
  EXPECT_EQ(kw::vu::GetProperty(control.get(), "style").value_or("-"), "\"ie\"");
  EXPECT_EQ(kw::vu::GetProperty(control.get(), "autoWidth").value_or("-"), "1");
  EXPECT_EQ(kw::vu::GetProperty(control.get(), "autoHeight").value_or("-"), "1");
  auto web = control.query<IVuWebBrowser>();
  ASSERT_TRUE(web);
  // Gives the element a known height first. The request with width 240 must then turn 100 x 333
  // into 240 x 333.
  web->SetSize(SIZE{100, 333});
  control = nullptr;
  ASSERT_EQ(action->OnGetGroupSidebarCtrl(kGroup, kTab, nullptr, CKwBSTR(u"http://127.0.0.1/t"), 240, control.put()),
            S_OK);
  SIZE size{};
  web->GetSize(&size);
  EXPECT_EQ(size.cx, 240);
  EXPECT_EQ(size.cy, 333);
}

// Records the settings windows asked for.
class RecordingConfigFrames : public kw::HostObject<IGroupConfigFrameMgr> {
 public:
  HRESULT ShowGroupConfigFrame(IKwData* request) override {
    // Stored as text at the moment of the call, so the check does not depend on what later happens
    // to the record.
    shown.push_back(kw::DumpKwData(request));
    return S_OK;
  }
  HRESULT OnWndClosed(DWORD) override { return S_OK; }
  std::vector<std::string> shown;
};

// The setting button's click opens the group's settings window on its first page.
TEST_F(ToolbarCtrlLogicTest, SettingClickOpensTheSettingsOnTheFirstPage) {
  auto frames = kw::MakeObject<RecordingConfigFrames>();
  // Mapped before Make so that the service is there from the start. The lambda captures frames by
  // value and so keeps the recorder alive.
  kw::MapService(IGroupConfigFrameMgr::iid,
                 [frames](REFIID riid, void** out) { return frames->QueryInterface(riid, out); });
  Make();
  ASSERT_EQ(logic->Create(), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(ctrl.get(), u"GroupTopToolBar/GroupSetting", 322), 1);
  // dwGroupSvrID is the group's id 1001, not its code 5001.
  EXPECT_EQ(frames->shown, (std::vector<std::string>{"{dwGroupSvrID:1001, nPage:1, nMode:1}"}));
}

TEST_F(ToolbarCtrlLogicTest, NullSelectionRaisesNoEvent) {
  Make();
  auto* impl = static_cast<CAppGroupToolbarCtrlLogic*>(logic.get());
  // The null check comes first: no Create has run here, and the call still has to answer
  // E_INVALIDARG.
  EXPECT_EQ(impl->OnSelectContactData(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace gtb
