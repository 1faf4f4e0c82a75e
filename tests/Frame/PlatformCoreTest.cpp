// The module's core wrappers, service shortcuts, extension collection and the report call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Frame/CollectExtensions.h"
#include "Frame/DataReport.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"

namespace {

// Stands in for whichever class, service or interface id a wrapper takes. The second id below
// differs from it, so a wrapper that mixed up the id and the key would be noticed.
constexpr GUID kId = "{5B1E3C20-8D2C-4F54-AC4A-1F8B62B7D001}"_guid;
constexpr GUID kKey = "{5B1E3C20-8D2C-4F54-AC4A-1F8B62B7D002}"_guid;

// Minimal extension interface. The tag tells the tests which object a call reached and in which
// order objects were returned.
struct ITestExt : IUnknown {
  KW_INTERFACE(IUnknown, "{5B1E3C20-8D2C-4F54-AC4A-1F8B62B7D003}");
  virtual int Tag() = 0;
};

class Ext : public kw::HostObject<ITestExt> {
 public:
  explicit Ext(int tag) : tag_(tag) {}
  int Tag() override { return tag_; }

 private:
  int tag_;
};

// Implements the group-event interface but neither ITestExt nor the report interface. Registered
// at those extension points, it is the object a collector has to skip; at the group-event point it
// is a proper extension.
class Plain : public kw::HostObject<IKwGroupEvent> {
 public:
  HRESULT OnGroupEvent(DWORD, DWORD, IKwData*) override { return S_OK; }
  HRESULT OnGroupSysMsgNotifyEvent(DWORD, DWORD, IKwData*) override { return S_OK; }
  HRESULT OnGroupMsg(DWORD, IKwArray*) override { return S_OK; }
  HRESULT OnGroupMsgSent(DWORD) override { return S_OK; }
};

// A core whose every slot records its call and answers `result`.
class FakeCore : public kw::HostObject<IKwCore> {
 public:
  // Tests change this between calls to steer what the wrappers see. Each slot returns it, except
  // GetExtPoint when a point function is set.
  HRESULT result = S_OK;
  std::vector<std::string> calls;
  // Holds the id from the latest call that carried one; GetMarkupParam leaves it alone.
  GUID lastId{};
  // What GetExtPoint hands out; null: it fails with `result` left as is.
  std::function<HRESULT(void**)> point;

  // Notes whether the class id and interface id arrived equal, and never writes the output
  // pointer, even when the result is a success code.
  HRESULT CreateObject(REFCLSID id, REFIID riid, void**) override {
    lastId = id;
    calls.push_back(riid == id ? "CreateObject" : "CreateObject(ids differ)");
    return result;
  }
  // The output pointer is ignored, which is what lets the service shortcut test pass null.
  HRESULT QueryService(REFGUID service, void**) override {
    lastId = service;
    calls.push_back("QueryService");
    return result;
  }
  HRESULT GetExtPoint(REFIID id, void** out) override {
    lastId = id;
    calls.push_back("GetExtPoint");
    if (point) return point(out);
    return result;
  }
  // Adds one word for each argument that arrived as expected, so a single string comparison checks
  // them all. A wrapper that dropped the filter would leave "RegisterSink key sink".
  HRESULT RegisterSink(REFIID id, REFGUID key, IKwData* filter, IUnknown* sink) override {
    lastId = id;
    calls.push_back(std::string("RegisterSink") + (key == kKey ? " key" : "") + (filter ? " filter" : "") +
                    (sink ? " sink" : ""));
    return result;
  }
  HRESULT UnregisterByKey(REFIID id, REFGUID key) override {
    lastId = id;
    calls.push_back(std::string("UnregisterByKey") + (key == kKey ? " key" : ""));
    return result;
  }
  HRESULT UnregisterSink(REFIID id, IUnknown* sink) override {
    lastId = id;
    calls.push_back(std::string("UnregisterSink") + (sink ? " sink" : ""));
    return result;
  }
  // Only the exact text "default" adds its word, so the event name is checked along with the key
  // and the data.
  HRESULT FireEvent(REFIID id, REFGUID key, BSTR name, IUnknown* data) override {
    lastId = id;
    calls.push_back(std::string("FireEvent") + (key == kKey ? " key" : "") +
                    (kw::BstrView(name) == u"default" ? " default" : "") + (data ? " data" : ""));
    return result;
  }
  // Hands out a newly allocated string on success, and the caller has to free it. On a failing
  // result the output stays untouched.
  HRESULT GetMarkupParam(BSTR* out) override {
    calls.push_back("GetMarkupParam");
    if (out && SUCCEEDED(result)) *out = kw::AllocBstr(u"m");
    return result;
  }
};

// Gives wrappers with different parameters one common signature so that a loop can drive them.
// Each function uses the arguments it needs and ignores the others.
struct WrapperCase {
  const char* name;
  std::function<BOOL(void** out, IUnknown* sink, IKwData* filter, BSTR text)> call;
  // The exact text FakeCore is expected to record for this call, including a word for each
  // argument passed on.
  const char* expectedCall;
  bool hasOut;
};

// Lists the wrappers that turn the core's result into TRUE or FALSE. GetPlatformMarkupParam isn't
// among them because it answers 0 whatever happens, so it has tests of its own. The event case
// passes the filter record as the event's data.
std::vector<WrapperCase> Wrappers() {
  return {
      {"CreatePlatformObject", [](void** out, IUnknown*, IKwData*, BSTR) { return CreatePlatformObject(kId, kId, out); },
       "CreateObject", true},
      {"GetPlatformService", [](void** out, IUnknown*, IKwData*, BSTR) { return GetPlatformService(kId, out); },
       "QueryService", true},
      {"GetPlatformExtPoint", [](void** out, IUnknown*, IKwData*, BSTR) { return GetPlatformExtPoint(kId, out); },
       "GetExtPoint", true},
      {"RegisterPlatformSink",
       [](void**, IUnknown* sink, IKwData* filter, BSTR) { return RegisterPlatformSink(kId, kKey, filter, sink); },
       "RegisterSink key filter sink", false},
      {"UnregisterPlatformSinkByKey",
       [](void**, IUnknown*, IKwData*, BSTR) { return UnregisterPlatformSinkByKey(kId, kKey); }, "UnregisterByKey key",
       false},
      {"UnregisterPlatformSink", [](void**, IUnknown* sink, IKwData*, BSTR) { return UnregisterPlatformSink(kId, sink); },
       "UnregisterSink sink", false},
      {"FirePlatformEvent",
       [](void**, IUnknown*, IKwData* filter, BSTR text) { return FirePlatformEvent(kId, kKey, text, filter); },
       "FireEvent key default data", false},
  };
}

// Adds a leak check to every test: the numbers of live host objects and live BSTRs must be the
// same at the end as at the start. A test that allocates a BSTR therefore has to free it.
class FrameCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first so that leftovers from elsewhere don't enter the starting counts.
    kw::ResetPlatform();
    objects_ = kw::LiveHostObjectCount();
    bstrs_ = kw::LiveBstrCount();
  }
  void TearDown() override {
    // Resetting before the comparison drops what the platform still holds, such as the installed
    // core and registered sinks. Those would otherwise be counted as leaks.
    kw::ResetPlatform();
    EXPECT_EQ(kw::LiveHostObjectCount(), objects_);
    EXPECT_EQ(kw::LiveBstrCount(), bstrs_);
  }
  long objects_ = 0;
  long bstrs_ = 0;
};

// With the core switched off, a wrapper must answer FALSE without writing its output, reaching the
// core or creating objects. The fake core stays installed so that its empty call list proves
// nothing got through.
TEST_F(FrameCoreTest, WithNoCoreEveryWrapperAnswersFalseAndLeavesItsOut) {
  auto fake = kw::MakeObject<FakeCore>();
  kw::InstallCore(fake.get());
  kw::SetCoreAvailable(false);
  auto sink = kw::MakeObject<Ext>(1);
  auto record = kw::MakeRecord({});
  BSTR name = kw::AllocBstr(u"default");
  // Taken after the test has made its own objects, so any later difference comes from the
  // wrappers.
  const long objects = kw::LiveHostObjectCount();
  for (const auto& w : Wrappers()) {
    // A marker address that is compared but never dereferenced. Starting from null would hide a
    // wrapper that clears its output.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_FALSE(w.call(&out, sink.get(), record.get(), name)) << w.name;
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234)) << w.name;
  }
  BSTR markup = reinterpret_cast<BSTR>(0x1234);
  EXPECT_EQ(GetPlatformMarkupParam(&markup), 0);
  EXPECT_EQ(markup, reinterpret_cast<BSTR>(0x1234));
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_EQ(kw::LiveHostObjectCount(), objects);
  SysFreeString(name);
}

// Runs every wrapper against every result code, checking the answer, the arguments passed on, the
// id and the core's reference count.
TEST_F(FrameCoreTest, WrapperIsTrueExactlyForSuccessCodes) {
  auto fake = kw::MakeObject<FakeCore>();
  kw::InstallCore(fake.get());
  auto sink = kw::MakeObject<Ext>(1);
  auto record = kw::MakeRecord({});
  BSTR name = kw::AllocBstr(u"default");
  // S_FALSE and 2 are success codes too, since an HRESULT fails only when it is negative. A
  // wrapper that compared with S_OK would break on these two.
  for (HRESULT hr : {S_OK, S_FALSE, HRESULT(2), E_FAIL, E_NOINTERFACE, CLASS_E_CLASSNOTAVAILABLE}) {
    fake->result = hr;
    for (const auto& w : Wrappers()) {
      fake->calls.clear();
      // Cleared before each call so that an id left by the previous wrapper can't satisfy the
      // check.
      fake->lastId = GUID_NULL;
      void* out = nullptr;
      EXPECT_EQ(w.call(&out, sink.get(), record.get(), name), hr >= 0 ? TRUE : FALSE) << w.name << " " << hr;
      EXPECT_EQ(fake->calls, std::vector<std::string>{w.expectedCall}) << w.name;
      EXPECT_EQ(fake->lastId, kId) << w.name;
      // One reference belongs to the local pointer and one to the platform. A third would mean the
      // wrapper kept the core it had fetched.
      EXPECT_EQ(fake->RefCount(), 2u) << w.name << ": the core is released after each call";
    }
  }
  SysFreeString(name);
}

// The return value says nothing about success, so a caller has to look at the string. The first
// half goes through the fake core, the second through the host's own.
TEST_F(FrameCoreTest, MarkupParamAlwaysAnswersZero) {
  auto fake = kw::MakeObject<FakeCore>();
  kw::InstallCore(fake.get());
  BSTR markup = nullptr;
  EXPECT_EQ(GetPlatformMarkupParam(&markup), 0);
  EXPECT_EQ(kw::BstrView(markup), u"m");
  // The string belongs to the caller, and the fixture's BSTR count would show it if it weren't
  // freed.
  SysFreeString(markup);

  // Installing null takes the fake away, and the call then returns the text set through
  // SetMarkupParam.
  kw::InstallCore(nullptr);
  kw::SetMarkupParam(u"host default");
  markup = nullptr;
  EXPECT_EQ(GetPlatformMarkupParam(&markup), 0);
  EXPECT_EQ(kw::BstrView(markup), u"host default");
  SysFreeString(markup);
}

// Ties each shortcut to its service id. Every one is tried with S_FALSE and with E_FAIL, so a
// shortcut that ignored the core's answer or took only S_OK as success would fail.
TEST_F(FrameCoreTest, ServiceShortcutsAskTheirServiceId) {
  auto fake = kw::MakeObject<FakeCore>();
  kw::InstallCore(fake.get());
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    GUID service;
  };
  // These ids are part of the contract with the services' providers, so a change here has to match
  // the id the service is registered under.
  const Case cases[] = {
      {"GetGroupListService", [] { return GetGroupListService(nullptr); }, "{76063A86-D553-44A6-AF7A-12AE87211AA7}"_guid},
      {"GetGroupDyncInfoMgr", [] { return GetGroupDyncInfoMgr(nullptr); }, "{60D7AD18-9968-45E1-AB60-8860C9B30762}"_guid},
      {"GetGroupToolbarReport", [] { return GetGroupToolbarReport(nullptr); }, "{137A40E8-4485-4E32-B473-6711BC521C33}"_guid},
      {"GetGToolbarActionMgr", [] { return GetGToolbarActionMgr(nullptr); }, "{0BBEC0BB-4B20-410E-A1E3-122F4CC19F5E}"_guid},
      {"GetCampusGroupUserTipMgr", [] { return GetCampusGroupUserTipMgr(nullptr); },
       "{0CBB2F9E-1A7B-49AD-BF9D-3BB2EBD79000}"_guid},
      {"GetGroupMemTipMgr", [] { return GetGroupMemTipMgr(nullptr); }, "{9FB4531C-8BE3-4A2C-B860-733914B84AF7}"_guid},
      {"GetGroupFileCenter", [] { return GetGroupFileCenter(nullptr); }, "{74BE9028-1691-4010-AE9A-AA1DBB9EDFB9}"_guid},
  };
  for (const auto& c : cases) {
    fake->result = S_FALSE;
    EXPECT_TRUE(c.call()) << c.name;
    EXPECT_EQ(fake->lastId, c.service) << c.name;
    fake->result = E_FAIL;
    EXPECT_FALSE(c.call()) << c.name;
  }
}

// No fake is installed here, so the wrappers run against the host core and the objects and
// services mapped below. The tags 4 and 5 show which factory answered.
TEST_F(FrameCoreTest, WrappersReachTheHostCoresManifest) {
  // The module asks with one id as class and interface: the object answers that id.
  kw::MapObject(ITestExt::iid, [](REFIID riid, void** ppv) { return kw::MakeObject<Ext>(4)->QueryInterface(riid, ppv); });
  // The mapping names ITestExt itself, because GetPlatformService has no parameter for an
  // interface id.
  kw::MapService(kKey, [](REFIID riid, void** ppv) { return kw::MakeObject<Ext>(5)->QueryInterface(riid, ppv); },
                 ITestExt::iid);
  kw::ComPtr<ITestExt> object, service;
  ASSERT_TRUE(CreatePlatformObject(ITestExt::iid, ITestExt::iid, object.put()));
  EXPECT_EQ(object->Tag(), 4);
  ASSERT_TRUE(GetPlatformService(kKey, service.put()));
  EXPECT_EQ(service->Tag(), 5);
  kw::ComPtr<ITestExt> none;
  // Nothing is mapped for this id, so the call fails and the pointer stays null.
  EXPECT_FALSE(GetPlatformService(kId, none.put()));
  EXPECT_EQ(none, nullptr);
}

// ---- CollectExtensions ------------------------------------------------------------------------

enum class Item { Answers, LacksInterface, Fails, Null };

// List entry that holds a reference to one extension and forwards QueryExtension to its
// QueryInterface. An entry wrapping Plain therefore refuses ITestExt by itself, without a special
// case.
class FakeItem : public kw::HostObject<IKwExtension> {
 public:
  explicit FakeItem(kw::ComPtr<IUnknown> ext) : ext_(std::move(ext)) {}
  HRESULT QueryExtension(REFIID riid, void** ppv) override { return ext_->QueryInterface(riid, ppv); }
  HRESULT GetExtensionId(GUID* id) override { return id ? (*id = GUID_NULL, S_OK) : E_POINTER; }

 private:
  kw::ComPtr<IUnknown> ext_;
};

// List whose entries behave as scripted. Both vectors are read with the same index, so they need
// the same length even where an entry never hands out its extension.
class FakeList : public kw::HostObject<IKwExtensionList> {
 public:
  std::vector<Item> items;
  std::vector<kw::ComPtr<IUnknown>> exts;
  HRESULT GetItem(long index, REFIID riid, void** item) override {
    *item = nullptr;
    // Bounds-checked access throws if the walk goes beyond the count that GetCount reported.
    const Item kind = items.at(static_cast<size_t>(index));
    if (kind == Item::Fails) return E_FAIL;
    // Success with a null item, the case where a walker that checks only the result code would use
    // a null pointer.
    if (kind == Item::Null) return S_OK;
    // The new item starts with a temporary owner; the reference gained through QueryInterface is
    // what keeps it alive for the caller.
    return kw::MakeObject<FakeItem>(exts.at(static_cast<size_t>(index)))->QueryInterface(riid, item);
  }
  HRESULT GetCount(long* count) override {
    *count = static_cast<long>(items.size());
    return S_OK;
  }
};

// Extension point that leaves making the list to the test, so a case can also answer success
// without any list.
class FakePoint : public kw::HostObject<IKwExtPoint> {
 public:
  std::function<HRESULT(IKwExtensionList**)> makeList;
  IUnknown* lastFilter = nullptr;
  HRESULT GetExtensionList(IUnknown* filter, IKwExtensionList** list) override {
    lastFilter = filter;
    return makeList(list);
  }
};

// Covers the ways a walk can go wrong. A null item or one lacking the interface is skipped, while
// a failing item ends the walk and keeps what was found so far: answers, fails, answers gives only
// tag 0. Each case also checks that all references are given back.
TEST_F(FrameCoreTest, CollectExtensionsWalksTheList) {
  struct Case {
    const char* what;
    bool point;
    bool list;
    std::vector<Item> items;
    // An extension's tag is its position in the list, so {0, 2} means the middle entry was left
    // out.
    std::vector<int> tags;
  };
  const Case cases[] = {
      {"no point", false, false, {}, {}},
      {"no list", true, false, {}, {}},
      {"empty list", true, true, {}, {}},
      {"all answer, in list order", true, true, {Item::Answers, Item::Answers, Item::Answers}, {0, 1, 2}},
      {"an item without the interface is skipped",
       true,
       true,
       {Item::Answers, Item::LacksInterface, Item::Answers},
       {0, 2}},
      {"a null item is skipped", true, true, {Item::Null, Item::Answers}, {1}},
      {"a failing item ends the walk", true, true, {Item::Answers, Item::Fails, Item::Answers}, {0}},
      {"failing first", true, true, {Item::Fails, Item::Answers}, {}},
  };
  for (const auto& c : cases) {
    auto fake = kw::MakeObject<FakeCore>();
    std::vector<kw::ComPtr<IUnknown>> exts;
    for (size_t i = 0; i < c.items.size(); ++i) {
      kw::ComPtr<IUnknown> u;
      if (c.items[i] == Item::LacksInterface)
        kw::MakeObject<Plain>()->QueryInterface(IUnknown::iid, u.put_void());
      else
        kw::MakeObject<Ext>(static_cast<int>(i))->QueryInterface(IUnknown::iid, u.put_void());
      exts.push_back(u);
    }
    // Used only when the case has no point function; GetExtPoint then fails and nothing can be
    // collected.
    fake->result = E_FAIL;
    if (c.point) {
      fake->point = [&](void** out) {
        auto point = kw::MakeObject<FakePoint>();
        point->makeList = [&](IKwExtensionList** list) {
          *list = nullptr;
          // Reports success but leaves the list null, so the collector has to check the pointer as
          // well as the result.
          if (!c.list) return S_OK;
          auto l = kw::MakeObject<FakeList>();
          l->items = c.items;
          l->exts = exts;
          *list = l.Detach();
          return S_OK;
        };
        return point->QueryInterface(IKwExtPoint::iid, out);
      };
    }
    kw::InstallCore(fake.get());
    // Counted after the core and the extensions exist, so only objects made during the walk can
    // change it.
    const long before = kw::LiveHostObjectCount();
    std::vector<ULONG> refs;
    // Release returns the remaining count, so the AddRef and Release pair reads the count without
    // changing it.
    for (auto& e : exts) refs.push_back((e->AddRef(), e->Release()));
    {
      // The inner block destroys the returned vector before the counts are compared; otherwise its
      // own references would look like leaks.
      auto found = CollectExtensions<ITestExt>(ITestExt::iid, nullptr);
      std::vector<int> tags;
      for (auto& e : found) tags.push_back(e->Tag());
      EXPECT_EQ(tags, c.tags) << c.what;
    }
    EXPECT_EQ(kw::LiveHostObjectCount(), before) << c.what << ": point, list and items released";
    for (size_t i = 0; i < exts.size(); ++i)
      EXPECT_EQ((exts[i]->AddRef(), exts[i]->Release()), refs[i]) << c.what << ": reference counts back";
    if (c.point) {
      EXPECT_EQ(fake->lastId, ITestExt::iid) << c.what;
    }
    // Takes the core out before the next case, since its point function refers to variables that
    // live only for this round.
    kw::InstallCore(nullptr);
  }
}

// Uses the host's own extension list. Results come in registration order, so e2, plain, e1 gives
// the tags 2 and 1, with plain skipped for lacking the interface.
TEST_F(FrameCoreTest, CollectExtensionsPassesTheFilterAndFollowsTheHostList) {
  auto e1 = kw::MakeObject<Ext>(1), e2 = kw::MakeObject<Ext>(2);
  auto plain = kw::MakeObject<Plain>();
  ASSERT_TRUE(RegisterPlatformSink(ITestExt::iid, GUID_NULL, nullptr, static_cast<ITestExt*>(e2.get())));
  ASSERT_TRUE(RegisterPlatformSink(ITestExt::iid, GUID_NULL, nullptr, static_cast<IKwGroupEvent*>(plain.get())));
  // This sink is registered with a filter record and a key, unlike the two above.
  ASSERT_TRUE(RegisterPlatformSink(ITestExt::iid, kKey, kw::MakeRecord({{u"n", 1}}).get(),
                                   static_cast<ITestExt*>(e1.get())));
  std::vector<int> tags;
  // A null filter selects every registration, including the one that carries a filter.
  for (auto& e : CollectExtensions<ITestExt>(ITestExt::iid, nullptr)) tags.push_back(e->Tag());
  EXPECT_EQ(tags, (std::vector<int>{2, 1}));

  tags.clear();
  auto filter = kw::MakeRecord({{u"n", 1}});
  // With n = 1 only the sink registered with the matching record comes back; e2, registered
  // without one, is left out.
  for (auto& e : CollectExtensions<ITestExt>(ITestExt::iid, filter.get())) tags.push_back(e->Tag());
  EXPECT_EQ(tags, std::vector<int>{1});

  EXPECT_EQ(CollectGroupEventExtensions().size(), 0u) << "the group-event point was never used";
  ASSERT_TRUE(RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, static_cast<IKwGroupEvent*>(plain.get())));
  EXPECT_EQ(CollectGroupEventExtensions().size(), 1u);
  ASSERT_TRUE(UnregisterPlatformSink(IKwGroupEvent::iid, static_cast<IKwGroupEvent*>(plain.get())));
  EXPECT_EQ(CollectGroupEventExtensions().size(), 0u);
}

// ---- Extension calls and reports --------------------------------------------------------------

std::vector<std::u16string>& Received() {
  // One list shared by all report extensions and kept between tests, so a test has to clear it
  // before reporting.
  static std::vector<std::u16string> received;
  return received;
}

// Notes each report it receives and returns the chosen answer, which lets a test put a failing
// extension ahead of another.
class ReportExt : public kw::HostObject<IKwDataReportExt> {
 public:
  explicit ReportExt(std::u16string name, HRESULT answer = S_OK) : name_(std::move(name)), answer_(answer) {}
  HRESULT OnReport(BSTR reportId) override {
    // The number after perf= is how many performance records exist during the call: 1 means the
    // scope has begun but not ended. It is written as a single digit, so it is readable only up to
    // 9.
    Received().push_back(name_ + u" " + std::u16string(kw::BstrView(reportId)) + u" perf=" +
                         std::u16string(1, char16_t(u'0' + kw::Perfs().Size())));
    return answer_;
  }

 private:
  std::u16string name_;
  HRESULT answer_;
};

// "name file:line Llevel function" of each perf record.
std::vector<std::u16string> PerfLines() {
  std::vector<std::u16string> lines;
  for (const auto& e : kw::Perfs().Entries()) {
    CKwStringW line;
    line.Format(u"%s %s:%d L%d %s", e.name, e.file, e.line, e.level, e.function);
    lines.push_back(line.str());
  }
  return lines;
}

// The scope records belong to the call itself, not to the extensions. They have to appear when
// nobody listens and even when there is no core.
TEST_F(FrameCoreTest, ReportWithNoExtensionStillWritesBothRecords) {
  Received().clear();
  // The variable form puts the fixed text bsReport into the record name, so the actual id doesn't
  // show up there.
  OnReportVariable(u"App/Tessel/DataReport/GroupBtnReportCenter", 86, u"CGroupBtnReportCenter::AddClickDataCount",
                   u"E4C8D99C-B158-4D17-87ED-F892B0B339FB");
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(PerfLines(),
            (std::vector<std::u16string>{
                u"*.ExtPt-CallExten<OnReport(bsReport)>.Begin App/Tessel/DataReport/GroupBtnReportCenter:86 L2 "
                u"CGroupBtnReportCenter::AddClickDataCount",
                u"*.ExtPt-CallExten<OnReport(bsReport)>.End App/Tessel/DataReport/GroupBtnReportCenter:86 L2 "
                u"CGroupBtnReportCenter::AddClickDataCount"}));
  kw::SetCoreAvailable(false);
  kw::Perfs().Clear();
  OnReportVariable(u"f", 1, u"g", u"x");
  EXPECT_EQ(kw::Perfs().Size(), 2u) << "also with no core at all";
}

// Three sinks are registered and the middle one lacks the report interface, so two reports are
// expected. The id keeps its mixed case, 4afa included, on its way to the extensions and into the
// record name.
TEST_F(FrameCoreTest, ReportReachesEveryExtensionInOrderWithTheIdAsWritten) {
  Received().clear();
  // The failing extension goes first, so a loop that stopped at an error would never reach the
  // second.
  auto first = kw::MakeObject<ReportExt>(u"ext1", E_FAIL);
  auto second = kw::MakeObject<ReportExt>(u"ext2");
  auto plain = kw::MakeObject<Plain>();
  RegisterPlatformSink(IKwDataReportExt::iid, GUID_NULL, nullptr, static_cast<IKwDataReportExt*>(first.get()));
  RegisterPlatformSink(IKwDataReportExt::iid, GUID_NULL, nullptr, static_cast<IKwGroupEvent*>(plain.get()));
  RegisterPlatformSink(IKwDataReportExt::iid, GUID_NULL, nullptr, static_cast<IKwDataReportExt*>(second.get()));

  OnReportLiteral(u"App/Tessel/ChatSession/Discuss/AppDiscussChatSession", 60, u"CAppDiscussChatSession::AttachChatView",
                  u"04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D");
  EXPECT_EQ(Received(), (std::vector<std::u16string>{u"ext1 04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D perf=1",
                                                     u"ext2 04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D perf=1"}))
      << "a failing extension does not stop the others; both run inside the scope";
  const auto entries = kw::Perfs().Entries();
  ASSERT_EQ(entries.size(), 2u);
  // The literal form records the argument as source text, with the L prefix and quotes, where the
  // variable form shows the name bsReport.
  EXPECT_EQ(entries[0].name, CKwStringW(u"*.ExtPt-CallExten<OnReport(L\"04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D\")>.Begin"));
  EXPECT_EQ(entries[1].name, CKwStringW(u"*.ExtPt-CallExten<OnReport(L\"04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D\")>.End"));
  EXPECT_EQ(entries[1].line, 60);
  EXPECT_EQ(entries[1].level, 2);
}

// Compares the extension's reference count before, during and after the call. It must be higher
// while the callback runs, because the collected vector holds a reference, and back at the idle
// value once the call returns.
TEST_F(FrameCoreTest, CallExtensionsReleasesTheVectorBeforeTheScopeEnds) {
  auto ext = kw::MakeObject<Ext>(1);
  RegisterPlatformSink(ITestExt::iid, GUID_NULL, nullptr, static_cast<ITestExt*>(ext.get()));
  const ULONG idle = (ext->AddRef(), ext->Release());
  ULONG duringCall = 0;
  // The unary plus turns the collector, a lambda without captures, into a plain function pointer.
  CallExtensions(u"file", 7, u"Caller::Method", u"Tag()",
                 +[](IUnknown* filter) { return CollectExtensions<ITestExt>(ITestExt::iid, filter); }, nullptr,
                 [&](ITestExt* e) { duringCall = (e->AddRef(), e->Release()); });
  EXPECT_GT(duringCall, idle);
  EXPECT_EQ((ext->AddRef(), ext->Release()), idle);
  ASSERT_EQ(kw::Perfs().Size(), 2u);
  EXPECT_EQ(kw::Perfs().Entries()[0].name, CKwStringW(u"*.ExtPt-CallExten<Tag()>.Begin"));

  // The macro form names the call site itself.
  kw::Perfs().Clear();
  int calls = 0;
  // Must stay directly above the macro call: the expected number is this line's plus one, so
  // anything inserted between the two makes the line check fail.
  const int line = __LINE__ + 1;
  KW_CALL_EXTENSIONS(u"Caller::Method", u"Tag()", CollectReportExtensions, nullptr, [&](IKwDataReportExt*) { ++calls; });
  // No report extension is registered, so the callback never runs, yet both records are still
  // written.
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(kw::Perfs().Size(), 2u);
  EXPECT_EQ(kw::Perfs().Entries()[1].line, line);
  // Looks for the file name inside the recorded path, as the directory part depends on how the
  // build names its sources.
  EXPECT_NE(kw::Perfs().Entries()[1].file.Find(u"PlatformCoreTest.cpp"), -1);
}

}  // namespace
