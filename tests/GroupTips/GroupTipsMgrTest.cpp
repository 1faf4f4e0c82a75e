// The group tips manager with the host's card service: which group the shown card is bound to, the
// card object it holds, the one card window, forwarding without a host service and the lock point.
#include <fstream>

#include "GroupTipCardFixture.h"
#include "GroupTips/GroupTipsMgr.h"
#include "kw/rbutil/FloatingCardHost.h"

namespace tipcard {
namespace {

using kw::ComPtr;

// The two rectangles share no values, so the host journal shows whether the manager passed them on
// in the right order: kAnchor must print as the first one, (10,20,30,40), and kItem as the second,
// (0,0,200,24).
constexpr RECT kAnchor{10, 20, 30, 40};
constexpr RECT kItem{0, 0, 200, 24};

// Adds no methods to IUnknown. The tests only need an object whose reference count they can watch
// after handing it to ShowCard.
struct ICardProbe : IUnknown {
  KW_INTERFACE(IUnknown, "{3D1E7A40-5C11-4E0B-9A7E-1C2B3D4E5F60}");
};
class CCardProbe : public kw::HostObject<ICardProbe> {};

// Reads the current reference count. Release returns the count left after undoing the AddRef, so
// the object ends up as it was found.
ULONG Refs(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

class TipsMgrTest : public TipCardTest {
 protected:
  // A failed ASSERT leaves SetUp early and skips the test body, but TearDown still runs, so the
  // members may be null there.
  void SetUp() override {
    TipCardTest::SetUp();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_GroupTipsMgr, IClassFactory::iid, factory.put_void()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IGroupTipsMgr::iid, mgr.put_void()), S_OK);
    component = mgr.query<IPlatformComponent>();
    ASSERT_TRUE(component);
    ASSERT_EQ(component->Connect(), S_OK);
    // Tests compare the whole list of host lines, so anything journaled while connecting has to be
    // dropped first.
    kw::JournalClear();
  }
  void TearDown() override {
    // The pointer is null when SetUp stopped early. Some tests have disconnected already, so
    // Disconnect must also tolerate a second call.
    if (component) component->Disconnect();
    component = nullptr;
    mgr = nullptr;
    TipCardTest::TearDown();
  }
  // The host's journal line carries the 3 and the rectangles but neither the group nor the card.
  // Tests therefore learn the bound group from the feed updates, and the held card from its
  // reference count.
  HRESULT Show(DWORD group, IUnknown* card = nullptr) { return mgr->ShowCard(group, 3, 0, kAnchor, kItem, card); }

  ComPtr<IGroupTipsMgr> mgr;
  ComPtr<IPlatformComponent> component;
};

TEST_F(TipsMgrTest, TheCardShowsTheGroupOfTheLastShowCard) {
  // Both shows come before the scheduler runs, so the host asks for content once. The journal has
  // two ShowCard lines but a single "shown content" line, and that content must already belong to
  // the second group.
  EXPECT_EQ(Show(kGroupA), S_OK);
  EXPECT_EQ(Show(kGroupB), S_OK);
  kw::Scheduler::RunPending();
  EXPECT_EQ(kw::JournalLines("cards.host"),
            (std::vector<std::string>{"ShowCard(3, first (10,20,30,40), second (0,0,200,24))",
                                      "ShowCard(3, first (10,20,30,40), second (0,0,200,24))",
                                      "shown content GroupTips_Wnd pos 0", "message 0x456 1"}));
  // Taken after RunPending, which delivers message 0x456 with value 1 and so starts the display
  // period. The refresh is due 700 ms from this tick.
  const DWORD shown = kw::ClockTickCount();
  kw::Scheduler::Advance(700);
  EXPECT_EQ(dync->updates, (std::vector<FeedsUpdate>{{kGroupB, 1, false, shown + 700}}));
}

TEST_F(TipsMgrTest, TheCardWindowIsBuiltOnceAndReboundOnEveryShow) {
  Show(kGroupA);
  kw::Scheduler::RunPending();
  // Holding a reference keeps the element alive, so the pointer comparison below cannot succeed
  // merely because a new window reused a freed address.
  const ComPtr<IVuElement> first = kw::FloatingCardContent();
  ASSERT_TRUE(first);
  // The first card is left before its 700 ms have passed, so the single update expected at the end
  // can only come from the second show.
  ASSERT_TRUE(kw::LeaveFloatingCard());
  Show(kGroupB);
  kw::Scheduler::RunPending();
  EXPECT_EQ(kw::FloatingCardContent().get(), first.get());
  // A window added again on the second show would make this count 2.
  long children = 0;
  kw::FloatingCardWindow()->GetChildCount(&children);
  EXPECT_EQ(children, 1);
  kw::Scheduler::Advance(700);
  ASSERT_EQ(dync->updates.size(), 1u);
  EXPECT_EQ(dync->updates[0].group, kGroupB);
}

TEST_F(TipsMgrTest, TheCardObjectIsHeldUntilTheNextShowCard) {
  auto one = kw::MakeObject<CCardProbe>();
  auto two = kw::MakeObject<CCardProbe>();
  // Counts are compared with this starting value, because the test's own pointer already holds a
  // reference.
  const ULONG base = Refs(one.get());
  Show(kGroupA, one.get());
  EXPECT_EQ(Refs(one.get()), base + 1);
  Show(kGroupA, one.get());
  EXPECT_EQ(Refs(one.get()), base + 1) << "the same card is kept, not taken twice";
  Show(kGroupA, two.get());
  EXPECT_EQ(Refs(one.get()), base);
  EXPECT_EQ(Refs(two.get()), base + 1);
  // A null card is a valid argument and still releases the one held before.
  Show(kGroupA, nullptr);
  EXPECT_EQ(Refs(two.get()), base);
}

TEST_F(TipsMgrTest, WithoutTheHostServiceEveryOperationSucceedsAndNothingShows) {
  struct Case {
    const char* name;
    bool available, withEx;
    size_t shows;
  };
  for (const Case c : {Case{"no service", false, true, 0}, Case{"no show operation", true, false, 0}}) {
    SCOPED_TRACE(c.name);
    // With the first flag false the host has no card service at all. With only the second false
    // the service exists but lacks its show operation, and ShowCard must still return S_OK.
    kw::SetFloatingCardHostAvailable(c.available, c.withEx);
    kw::JournalClear();
    EXPECT_EQ(Show(kGroupA), S_OK);
    EXPECT_EQ(mgr->UpdateCardRect(kAnchor), S_OK);
    EXPECT_EQ(mgr->HideCard(TRUE), S_OK);
    EXPECT_EQ(mgr->CardOperation5(1, 2), S_OK);
    EXPECT_EQ(mgr->CardOperation6(1, 2), S_OK);
    EXPECT_EQ(mgr->CardOperation7(1, 2), S_OK);
    EXPECT_EQ(mgr->CardOperation8(), S_OK);
    // The list has one result for each connected handler, so a single S_OK means the manager
    // answered the lock even though there was no card to take down.
    EXPECT_EQ(kw::FireClientLock(0), std::vector<HRESULT>{S_OK});
    kw::Scheduler::RunPending();
    EXPECT_FALSE(kw::FloatingCardContent());
    // Checked only without the service. When just the show operation is missing, the other calls
    // can still reach the host and leave lines.
    if (!c.available) { EXPECT_TRUE(kw::JournalLines("cards.host").empty()); }
  }
}

TEST_F(TipsMgrTest, TheCardOperationsGoToTheHost) {
  // Each operation reaches the host's operation of the same place, with its own arguments.
  EXPECT_EQ(mgr->UpdateCardRect(kAnchor), S_OK);
  EXPECT_EQ(mgr->HideCard(FALSE), S_OK);
  // Operations 5 to 7 take the same argument types, so each gets its own pair of numbers to expose
  // a call forwarded to the wrong one.
  EXPECT_EQ(mgr->CardOperation5(1, 2), S_OK);
  EXPECT_EQ(mgr->CardOperation6(3, 4), S_OK);
  EXPECT_EQ(mgr->CardOperation7(5, 6), S_OK);
  EXPECT_EQ(mgr->CardOperation8(), S_OK);
  EXPECT_EQ(kw::JournalLines("cards.host"),
            (std::vector<std::string>{"UpdateCardRect(10,20,30,40)", "HideCard(0)", "CardOperation5(1, 2)",
                                      "CardOperation6(3, 4)", "CardOperation7(5, 6)", "CardOperation8()"}));
}

TEST_F(TipsMgrTest, TheClientLockTakesTheCardDown) {
  Show(kGroupA);
  kw::Scheduler::RunPending();
  kw::JournalClear();
  // Lock code 0 hides the card with TRUE, and the window receives its end flag before OnTipHide
  // arrives. Code 1 is accepted as well, while code 2 gives E_FAIL.
  EXPECT_EQ(kw::FireClientLock(0), std::vector<HRESULT>{S_OK});
  EXPECT_EQ(kw::JournalLines("cards.host"), (std::vector<std::string>{"HideCard(1)", "message 0x456 0",
                                                                      "OnTipHide"}));
  EXPECT_FALSE(kw::FloatingCardContent());
  // Goes well past the 700 ms delay, so a refresh that had not been cancelled would show up here.
  kw::Scheduler::Advance(1000);
  EXPECT_TRUE(dync->updates.empty()) << "the display period ended before the refresh";
  EXPECT_EQ(kw::FireClientLock(1), std::vector<HRESULT>{S_OK});
  EXPECT_EQ(kw::FireClientLock(2), std::vector<HRESULT>{E_FAIL});
  component->Disconnect();
  EXPECT_TRUE(kw::FireClientLock(0).empty());
}

TEST_F(TipsMgrTest, TheProviderAnswersNothingOutsideAConnection) {
  component->Disconnect();
  Show(kGroupA);
  kw::Scheduler::RunPending();
  // The show request still reaches the host while disconnected, but the provider then returns
  // success without an element, hence the zero result code.
  EXPECT_EQ(kw::JournalLines("cards.host").back(), "no content 0x00000000");
  component->Connect();
  Show(kGroupA);
  kw::Scheduler::RunPending();
  EXPECT_TRUE(kw::FloatingCardContent());
}

TEST_F(TipsMgrTest, ThePositionParameterIsZero) {
  auto* tips = static_cast<CGroupTipsMgr*>(mgr.get());
  // Starts at a nonzero value to prove that the call writes the zero itself.
  DWORD pos = 7;
  EXPECT_EQ(tips->GetTipPosParam(&pos), S_OK);
  EXPECT_EQ(pos, 0u);
  EXPECT_EQ(tips->GetTipPosParam(nullptr), S_FALSE);
}

TEST_F(TipsMgrTest, AWindowThatCannotBeBuiltIsAskedForAgain) {
  // The array must be writable, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/tessel-tipres-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string res = pattern;
  std::filesystem::create_directories(res + "/duml/GroupTips");
  {
    // The inner block closes the stream, so the layout is fully written before the window is built
    // from it.
    std::ofstream xml(res + "/duml/GroupTips/GroupTips.xml");
    xml << "<duml><Element name=\"GroupTips_Wnd\"><Image name=\"stImage\"/><Label name=\"stNameAndCode\"/>"
           "<Label name=\"stMemo\"/><Label name=\"stProp\"/><Label name=\"stClass\"/><Image name=\"imgLevel\"/>"
           "</Element></duml>";
  }
  const std::string normal = kw::ResourceRoot();
  kw::SetResourceRoot(res);
  Show(kGroupA);
  kw::Scheduler::RunPending();
  // 0x80004005 is E_FAIL, which tells a failed build apart from the disconnected case with its
  // zero code.
  EXPECT_EQ(kw::JournalLines("cards.host").back(), "no content 0x80004005");
  // Starts at -1 so that a count that was never written cannot pass for zero children.
  long children = -1;
  kw::FloatingCardWindow()->GetChildCount(&children);
  EXPECT_EQ(children, 0) << "a window without its dock panel is not kept";
  // The second show must read the normal layout. It succeeds only if the failed attempt did not
  // mark the window as built.
  kw::SetResourceRoot(normal);
  Show(kGroupA);
  kw::Scheduler::RunPending();
  EXPECT_TRUE(kw::FloatingCardContent());
  // With an error code argument, a failed cleanup is ignored instead of throwing out of the test.
  std::error_code ec;
  std::filesystem::remove_all(res, ec);
}

}  // namespace
}  // namespace tipcard
