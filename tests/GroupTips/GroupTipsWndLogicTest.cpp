// The tip card's window: built once, its feed pages hidden, collapsed or expanded by their newest
// feeds, never showing another group's data, and the fresh feeds asked for 700 ms into a display
// period.
#include "GroupTipCardFixture.h"
#include "GroupTips/GroupTipsWndLogic.h"

#include <array>
#include <memory>
#include <sstream>

namespace tipcard {
namespace {

using kw::ComPtr;

// Runs the window logic from its public factory, with the module's own pages, inside a bare panel
// that stands for the host's card window.
class TipsWndLogicTest : public TipCardTest {
 protected:
  void SetUp() override {
    TipCardTest::SetUp();
    ASSERT_EQ(CreateGroupTipsWndLogic(logic.put()), S_OK);
    host = kw::vu::CreateElement(IVuPanel::iid, u"FloatingCard");
    ASSERT_EQ(logic->Create(host.get(), 0), S_OK);
    logic->GetRootElement(root.put());
    ASSERT_TRUE(root);
  }
  // Drops the element and the logic before the base fixture goes down. Table tests also call this
  // pair by hand between rows, so it must leave the members ready for another SetUp.
  void TearDown() override {
    root = nullptr;
    logic = nullptr;
    host = nullptr;
    TipCardTest::TearDown();
  }
  // Sends the window the show flag as the host does: 1 begins a display period and 0 ends it.
  void Flag(DWORD value) {
    VUMSG msg;
    msg.message = 0x456;
    msg.value = value;
    kw::vu::RaiseMessage(root.get(), msg);
  }

  ComPtr<IGroupTipsWndLogic> logic;
  ComPtr<IVuElement> host;
  ComPtr<IVuElement> root;
};

TEST_F(TipsWndLogicTest, FreshFeedsAreAskedFor700msIntoADisplayPeriod) {
  struct Step {
    DWORD at;    // ms from the start
    int flag;    // the show flag sent then; -1 sends nothing
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<DWORD> updatesAt;  // ms from the start
  };
  // The refresh comes 700 ms after the latest start flag. Starts at 0 and 300 give one update at
  // 300 + 700 = 1000. With starts at 0 and 900, the first update has already gone out at 700, so
  // the end at 800 cancels nothing and the second follows at 1600.
  const std::vector<Case> cases = {
      {"one period", {{0, 1}}, {700}},
      {"a second start restarts the count", {{0, 1}, {300, 1}}, {1000}},
      {"the end first cancels", {{0, 1}, {500, 0}}, {}},
      {"an end alone does nothing", {{0, 0}}, {}},
      {"ended, then a new period", {{0, 1}, {100, 0}, {200, 1}}, {900}},
      {"two periods", {{0, 1}, {800, 0}, {900, 1}}, {700, 1600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a fresh fixture, since the recorded updates and a running delay would
    // otherwise carry over from the row before.
    TearDown();
    SetUp();
    ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
    const DWORD start = kw::ClockTickCount();
    DWORD now = 0;
    for (const Step& s : c.steps) {
      // Advance takes a distance, not a point in time. Steps must be in ascending order, because
      // the unsigned difference would wrap for an earlier one.
      kw::Scheduler::Advance(s.at - now);
      now = s.at;
      if (s.flag >= 0) Flag(static_cast<DWORD>(s.flag));
    }
    // Long enough for a pending refresh to fire, and for one that wrongly repeated to add extra
    // entries.
    kw::Scheduler::Advance(3000);
    std::vector<DWORD> at;
    for (const FeedsUpdate& u : dync->updates) {
      EXPECT_EQ(u.group, kGroupA);
      EXPECT_EQ(u.from, 1u);
      EXPECT_FALSE(u.sink);
      // Ticks are made relative to the start of the row so they can be compared with the table.
      at.push_back(u.tick - start);
    }
    EXPECT_EQ(at, c.updatesAt);
  }
}

TEST_F(TipsWndLogicTest, NoRefreshBeforeAGroupIsBound) {
  Flag(1);
  kw::Scheduler::Advance(700);
  EXPECT_TRUE(dync->updates.empty()) << "no group bound yet";
  // Zero is refused and does not count as a bound group, so the next display period also stays
  // without a refresh.
  EXPECT_EQ(logic->BindAccountToTips(0), E_INVALIDARG);
  Flag(1);
  kw::Scheduler::Advance(700);
  EXPECT_TRUE(dync->updates.empty());
}

// The card of a group the list does not know shows none of the earlier group, so its display
// period asks for none of that group's feeds either.
TEST_F(TipsWndLogicTest, ARefusedBindRefreshesNoEarlierGroup) {
  ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
  // Unlike group zero, which is rejected with the pages left as they were, an unknown group makes
  // the window drop the earlier one before the call fails.
  ASSERT_EQ(logic->BindAccountToTips(kUnknownGroup), E_FAIL);
  Flag(1);
  kw::Scheduler::Advance(700);
  EXPECT_TRUE(dync->updates.empty());
  // The refusal is not lasting: the next valid group is refreshed as usual.
  ASSERT_EQ(logic->BindAccountToTips(kGroupB), S_OK);
  Flag(1);
  kw::Scheduler::Advance(700);
  ASSERT_EQ(dync->updates.size(), 1u);
  EXPECT_EQ(dync->updates[0].group, kGroupB);
}

TEST_F(TipsWndLogicTest, TheWindowIsBuiltOnce) {
  BOOL created = FALSE;
  EXPECT_EQ(logic->IsCreated(&created), S_OK);
  EXPECT_TRUE(created);
  EXPECT_EQ(logic->IsCreated(nullptr), E_INVALIDARG);
  EXPECT_EQ(logic->GetRootElement(nullptr), E_INVALIDARG);
  // A repeated Create reports S_FALSE and adds no second root to the host, which the child count
  // confirms.
  EXPECT_EQ(logic->Create(host.get(), 0), S_FALSE);
  long children = 0;
  host->GetChildCount(&children);
  EXPECT_EQ(children, 1);
}

TEST_F(TipsWndLogicTest, APendingRefreshDiesWithTheLogic) {
  ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
  Flag(1);
  // The test's element reference goes first, then the logic itself, so nothing here keeps the
  // window alive while its delay is running.
  root = nullptr;
  logic = nullptr;
  kw::Scheduler::Advance(1000);
  EXPECT_TRUE(dync->updates.empty());
  // The timer itself must be gone. One left behind would fire later for an object that no longer
  // exists.
  EXPECT_EQ(kw::Scheduler::PendingTimers(), 0u);
}

// A feed page that records what the window asks of it; its content reports `reported` as its
// newest time when set.
class FakeFeedPage : public kw::HostObject<IGroupTipRichPageLogic> {
 public:
  // The latest argument goes both ways: it arrives with the time the window asked for, and is
  // replaced only when the bind succeeds and the test has set a time. Otherwise the window's own
  // value stands.
  HRESULT BindAccount(DWORD group, DWORD* latest) override {
    binds.push_back(group);
    if (answer == S_OK && reported) *latest = reported;
    return answer;
  }
  HRESULT Create(IVuElement*, IVuElement* control, IKwData* header) override {
    // Counts only real controls, so a Create call with a null control remains visible as zero.
    if (control) ++controls;
    target = Util::Data::GetKwDataStr(header, GroupTipPageHeader::strRichPageProfileUrl);
    return S_OK;
  }
  HRESULT SetState(DWORD s) override {
    state = s;
    return S_OK;
  }
  // The result handed back from BindAccount. The window shows the page only for S_OK; S_FALSE and
  // failures leave it hidden.
  HRESULT answer = S_OK;
  DWORD reported = 0;
  // Outside the states 0 to 2 that the window uses, so a page that was never given a state stands
  // out.
  DWORD state = 99;
  int controls = 0;
  std::u16string target;
  std::vector<DWORD> binds;
};
class FakeBasicPage : public kw::HostObject<IGroupTipBasicPageLogic> {
 public:
  HRESULT BindAccount(DWORD group) override {
    binds.push_back(group);
    return S_OK;
  }
  HRESULT Create(IVuElement* parent, DWORD) override {
    // Becomes true only when the window supplies a parent element.
    created = parent != nullptr;
    return S_OK;
  }
  bool created = false;
  std::vector<DWORD> binds;
};

// Builds the window logic directly around fake pages, so the tests can see each bind, state and
// control that the window hands to them.
class TipsPageRulesTest : public TipCardTest {
 protected:
  void SetUp() override {
    TipCardTest::SetUp();
    basic = kw::MakeObject<FakeBasicPage>();
    CGroupTipsWndLogicImpl::FeedPages given;
    for (int i = 0; i < kGroupTipFeedPageCount; ++i) {
      pages[i] = kw::MakeObject<FakeFeedPage>();
      // The window and the test share the same objects. The test keeps the concrete type to set
      // answers and read the records.
      given[i] = pages[i];
    }
    logic = std::make_unique<CGroupTipsWndLogicImpl>(basic, given);
    host = kw::vu::CreateElement(IVuPanel::iid, u"FloatingCard");
    ASSERT_EQ(logic->Create(host.get(), 0), S_OK);
  }
  void TearDown() override {
    logic.reset();
    basic = nullptr;
    for (auto& p : pages) p = nullptr;
    host = nullptr;
    TipCardTest::TearDown();
  }
  // The index is both the feed category and the position of its page, so times[2] decides the page
  // that pages[2] records.
  void Times(DWORD group, std::array<DWORD, 4> times) {
    for (DWORD c = 0; c < 4; ++c) dync->latest[{group, c}] = times[c];
  }
  std::vector<DWORD> States() const {
    std::vector<DWORD> out;
    for (const auto& p : pages) out.push_back(p->state);
    return out;
  }

  kw::ComPtr<FakeBasicPage> basic;
  kw::ComPtr<FakeFeedPage> pages[kGroupTipFeedPageCount];
  std::unique_ptr<CGroupTipsWndLogicImpl> logic;
  ComPtr<IVuElement> host;
};

TEST_F(TipsPageRulesTest, EachPageGetsItsControlAndTarget) {
  EXPECT_TRUE(basic->created);
  std::vector<std::u16string> targets;
  for (const auto& p : pages) {
    EXPECT_EQ(p->controls, 1);
    targets.push_back(p->target);
  }
  // One target per page, in page order, as read from the header data passed to Create.
  EXPECT_EQ(targets, (std::vector<std::u16string>{u"/[01]/#", u"impress", u"share", u"activity"}));
}

TEST_F(TipsPageRulesTest, APageWhoseControlCannotBeMadeGetsNothing) {
  TearDown();
  SetUp();
  logic.reset();
  // The fixture's own window has already given each page a control. Counting restarts at zero so
  // that only the second window is measured.
  for (auto& p : pages) p->controls = 0;
  // Makes creation fail for the shared files control alone. Create must still return S_OK, and the
  // other pages must still get their controls.
  kw::MapObject(IGroupShareTipCtrl::iid, [](REFIID, void** ppv) {
    *ppv = nullptr;
    return E_OUTOFMEMORY;
  });
  CGroupTipsWndLogicImpl::FeedPages given{pages[0], pages[1], pages[2], pages[3]};
  logic = std::make_unique<CGroupTipsWndLogicImpl>(basic, given);
  ASSERT_EQ(logic->Create(host.get(), 0), S_OK);
  EXPECT_EQ(pages[2]->controls, 0);
  EXPECT_EQ(pages[1]->controls, 1);
}

TEST_F(TipsPageRulesTest, PagesAreHiddenCollapsedOrExpandedByTheirNewestFeeds) {
  // The values given to SetState: hidden, collapsed and expanded.
  constexpr DWORD H = 0, C = 1, E = 2;
  struct Case {
    const char* name;
    std::array<DWORD, 4> times;     // all feeds, album, shared files, activities
    std::array<DWORD, 4> reported;  // the content's own newest time (0: as asked)
    std::vector<DWORD> states;
  };
  // With distinct times the two newest pages are expanded. Ties can expand three: 50, 40, 30, 50
  // opens the first, second and fourth, while four equal times leave the last collapsed. A page
  // reporting 5 instead of 40 falls behind 30 and 20 and collapses. 0x80000000 would be negative
  // if compared as signed, which would put the first page last.
  const std::vector<Case> cases = {
      {"four distinct times, newest first", {40, 30, 20, 10}, {}, {E, E, C, C}},
      {"four distinct times, mixed", {10, 40, 30, 20}, {}, {C, E, E, C}},
      {"all feeds = album", {50, 50, 40, 30}, {}, {E, E, C, C}},
      {"all feeds = activities", {50, 40, 30, 50}, {}, {E, E, C, E}},
      {"all four equal", {50, 50, 50, 50}, {}, {E, E, E, C}},
      {"no feeds", {0, 0, 0, 0}, {}, {H, H, H, H}},
      {"one kind without feeds", {40, 0, 20, 10}, {}, {E, H, E, C}},
      {"the content's own time counts", {40, 30, 20, 10}, {5, 0, 0, 0}, {C, E, E, C}},
      {"times compare unsigned", {0x80000000u, 30, 20, 10}, {}, {E, E, C, C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Times(kGroupA, c.times);
    // Zero leaves the asked time in force, so most rows are decided by the times column alone.
    for (int i = 0; i < 4; ++i) pages[i]->reported = c.reported[i];
    EXPECT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
    EXPECT_EQ(States(), c.states);
    // The basic page is bound exactly once per call, whatever the feeds are.
    EXPECT_EQ(basic->binds, std::vector<DWORD>{kGroupA});
  }
}

TEST_F(TipsPageRulesTest, AKindWithoutFeedsIsLoggedAndItsPageNotBound) {
  Times(kGroupA, {0, 30, 0, 0});
  ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
  EXPECT_EQ(LogTexts(u"CGroupTipsWndLogicImpl::BindAccountToTips"),
            (std::vector<std::string>{"3 GroupTips No feeds cause GroupDyncRicgPage hidden",
                                      "3 GroupTips No feeds cause GroupShareRicgPage hidden",
                                      "3 GroupTips No feeds cause GroupActivityRicgPage hidden"}));
  // A kind whose newest time is zero is settled before its page is involved, so the page does not
  // even see a bind.
  EXPECT_TRUE(pages[0]->binds.empty());
  EXPECT_EQ(pages[1]->binds, std::vector<DWORD>{kGroupA});
}

TEST_F(TipsPageRulesTest, AGroupWithoutAnyFeedsLogsEveryPageAndStillBindsItsBasicPage) {
  Times(kGroupA, {0, 0, 0, 0});
  // Having no feeds is a normal result, not an error: the call succeeds, unlike the one made
  // without the feeds service.
  ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
  EXPECT_EQ(LogTexts(u"CGroupTipsWndLogicImpl::BindAccountToTips"),
            (std::vector<std::string>{"3 GroupTips No feeds cause GroupDyncRicgPage hidden",
                                      "3 GroupTips No feeds cause GroupAlbumRicgPage hidden",
                                      "3 GroupTips No feeds cause GroupShareRicgPage hidden",
                                      "3 GroupTips No feeds cause GroupActivityRicgPage hidden"}));
  EXPECT_EQ(States(), (std::vector<DWORD>{0, 0, 0, 0}));
  EXPECT_EQ(basic->binds, std::vector<DWORD>{kGroupA});
  for (const auto& p : pages) EXPECT_TRUE(p->binds.empty());
}

TEST_F(TipsPageRulesTest, APageWithNothingToShowStaysHidden) {
  Times(kGroupA, {40, 30, 20, 10});
  pages[0]->answer = S_FALSE;
  pages[2]->answer = E_FAIL;
  ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
  // Pages that declined take no expanded place. The fourth page, with time 10, would be collapsed
  // among four visible pages, but here it is one of the two newest remaining.
  EXPECT_EQ(States(), (std::vector<DWORD>{0, 2, 0, 2}));
}

TEST_F(TipsPageRulesTest, WithoutFeedsServiceOrGroupDataNoPageKeepsTheLastGroup) {
  struct Case {
    const char* name;
    bool service;
    DWORD group;
  };
  for (const Case c : {Case{"no dynamic-information manager", false, kGroupB}, Case{"no basic information", true, kUnknownGroup}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Times(kGroupA, {40, 30, 20, 10});
    // The second group gets feed times too, so its pages cannot end up hidden merely for lack of
    // feeds.
    Times(c.group, {40, 30, 20, 10});
    // A successful bind first puts the pages into visible states, which the failing bind then has
    // to clear.
    ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
    // Replaced only after the first bind, which needs the working service. The fixture rebuilt for
    // the next row has to bring it back.
    if (!c.service) kw::MapService(IGroupDyncInfoMgr::iid, [](REFIID, void** ppv) {
      *ppv = nullptr;
      return E_FAIL;
    });
    EXPECT_EQ(logic->BindAccountToTips(c.group), E_FAIL);
    EXPECT_EQ(States(), (std::vector<DWORD>{0, 0, 0, 0}));
    EXPECT_EQ(basic->binds, (std::vector<DWORD>{kGroupA, c.group})) << "the basic page shows the new group";
    // The feed pages are hidden without being bound to the new group, so their only recorded bind
    // is the first one.
    for (const auto& p : pages) EXPECT_EQ(p->binds, std::vector<DWORD>{kGroupA});
  }
}

TEST_F(TipsPageRulesTest, GroupZeroChangesNothing) {
  Times(kGroupA, {40, 30, 20, 10});
  ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
  EXPECT_EQ(logic->BindAccountToTips(0), E_INVALIDARG);
  // The states are those of the first bind: 40 and 30 expanded, 20 and 10 collapsed. Group zero is
  // rejected before any page is touched.
  EXPECT_EQ(States(), (std::vector<DWORD>{2, 2, 1, 1}));
  EXPECT_EQ(basic->binds, std::vector<DWORD>{kGroupA});
}

// The lines of a tree that are on screen: an element marked hidden takes its whole subtree away.
std::string VisibleTree(IUnknown* root) {
  // Relies on the dump indenting children deeper than their parent. After a hidden element at
  // indent 2, lines at indent 4 or 6 are dropped until a line at indent 2 or less appears.
  std::istringstream in(kw::vu::DumpTree(root));
  std::string out, line;
  size_t hiddenAt = std::string::npos;
  while (std::getline(in, line)) {
    const size_t indent = line.find_first_not_of(' ');
    if (hiddenAt != std::string::npos && indent > hiddenAt) continue;
    // This line lies outside the hidden subtree, but it may be marked hidden itself, so it goes on
    // to the check below.
    hiddenAt = std::string::npos;
    if (line.find(" hidden=1") != std::string::npos) {
      hiddenAt = indent;
      continue;
    }
    out += line + "\n";
  }
  return out;
}

// The window with the module's own pages and controls.
TEST_F(TipsWndLogicTest, ACardForAnotherGroupShowsNoneOfTheFirstGroupsData) {
  ComPtr<IKwArray> shared;
  Util::Data::CreateKwArray(shared.put());
  ComPtr<IKwData> file;
  Util::Data::CreateKwData(file.put());
  file->SetStr(u"type", u"su");
  // The file name serves as a marker to search for in the visible tree.
  file->SetStr(u"fileName", u"trips-secret.pdf");
  file->SetInt64(u"fileSize", 2048);
  file->SetDWord(u"timestamp", 1703970000);
  file->SetDWord(u"uin", 10001);
  file->SetStr(u"membname", u"Alice");
  file->SetStr(u"url", u"share");
  shared->AppendData(file.get());
  // The same list is stored for two categories, so two feed pages hold the marker. Both also need
  // a nonzero newest time below, or they would be hidden without being filled.
  dync->feeds[{kGroupA, GroupFeedCategory::Share}] = shared;
  dync->feeds[{kGroupA, GroupFeedCategory::All}] = shared;
  dync->latest[{kGroupA, GroupFeedCategory::Share}] = 1703970000;
  dync->latest[{kGroupA, GroupFeedCategory::All}] = 1703970000;

  ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
  const std::string first = VisibleTree(root.get());
  // The markers must be visible first, or the later checks for their absence would prove nothing.
  // The search is case-sensitive, so "Trips" is not satisfied by the file name.
  ASSERT_NE(first.find("trips-secret.pdf"), std::string::npos) << first;
  ASSERT_NE(first.find("Trips"), std::string::npos) << first;

  struct Case {
    const char* name;
    DWORD group;
    bool service;
  };
  for (const Case c : {Case{"a group without feeds", kGroupB, true}, Case{"a group the list does not know", kUnknownGroup, true},
                       Case{"no dynamic-information manager", kGroupB, false}}) {
    SCOPED_TRACE(c.name);
    // Each row starts from the first group's data again, so there is something that could be left
    // behind.
    ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
    if (!c.service) kw::MapService(IGroupDyncInfoMgr::iid, [](REFIID, void** ppv) {
      *ppv = nullptr;
      return E_FAIL;
    });
    // The result is left unchecked because the rows differ: an unknown group or a missing service
    // gives E_FAIL, while a group without feeds succeeds. Only what stays visible matters here.
    logic->BindAccountToTips(c.group);
    const std::string tree = VisibleTree(root.get());
    EXPECT_EQ(tree.find("trips-secret.pdf"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Trips"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("880001"), std::string::npos) << tree;
    // This loop keeps one fixture for all rows, so the replaced service has to be put back by
    // hand.
    if (!c.service) fakes::MapServiceObject(IGroupDyncInfoMgr::iid, dync);
  }
}

}  // namespace
}  // namespace tipcard
