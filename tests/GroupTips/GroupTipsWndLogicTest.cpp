// The tip card's window: built once, its feed pages hidden, collapsed or expanded by their newest
// feeds, never showing another group's data, and the fresh feeds asked for 700 ms into a display
// period.
#include "GroupTipCardFixture.h"
#include "GroupTips/GroupTipsWndLogic.h"

namespace tipcard {
namespace {

using kw::ComPtr;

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
  void TearDown() override {
    root = nullptr;
    logic = nullptr;
    host = nullptr;
    TipCardTest::TearDown();
  }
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
    TearDown();
    SetUp();
    ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
    const DWORD start = kw::ClockTickCount();
    DWORD now = 0;
    for (const Step& s : c.steps) {
      kw::Scheduler::Advance(s.at - now);
      now = s.at;
      if (s.flag >= 0) Flag(static_cast<DWORD>(s.flag));
    }
    kw::Scheduler::Advance(3000);
    std::vector<DWORD> at;
    for (const FeedsUpdate& u : dync->updates) {
      EXPECT_EQ(u.group, kGroupA);
      EXPECT_EQ(u.from, 1u);
      EXPECT_FALSE(u.sink);
      at.push_back(u.tick - start);
    }
    EXPECT_EQ(at, c.updatesAt);
  }
}

TEST_F(TipsWndLogicTest, NoRefreshBeforeAGroupIsBound) {
  Flag(1);
  kw::Scheduler::Advance(700);
  EXPECT_TRUE(dync->updates.empty()) << "no group bound yet";
  EXPECT_EQ(logic->BindAccountToTips(0), E_INVALIDARG);
  Flag(1);
  kw::Scheduler::Advance(700);
  EXPECT_TRUE(dync->updates.empty());
}

TEST_F(TipsWndLogicTest, TheWindowIsBuiltOnce) {
  BOOL created = FALSE;
  EXPECT_EQ(logic->IsCreated(&created), S_OK);
  EXPECT_TRUE(created);
  EXPECT_EQ(logic->IsCreated(nullptr), E_INVALIDARG);
  EXPECT_EQ(logic->GetRootElement(nullptr), E_INVALIDARG);
  EXPECT_EQ(logic->Create(host.get(), 0), S_FALSE);
  long children = 0;
  host->GetChildCount(&children);
  EXPECT_EQ(children, 1);
}

TEST_F(TipsWndLogicTest, APendingRefreshDiesWithTheLogic) {
  ASSERT_EQ(logic->BindAccountToTips(kGroupA), S_OK);
  Flag(1);
  root = nullptr;
  logic = nullptr;
  kw::Scheduler::Advance(1000);
  EXPECT_TRUE(dync->updates.empty());
  EXPECT_EQ(kw::Scheduler::PendingTimers(), 0u);
}

}  // namespace
}  // namespace tipcard
