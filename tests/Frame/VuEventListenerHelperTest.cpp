// The UI event-listener helper: registration once per (element, event), dispatch, the destroy
// notice, removal, and keys that keep every bit of an element's address.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Frame/PathKeys.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"

namespace {

using kw::ComPtr;

// In decimal this is 4099, the form in which tree dumps and OnClickInfo texts show it:
// "events=[4099]", "info 4099 btn".
constexpr DWORD kClick = 0x1003;
constexpr DWORD kDropClick = 322;

// An owner that writes down which handler ran.
class CTestOwner {
 public:
  CTestOwner() = default;
  HRESULT OnClick(IKwData*) { return Note("click"); }
  HRESULT OnOtherClick(IKwData*) { return Note("other"); }
  // Logs the id and the element's name, so a test sees which pair was dispatched and not just that
  // a handler ran.
  HRESULT OnClickInfo(DWORD eventId, IUnknown* element, IKwData*) {
    ComPtr<IVuElement> e;
    BSTR name = nullptr;
    // A CFakeElement answers E_NOINTERFACE for IVuElement, so for it GetName is skipped and name
    // stays null.
    if (element && SUCCEEDED(element->QueryInterface(IVuElement::iid, e.put_void())) && e) e->GetName(&name);
    const std::string text = Util::Convert::WSToUtf8(kw::BstrView(name));
    // The string GetName hands out belongs to the caller. The text above is already a copy, and
    // SysFreeString accepts null, so the path without a name needs no branch.
    SysFreeString(name);
    return Note("info " + std::to_string(eventId) + " " + text);
  }
  HRESULT OnOtherInfo(DWORD, IUnknown*, IKwData*) { return Note("otherInfo"); }
  HRESULT OnParam(IKwData* param) { return Note(param ? kw::DumpKwData(param) : "null"); }
  // Ends the owner, and with it the helper, from inside the helper's dispatch.
  HRESULT OnClickDeleteSelf(IKwData*) {
    // Written before the delete because log is a member. After `delete this` no member may be
    // touched, which is why this handler returns a constant instead of ending in Note().
    log->push_back("deleting");
    delete this;
    return S_OK;
  }
  HRESULT OnClickClose(IKwData*) {
    // The element closes while its own event is still being dispatched. The owner outlives that,
    // so Note() can still write afterwards.
    closing->Close();
    return Note("closed");
  }
  HRESULT OnClickRemoveSelf(IKwData*) {
    events.RemoveListener(self, kClick);
    return Note("removed");
  }

  // Shared, so that a test can take a copy, end the owner and still read what was logged.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  // Both pointers are borrowed and take no reference. A test sets the one its handler uses before
  // raising the event, as those handlers do not check for null.
  IUnknown* self = nullptr;
  IVuElement* closing = nullptr;
  // Declared last, so it is destroyed first: the log and the pointers above still exist while the
  // helper's destructor takes its listeners off the elements.
  CVuEventListenerHelper<CTestOwner> events{this};

 private:
  HRESULT Note(std::string text) {
    log->push_back(std::move(text));
    return S_OK;
  }
};

using Log = std::vector<std::string>;

class VuEventListenerHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // The baseline is taken after the reset and compared after another one. The test measures a
    // difference, so objects alive before it do not count as leaks.
    objects_ = kw::LiveHostObjectCount();
  }
  void TearDown() override {
    kw::ResetPlatform();
    // The test body has returned by now, so its local pointers are gone; a count above the
    // baseline means something else still holds an element.
    EXPECT_EQ(kw::LiveHostObjectCount(), objects_) << "element leaked";
  }
  long objects_ = 0;
};

// The argument has the form "file|element" and is appended to the platform's prefix. The creation
// result is dropped, so callers must check the returned pointer before using it. The parent may be
// null.
ComPtr<IVuElement> FromMarkup(const char16_t* file_and_element, IVuElement* parent) {
  ComPtr<IVuElement> e;
  CreateVuElementByDumlEx(PathKeyPlatformDuml() + file_and_element, e.put(), parent, nullptr);
  return e;
}

// The first line of an element's tree dump: its listeners as the framework keeps them.
std::string Line(IUnknown* element) {
  const std::string tree = kw::vu::DumpTree(element);
  // Without a line break find() gives npos, and substr(0, npos) is the whole dump, so an element
  // with a single line works too.
  return tree.substr(0, tree.find('\n'));
}

TEST_F(VuEventListenerHelperTest, MarkupIconClickRunsItsHandlerOnceUntilTheIconCloses) {
  auto container = kw::vu::CreateElement(IVuPanel::iid, u"GroupProfileFirst");
  auto icon = FromMarkup(u"ChatFrame\\GroupChatFrame.xml|imgGroupLevel", container.get());
  ASSERT_TRUE(icon);
  CTestOwner owner;
  // This registration finds the icon by name below the container; the next one passes the icon
  // itself. Both must end at the same (element, event) pair.
  ASSERT_TRUE(owner.events.AddListenerByName(container.get(), u"imgGroupLevel", kClick, &CTestOwner::OnClick));
  // The same pair again: the handler is kept, the element is not told twice.
  ASSERT_TRUE(owner.events.AddListener(icon.get(), kClick, &CTestOwner::OnClick));
  EXPECT_NE(Line(icon.get()).find(" events=[4099] destroyListeners=1"), std::string::npos) << Line(icon.get());

  EXPECT_EQ(kw::vu::RaiseEvent(container.get(), u"imgGroupLevel", kClick), 1);
  EXPECT_EQ(*owner.log, (Log{"click"}));

  // The variable still holds a reference, so the closed icon remains a valid object for the calls
  // below.
  ASSERT_EQ(icon->Close(), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(icon.get(), kClick), 0);
  // Even a late call of the dispatch for the closed icon finds nothing.
  owner.events.OnVuEvent(kClick, icon.get(), nullptr);
  EXPECT_EQ(*owner.log, (Log{"click"}));

  // The helper kept no reference: ours was the last.
  const long before = kw::LiveHostObjectCount();
  icon.reset();
  EXPECT_EQ(kw::LiveHostObjectCount(), before - 1);
  container->Close();
}

// Each case registers its steps in order on one button and raises a single click. For info, then
// parameter, both maps hold a handler for the pair, yet just "click" is heard: the parameter map
// wins whatever the order, while within one map the later handler replaces the earlier.
TEST_F(VuEventListenerHelperTest, ParameterMapWinsOverInfoMapAndLastHandlerWins) {
  enum Map { kParam, kInfo };
  struct Step {
    Map map;
    bool other;  // the second handler of that map
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // The whole log after one raise, so a handler that ran in addition fails the case as well.
    Log heard;
  };
  const std::vector<Case> cases = {
      {"parameter handler", {{kParam, false}}, {"click"}},
      {"info handler", {{kInfo, false}}, {"info 4099 btn"}},
      {"parameter, then info", {{kParam, false}, {kInfo, false}}, {"click"}},
      {"info, then parameter", {{kInfo, false}, {kParam, false}}, {"click"}},
      {"parameter replaced", {{kParam, false}, {kParam, true}}, {"other"}},
      {"info replaced", {{kInfo, false}, {kInfo, true}}, {"otherInfo"}},
      {"three times the same", {{kParam, false}, {kParam, false}, {kParam, false}}, {"click"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh button for each case keeps the registrations of one from reaching the next.
    auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
    {
      // The inner block ends the owner before the button is closed, so the helper's destructor
      // works on an open element.
      CTestOwner owner;
      for (const auto& s : c.steps) {
        if (s.map == kParam)
          ASSERT_TRUE(owner.events.AddListener(button.get(), kClick,
                                               s.other ? &CTestOwner::OnOtherClick : &CTestOwner::OnClick));
        else
          ASSERT_TRUE(owner.events.AddListenerWithInfo(button.get(), kClick,
                                                       s.other ? &CTestOwner::OnOtherInfo : &CTestOwner::OnClickInfo));
      }
      // The same line is expected for one, two or three steps: the two maps share one registration
      // at the element, and replacing a handler adds none.
      EXPECT_EQ(Line(button.get()), "Button \"btn\" events=[4099] destroyListeners=1");
      EXPECT_EQ(kw::vu::RaiseEvent(button.get(), kClick), 1);
      EXPECT_EQ(*owner.log, c.heard);
    }
    button->Close();
  }
}

TEST_F(VuEventListenerHelperTest, PassesTheParameterThroughUnchanged) {
  auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
  CTestOwner owner;
  ASSERT_TRUE(owner.events.AddListener(button.get(), kClick, &CTestOwner::OnParam));
  auto param = kw::ParseKwData("{dwUin:5}");
  ASSERT_TRUE(param) << param.error;
  // The parsed value stays owned by param; the handler dumps what it receives, so the same text
  // coming back shows that the parameter arrived intact.
  kw::vu::RaiseEvent(button.get(), kClick, param.value.get());
  kw::vu::RaiseEvent(button.get(), kClick, nullptr);
  EXPECT_EQ(*owner.log, (Log{"{dwUin:5}", "null"}));
  // Another event of the element, and the same event of another element, reach nothing.
  auto other = kw::vu::CreateElement(IVuButton::iid, u"other");
  // These calls go straight to the dispatch, past the elements' registrations, so it is the
  // helper's own lookup that must find nothing, for a null element too.
  owner.events.OnVuEvent(kDropClick, button.get(), nullptr);
  owner.events.OnVuEvent(kClick, other.get(), nullptr);
  owner.events.OnVuEvent(kClick, nullptr, nullptr);
  EXPECT_EQ(owner.log->size(), 2u);
  button->Close();
  other->Close();
}

// ---- a stand-in for elements at chosen addresses -------------------------------------------------

// An element reduced to what the helper calls: identity, the destroy listeners and the event
// source. It lives in memory the test provides, so it counts references without deleting itself.
class CFakeElementBase : public IVuElementBase {
 public:
// Gives a method a body that returns E_NOTIMPL. args is the parenthesised argument list, so the
// line with the lambda is a call of an empty function; it uses the parameters and so avoids
// unused-parameter warnings.
#define KW_FAKE_NOT_IMPL(D, slot, name, params, args) \
  HRESULT name params override {            \
    [](auto&&...) {} args;                   \
    return E_NOTIMPL;                        \
  }
  KW_FOR_EACH_METHOD(IVuElementBase, KW_FAKE_NOT_IMPL, _)
#undef KW_FAKE_NOT_IMPL
};

// Both bases bring their own IUnknown, so a plain conversion to IUnknown* would be ambiguous and
// callers must cast to one base first. The constructor arguments choose what goes wrong: no event
// source, a refused registration or a refused removal.
class CFakeElement final : public CFakeElementBase, public IVuEventSource {
 public:
  CFakeElement(bool hasEventSource, HRESULT addResult, HRESULT removeResult)
      : hasEventSource_(hasEventSource), addResult_(addResult), removeResult_(removeResult) {}

  // Asking for IUnknown gives the IVuElementBase address through whichever base the call comes in.
  // That is COM's identity rule, and it lets two different interface pointers be recognised as one
  // element.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IUnknown::iid || riid == IDispatch::iid || riid == IVuElementBase::iid)
      *ppv = static_cast<IVuElementBase*>(this);
    else if (riid == IVuEventSource::iid && hasEventSource_)
      *ppv = static_cast<IVuEventSource*>(this);
    else
      return E_NOINTERFACE;
    // Reached on success alone, so a refused query leaves the count as it was.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Reaching zero destroys nothing: the objects live on the stack or in mapped pages, and the
  // tests read refs afterwards.
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  HRESULT AddDestroyListener(IVuElementDestroyListener* l) override {
    // Duplicates are not filtered, so a repeated registration would remain visible as a second
    // entry.
    destroyListeners.emplace_back(l);
    return S_OK;
  }
  HRESULT RemoveDestroyListener(IVuElementDestroyListener* l) override {
    std::erase_if(destroyListeners, [&](const auto& p) { return p.get() == l; });
    return S_OK;
  }
  HRESULT AddEventListener(DWORD eventId, IVuEventListener* l) override {
    // A refusal returns before the list is touched, as a real failure to register would leave it.
    if (FAILED(addResult_)) return addResult_;
    eventListeners.emplace_back(eventId, l);
    return S_OK;
  }
  HRESULT RemoveEventListener(IVuEventListener* l, DWORD eventId) override {
    // The entry stays in the list, which makes an element that keeps calling a listener after its
    // removal was requested.
    if (FAILED(removeResult_)) return removeResult_;
    // VU_ALL_EVENTS takes away every entry of this listener, another id just the matching ones:
    // with entries for 0x1003 and 322, removing 0x1003 leaves 322.
    std::erase_if(eventListeners, [&](const auto& p) {
      return p.second.get() == l && (eventId == VU_ALL_EVENTS || p.first == eventId);
    });
    return S_OK;
  }

  void Raise(DWORD eventId) {
    // Iterates over a copy, because a handler may add or remove listeners and so invalidate
    // iterators into the member.
    const auto listeners = eventListeners;
    for (const auto& [id, l] : listeners)
      if (id == eventId) l->OnVuEvent(eventId, static_cast<IVuElementBase*>(this), nullptr);
  }
  // Gives the notice and nothing more. Neither list is emptied here, so an entry that disappears
  // was taken off by a listener. The copy is needed for the same reason as in Raise().
  void Destroy() {
    const auto listeners = destroyListeners;
    for (const auto& l : listeners) l->OnVuElementDestroy(static_cast<IVuElementBase*>(this));
  }

  // Starts at zero, not one, so it counts just the references others hold: zero means that the
  // helper has given back what it took.
  ULONG refs = 0;
  std::vector<ComPtr<IVuElementDestroyListener>> destroyListeners;
  std::vector<std::pair<DWORD, ComPtr<IVuEventListener>>> eventListeners;

 private:
  bool hasEventSource_;
  HRESULT addResult_;
  HRESULT removeResult_;
};

// A key cut to 32 bits would make both elements one pair, and the second handler would replace the
// first. The log would then not read "click", "other".
TEST_F(VuEventListenerHelperTest, ElementsWhoseAddressesShareTheLow32BitsDoNotCollide) {
  // Two pages exactly 4 GiB apart: the objects placed there differ only above bit 31.
  const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr size_t kApart = size_t{1} << 32;
  // PROT_NONE with MAP_NORESERVE claims address space without asking for 4 GiB of memory. The
  // extra page at the end makes room for the second object.
  void* region = mmap(nullptr, kApart + kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) GTEST_SKIP() << "no 4 GiB of address space to reserve";
  auto* low = static_cast<char*>(region);
  // For example, 0x7f0010000000 and 0x7f0110000000 both end in 0x10000000 when cut to 32 bits.
  char* high = low + kApart;
  // Only the two pages that carry an object become accessible; the gap between them stays closed.
  ASSERT_EQ(mprotect(low, kPage, PROT_READ | PROT_WRITE), 0);
  ASSERT_EQ(mprotect(high, kPage, PROT_READ | PROT_WRITE), 0);
  auto* a = new (low) CFakeElement(true, S_OK, S_OK);
  auto* b = new (high) CFakeElement(true, S_OK, S_OK);
  const auto baseA = reinterpret_cast<uintptr_t>(static_cast<IVuElementBase*>(a));
  const auto baseB = reinterpret_cast<uintptr_t>(static_cast<IVuElementBase*>(b));
  ASSERT_NE(baseA, baseB);
  // Checks the premise: if the low halves differed, the rest would pass without testing anything.
  ASSERT_EQ(static_cast<uint32_t>(baseA), static_cast<uint32_t>(baseB));
  {
    CTestOwner owner;
    ASSERT_TRUE(owner.events.AddListener(static_cast<IVuElementBase*>(a), kClick, &CTestOwner::OnClick));
    ASSERT_TRUE(owner.events.AddListener(static_cast<IVuElementBase*>(b), kClick, &CTestOwner::OnOtherClick));
    a->Raise(kClick);
    b->Raise(kClick);
    EXPECT_EQ(*owner.log, (Log{"click", "other"}));
    // Forgetting one leaves the other.
    a->Destroy();
    a->Raise(kClick);
    b->Raise(kClick);
    EXPECT_EQ(*owner.log, (Log{"click", "other", "other"}));
    // The destroy notice made the helper release a, while b is still held by one reference.
    EXPECT_EQ(a->refs, 0u);
    EXPECT_EQ(b->refs, 1u);
  }
  EXPECT_EQ(b->refs, 0u);
  EXPECT_TRUE(b->eventListeners.empty());
  EXPECT_TRUE(b->destroyListeners.empty());
  // Placement new needs the destructors called by hand. The order matters: the owner is already
  // gone, so the helper no longer reaches for the elements, and the pages are unmapped last.
  a->~CFakeElement();
  b->~CFakeElement();
  munmap(region, kApart + kPage);
}

TEST_F(VuEventListenerHelperTest, AnElementHandedInAsAnotherOfItsInterfacesFindsItsHandler) {
  CFakeElement fake(true, S_OK, S_OK);
  IUnknown* asSource = static_cast<IVuEventSource*>(&fake);
  // The two base subobjects have different addresses, so comparing the raw pointers would not find
  // the handler.
  ASSERT_NE(static_cast<void*>(asSource), static_cast<void*>(static_cast<IVuElementBase*>(&fake)));
  {
    CTestOwner owner;
    ASSERT_TRUE(owner.events.AddListener(asSource, kClick, &CTestOwner::OnClick));
    ASSERT_TRUE(owner.events.AddListenerWithInfo(static_cast<IVuElementBase*>(&fake), kDropClick, &CTestOwner::OnClickInfo));
    // Each map is asked through an interface other than the one used to register: the click by the
    // base after the source, the drop click by the source after the base.
    owner.events.OnVuEvent(kClick, asSource, nullptr);
    owner.events.OnVuEvent(kClick, static_cast<IVuElementBase*>(&fake), nullptr);
    owner.events.OnVuEvent(kDropClick, asSource, nullptr);
    EXPECT_EQ(owner.log->size(), 3u);
    EXPECT_EQ(owner.log->front(), "click");
  }
  EXPECT_EQ(fake.refs, 0u);
}

TEST_F(VuEventListenerHelperTest, ManyPairsKeepTheirHandlersThroughScatteredRemovals) {
  // Enough pairs for the table to grow several times and for neighbours to share probe runs.
  constexpr int kCount = 300;
  std::vector<ComPtr<IVuElement>> buttons;
  for (int i = 0; i < kCount; ++i) {
    std::u16string name = u"b";
    // std::to_string yields char, while names are UTF-16; digits and the minus sign are ASCII, so
    // widening each character is enough.
    for (const char c : std::to_string(i)) name += static_cast<char16_t>(c);
    buttons.push_back(kw::vu::CreateElement(IVuButton::iid, name));
  }
  // Declared after the buttons and so destroyed before them: the helper clears its remaining
  // registrations while the elements still exist.
  CTestOwner owner;
  for (auto& b : buttons) {
    ASSERT_TRUE(owner.events.AddListener(b.get(), kClick, &CTestOwner::OnClick));
    ASSERT_TRUE(owner.events.AddListenerWithInfo(b.get(), kDropClick, &CTestOwner::OnClickInfo));
  }
  // Every third forgets its click; every fifth is closed, and forgotten with both its pairs.
  for (int i = 0; i < kCount; ++i) {
    // Button 3 loses its click but keeps its drop click, button 5 loses both by closing, and
    // button 15 goes through both steps, removal first.
    if (i % 3 == 0) owner.events.RemoveListener(buttons[i].get(), kClick);
    if (i % 5 == 0) buttons[i]->Close();
  }
  // Those that forgot their click and are still open get another handler for it.
  for (int i = 0; i < kCount; i += 3) {
    if (i % 5 != 0) {
      ASSERT_TRUE(owner.events.AddListener(buttons[i].get(), kClick, &CTestOwner::OnOtherClick));
    }
  }
  // Asked straight, so that the helper's own pairs answer, not the elements' registrations.
  Log expected;
  for (int i = 0; i < kCount; ++i) {
    // Closed buttons are asked as well; their pointers are still valid because the vector holds
    // them.
    owner.events.OnVuEvent(kClick, buttons[i].get(), nullptr);
    owner.events.OnVuEvent(kDropClick, buttons[i].get(), nullptr);
    if (i % 5 == 0) continue;
    // Button 1 gives "click" and "info 322 b1", button 3 "other" and "info 322 b3", button 5
    // nothing. 60 of the 300 are closed, so 480 entries are expected, in this order.
    expected.push_back(i % 3 != 0 ? "click" : "other");
    expected.push_back("info " + std::to_string(kDropClick) + " b" + std::to_string(i));
  }
  EXPECT_EQ(*owner.log, expected);
}

TEST_F(VuEventListenerHelperTest, RefusedRegistrationsLeaveTheHelperUnchanged) {
  struct Case {
    const char* what;
    bool hasEventSource;
    HRESULT addResult;
    bool nullElement;
    bool nullHandler;
  };
  const std::vector<Case> cases = {
      {"no element", true, S_OK, true, false},
      {"no event source", false, S_OK, false, false},
      {"the event source refuses", true, E_FAIL, false, false},
      {"no handler", true, S_OK, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CFakeElement fake(c.hasEventSource, c.addResult, S_OK);
    IUnknown* element = c.nullElement ? nullptr : static_cast<IVuElementBase*>(&fake);
    {
      CTestOwner owner;
      // Both ways of registering are tried on the same fake, so a trace left by the first would
      // also show in the checks below.
      EXPECT_FALSE(owner.events.AddListener(element, kClick, c.nullHandler ? nullptr : &CTestOwner::OnClick));
      EXPECT_FALSE(owner.events.AddListenerWithInfo(element, kClick, c.nullHandler ? nullptr : &CTestOwner::OnClickInfo));
      EXPECT_TRUE(fake.eventListeners.empty());
      EXPECT_TRUE(fake.destroyListeners.empty());
      // A reference taken before the refusal was noticed must have been given back.
      EXPECT_EQ(fake.refs, 0u);
      fake.Raise(kClick);
      EXPECT_TRUE(owner.log->empty());
    }
  }
}

TEST_F(VuEventListenerHelperTest, ByNameNeedsARootAndAChildOfThatName) {
  auto root = FromMarkup(u"ChatFrame\\Quickbar.xml|Quickbar_Group", nullptr);
  ASSERT_TRUE(root);
  // Comparing with this snapshot shows that the refused calls left no listener anywhere in the
  // tree, not just none on one child.
  const std::string before = kw::vu::DumpTree(root.get());
  CTestOwner owner;
  EXPECT_FALSE(owner.events.AddListenerByName(root.get(), u"btnMissing", kClick, &CTestOwner::OnClick));
  EXPECT_FALSE(owner.events.AddListenerWithInfoByName(root.get(), u"btnMissing", kClick, &CTestOwner::OnClickInfo));
  EXPECT_FALSE(owner.events.AddListenerByName(nullptr, u"9AD21608-66C7-45AA-941A-FF3F153ED0D8", kClick,
                                              &CTestOwner::OnClick));
  EXPECT_FALSE(owner.events.AddListenerByName(root.get(), u"", kClick, &CTestOwner::OnClick));
  EXPECT_EQ(kw::vu::DumpTree(root.get()), before);
  // The same root with an existing child succeeds, so the refusals above came from their arguments
  // and not from an unusable tree.
  EXPECT_TRUE(owner.events.AddListenerWithInfoByName(root.get(), u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63", kDropClick,
                                                     &CTestOwner::OnClickInfo));
  kw::vu::RaiseEvent(root.get(), u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63", kDropClick);
  EXPECT_EQ(*owner.log, (Log{"info 322 0FFBF7E4-75E6-4266-B7AB-A250DED3AC63"}));
  root->Close();
}

TEST_F(VuEventListenerHelperTest, DestructorLeavesNoListenerOnAnyElement) {
  auto root = FromMarkup(u"ChatFrame\\Quickbar.xml|Quickbar_Group", nullptr);
  ASSERT_TRUE(root);
  const std::string before = kw::vu::DumpTree(root.get());
  auto setting = kw::vu::FindByPath(root.get(), u"9AD21608-66C7-45AA-941A-FF3F153ED0D8");
  auto view = kw::vu::FindByPath(root.get(), u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63");
  // Held by pointer so that the test can end the owner while the elements are still open.
  auto owner = std::make_unique<CTestOwner>();
  ASSERT_TRUE(owner->events.AddListener(setting.get(), kClick, &CTestOwner::OnClick));
  ASSERT_TRUE(owner->events.AddListenerWithInfo(setting.get(), kDropClick, &CTestOwner::OnClickInfo));
  ASSERT_TRUE(owner->events.AddListener(view.get(), kDropClick, &CTestOwner::OnClick));
  // Together the four registrations cover both maps, one element with two events, and the root
  // besides its children.
  ASSERT_TRUE(owner->events.AddListener(root.get(), 7, &CTestOwner::OnClick));
  // Proves that listeners show up in the dump; otherwise the equality after the owner's end would
  // say nothing.
  EXPECT_NE(kw::vu::DumpTree(root.get()), before);
  auto log = owner->log;
  owner.reset();
  EXPECT_EQ(kw::vu::DumpTree(root.get()), before);
  for (auto* e : {setting.get(), view.get()}) {
    EXPECT_EQ(kw::vu::RaiseEvent(e, kClick), 0);
    EXPECT_EQ(kw::vu::RaiseEvent(e, kDropClick), 0);
  }
  EXPECT_TRUE(log->empty());
  root->Close();
}

TEST_F(VuEventListenerHelperTest, AnAdapterAnElementKeepsReachesNothingAfterTheHelper) {
  // An element that will not let the listener go.
  CFakeElement stubborn(true, S_OK, E_FAIL);
  auto owner = std::make_unique<CTestOwner>();
  ASSERT_TRUE(owner->events.AddListener(static_cast<IVuElementBase*>(&stubborn), kClick, &CTestOwner::OnClick));
  auto log = owner->log;
  owner.reset();
  // The adapter must still be registered here, or the raise below would have nobody to call and
  // would pass for the wrong reason.
  ASSERT_EQ(stubborn.eventListeners.size(), 1u);
  // The adapter is still called, but its owner is gone: it must return without reaching the helper
  // or a handler.
  stubborn.Raise(kClick);
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(stubborn.refs, 0u);
  stubborn.eventListeners.clear();
}

TEST_F(VuEventListenerHelperTest, RemoveListenerDropsOneEventAndKeepsTheElement) {
  auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
  CTestOwner owner;
  ASSERT_TRUE(owner.events.AddListener(button.get(), kClick, &CTestOwner::OnClick));
  // The click now sits in both maps and the drop click in one, so the single removal below has to
  // clear the pair from both.
  ASSERT_TRUE(owner.events.AddListenerWithInfo(button.get(), kClick, &CTestOwner::OnClickInfo));
  ASSERT_TRUE(owner.events.AddListener(button.get(), kDropClick, &CTestOwner::OnOtherClick));

  owner.events.RemoveListener(button.get(), kClick);
  // The destroy listener stays because the drop click still ties the helper to this button.
  EXPECT_EQ(Line(button.get()), "Button \"btn\" events=[322] destroyListeners=1");
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), kClick), 0);
  owner.events.OnVuEvent(kClick, button.get(), nullptr);  // both maps lost the pair
  kw::vu::RaiseEvent(button.get(), kDropClick);
  EXPECT_EQ(*owner.log, (Log{"other"}));

  // Registering again is one registration; nothing happens for no element or no event source.
  ASSERT_TRUE(owner.events.AddListener(button.get(), kClick, &CTestOwner::OnClick));
  EXPECT_EQ(Line(button.get()), "Button \"btn\" events=[322, 4099] destroyListeners=1");
  owner.events.RemoveListener(nullptr, kClick);
  CFakeElement noSource(false, S_OK, S_OK);
  owner.events.RemoveListener(static_cast<IVuElementBase*>(&noSource), kClick);
  kw::vu::RaiseEvent(button.get(), kClick);
  EXPECT_EQ(*owner.log, (Log{"other", "click"}));

  // Still watched: closing it is heard, and the helper lets it go.
  button->Close();
  // Counted after Close() and with the owner still alive, so a drop of exactly one shows that the
  // helper holds no reference of its own.
  const long before = kw::LiveHostObjectCount();
  button.reset();
  EXPECT_EQ(kw::LiveHostObjectCount(), before - 1);
}

TEST_F(VuEventListenerHelperTest, HandlersMayChangeTheHelperOrEndTheOwner) {
  auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
  {
    // Removing its own listener from inside the handler.
    CTestOwner owner;
    owner.self = button.get();
    ASSERT_TRUE(owner.events.AddListener(button.get(), kClick, &CTestOwner::OnClickRemoveSelf));
    kw::vu::RaiseEvent(button.get(), kClick);
    // The second raise must stay silent; "removed" appears once because the first call took the
    // listener away.
    kw::vu::RaiseEvent(button.get(), kClick);
    EXPECT_EQ(*owner.log, (Log{"removed"}));
  }
  {
    // Ending the owner, and with it the helper, from inside the handler.
    auto* owner = new CTestOwner();
    auto log = owner->log;
    ASSERT_TRUE(owner->events.AddListener(button.get(), kClick, &CTestOwner::OnClickDeleteSelf));
    kw::vu::RaiseEvent(button.get(), kClick);
    EXPECT_EQ(*log, (Log{"deleting"}));
    // Neither an events nor a destroyListeners part remains: the helper cleaned up even though it
    // was ended in the middle of a dispatch.
    EXPECT_EQ(Line(button.get()), "Button \"btn\"");
  }
  {
    // Closing the element from inside the handler.
    CTestOwner owner;
    // This block comes last because it closes the button, which the two before it need open.
    owner.closing = button.get();
    ASSERT_TRUE(owner.events.AddListener(button.get(), kClick, &CTestOwner::OnClickClose));
    kw::vu::RaiseEvent(button.get(), kClick);
    EXPECT_EQ(*owner.log, (Log{"closed"}));
  }
  const long before = kw::LiveHostObjectCount();
  button.reset();
  EXPECT_EQ(kw::LiveHostObjectCount(), before - 1);
}

}  // namespace
