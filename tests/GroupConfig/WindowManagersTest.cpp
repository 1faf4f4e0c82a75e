// The three per-group window managers share one window map: one window per group, reused while
// open, forgotten when it closes, a window that could not be built not kept, group events handed
// to the group's window only. Each manager is watched with windows of its own kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CustomGroupHead/CustomGroupHeadWndMgr.h"
#include "GroupAttendContent/GroupAttendContentFrameMgr.h"
#include "GroupConfig/GroupConfigFrameMgr.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/Platform.h"

namespace {

using kw::ComPtr;

// What every fake window shares: the log of the calls that reached windows, how their build
// answers, and a way to close itself the way real windows do (telling the manager).
struct Windows {
  // Each entry reads "<group> <what>", such as "5001 build". The log is static because the
  // managers make the windows themselves and a test holds no pointer to them.
  static inline std::vector<std::string> log;
  // Built returns this for every window, so E_FAIL here makes each window's build fail while the
  // maker itself still succeeds.
  static inline HRESULT buildResult = S_OK;
  // Counts calls of the maker, not successful builds: a failed build followed by a good one gives
  // 2.
  static inline int made = 0;
  static inline bool closeOnEvent = false;
  // The static members outlive a test, so each test must start from here or it would count the
  // windows and log lines of the one before.
  static void Reset() {
    log.clear();
    buildResult = S_OK;
    made = 0;
    closeOnEvent = false;
  }
};

// The three window interfaces name and shape their calls differently. Each derived class maps its
// own calls onto Built, Shown and Event, so one set of tests can compare one log for all three
// managers.
template <class Itf>
class FakeWindowBase : public kw::HostObject<Itf> {
 protected:
  // The group is stored before anything is logged or answered, so the "build" line carries the
  // right group even when the build then fails.
  HRESULT Built(DWORD group, std::function<void()> close) {
    m_group = group;
    m_close = std::move(close);
    Add("build");
    return Windows::buildResult;
  }
  void Shown() { Add("show"); }
  void Event(DWORD id) {
    Add("event " + std::to_string(id));
    // The exchange empties m_close before the call, so a second event cannot close the window
    // twice. The function runs from a temporary that lasts until the statement ends, so it stays
    // valid even if the manager lets go of this window meanwhile, and no member is touched
    // afterwards.
    if (Windows::closeOnEvent && m_close) std::exchange(m_close, nullptr)();
  }
  void Add(const std::string& what) { Windows::log.push_back(std::to_string(m_group) + " " + what); }
  DWORD m_group = 0;
  std::function<void()> m_close;
};

class ConfigWnd : public FakeWindowBase<IGroupConfigFrame> {
 public:
  // The group comes out of the request here, while the other two kinds get it as an argument. It
  // starts at 0 so that it has a value before the record is read.
  HRESULT Create(IKwData* request, IGroupConfigFrameMgr* mgr) override {
    DWORD group = 0;
    request->GetDWord(u"dwGroupSvrID", &group);
    // The callback holds a plain pointer to the manager, so the manager has to be alive whenever a
    // window closes itself.
    return Built(group, [mgr, group] { mgr->OnWndClosed(group); });
  }
  HRESULT ShowPage(IKwData*) override {
    Shown();
    return S_OK;
  }
  HRESULT OnGroupEvent(DWORD id, DWORD, IKwData*) override {
    Event(id);
    return S_OK;
  }
};

class AttendWnd : public FakeWindowBase<IGroupAttendContentFrame> {
 public:
  HRESULT Create(DWORD group, IGroupAttendContentFrameMgr* mgr) override {
    return Built(group, [mgr, group] { mgr->OnWndClosed(group); });
  }
  HRESULT Show() override {
    Shown();
    return S_OK;
  }
  HRESULT OnGroupEvent(DWORD id, DWORD) override {
    Event(id);
    return S_OK;
  }
};

class HeadWnd : public FakeWindowBase<ICustomGroupHeadWndLogic> {
 public:
  // Show is the build step of this interface and Activate the later show, so the log reads the
  // same as for the other two kinds.
  HRESULT Show(DWORD group, ICustomGroupHeadWndMgr* mgr) override {
    return Built(group, [mgr, group] { mgr->OnWndClosed(group); });
  }
  HRESULT GetWindow(IVuFrame**) override { return E_FAIL; }
  HRESULT Activate(IVuFrame*) override {
    Shown();
    return S_OK;
  }
  HRESULT Close(DWORD*) override { return S_OK; }
  HRESULT SetWaiting(BOOL) override { return S_OK; }
  HRESULT OnGroupEvent(DWORD id, DWORD) override {
    Event(id);
    return S_OK;
  }
  HRESULT OnHeadClicked(IKwData*) override { return S_OK; }
};

// The window is counted before it is made. QueryInterface gives the caller a reference of its own,
// which keeps the window alive when the temporary pointer from MakeObject goes at the end of the
// statement.
template <class W, class Itf>
HRESULT MakeFake(Itf** out) {
  ++Windows::made;
  return kw::MakeObject<W>()->QueryInterface(Itf::iid, reinterpret_cast<void**>(out));
}

struct ConfigKind {
  using Mgr = CGroupConfigFrameMgr;
  static constexpr auto maker = &MakeFake<ConfigWnd, IGroupConfigFrame>;
  // The result is not looked at here, unlike in the other two kinds.
  static void Show(Mgr* mgr, DWORD group) {
    mgr->ShowGroupConfigFrame(kw::MakeRecord({{u"dwGroupSvrID", group}, {u"nPage", 1}, {u"nMode", 1}}).get());
  }
};
struct AttendKind {
  using Mgr = CGroupAttendContentFrameMgr;
  static constexpr auto maker = &MakeFake<AttendWnd, IGroupAttendContentFrame>;
  // S_OK is expected even when the window could not be built, because the failed-build test comes
  // through here as well. The same holds for ShowWnd below.
  static void Show(Mgr* mgr, DWORD group) { EXPECT_EQ(mgr->Show(group), S_OK); }
};
struct HeadKind {
  using Mgr = CCustomGroupHeadWndMgr;
  static constexpr auto maker = &MakeFake<HeadWnd, ICustomGroupHeadWndLogic>;
  static void Show(Mgr* mgr, DWORD group) { EXPECT_EQ(mgr->ShowWnd(group, nullptr), S_OK); }
};

template <class Kind>
class WindowManagersTest : public ::testing::Test {
 protected:
  using Mgr = typename Kind::Mgr;
  // MakeWindow() gives access to a maker that is not part of one manager object, so the value
  // found is kept for TearDown and the fake is in place before the manager exists.
  void SetUp() override {
    kw::ResetPlatform();
    Windows::Reset();
    previous = Mgr::MakeWindow();
    Mgr::MakeWindow() = Kind::maker;
    mgr = kw::MakeObject<Mgr>();
  }
  void TearDown() override {
    // The manager goes first, so that it and its windows are released while the fake maker and the
    // platform are still as the test had them.
    mgr = nullptr;
    Mgr::MakeWindow() = previous;
    kw::ResetPlatform();
  }
  void Show(DWORD group) { Kind::Show(mgr.get(), group); }

  ComPtr<Mgr> mgr;
  typename Mgr::WindowMaker previous = nullptr;
};

using Kinds = ::testing::Types<ConfigKind, AttendKind, HeadKind>;
class KindNames {
 public:
  // The test framework calls this once for each type and adds the name to the suite's, as in
  // WindowManagersTest/Settings; the index passed in is not needed.
  template <class T>
  static std::string GetName(int) {
    if (std::is_same_v<T, ConfigKind>) return "Settings";
    if (std::is_same_v<T, AttendKind>) return "AttendContent";
    return "CustomHead";
  }
};
TYPED_TEST_SUITE(WindowManagersTest, Kinds, KindNames);

using Log = std::vector<std::string>;

TYPED_TEST(WindowManagersTest, ShowingTwiceKeepsOneWindowAndShowsItAgain) {
  this->Show(5001);
  this->Show(5001);
  EXPECT_EQ(Windows::made, 1);
  EXPECT_EQ(this->mgr->WindowCount(), 1u);
  // One build and two shows for two calls. The log is read before group 5002 is shown, which would
  // add lines of its own.
  EXPECT_EQ(Windows::log, (Log{"5001 build", "5001 show", "5001 show"}));
  this->Show(5002);
  EXPECT_EQ(this->mgr->WindowCount(), 2u);
}

TYPED_TEST(WindowManagersTest, AClosedWindowIsForgottenAndTheNextShowMakesANewOne) {
  this->Show(5001);
  this->Show(5002);
  // The test plays the window's part and reports the close itself.
  EXPECT_EQ(this->mgr->OnWndClosed(5001), S_OK);
  EXPECT_EQ(this->mgr->WindowCount(), 1u);
  EXPECT_EQ(this->mgr->OnWndClosed(5001), S_OK) << "a second close has nothing to forget";
  EXPECT_EQ(this->mgr->OnWndClosed(7777), S_OK);
  this->Show(5001);
  // Windows are made for 5001, 5002 and 5001 again, while the map goes from 2 to 1 and back to 2.
  EXPECT_EQ(Windows::made, 3);
  EXPECT_EQ(this->mgr->WindowCount(), 2u);
}

TYPED_TEST(WindowManagersTest, AWindowThatCouldNotBeBuiltIsNotKeptAndIsTriedAgain) {
  Windows::buildResult = E_FAIL;
  this->Show(5001);
  EXPECT_EQ(this->mgr->WindowCount(), 0u);
  EXPECT_EQ(Windows::log, Log{"5001 build"}) << "a failed window is not shown";
  Windows::buildResult = S_OK;
  this->Show(5001);
  EXPECT_EQ(Windows::made, 2);
  EXPECT_EQ(this->mgr->WindowCount(), 1u);
}

TYPED_TEST(WindowManagersTest, GroupEventsReachOnlyTheGroupsWindow) {
  this->Show(5001);
  // Show has already logged a build and a show; after clearing, only what the events cause is
  // left.
  Windows::log.clear();
  EXPECT_EQ(this->mgr->OnGroupEvent(9, 5001, nullptr), S_OK);
  // An event for a group without a window still succeeds, and it must not create one: a build
  // would appear in the log.
  EXPECT_EQ(this->mgr->OnGroupEvent(9, 5002, nullptr), S_OK);
  EXPECT_EQ(Windows::log, Log{"5001 event 9"});
}

// A window may close, and leave the map, inside the manager's call into it.
TYPED_TEST(WindowManagersTest, AWindowClosingInsideAGroupEventIsForgottenSafely) {
  this->Show(5001);
  // The window now calls OnWndClosed(5001) from inside its own OnGroupEvent, so the map entry goes
  // while the manager is still in the call below.
  Windows::closeOnEvent = true;
  EXPECT_EQ(this->mgr->OnGroupEvent(2, 5001, nullptr), S_OK);
  EXPECT_EQ(this->mgr->WindowCount(), 0u);
  this->Show(5001);
  EXPECT_EQ(Windows::made, 2);
}

TYPED_TEST(WindowManagersTest, GetSinkGivesOnlyTheGroupEventSink) {
  ComPtr<IUnknown> sink;
  ASSERT_EQ(this->mgr->GetSink(IKwGroupEvent::iid, 0, 0, sink.put()), S_OK);
  EXPECT_TRUE(sink.template query<IKwGroupEvent>());
  // The pointer starts as something other than null, so the null check after the call proves that
  // a refusal writes the output.
  IUnknown* refused = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(this->mgr->GetSink(IKwCallback::iid, 0, 0, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(this->mgr->Connect(), S_OK);
  EXPECT_EQ(this->mgr->Disconnect(), S_OK);
}

// A settings request without a group is kept under group 0, and its show is timed.
TEST(SettingsWindowManager, ARequestWithoutAGroupIsKeptUnderZeroAndTimed) {
  // This is a plain test without the fixture, so it resets the platform, swaps the maker and puts
  // everything back by hand, in the fixture's order.
  kw::ResetPlatform();
  Windows::Reset();
  const auto previous = CGroupConfigFrameMgr::MakeWindow();
  CGroupConfigFrameMgr::MakeWindow() = &MakeFake<ConfigWnd, IGroupConfigFrame>;
  auto mgr = kw::MakeObject<CGroupConfigFrameMgr>();
  kw::Perfs().Clear();
  // Neither record names a group, so both calls fall under key 0: the second page reuses the first
  // window and made stays at 1.
  for (int page : {1, 2}) EXPECT_EQ(mgr->ShowGroupConfigFrame(kw::MakeRecord({{u"nPage", page}}).get()), S_OK);
  EXPECT_EQ(Windows::made, 1);
  EXPECT_EQ(mgr->WindowCount(), 1u);
  EXPECT_EQ(mgr->OnWndClosed(0), S_OK);
  EXPECT_EQ(mgr->WindowCount(), 0u);
  std::vector<std::string> names;
  for (const auto& e : kw::Perfs().Entries()) {
    names.push_back(Util::Convert::WSToUtf8(e.name.View()));
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(Util::Convert::WSToUtf8(e.function.View()), "CGroupConfigFrameMgr::ShowGroupConfigFrame");
  }
  const std::string begin = "*.CGroupConfigFrameMgr::ShowGroupConfigFrame.Begin";
  const std::string end = "*.CGroupConfigFrameMgr::ShowGroupConfigFrame.End";
  // Two calls give two pairs. The order shows that the first timing has ended before the second
  // begins.
  EXPECT_EQ(names, (std::vector<std::string>{begin, end, begin, end}));
  // A null request is refused before the timing starts.
  kw::Perfs().Clear();
  EXPECT_EQ(mgr->ShowGroupConfigFrame(nullptr), E_FAIL);
  EXPECT_TRUE(kw::Perfs().Entries().empty());
  mgr = nullptr;
  CGroupConfigFrameMgr::MakeWindow() = previous;
  kw::ResetPlatform();
}

}  // namespace
