// The host core: manifest objects and services, components, extension lists with their filters,
// registrations, fired events and the reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Platform.h"

namespace {

// The ids are made up for these tests: two extension points, two registration keys, two class ids
// that the provider below knows, an object id and a service id.
constexpr GUID kPoint = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C001}"_guid;
constexpr GUID kOtherPoint = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C002}"_guid;
constexpr GUID kKeyA = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C0A1}"_guid;
constexpr GUID kKeyB = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C0B2}"_guid;
constexpr GUID kComponentClsid = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C101}"_guid;
constexpr GUID kOtherClsid = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C102}"_guid;
constexpr GUID kOwnId = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C201}"_guid;
// Equal to the interface id of ITestService. A service mapped without naming an interface is asked
// for the one its own id names, so the two values must stay the same.
constexpr GUID kServiceId = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C301}"_guid;

// The interface extensions of the test points answer.
struct ITestExt : IUnknown {
  KW_INTERFACE(IUnknown, "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C401}");
  virtual int Tag() = 0;
};
// The sink interface the test component serves through GetSink.
struct ITestSink : IUnknown {
  KW_INTERFACE(IUnknown, "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C402}");
  virtual int Ping() = 0;
};
// The interface the test service hands out (its id is kServiceId).
struct ITestService : IUnknown {
  KW_INTERFACE(IUnknown, "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C301}");
  virtual int Serve() = 0;
};

// The tag lets a test read the content and the order of a list as plain numbers.
class Ext : public kw::HostObject<ITestExt> {
 public:
  explicit Ext(int tag) : tag_(tag) {}
  int Tag() override { return tag_; }

 private:
  int tag_;
};

// Does not answer ITestExt, so it serves as the object that lacks the wanted interface.
class Plain : public kw::HostObject<ITestSink> {
 public:
  int Ping() override { return 0; }
};

// One log for all component instances, so it also shows a second connect coming from a second
// instance. It outlives a single test and is therefore cleared in SetUp.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

class Sink : public kw::HostObject<ITestSink> {
 public:
  int Ping() override { return 1; }
};

// A module-like component: a service, an extension and a component at once.
class Component : public kw::HostObject<ITestService, IPlatformComponentEx, ITestExt> {
 public:
  // Counting constructions lets a test tell one shared instance from several new ones.
  Component() { ++created; }
  int Serve() override { return 7; }
  int Tag() override { return 99; }
  HRESULT Connect() override {
    Events().push_back("connect");
    return S_OK;
  }
  HRESULT Disconnect() override {
    Events().push_back("disconnect");
    return S_OK;
  }
  // Serves a single interface and refuses others with E_NOINTERFACE. The sink is handed out as
  // IUnknown, so the caller has to query it for the interface it asked about.
  HRESULT GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) override {
    if (!ppSink) return E_POINTER;
    if (riid != ITestSink::iid) return E_NOINTERFACE;
    // Made on the first request and then kept, so repeated requests get the same sink for as long
    // as the component lives.
    if (!sink_) sink_ = kw::MakeObject<Sink>();
    return sink_->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(ppSink));
  }
  // Shared by all instances and not reset by the platform, so SetUp puts it back to 0.
  static inline int created = 0;

 private:
  kw::ComPtr<Sink> sink_;
};

template <class T>
class Factory : public kw::HostObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Checked after the out pointer is cleared, so a refused aggregation also leaves null behind.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto obj = kw::MakeObject<T>();
    // The caller gets its own reference from this query; the local one ends on return. If the
    // interface is not supported, the new object is destroyed here.
    return obj->QueryInterface(riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Stands for the module's DllGetClassObject.
HRESULT TestClassProvider(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The factory is a temporary that lives on only through the reference the query hands to the
  // caller. Each call makes a new factory, so instance sharing has to come from the core and not
  // from here.
  if (clsid == kComponentClsid) return kw::MakeObject<Factory<Component>>()->QueryInterface(riid, ppv);
  if (clsid == kOtherClsid) return kw::MakeObject<Factory<Plain>>()->QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Asks through the public helper each time, as client code does. EXPECT is used because ASSERT
// cannot leave a function that returns a value.
kw::ComPtr<IKwCore> Core() {
  kw::ComPtr<IKwCore> core;
  EXPECT_TRUE(Util::Core::GetPlatformCore(core.put()));
  return core;
}

// The tags of a point's list, in order; -1 for an entry that does not answer ITestExt.
std::vector<int> ListTags(REFIID point, IUnknown* filter = nullptr) {
  std::vector<int> tags;
  kw::ComPtr<IKwExtPoint> p;
  // The two failures get values that no extension here uses as a tag: -100 when the point does not
  // exist and -200 when the list is refused. That keeps both apart from a point whose list is
  // merely empty.
  if (FAILED(Core()->GetExtPoint(point, p.put_void()))) return {-100};
  kw::ComPtr<IKwExtensionList> list;
  if (FAILED(p->GetExtensionList(filter, list.put()))) return {-200};
  long count = 0;
  EXPECT_EQ(list->GetCount(&count), S_OK);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwExtension> item;
    EXPECT_EQ(list->GetItem(i, IKwExtension::iid, item.put_void()), S_OK);
    kw::ComPtr<ITestExt> ext;
    // The item is a wrapper: the extension's own interface is reached through QueryExtension and
    // not by querying the item.
    tags.push_back(SUCCEEDED(item->QueryExtension(ITestExt::iid, ext.put_void())) ? ext->Tag() : -1);
  }
  return tags;
}

kw::ComPtr<IUnknown> MakeExt(int tag) {
  kw::ComPtr<IUnknown> u;
  // The temporary object is released at the end of this statement; the reference in u keeps it
  // alive for the caller.
  kw::MakeObject<Ext>(tag)->QueryInterface(IUnknown::iid, u.put_void());
  return u;
}

// Every test starts from a reset platform and must end with as many live host objects as it began
// with, so a reference leaked by the core or by a test makes TearDown fail.
class HostCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    Events().clear();
    Component::created = 0;
    // Taken after the reset, so that objects the reset releases do not count towards the baseline.
    baseline_ = kw::LiveHostObjectCount();
    // Must follow the reset, which removes the class provider along with the other settings.
    kw::SetClassProvider(TestClassProvider);
  }
  void TearDown() override {
    kw::ResetPlatform();
    // The local pointers of the test body are gone by now, so whatever is still counted was not
    // let go.
    EXPECT_EQ(kw::LiveHostObjectCount(), baseline_) << "the reset releases everything the core held";
  }
  long baseline_ = 0;
};

TEST_F(HostCoreTest, CoreSwitchAndInstalledCore) {
  kw::ComPtr<IKwCore> core;
  ASSERT_TRUE(Util::Core::GetPlatformCore(core.put()));
  EXPECT_EQ(core.get(), kw::GetHostCore());

  kw::SetCoreAvailable(false);
  EXPECT_FALSE(Util::Core::GetPlatformCore(core.put()));
  // The failed call also clears the pointer, which still held the core from the successful call
  // above.
  EXPECT_EQ(core, nullptr);
  // Shows that a null out pointer is tolerated while the core is off.
  EXPECT_FALSE(Util::Core::GetPlatformCore(nullptr));

  kw::ResetPlatform();  // switches the core back on
  EXPECT_TRUE(Util::Core::GetPlatformCore(core.put()));
}

TEST_F(HostCoreTest, ObjectsByOwnIdAreNewEachTime) {
  kw::MapObject(kOwnId, kComponentClsid);
  kw::ComPtr<ITestService> a, b;
  ASSERT_EQ(Core()->CreateObject(kOwnId, ITestService::iid, a.put_void()), S_OK);
  ASSERT_EQ(Core()->CreateObject(kOwnId, ITestService::iid, b.put_void()), S_OK);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(Component::created, 2);
  EXPECT_TRUE(Events().empty()) << "objects made by id are not connected";

  // A module CLSID is not an id unless mapped as one; an unknown interface leaves nothing.
  void* out = reinterpret_cast<void*>(1);
  // The provider knows this class id, yet CreateObject looks only at mapped ids. The out value
  // starts as 1 so that the null checked next proves the call wrote it.
  EXPECT_EQ(Core()->CreateObject(kComponentClsid, ITestService::iid, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // The component offers ITestSink through GetSink only and does not implement it, so the object
  // is made and the query then fails.
  EXPECT_EQ(Core()->CreateObject(kOwnId, ITestSink::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(Core()->CreateObject(kOwnId, ITestService::iid, nullptr), E_POINTER);

  // A stand-in factory, and a later mapping replacing the earlier one.
  kw::MapObject(kOwnId, [](REFIID riid, void** ppv) { return kw::MakeObject<Ext>(5)->QueryInterface(riid, ppv); });
  kw::ComPtr<ITestExt> ext;
  ASSERT_EQ(Core()->CreateObject(kOwnId, ITestExt::iid, ext.put_void()), S_OK);
  // The class mapped earlier would answer 99, so 5 shows that the factory has taken over the id.
  EXPECT_EQ(ext->Tag(), 5);
}

TEST_F(HostCoreTest, ModuleClassIsOneInstanceInEveryRole) {
  // The same class is entered as a service, a component and a static extension; the test shows
  // that the core serves the three roles from one object.
  kw::MapService(kServiceId, kComponentClsid);
  kw::AddComponent(kComponentClsid, {ITestSink::iid});
  kw::AddStaticExtension(kPoint, kComponentClsid);
  EXPECT_EQ(Component::created, 0) << "nothing is made before it is needed";

  // Makes the instance and connects it. The service query and the list below find it already
  // there, hence one creation and one connect.
  ASSERT_EQ(kw::StartComponents(), S_OK);
  kw::ComPtr<ITestService> service;
  ASSERT_EQ(Core()->QueryService(kServiceId, service.put_void()), S_OK);
  EXPECT_EQ(service->Serve(), 7);
  EXPECT_EQ(ListTags(kPoint), std::vector<int>{99});
  EXPECT_EQ(Component::created, 1);
  EXPECT_EQ(Events(), std::vector<std::string>{"connect"});
  // Compares object identity, because two interface pointers to the same object need not have the
  // same address.
  EXPECT_TRUE(kw::SameObject(service.get(), kw::GetModuleInstance(kComponentClsid).get()));

  auto sinks = kw::GetComponentSinks(ITestSink::iid);
  ASSERT_EQ(sinks.size(), 1u);
  // GetComponentSinks returns plain IUnknown pointers, so the interface has to be queried again.
  EXPECT_TRUE(sinks[0].query<ITestSink>());

  kw::StopComponents();
  // The second stop does nothing: the log below holds one disconnect.
  kw::StopComponents();
  EXPECT_EQ(Events(), (std::vector<std::string>{"connect", "disconnect"}));
}

TEST_F(HostCoreTest, ServicesAreLazyAndAnswerTheirInterface) {
  int made = 0;
  kw::MapService(kServiceId, [&](REFIID riid, void** ppv) {
    // Counts the calls of the factory. It runs at the first query, and the second query gets the
    // object that was kept.
    ++made;
    return kw::MakeObject<Component>()->QueryInterface(riid, ppv);
  });
  kw::MapService(kKeyA, kOtherClsid);  // a service whose object lacks the service id's interface
  // The third argument names the interface to ask for, so the class that fails under kKeyA
  // succeeds here.
  kw::MapService(kKeyB, kOtherClsid, ITestSink::iid);

  kw::ComPtr<ITestService> a, b;
  ASSERT_EQ(Core()->QueryService(kServiceId, a.put_void()), S_OK);
  ASSERT_EQ(Core()->QueryService(kServiceId, b.put_void()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Events(), std::vector<std::string>{"connect"}) << "a stand-in service that is a component is connected";

  void* out = reinterpret_cast<void*>(1);
  // An id that was never mapped as a service gives the same E_NOINTERFACE as a service whose
  // object lacks the interface.
  EXPECT_EQ(Core()->QueryService(kOtherPoint, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Core()->QueryService(kKeyA, &out), E_NOINTERFACE);
  kw::ComPtr<ITestSink> sink;
  EXPECT_EQ(Core()->QueryService(kKeyB, sink.put_void()), S_OK);
  EXPECT_EQ(Core()->QueryService(kServiceId, nullptr), E_POINTER);
}

TEST_F(HostCoreTest, StartGoesOnPastAFailureAndReturnsIt) {
  const GUID missing = "{3A0F2C10-7C1B-4E43-9B39-0E7A51A6C1FF}"_guid;
  // Added first on purpose: the provider does not know this class, and the component after it must
  // still be started.
  kw::AddComponent(missing, {});
  kw::AddComponent(kComponentClsid, {ITestSink::iid, ITestExt::iid});
  EXPECT_EQ(kw::StartComponents(), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(Events(), std::vector<std::string>{"connect"});
  EXPECT_EQ(kw::GetComponentSinks(ITestSink::iid).size(), 1u);
  // The component does implement ITestExt, but its GetSink refuses it. Listing an interface at
  // registration is therefore not enough to get a sink.
  EXPECT_TRUE(kw::GetComponentSinks(ITestExt::iid).empty());
}

TEST_F(HostCoreTest, ListIsStaticExtensionsThenRegistrationsInOrder) {
  auto core = Core();
  EXPECT_EQ(ListTags(kPoint), std::vector<int>{-100}) << "a point nobody declared or used does not exist";

  kw::AddStaticExtension(kPoint, [](REFIID riid, void** ppv) { return kw::MakeObject<Ext>(1)->QueryInterface(riid, ppv); });
  kw::AddStaticExtension(kPoint, kComponentClsid);
  auto e3 = MakeExt(3), e4 = MakeExt(4);
  kw::ComPtr<IUnknown> plain;
  kw::MakeObject<Plain>()->QueryInterface(IUnknown::iid, plain.put_void());
  ASSERT_EQ(core->RegisterSink(kPoint, GUID_NULL, nullptr, e3.get()), S_OK);
  ASSERT_EQ(core->RegisterSink(kPoint, kKeyA, nullptr, plain.get()), S_OK);
  ASSERT_EQ(core->RegisterSink(kPoint, GUID_NULL, nullptr, e4.get()), S_OK);
  // The two static extensions, 1 and 99, come first in the order they were added, and then the
  // registrations in theirs. The plain sink has a key, yet keeps its place between 3 and 4, so
  // keys do not affect the order.
  EXPECT_EQ(ListTags(kPoint), (std::vector<int>{1, 99, 3, -1, 4}));
  EXPECT_EQ(ListTags(kPoint), (std::vector<int>{1, 99, 3, -1, 4})) << "static extensions are kept";

  EXPECT_EQ(core->RegisterSink(kPoint, GUID_NULL, nullptr, nullptr), E_POINTER);
  kw::DeclareExtPoint(kOtherPoint);
  // A declared point exists with an empty list, unlike an unknown one, which would give -100.
  EXPECT_TRUE(ListTags(kOtherPoint).empty());
}

TEST_F(HostCoreTest, ListIsASnapshotAndItemsCheckTheirArguments) {
  auto core = Core();
  auto e1 = MakeExt(1);
  core->RegisterSink(kPoint, GUID_NULL, nullptr, e1.get());
  kw::ComPtr<IKwExtPoint> point;
  ASSERT_EQ(core->GetExtPoint(kPoint, point.put_void()), S_OK);
  kw::ComPtr<IKwExtensionList> list;
  ASSERT_EQ(point->GetExtensionList(nullptr, list.put()), S_OK);
  // Removed after the list was taken: the list still counts one entry, so changes to the
  // registrations do not disturb a caller that is walking it.
  core->UnregisterSink(kPoint, e1.get());
  long count = 0;
  EXPECT_EQ(list->GetCount(&count), S_OK);
  EXPECT_EQ(count, 1);

  void* out = reinterpret_cast<void*>(1);
  // With one entry, index 1 is just past the end. The out pointer is cleared on this failure as
  // well.
  EXPECT_EQ(list->GetItem(1, IKwExtension::iid, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(list->GetItem(-1, IKwExtension::iid, &out), E_INVALIDARG);
  EXPECT_EQ(list->GetItem(0, IKwExtension::iid, nullptr), E_POINTER);
  EXPECT_EQ(list->GetCount(nullptr), E_POINTER);
  EXPECT_EQ(point->GetExtensionList(nullptr, nullptr), E_POINTER);

  // The point object sees later registrations in its next list.
  auto e2 = MakeExt(2);
  core->RegisterSink(kPoint, GUID_NULL, nullptr, e2.get());
  ASSERT_EQ(point->GetExtensionList(nullptr, list.put()), S_OK);
  EXPECT_EQ(list->GetCount(&count), S_OK);
  // Only e2 is counted, since e1 was unregistered before this second list was made.
  EXPECT_EQ(count, 1);
}

TEST_F(HostCoreTest, RegisteringTwiceReplacesUnderTheSameKeyOnly) {
  auto core = Core();
  auto e1 = MakeExt(1);
  auto f = kw::MakeRecord({{u"n", 1}});
  core->RegisterSink(kPoint, kKeyA, nullptr, e1.get());
  // The same object under the same key: the entry is replaced, filter included, so there is still
  // one registration and it now carries f.
  core->RegisterSink(kPoint, kKeyA, f.get(), e1.get());
  EXPECT_EQ(ListTags(kPoint), std::vector<int>{1});
  ASSERT_EQ(kw::GetRegistrations(kPoint).size(), 1u);
  EXPECT_EQ(kw::GetRegistrations(kPoint)[0].filter.get(), f.get());

  core->RegisterSink(kPoint, kKeyB, nullptr, e1.get());  // one adapter under two tab keys
  EXPECT_EQ(ListTags(kPoint), (std::vector<int>{1, 1}));
  // Looking up by key gives one entry although the object is registered twice at this point.
  EXPECT_EQ(kw::GetRegisteredSinks<ITestExt>(kPoint, kKeyB).size(), 1u);
  // GUID_NULL does not act as a wildcard: it finds only registrations made without a key.
  EXPECT_TRUE(kw::GetRegisteredSinks<ITestExt>(kPoint, GUID_NULL).empty());
  EXPECT_TRUE(kw::GetRegisteredSinks<ITestSink>(kPoint, kKeyA).empty()) << "only sinks that answer the interface";
}

TEST_F(HostCoreTest, UnregisterSinkByIdentityAndByKey) {
  auto core = Core();
  auto e1 = MakeExt(1), e2 = MakeExt(2), e3 = MakeExt(3), e4 = MakeExt(4);
  // The point gets, in order, 1 under A, 2 without key, 3 under A, 4 under B and 1 again under B;
  // the checks below remove from this list step by step.
  core->RegisterSink(kPoint, kKeyA, nullptr, e1.get());
  core->RegisterSink(kPoint, GUID_NULL, nullptr, e2.get());
  core->RegisterSink(kPoint, kKeyA, nullptr, e3.get());
  core->RegisterSink(kPoint, kKeyB, nullptr, e4.get());
  core->RegisterSink(kPoint, kKeyB, nullptr, e1.get());
  core->RegisterSink(kOtherPoint, GUID_NULL, nullptr, e2.get());

  // By identity: the registered object asked through another of its interfaces, under every key.
  kw::ComPtr<ITestExt> asExt = e1.query<ITestExt>();
  // One call removes both entries of the object, under A and under B, and leaves 2, 3, 4.
  EXPECT_EQ(core->UnregisterSink(kPoint, asExt.get()), S_OK);
  EXPECT_EQ(ListTags(kPoint), (std::vector<int>{2, 3, 4}));
  // S_FALSE reports that nothing was found to remove, which is not an error.
  EXPECT_EQ(core->UnregisterSink(kPoint, e1.get()), S_FALSE);
  EXPECT_EQ(core->UnregisterSink(kPoint, nullptr), E_POINTER);

  // Of the two objects once under this key only 3 is left, so 2 and 4 remain.
  EXPECT_EQ(core->UnregisterByKey(kPoint, kKeyA), S_OK);
  EXPECT_EQ(ListTags(kPoint), (std::vector<int>{2, 4}));
  EXPECT_EQ(core->UnregisterByKey(kPoint, GUID_NULL), S_OK) << "GUID_NULL names the registrations without key";
  EXPECT_EQ(ListTags(kPoint), std::vector<int>{4});
  EXPECT_EQ(core->UnregisterByKey(kPoint, kKeyA), S_FALSE);
  EXPECT_EQ(ListTags(kOtherPoint), std::vector<int>{2}) << "other points keep theirs";
  EXPECT_EQ(core->UnregisterByKey(kKeyB, kKeyB), S_FALSE) << "an unknown point has nothing to remove";
}

TEST_F(HostCoreTest, FiltersSelectRegistrations) {
  auto core = Core();
  auto e1 = MakeExt(1), e2 = MakeExt(2), e3 = MakeExt(3);
  auto f1 = kw::MakeRecord({{u"dwKind", DWORD(1)}, {u"strName", u"a"}});
  auto f2 = kw::MakeRecord({{u"dwKind", DWORD(2)}});
  core->RegisterSink(kPoint, GUID_NULL, f1.get(), e1.get());
  core->RegisterSink(kPoint, GUID_NULL, f2.get(), e2.get());
  // A registration without a filter turns up only when the query has no filter either; the record
  // queries below do not return it.
  core->RegisterSink(kPoint, GUID_NULL, nullptr, e3.get());

  struct Case {
    const char* what;
    kw::ComPtr<IKwData> query;
    std::vector<int> tags;
  };
  // Records match when they have the same fields with the same kinds and values, in whatever
  // order. The number 2 as an int does not match a DWORD 2, and a query that has only some of the
  // fields matches nothing.
  const Case cases[] = {
      {"null filter: all", nullptr, {1, 2, 3}},
      {"equal record, other field order", kw::MakeRecord({{u"strName", u"a"}, {u"dwKind", DWORD(1)}}), {1}},
      {"same key, other value", kw::MakeRecord({{u"dwKind", DWORD(3)}}), {}},
      {"same value, other kind", kw::MakeRecord({{u"dwKind", 2}}), {}},
      {"a field short", kw::MakeRecord({{u"dwKind", DWORD(1)}}), {}},
      {"empty record", kw::MakeRecord({}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListTags(kPoint, c.query.get()), c.tags) << c.what;

  // A point's own predicate.
  kw::SetFilterPredicate(kPoint, [](IKwData*, IKwData* registered) { return registered == nullptr; });
  EXPECT_EQ(ListTags(kPoint, kw::MakeRecord({}).get()), std::vector<int>{3});

  // A filter that is neither a record nor a match object.
  kw::ComPtr<IKwExtPoint> point;
  ASSERT_EQ(core->GetExtPoint(kPoint, point.put_void()), S_OK);
  kw::ComPtr<IKwExtensionList> list;
  // The extension is a valid object but offers neither kind of filter, so the request is refused
  // and not treated as unfiltered.
  EXPECT_EQ(point->GetExtensionList(e1.get(), list.put()), E_INVALIDARG);
}

TEST_F(HostCoreTest, TypedAgentMatchLetsThroughTheRegisteredTypes) {
  auto core = Core();
  const GUID typeA = "{DF6D0EAE-9C82-4379-9C19-3BBC8390DF7E}"_guid;
  const GUID typeB = "{20765B53-5594-4405-B34F-CE07D5814911}"_guid;
  // The types sit in records inside the info list. One is written with braces in upper case and
  // the other without braces in lower case; both are found below, so they are compared as GUIDs
  // and not as text.
  auto typed = kw::MakeRecord({{u"info", kw::MakeList({kw::MakeRecord({{u"type", u"{DF6D0EAE-9C82-4379-9C19-3BBC8390DF7E}"}}),
                                                      kw::MakeRecord({{u"type", u"20765b53-5594-4405-b34f-ce07d5814911"}})})}});
  auto e1 = MakeExt(1), e2 = MakeExt(2), e3 = MakeExt(3);
  core->RegisterSink(kPoint, GUID_NULL, typed.get(), e1.get());
  core->RegisterSink(kPoint, GUID_NULL, nullptr, e2.get());
  // Has the right type at the top level and not inside an info list, so the match object passes
  // over it, as it does over the registration without a filter.
  core->RegisterSink(kPoint, GUID_NULL, kw::MakeRecord({{u"type", u"{DF6D0EAE-9C82-4379-9C19-3BBC8390DF7E}"}}).get(), e3.get());

  struct Case {
    GUID type;
    std::vector<int> tags;
  };
  // Each of the two listed types finds the first registration; a type that nobody registered finds
  // none.
  for (const Case& c : {Case{typeA, {1}}, Case{typeB, {1}}, Case{kKeyA, {}}}) {
    kw::ComPtr<IKwExtensionAgentMatch> match;
    ASSERT_TRUE(Util::Extension::CreateTypedExtensionAgentMatch(c.type, match.put()));
    EXPECT_EQ(ListTags(kPoint, match.get()), c.tags) << kw::GuidToString(c.type);
  }
  EXPECT_FALSE(Util::Extension::CreateTypedExtensionAgentMatch(typeA, nullptr));
}

TEST_F(HostCoreTest, FireEventJournalsAndDispatches) {
  auto core = Core();
  std::vector<std::string> seen;
  kw::SetEventDispatcher(kPoint, [&](const kw::FiredEvent& e) {
    seen.push_back(kw::GuidToString(e.key) + " " + std::string(e.name.begin(), e.name.end()) + " " +
                   kw::DescribeEventData(e.data));
    // An unusual success code, so the check below can tell that FireEvent returns the dispatcher's
    // own result.
    return S_FALSE;
  });
  BSTR name = kw::AllocBstr(u"default");
  auto data = kw::MakeRecord({{u"dwUin", DWORD(5)}});
  EXPECT_EQ(core->FireEvent(kPoint, kKeyA, name, data.get()), S_FALSE);
  // No dispatcher is set for this point, so the result is S_OK. The event is journaled all the
  // same, with the missing name as "" and the missing data as null.
  EXPECT_EQ(core->FireEvent(kOtherPoint, GUID_NULL, nullptr, nullptr), S_OK);
  // The caller still owns the name after firing the event and frees it here.
  SysFreeString(name);

  const std::string dump = kw::DescribeEventData(data.get());
  // The exact layout of the description is not fixed by this test; it checks for the field name
  // and reuses the text in the comparisons below.
  EXPECT_NE(dump.find("dwUin"), std::string::npos) << dump;
  EXPECT_EQ(seen, std::vector<std::string>{kw::GuidToString(kKeyA) + " default " + dump});
  EXPECT_EQ(kw::JournalLines("core.fire"),
            (std::vector<std::string>{
                kw::GuidToString(kPoint) + " " + kw::GuidToString(kKeyA) + " default " + dump,
                kw::GuidToString(kOtherPoint) + " {00000000-0000-0000-0000-000000000000} \"\" null"}));
  EXPECT_EQ(kw::DescribeEventData(MakeExt(1).get()), "object");
}

TEST_F(HostCoreTest, MarkupParamIsConfigurable) {
  auto core = Core();
  BSTR text = nullptr;
  ASSERT_EQ(core->GetMarkupParam(&text), S_OK);
  // With nothing configured the call still returns an allocated empty string and not null. Each
  // returned string belongs to the caller, which frees it before asking again.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(kw::BstrView(text), u"");
  SysFreeString(text);
  kw::SetMarkupParam(u"skin=default");
  ASSERT_EQ(core->GetMarkupParam(&text), S_OK);
  EXPECT_EQ(kw::BstrView(text), u"skin=default");
  SysFreeString(text);
  EXPECT_EQ(core->GetMarkupParam(nullptr), E_POINTER);
}

TEST_F(HostCoreTest, ResetDisconnectsAndReleasesEverything) {
  kw::AddComponent(kComponentClsid, {ITestSink::iid});
  ASSERT_EQ(kw::StartComponents(), S_OK);
  auto core = Core();
  // The record and the extension are temporaries, so after this statement only references held by
  // the core can keep them alive.
  core->RegisterSink(kPoint, GUID_NULL, kw::MakeRecord({}).get(), MakeExt(1).get());
  kw::MapService(kServiceId, kComponentClsid);
  kw::SetMarkupParam(u"x");
  // Makes sure that the core really holds something; otherwise the return to the baseline below
  // would prove nothing.
  EXPECT_GT(kw::LiveHostObjectCount(), baseline_);

  kw::ResetPlatform();
  // The test never stops the components itself, so the disconnect comes from the reset.
  EXPECT_EQ(Events(), (std::vector<std::string>{"connect", "disconnect"}));
  EXPECT_EQ(kw::LiveHostObjectCount(), baseline_);
  EXPECT_EQ(ListTags(kPoint), std::vector<int>{-100});
  void* out = nullptr;
  // The core pointer was obtained before the reset and still answers, but the service mapping
  // behind it is gone.
  EXPECT_EQ(core->QueryService(kServiceId, &out), E_NOINTERFACE);
  EXPECT_EQ(kw::CreateModuleObject(kComponentClsid, IUnknown::iid, &out), CLASS_E_CLASSNOTAVAILABLE)
      << "the class provider is gone too";
  BSTR text = nullptr;
  core->GetMarkupParam(&text);
  // The configured text is back to its empty default.
  EXPECT_EQ(kw::BstrView(text), u"");
  SysFreeString(text);
}

}  // namespace
