// The data-route center: the chain of a route (components' filters, then registrations for the
// route), the pass-on from inside a filter to the next one, routes started from inside a filter,
// and the route's end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/DataRouteCenter.h"
#include "kw/services/DataRouteFilter.h"

namespace {

using kw::ComPtr;

// One list shared by all filters, in call order. ResetPlatform does not know about it, so the
// fixture clears it separately.
std::vector<std::string>& Seen() {
  static std::vector<std::string> seen;
  return seen;
}

// Asks the host core on every call and keeps nothing, so a center from before a ResetPlatform is
// never reused.
ComPtr<IDataRouteCenter> Center() {
  ComPtr<IDataRouteCenter> center;
  kw::GetHostCore()->QueryService(IDataRouteCenter::iid, center.put_void());
  return center;
}

// A filter that notes the call, runs its action (by default: pass on) and answers what that gave.
class Filter : public kw::HostObject<IKwDataRouteFilter> {
 public:
  using Action = std::function<HRESULT(LPCWSTR, IKwData*, IKwData*)>;
  Filter(std::string name, Action action) : name_(std::move(name)), action_(std::move(action)) {}
  HRESULT OnRouteData(BSTR route, IKwData* data, IKwData* state) override {
    Seen().push_back(name_ + " " + Util::Convert::WSToUtf8(kw::BstrView(route)));
    // The view is copied into a string of its own because the calls below need a null-terminated
    // route name.
    const std::u16string name(kw::BstrView(route));
    // The result travels back through the nested calls: what the last filter returns becomes the
    // result of every pass-on before it and finally of RouteData.
    return action_ ? action_(name.c_str(), data, state) : Center()->PassOnRouteData(name.c_str(), data, state);
  }

 private:
  std::string name_;
  Action action_;
};

// With a null route no record is registered, and the filter then takes part in every route. Tests
// mostly drop the returned pointer, so it is the registration that keeps the filter alive.
ComPtr<Filter> Register(const std::string& name, const char16_t* route, Filter::Action action = nullptr) {
  auto filter = kw::MakeObject<Filter>(name, std::move(action));
  ComPtr<IKwData> record;
  if (route) record = kw::MakeRecord({{u"route", route}, {u"level", u"1"}});
  kw::GetHostCore()->RegisterSink(IKwDataRouteFilter::iid, GUID_NULL, record.get(), filter.get());
  return filter;
}

class RouteCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    Seen().clear();
  }
  void TearDown() override { kw::ResetPlatform(); }
};

// Filters run in the order they were registered, whether or not they name a route: b sits between
// a and d, and c is left out because it names another route.
TEST_F(RouteCenterTest, EachFilterOfTheRouteGetsTheDataInTurn) {
  Register("a", u"group");
  Register("b", nullptr);
  Register("c", u"buddy");
  Register("d", u"group", [](LPCWSTR route, IKwData* data, IKwData* state) {
    // Written before the pass-on, so whatever comes later in the chain sees it.
    state->SetDWord(u"dwSeenByD", 1);
    return Center()->PassOnRouteData(route, data, state);
  });
  auto data = kw::MakeRecord({{u"key", u"5001"}});
  auto state = kw::MakeRecord({});
  EXPECT_EQ(Center()->RouteData(u"group", data.get(), state.get()), S_OK);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"a group", "b group", "d group"}));
  // The start is journaled before any filter has run, with an empty state, and the end afterwards,
  // with d's mark in it. Each of the three filters passes on once; the pass from d is the one that
  // reaches the end.
  EXPECT_EQ(kw::JournalLines("route.data"), std::vector<std::string>{"group {key:\"5001\"} {}"});
  EXPECT_EQ(kw::JournalLines("route.pass").size(), 3u);
  EXPECT_EQ(kw::JournalLines("route.end"), std::vector<std::string>{"group {key:\"5001\"} {dwSeenByD:1}"});

  Seen().clear();
  EXPECT_EQ(Center()->RouteData(u"other", data.get(), state.get()), S_OK);
  EXPECT_EQ(Seen(), std::vector<std::string>{"b other"}) << "only the filter without a route record";
}

TEST_F(RouteCenterTest, AFilterThatKeepsTheDataEndsTheChain) {
  Register("a", u"group");
  // Returns without passing on, so "late" is never called and no end is journaled. The S_FALSE
  // goes back through the pass-on in a and comes out of RouteData.
  Register("keeper", u"group", [](LPCWSTR, IKwData*, IKwData*) { return S_FALSE; });
  Register("late", u"group");
  EXPECT_EQ(Center()->RouteData(u"group", nullptr, nullptr), S_FALSE);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"a group", "keeper group"}));
  EXPECT_TRUE(kw::JournalLines("route.end").empty());
}

TEST_F(RouteCenterTest, ARouteStartedInsideAFilterRunsItsOwnChain) {
  Register("a", u"group", [](LPCWSTR route, IKwData* data, IKwData* state) {
    // The inner route runs to its own end before this call returns. The center must keep a
    // separate place for each running route, or the pass-on after it would not go to c. That is
    // also why the end of "buddy" is journaled before the end of "group".
    Center()->RouteData(u"buddy", data, state);
    return Center()->PassOnRouteData(route, data, state);
  });
  Register("b", u"buddy");
  Register("c", u"group");
  EXPECT_EQ(Center()->RouteData(u"group", nullptr, nullptr), S_OK);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"a group", "b buddy", "c group"}));
  EXPECT_EQ(kw::JournalLines("route.end"), (std::vector<std::string>{"buddy null null", "group null null"}));
}

TEST_F(RouteCenterTest, PassOnOutsideARoutingGoesToTheEnd) {
  Register("a", u"group");
  auto state = kw::MakeRecord({{u"bX", true}});
  // With no routing under way there is no current filter to go on from. Filter a is not called
  // although it is registered for this route, and the data goes straight to the end.
  EXPECT_EQ(Center()->PassOnRouteData(u"group", nullptr, state.get()), S_OK);
  EXPECT_TRUE(Seen().empty());
  EXPECT_EQ(kw::JournalLines("route.end"), std::vector<std::string>{"group null {bX:1}"});
  EXPECT_EQ(Center()->RouteData(nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(Center()->PassOnRouteData(nullptr, nullptr, nullptr), E_INVALIDARG);
}

// A component that serves a route filter through GetSink.
class FilterComponent : public kw::HostObject<IPlatformComponentEx> {
 public:
  // The filter is made once and kept, so repeated GetSink calls hand out the same object.
  FilterComponent() : filter_(kw::MakeObject<Filter>("component", nullptr)) {}
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }
  HRESULT GetSink(REFIID riid, DWORD, DWORD, IUnknown** out) override {
    // Any other interface is refused. For this one the caller receives a reference of its own, on
    // top of the one held by filter_.
    if (riid != IKwDataRouteFilter::iid) return E_NOINTERFACE;
    *out = filter_.get();
    (*out)->AddRef();
    return S_OK;
  }

 private:
  ComPtr<Filter> filter_;
};

TEST_F(RouteCenterTest, ComponentFiltersComeFirstOnEveryRoute) {
  Register("registered", u"group");
  kw::AddComponent(
      [](REFIID riid, void** ppv) { return kw::MakeObject<FilterComponent>()->QueryInterface(riid, ppv); },
      {IKwDataRouteFilter::iid});
  // Components are started after the plain filter was registered, yet theirs runs first, so the
  // order does not depend on time. On "mobile" only the component's filter is left, because it has
  // no route record to limit it.
  ASSERT_EQ(kw::StartComponents(), S_OK);
  EXPECT_EQ(Center()->RouteData(u"group", nullptr, nullptr), S_OK);
  EXPECT_EQ(Center()->RouteData(u"mobile", nullptr, nullptr), S_OK);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"component group", "registered group", "component mobile"}));
}

}  // namespace
