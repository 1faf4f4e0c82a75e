// The head chooser manager: one window per group, and the head change with its waiting state, its
// results, its boxes, its usage reports and the campus counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomGroupHead/CustomGroupHeadWndMgr.h"
#include "CustomGroupHead/GroupHeadRecord.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/DataReportCount.h"
#include "kw/rbutil/HeadChanges.h"
#include "kw/rbutil/Misc.h"
#include "kw/vu/VuHost.h"
#include "support/ReportRecorder.h"

namespace {

using kw::ComPtr;

constexpr DWORD kGroup = 5001;
constexpr DWORD kCampus = 5002;
constexpr DWORD kOther = 5003;
// Of the results these tests answer with, only -2 and -6 make the manager close the window. A
// result of 0 does not count as done: the window stays open.
constexpr LONG kDone = -2;
constexpr LONG kDoneToo = -6;

// A chooser window that records what the manager asks of it.
class FakeHeadWnd : public kw::HostObject<ICustomGroupHeadWndLogic> {
 public:
  // The manager creates its windows through a maker function, so a test never holds the fake
  // itself. The record and the knobs are therefore static and shared by all fakes, and SetUp has
  // to clear them for each test.
  static inline std::vector<std::string> calls;
  static inline HRESULT showResult = S_OK;
  static inline int made = 0;
  // QueryInterface adds the reference that goes out to the manager, so the window outlives the
  // local pointer released on return.
  static HRESULT Make(ICustomGroupHeadWndLogic** out) {
    ++made;
    auto wnd = kw::MakeObject<FakeHeadWnd>();
    return wnd->QueryInterface(ICustomGroupHeadWndLogic::iid, reinterpret_cast<void**>(out));
  }

  FakeHeadWnd() : m_frame(kw::vu::CreateElement(IVuFrame::iid, u"wndCustomHead").query<IVuFrame>()) {}

  // The group is stored before Add runs because Add puts it in front of the entry. The call is
  // recorded even when showResult makes it fail, so a refused window still leaves "5001 Show"
  // behind.
  HRESULT Show(DWORD group, ICustomGroupHeadWndMgr* owner) override {
    m_group = group;
    m_owner = owner;
    Add("Show");
    return showResult;
  }
  HRESULT GetWindow(IVuFrame** out) override {
    if (!out || !m_frame) return E_FAIL;
    // The caller receives a reference of its own, on top of the one m_frame keeps.
    m_frame->AddRef();
    *out = m_frame.get();
    return S_OK;
  }
  // Only the presence of a parent is recorded, which is enough to tell a first activation from a
  // later one.
  HRESULT Activate(IVuFrame* parent) override {
    Add(parent ? "Activate(parent)" : "Activate(null)");
    return S_OK;
  }
  // Closing tells the owner, as the real window does from its destroyed event.
  HRESULT Close(DWORD*) override {
    Add("Close");
    // The owner pointer is cleared before the callback, so a second Close, even one made from
    // inside OnWndClosed, tells the owner nothing. No member is read after the callback, where the
    // manager drops the window from its count.
    if (ICustomGroupHeadWndMgr* owner = std::exchange(m_owner, nullptr)) owner->OnWndClosed(m_group);
    return S_OK;
  }
  HRESULT SetWaiting(BOOL waiting) override {
    Add(waiting ? "SetWaiting(TRUE)" : "SetWaiting(FALSE)");
    return S_OK;
  }
  // An entry holds two group numbers: the leading one is the group this window was shown for, the
  // last is the group passed with the event. Comparing them shows whether the event reached the
  // right window.
  HRESULT OnGroupEvent(DWORD code, DWORD group) override {
    Add("OnGroupEvent(" + std::to_string(code) + ", " + std::to_string(group) + ")");
    return S_OK;
  }
  HRESULT OnHeadClicked(IKwData*) override { return S_OK; }

 private:
  void Add(const std::string& call) { calls.push_back(std::to_string(m_group) + " " + call); }

  ComPtr<IVuFrame> m_frame;
  DWORD m_group = 0;
  // This is a plain pointer without a reference, so the fake does not keep its manager alive.
  ICustomGroupHeadWndMgr* m_owner = nullptr;
};

using fakes::RecordingReportExt;

class HeadWndMgrTest : public ::testing::Test {
 protected:
  // The three groups separate the two conditions of the campus counter. 5001 has head 4 but is no
  // campus group, 5002 is a campus group with head 4, and 5003 is a campus group with head 2. The
  // platform is reset first, because the world and the report sink are set up on it. One test
  // calls SetUp again by hand, so it must be able to run more than once.
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(10001, u"Me")
                    .Group(kGroup, 100001, u"Hikers")
                    .SysHeadIndex(4)
                    .Member(10001, kw::GroupRole::Owner, u"Me")
                    .Group(kCampus, 100002, u"Class of 2026")
                    .Campus()
                    .SysHeadIndex(4)
                    .Member(10001, kw::GroupRole::Owner, u"Me")
                    .Group(kOther, 100003, u"Campus choir")
                    .Campus()
                    .SysHeadIndex(2)
                    .Member(10001, kw::GroupRole::Owner, u"Me")
                    .Install());
    // MakeWindow gives access to one maker shared by all managers. The old value is kept so that
    // TearDown can put it back and later tests do not get the fake.
    previousMaker = CCustomGroupHeadWndMgr::MakeWindow();
    CCustomGroupHeadWndMgr::MakeWindow() = &FakeHeadWnd::Make;
    FakeHeadWnd::calls.clear();
    FakeHeadWnd::showResult = S_OK;
    FakeHeadWnd::made = 0;
    mgr = kw::MakeObject<CCustomGroupHeadWndMgr>();
    reports = kw::MakeObject<RecordingReportExt>();
    kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, reports.get());
  }
  // The order mirrors SetUp: the sink is taken off and the manager released while the platform
  // still has its state, and only then is the platform reset.
  void TearDown() override {
    kw::GetHostCore()->UnregisterSink(IKwDataReportExt::iid, reports.get());
    mgr = nullptr;
    CCustomGroupHeadWndMgr::MakeWindow() = previousMaker;
    kw::ResetPlatform();
  }

  // The face is the head being asked for. The group's present head comes from SysHeadIndex in
  // SetUp and is not touched here.
  static ComPtr<IKwData> SystemHead(DWORD group, WORD face) {
    ComPtr<IKwData> record = kw::MakeRecord({});
    GroupHeadRecord(record.get()).SetSystemHead(group, face);
    return record;
  }
  static ComPtr<IKwData> Head(DWORD type, const char16_t* path) {
    return kw::MakeRecord({{u"cUseCustomFace", BYTE(1)}, {u"strImageFilePath", std::u16string(path)},
                           {u"dwHeadType", type}});
  }
  // Report id, name and step must all match, so other counter steps recorded during a change do
  // not disturb the number.
  static size_t CampusCounts() {
    size_t n = 0;
    for (const auto& step : kw::CounterSteps())
      if (step.reportId == 0x20007004 && step.name == u"wCampusGroup_ChangeImage" && step.step == 1) ++n;
    return n;
  }
  // Text, caption and flags are compared exactly, so a count of zero speaks for this one box and
  // not for boxes with other wording.
  static size_t Boxes() {
    size_t n = 0;
    for (const auto& box : kw::MessageBoxes())
      if (box.text == u"The group head could not be changed: the server did not answer in time. Please try again." &&
          box.caption == u"Group settings" && box.flags == 0x30)
        ++n;
    return n;
  }

  ComPtr<CCustomGroupHeadWndMgr> mgr;
  ComPtr<RecordingReportExt> reports;
  CCustomGroupHeadWndMgr::WindowMaker previousMaker = nullptr;
};

// The first call makes, shows and activates the window with the parent. The second finds the
// window of group 5001 and only activates it, passing null although the caller gave a parent
// again.
TEST_F(HeadWndMgrTest, ShowWndTwiceGivesOneWindowActivatedWithItsParentOnlyTheFirstTime) {
  auto parent = kw::vu::CreateElement(IVuFrame::iid).query<IVuFrame>();
  EXPECT_EQ(mgr->ShowWnd(kGroup, parent.get()), S_OK);
  EXPECT_EQ(mgr->ShowWnd(kGroup, parent.get()), S_OK);
  EXPECT_EQ(FakeHeadWnd::made, 1);
  EXPECT_EQ(mgr->WindowCount(), 1u);
  EXPECT_EQ(FakeHeadWnd::calls, (std::vector<std::string>{"5001 Show", "5001 Activate(parent)", "5001 Activate(null)"}));
}

TEST_F(HeadWndMgrTest, AWindowThatCannotBeShownIsNotKept) {
  FakeHeadWnd::showResult = E_FAIL;
  // ShowWnd still answers S_OK when the window's own Show fails. The failure is visible only in
  // the window count and in the missing Activate entry.
  EXPECT_EQ(mgr->ShowWnd(kGroup, nullptr), S_OK);
  EXPECT_EQ(mgr->WindowCount(), 0u);
  EXPECT_EQ(FakeHeadWnd::calls, std::vector<std::string>{"5001 Show"});
}

TEST_F(HeadWndMgrTest, NoServiceAnswersFailAndTheWindowDoesNotWait) {
  kw::SetHeadChangeServiceAvailable(false);
  mgr->ShowWnd(kGroup, nullptr);
  FakeHeadWnd::calls.clear();
  // Without the service the call ends before SetWaiting, so the window is not left waiting for an
  // answer that cannot come. Unlike a refused request, this case brings up no box.
  EXPECT_EQ(mgr->ChangeHead(kGroup, SystemHead(kGroup, 2).get()), E_FAIL);
  EXPECT_TRUE(FakeHeadWnd::calls.empty());
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_TRUE(reports->ids.empty());
}

TEST_F(HeadWndMgrTest, NoHeadSendsNothing) {
  mgr->ShowWnd(kGroup, nullptr);
  FakeHeadWnd::calls.clear();
  EXPECT_EQ(mgr->ChangeHead(kGroup, nullptr), E_POINTER);
  EXPECT_TRUE(kw::PendingHeadChanges().empty());
  EXPECT_TRUE(FakeHeadWnd::calls.empty());
}

TEST_F(HeadWndMgrTest, ARefusedRequestShowsTheBoxAndReportsNothing) {
  mgr->ShowWnd(kGroup, nullptr);
  FakeHeadWnd::calls.clear();
  kw::RefuseNextHeadChange(E_ABORT);
  // The service's own error code comes back unchanged. The empty call list shows that the waiting
  // state is set only once a request has been accepted, so there is nothing to undo here.
  EXPECT_EQ(mgr->ChangeHead(kGroup, SystemHead(kGroup, 2).get()), E_ABORT);
  EXPECT_TRUE(FakeHeadWnd::calls.empty());
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_TRUE(reports->ids.empty());
  EXPECT_TRUE(kw::PendingHeadChanges().empty());
}

TEST_F(HeadWndMgrTest, AnAcceptedRequestWaitsAndReportsByHeadType) {
  struct Row {
    const char* name;
    ComPtr<IKwData> head;
    bool custom;
    const char* report;  // null: none
  };
  // The custom flag alone decides how the request is sent, while the head type picks the report.
  // The last row separates the two: without a type it still goes out as a custom head, but nothing
  // is reported.
  const Row rows[] = {
      {"system head", SystemHead(kGroup, 2), false, "B7A41440-F606-48d0-AED6-6423C7D3830A"},
      {"listed head", Head(kHeadTypeListed, u"GlobalSysMisc:GroupHead\\h1.bmp"), true,
       "5D01B819-0588-4591-8CF3-EABE6B064053"},
      {"local file", Head(kHeadTypeLocal, u"GlobalSysTemp:\\12.bmp.bmp"), true, "6575667F-A9E4-4eb2-9480-2D3C565EC26F"},
      {"custom head without a type", kw::MakeRecord({{u"cUseCustomFace", BYTE(1)}}), true, nullptr},
  };
  mgr->ShowWnd(kGroup, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHeadWnd::calls.clear();
    reports->ids.clear();
    EXPECT_EQ(mgr->ChangeHead(kGroup, row.head.get()), S_OK);
    EXPECT_EQ(FakeHeadWnd::calls, std::vector<std::string>{"5001 SetWaiting(TRUE)"});
    EXPECT_EQ(reports->ids, row.report ? std::vector<std::string>{row.report} : std::vector<std::string>{});
    auto pending = kw::PendingHeadChanges();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].custom, row.custom);
    if (row.custom) {
      // The path goes out as the record holds it, whether or not its file is there.
      std::u16string path;
      Util::Data::GetKwDataStr(row.head.get(), u"strImageFilePath", path);
      EXPECT_EQ(pending[0].imageFile, path);
    } else {
      EXPECT_EQ(pending[0].face, 2);
    }
    // The answer also takes the request off the pending list; otherwise the next row would find
    // two entries where it expects one. The SetWaiting(FALSE) it causes is dropped by the clear at
    // the top of the loop.
    kw::AnswerHeadChange(0);  // leaves the window open
  }
}

// Results -2 and -6 close the window; any other shows the box and leaves it open. The campus
// counter counts only made changes of a campus group that used system head 4.
TEST_F(HeadWndMgrTest, TheResultMatrixWithTheCampusCounter) {
  struct Row {
    DWORD group;
    LONG result;
    bool closes;
    size_t counted;
  };
  // For result -2, 5002 is counted, 5001 is not because it is no campus group, and 5003 is not
  // because its head is 2. With -5, 5002 is not counted either, since no change was made.
  const Row rows[] = {
      {kCampus, kDone, true, 1},  {kCampus, kDoneToo, true, 1}, {kCampus, 0, false, 0},
      {kCampus, -3, false, 0},    {kCampus, -5, false, 0},      {kGroup, kDone, true, 0},
      {kGroup, kDoneToo, true, 0}, {kGroup, -5, false, 0},      {kOther, kDone, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.group) + " " + std::to_string(row.result));
    // Each row needs fresh counters, boxes and windows, so the fixture is taken down and built
    // again inside the test. The calls stay paired: the framework's SetUp is matched by the first
    // TearDown here, and the last SetUp by the framework's TearDown.
    TearDown();
    SetUp();
    mgr->ShowWnd(row.group, nullptr);
    // Every row asks for head 1, so a count can only come from the head the group had before the
    // change.
    ASSERT_EQ(mgr->ChangeHead(row.group, SystemHead(row.group, 1).get()), S_OK);
    FakeHeadWnd::calls.clear();
    ASSERT_TRUE(kw::AnswerHeadChange(row.result));
    const std::string g = std::to_string(row.group);
    if (row.closes)
      EXPECT_EQ(FakeHeadWnd::calls, (std::vector<std::string>{g + " SetWaiting(FALSE)", g + " Close"}));
    else
      EXPECT_EQ(FakeHeadWnd::calls, std::vector<std::string>{g + " SetWaiting(FALSE)"});
    EXPECT_EQ(mgr->WindowCount(), row.closes ? 0u : 1u);
    EXPECT_EQ(Boxes(), row.closes ? 0u : 1u);
    EXPECT_EQ(CampusCounts(), row.counted);
  }
}

TEST_F(HeadWndMgrTest, AResultForAClosedWindowOnlyCounts) {
  mgr->ShowWnd(kCampus, nullptr);
  mgr->ChangeHead(kCampus, SystemHead(kCampus, 1).get());
  // The manager is told directly that the window is gone, while the change is still pending. The
  // pending change outlives the window, so the later result is still counted but finds no window
  // to call.
  mgr->OnWndClosed(kCampus);
  FakeHeadWnd::calls.clear();
  EXPECT_EQ(kw::AnswerHeadChange(kDone), S_OK);
  EXPECT_TRUE(FakeHeadWnd::calls.empty());
  EXPECT_EQ(CampusCounts(), 1u);
  EXPECT_EQ(Boxes(), 0u);
}

// Each group keeps its own pending change: a second group's change started before the first
// result neither takes that result nor loses its own campus flag.
TEST_F(HeadWndMgrTest, PendingChangesAreKeptPerGroup) {
  // Both are campus groups and differ only in their present head, 4 and 2. With one shared flag,
  // the change of 5003 would overwrite that of 5002, and the first answer would count 0 instead of
  // 1.
  mgr->ShowWnd(kCampus, nullptr);
  mgr->ShowWnd(kOther, nullptr);
  ASSERT_EQ(mgr->ChangeHead(kCampus, SystemHead(kCampus, 1).get()), S_OK);
  ASSERT_EQ(mgr->ChangeHead(kOther, SystemHead(kOther, 1).get()), S_OK);
  EXPECT_EQ(kw::AnswerHeadChange(kDone, kCampus), S_OK);
  EXPECT_EQ(CampusCounts(), 1u) << "the campus group that used head 4 is counted";
  EXPECT_EQ(kw::AnswerHeadChange(kDone, kOther), S_OK);
  EXPECT_EQ(CampusCounts(), 1u) << "the other campus group did not use head 4";
  EXPECT_EQ(mgr->WindowCount(), 0u);
}

TEST_F(HeadWndMgrTest, GroupEventsReachOnlyTheGroupsWindow) {
  mgr->ShowWnd(kGroup, nullptr);
  FakeHeadWnd::calls.clear();
  EXPECT_EQ(mgr->OnGroupEvent(2, kGroup, nullptr), S_OK);
  // No window is open for 5003. The event is still answered with S_OK, and the window of 5001 does
  // not hear of it.
  EXPECT_EQ(mgr->OnGroupEvent(2, kOther, nullptr), S_OK);
  EXPECT_EQ(FakeHeadWnd::calls, std::vector<std::string>{"5001 OnGroupEvent(2, 5001)"});
}

TEST_F(HeadWndMgrTest, TheManagerComesFromTheObjectMapAsAService) {
  // Class requests go through the module's own DllGetClassObject, so the manager is created by its
  // class factory and not by MakeObject as in the fixture. Provider and mapping must both be in
  // place before the service is asked for. The shared maker still applies, so this second manager
  // opens fakes too.
  kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  kw::MapService(ICustomGroupHeadWndMgr::iid, CLSID_CustomGroupHeadWndMgr);
  ComPtr<ICustomGroupHeadWndMgr> service;
  ASSERT_TRUE(GetPlatformService(ICustomGroupHeadWndMgr::iid, service.put()));
  EXPECT_EQ(service->ShowWnd(kGroup, nullptr), S_OK);
  EXPECT_EQ(FakeHeadWnd::calls, (std::vector<std::string>{"5001 Show", "5001 Activate(null)"}));
}

}  // namespace
