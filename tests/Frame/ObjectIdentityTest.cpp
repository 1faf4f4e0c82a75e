// Every class of the object map that can be made, made the way the platform makes it (through
// DllGetClassObject and its factory): one IUnknown whichever interface is asked, references back to
// zero, aggregation as the class allows, and the module lock given back at the end. A class joins
// the table by being in the object map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/ObjectMap.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

using kw::ComPtr;

// Checks the COM rules of this module's classes by walking the object map and making objects
// through DllGetClassObject and the class factory. One test covers identity and reference counts,
// one the null left by refused queries, one aggregation, and one compares the classes with a
// hand-written list of interface ids. This interface belongs only to the test's outer object, so
// reaching it from an inner object's interface proves that the query was passed outwards. Objects
// and factories must be released before the module's lock count is read, hence the inner blocks in
// the loops.
struct IOuterOnly : IUnknown {
  KW_INTERFACE(IUnknown, "{0D1B2C3A-0000-4000-8000-00000000D001}");
  virtual int Outer() = 0;
};

// A plain outer object; its QueryInterface answers only its own interfaces, as an aggregator that
// keeps its inner object private.
class COuter : public kw::HostObject<IOuterOnly> {
 public:
  int Outer() override { return 1; }
};

// Reads the count without changing it: with 2 references AddRef makes 3, and Release returns 2.
// For an interface of an aggregated object the calls go to the outer object, so the number is the
// outer's.
ULONG RefCountOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

// COM requires that a query for IUnknown gives the same pointer for one object whichever interface
// is asked, so equal results mean the same object. The reference is released before returning: the
// result is for comparison, and stays valid only while the caller holds the object in some other
// way. A failed query gives null.
IUnknown* IdentityOf(IUnknown* p) {
  IUnknown* identity = nullptr;
  if (FAILED(p->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&identity))) || !identity) return nullptr;
  identity->Release();
  return identity;
}

// Prepares a logged-in account with one group, so that classes are made in a populated world. The
// lock count must be 0 before a test starts; otherwise the later checks for 0 would blame a class
// for a lock left by something else.
class ObjectIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Me").Group(5001, 100001, u"Hikers").Member(10001).Install());
    // Routes the platform's own class requests into this module, so an object that creates another
    // of the module's classes while being made gets it from the same object map.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    ASSERT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
  void TearDown() override { kw::ResetPlatform(); }

  // Entries without a creation function are left out, since a factory could not make them. The
  // result holds pointers to the map's own rows, not copies, so the rows must stay in place while
  // a test uses them.
  static std::vector<const ObjectMapEntry*> CreatableClasses() {
    std::vector<const ObjectMapEntry*> rows;
    for (const ObjectMapEntry& e : CObjectMap::Entries())
      if (e.pfnCreateInstance) rows.push_back(&e);
    return rows;
  }
};

TEST_F(ObjectIdentityTest, EveryCreatableClassKeepsOneIdentity) {
  const auto rows = CreatableClasses();
  // With no rows the loop would check nothing and still pass, so an empty map has to fail here.
  ASSERT_FALSE(rows.empty());
  for (const ObjectMapEntry* row : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row->className));
    // Stops the test before the next line calls through a null function pointer.
    ASSERT_NE(row->pfnInterfaceIds, nullptr) << "the row was filled by TESSEL_OBJECT_ENTRY";
    const std::vector<IID> interfaces = row->pfnInterfaceIds();
    {
      // The block bounds the lifetime of the factory and the objects. They must be gone before the
      // lock count is read after it, or their own locks would be counted.
      ComPtr<IClassFactory> factory;
      ASSERT_EQ(DllGetClassObject(row->clsid, IClassFactory::iid, factory.put_void()), S_OK);
      ComPtr<IUnknown> object;
      ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
      ASSERT_TRUE(object);
      EXPECT_EQ(IdentityOf(object.get()), object.get()) << "the factory hands out the identity";
      // Asks for each interface the class declares and leads it back to the first pointer. The
      // reference taken in a turn is dropped when itf goes out of scope, so the turns do not add
      // up.
      for (const IID& iid : interfaces) {
        ComPtr<IUnknown> itf;
        EXPECT_EQ(object->QueryInterface(iid, itf.put_void()), S_OK) << kw::GuidToString(iid);
        if (itf) { EXPECT_EQ(IdentityOf(itf.get()), object.get()) << kw::GuidToString(iid); }
      }
      // The factory's creation reference is the one left. If a QueryInterface in the loop had
      // added two references instead of one, the count would be 2 or more here.
      EXPECT_EQ(RefCountOf(object.get()), 1u) << "only our reference is left";
      ComPtr<IUnknown> second;
      // This time the factory is asked for a class interface instead of IUnknown, which covers the
      // other way in. The first object is still alive, so its address cannot be reused and
      // different identities really mean different objects.
      ASSERT_EQ(factory->CreateInstance(nullptr, interfaces.front(), second.put_void()), S_OK);
      EXPECT_NE(IdentityOf(second.get()), object.get()) << "each CreateInstance makes a new object";
      // Detach takes the pointer out of the ComPtr without releasing it, so the explicit Release
      // is the last one and its return value can be checked. Calling Release on a ComPtr that
      // still owned the pointer would release it twice.
      EXPECT_EQ(second.Detach()->Release(), 0u);
      EXPECT_EQ(object.Detach()->Release(), 0u);
    }
    // Read once per class, while the trace still names it, so a lock left behind is reported
    // against the class that took it.
    EXPECT_EQ(CTesselModule::Get().GetLockCount(), 0) << "the objects and the factory gave the module back";
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// An interface no class answers.
constexpr IID kNoSuchInterface = "{0D1B2C3A-0000-4000-8000-00000000D0FF}"_guid;

// Every query that hands nothing out leaves the caller's pointer null, whatever was in it before:
// QueryInterface of an interface the class lacks, and a component's GetSink for an interface it
// does not serve (asked with the class's own interfaces too, which are no sinks of most classes).
TEST_F(ObjectIdentityTest, EveryQueryThatHandsNothingOutLeavesNull) {
  // A value that is neither null nor a real object. It tells a call that clears the out pointer
  // from one that leaves it alone, and it must never be dereferenced.
  IUnknown* const stale = reinterpret_cast<IUnknown*>(0x1);
  for (const ObjectMapEntry* row : CreatableClasses()) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row->className));
    {
      ComPtr<IClassFactory> factory;
      ASSERT_EQ(DllGetClassObject(row->clsid, IClassFactory::iid, factory.put_void()), S_OK);
      ComPtr<IUnknown> object;
      ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
      void* refused = stale;
      EXPECT_EQ(object->QueryInterface(kNoSuchInterface, &refused), E_NOINTERFACE);
      EXPECT_EQ(refused, nullptr);
      // Set back to the stale value, because the previous call left null and the factory's refusal
      // would otherwise pass without writing anything.
      refused = stale;
      EXPECT_EQ(factory->CreateInstance(nullptr, kNoSuchInterface, &refused), E_NOINTERFACE);
      EXPECT_EQ(refused, nullptr) << "the factory's refusal";

      ComPtr<IPlatformComponentEx> component;
      // GetSink belongs to the component interface, so a class without it is finished here.
      // Leaving the block still releases its object and factory.
      if (FAILED(object->QueryInterface(IPlatformComponentEx::iid, component.put_void())) || !component) continue;
      std::vector<IID> asked = row->pfnInterfaceIds();
      // The unknown id goes last, so the list holds ids that may be served and one that must not
      // be.
      asked.push_back(kNoSuchInterface);
      for (const IID& iid : asked) {
        IUnknown* sink = stale;
        const HRESULT hr = component->GetSink(iid, 0, 0, &sink);
        EXPECT_NE(sink, stale) << kw::GuidToString(iid);
        // The out pointer must be null when the call fails, and for the unknown id whatever the
        // result code. For the class's own interfaces a success may hand out a sink, which is why
        // those are only required to have replaced the stale value.
        if (FAILED(hr) || iid == kNoSuchInterface) { EXPECT_EQ(sink, nullptr) << kw::GuidToString(iid); }
        // A sink handed out carries a reference that the test has to give back, or the lock check
        // below would fail. The comparison with stale matters because EXPECT_NE does not stop the
        // test, and Release through that pointer would crash.
        if (sink && sink != stale) sink->Release();
      }
      EXPECT_TRUE(FAILED(component->GetSink(kNoSuchInterface, 0, 0, nullptr))) << "a null out is refused";
    }
    EXPECT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
}

// Takes one of two paths by the row's aggregatable flag: either the factory refuses an outer
// object altogether, or the inner object must delegate its interfaces to the outer one while
// keeping a private IUnknown of its own.
TEST_F(ObjectIdentityTest, EveryCreatableClassAggregatesAsItAllows) {
  for (const ObjectMapEntry* row : CreatableClasses()) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row->className));
    const std::vector<IID> interfaces = row->pfnInterfaceIds();
    {
      ComPtr<IClassFactory> factory;
      ASSERT_EQ(DllGetClassObject(row->clsid, IClassFactory::iid, factory.put_void()), S_OK);
      auto outer = kw::MakeObject<COuter>();
      ComPtr<IUnknown> inner;
      // Even a request for IUnknown, the one id allowed together with an outer object, is refused
      // here, and the out pointer stays null.
      if (!row->aggregatable) {
        EXPECT_EQ(factory->CreateInstance(outer.get(), IUnknown::iid, inner.put_void()), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(inner, nullptr);
        continue;
      }
      // An outer object asks for the inner's own IUnknown, never for one of its interfaces.
      void* refused = reinterpret_cast<void*>(0x1);
      // The same code as for a class that cannot be aggregated, but here the cause is the
      // requested id. The stale start value shows that the refusal also clears the pointer.
      EXPECT_EQ(factory->CreateInstance(outer.get(), interfaces.front(), &refused), CLASS_E_NOAGGREGATION);
      EXPECT_EQ(refused, nullptr);

      ASSERT_EQ(factory->CreateInstance(outer.get(), IUnknown::iid, inner.put_void()), S_OK);
      ASSERT_TRUE(inner);
      // The inner IUnknown is the outer object's handle on the inner one's lifetime. If it were
      // the outer's identity, releasing it would count on the wrong object.
      EXPECT_NE(inner.get(), outer->Identity());
      EXPECT_EQ(IdentityOf(inner.get()), inner.get()) << "the non-delegating IUnknown answers itself";
      // Taken after the inner object is made, so anything its creation did to the outer's count is
      // already included. The loop then measures only what one query adds.
      const ULONG outerRefs = RefCountOf(outer.get());
      for (const IID& iid : interfaces) {
        // The inner's own IUnknown answers with itself and counts on the inner object, so the
        // checks below, which expect the outer's count and identity, do not apply to it.
        if (iid == IUnknown::iid) continue;
        IUnknown* itf = nullptr;
        ASSERT_EQ(inner->QueryInterface(iid, reinterpret_cast<void**>(&itf)), S_OK) << kw::GuidToString(iid);
        // Its interfaces count on the outer object and answer for it.
        EXPECT_EQ(RefCountOf(outer.get()), outerRefs + 1) << kw::GuidToString(iid);
        EXPECT_EQ(IdentityOf(itf), outer->Identity()) << kw::GuidToString(iid);
        // A full round trip: the inner's interface is asked for something only COuter implements,
        // which can succeed only if its QueryInterface goes to the outer object.
        ComPtr<IOuterOnly> back;
        EXPECT_EQ(itf->QueryInterface(IOuterOnly::iid, back.put_void()), S_OK) << kw::GuidToString(iid);
        // Both references count on the outer object. Dropping them here brings it back to
        // outerRefs, the baseline the next turn compares with.
        back.reset();
        itf->Release();
      }
      // The interface queries counted on the outer object, so the inner still has its single
      // creation reference and the next Release destroys it. The outer is declared earlier and is
      // still alive at that point, as an aggregated object needs.
      EXPECT_EQ(RefCountOf(inner.get()), 1u);
      EXPECT_EQ(inner.Detach()->Release(), 0u);
    }
    EXPECT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// The interfaces each class's own description lists, as written there (not as the class declares
// them): a class that answers fewer than its callers may ask for is caught here. Every class of the
// object map has its row; a class the map gains without a row fails the test.
TEST_F(ObjectIdentityTest, ClassesAnswerTheInterfacesTheirDescriptionsList) {
  // Ids that several rows share get a local name; an id used by a single class stands in its row
  // as text. They are kept apart from the interfaces' own iid constants on purpose of the
  // comparison: a changed constant then shows up as a failed query.
  constexpr const char* kDispatch = "{00020400-0000-0000-C000-000000000046}";
  constexpr const char* kClassInfo = "{B196B283-BAB4-101A-B69C-00AA00341D07}";
  constexpr const char* kComponent = "{5D206F0D-9BFE-4691-B1CE-1C7659BCAC0D}";
  constexpr const char* kComponentEx = "{E094494E-D336-492A-8037-F9581A01EC78}";
  constexpr const char* kGroupEvent = "{2DE693C5-930E-4BA5-B81A-7CB14496BFD2}";
  constexpr const char* kVuListener = "{78B5F698-78D3-46F0-8834-E70176D03440}";
  constexpr const char* kSort = "{B6EA0E2D-7CAD-47F9-B81C-B54C6AF074EB}";
  constexpr const char* kSelectorSink = "{303AB589-F7ED-40DF-B51C-62CC6427C003}";
  constexpr const char* kFloatingCards = "{A54D0AD7-3D44-40AC-A5B2-963971937502}";
  // The element chain and the element's secondary interfaces.
  constexpr const char* kElement = "{0BFBD0C8-507B-46DC-BC8C-D68AF3BAF298}";
  constexpr const char* kVisual = "{A5DFF81A-B003-4967-A286-87EB38041C7C}";
  constexpr const char* kElementBase = "{A1767715-E4D9-464D-B62A-57142C58B9EE}";
  constexpr const char* kMessageSource = "{85675A56-F6F5-4D26-8334-888FF31DDE43}";
  constexpr const char* kThird = "{24A92AD1-D975-4DA9-91B8-9E9DA9EA9C3B}";
  constexpr const char* kEventSource = "{6CCBBC7B-5C0A-49AA-B199-6733FDCD7DD4}";
  constexpr const char* kDesiredSize = "{6AD9DE48-EFF6-4432-B542-339A62B03E5E}";
  constexpr const char* kTipInternal = "{D9B627CD-8A55-48EB-928B-F0032E1B0E4C}";
  // The chat window's parts.
  constexpr const char* kFrameComponent = "{2BACDCC6-2118-4360-8735-4CDE031E464C}";
  constexpr const char* kFrameLogic = "{7FCE0E02-49B6-4108-8848-9F642A15223A}";
  constexpr const char* kFrameEventHandler = "{0D3F5C3C-F02F-44BC-ACB9-56D9DAD16C96}";
  constexpr const char* kPanelLogic = "{75EE565D-8C63-4E8A-B8C3-7F2D5B9EF2C2}";
  constexpr const char* kPanelCtrl = "{7C90AC24-62E6-495F-888C-3A4C76F5E196}";
  constexpr const char* kPanelCtrlBase1 = "{8774A114-B95C-4B0A-9A0D-AE85A618B7EF}";
  constexpr const char* kPanelCtrlBase2 = "{2B6C81BD-3D55-4978-B181-AD44C04E1626}";
  constexpr const char* kChatView = "{E9B1C7B6-25E6-4549-9706-F16FB6D46FA6}";
  constexpr const char* kChatFrame = "{20A49382-0E63-481A-9E55-7C65D991A2AD}";
  constexpr const char* kProfileLogic = "{7BBD34F1-BB3A-44DA-BE79-2DB3BF5ACAFC}";
  constexpr const char* kGroupProfileLogic = "{7B49438E-D23A-447F-83E7-52139277F207}";
  constexpr const char* kSideBarLogic = "{977289AD-5A4B-4F14-8765-4BEA28755064}";
  constexpr const char* kChatMsgLogic = "{5E165052-91B6-4925-938A-EBBB3A4969CE}";
  constexpr const char* kChatSession = "{8579A315-65D7-4F99-B156-DB91FA9A8805}";
  constexpr const char* kChatSessionSecond = "{5A6EE5D6-808A-4746-8519-D7236752DFCC}";
  // The ids shared by the tip page controls, ten in all. A row puts the class's own interface in
  // front of them.
  const std::vector<const char*> kTipPage = {kTipInternal, kElement,      kVisual,     kElementBase, kDispatch,
                                             kMessageSource, kThird, kEventSource, kDesiredSize, kClassInfo};
  // The same idea for the two chat panel controls: fourteen shared ids, to which each row adds its
  // own.
  const std::vector<const char*> kPanelCtrlChain = {
      kPanelCtrl, kPanelCtrlBase1, kPanelCtrlBase2, kElement,           kVisual,   kElementBase, kDispatch,
      kMessageSource, kThird,   kEventSource,    kChatView, kFrameEventHandler, kChatFrame, kClassInfo};
  // Joins a row's own ids with a shared tail. The head is taken by value, so the shared list is
  // not changed and can serve several rows: CGroupAlbumTipCtrl gets 1 + 10 = 11 ids.
  const auto with = [](std::vector<const char*> head, const std::vector<const char*>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Keyed by the class name exactly as the object map spells it. The order of ids within a row has
  // no effect, since each is queried on its own. A row states a minimum: an interface the class
  // answers beyond its row is not reported.
  const std::map<std::u16string, std::vector<const char*>> listed = {
      {u"CGroupSpaceI18NDictMgr", {"{11D3F9A1-1FF9-4E51-B59D-A5A0AB045C8A}", kComponent, kDispatch, kClassInfo}},
      {u"CGroupSpaceMsgMgr", {"{8314EFDD-172F-4BE8-AA5F-8856EACC1EA0}", kComponentEx, kComponent, kDispatch, kClassInfo}},
      {u"CGroupMiniportalMgr", {"{D3D8FE2B-B31D-4081-8566-8EF584E12449}", kComponentEx}},
      {u"CGroupBtnReportCenter", {"{9F0467A4-AFD9-438B-B02F-38E1F4C02FA7}", kComponent, kDispatch, kClassInfo}},
      {u"CGroupDataReportExtProvider",
       {kComponentEx, kComponent, kDispatch, "{35469066-112F-4CFC-9B97-87D453DE3067}", kClassInfo}},
      {u"CKwGroupToolbarReport",
       {"{137A40E8-4485-4E32-B473-6711BC521C33}", kDispatch, kComponentEx, kComponent, kClassInfo}},
      {u"CAddGroupMgr", {"{90256F95-0A7D-47A3-9818-4C3170A56581}", kComponent, kClassInfo}},
      {u"CKwCampusGroupCodec", {kComponentEx, "{35469066-112F-4CFC-9B97-87D453DE3067}"}},
      {u"CAppCampusGroupProfileCtrlLogic",
       {"{08B63059-EB8D-47A7-8C79-699BF9BD6393}", kGroupProfileLogic, kProfileLogic}},
      {u"CAppCampusGroupChatFramePanelLogic", {"{4F0992D0-801E-4FE7-BEE1-BA65A5906F57}", kPanelLogic}},
      {u"CCampusGroupChatFrameType",
       {"{99AD410B-0BA6-49B8-950F-DF4605671B23}", "{CA98F745-7099-433A-8965-77594013246E}",
        "{4322E00D-F41C-4AAE-8A4C-4E024E861C7E}", "{AF705184-31D5-4571-B457-2795DF63DF55}", kFrameComponent}},
      {u"CKwCampusGroupDynInfoCtrl",
       {"{6A6E38B1-6526-495B-8F47-856E7D2038F0}", kElement, kMessageSource, kThird, kEventSource}},
      {u"CKwCampusGroupExtMgr", {kComponentEx}},
      {u"CKwCampusGroupInfoMgr", {"{47BD8507-B6DF-431B-A6C2-36EB06CAB18D}", kDispatch, kComponentEx}},
      {u"CKwCampusGroupUserInfoMgr", {"{C0BB5F93-44B3-4181-9EF4-91EB6AD68DDF}", kDispatch, kComponentEx, kClassInfo}},
      {u"CKwCampusGroupUserTipCtrl",
       {"{4F671E07-59DA-469C-9824-75E9D41C72E3}", kElement, kVisual, kElementBase, kDispatch, kMessageSource, kThird,
        kEventSource, kDesiredSize, kClassInfo}},
      {u"CKwCampusGroupUserTipMgr",
       {"{0CBB2F9E-1A7B-49AD-BF9D-3BB2EBD79000}", kFloatingCards, kComponent, kClassInfo}},
      {u"CKwCampusGroupUserTipWin",
       {"{B97008AE-10C9-4498-ADC0-C8AAD63A3946}", kElement, kVisual, kElementBase, kDispatch, kMessageSource, kThird,
        kEventSource, kClassInfo}},
      {u"CCustomGroupHeadContainer",
       {"{40BBF1E9-D6D0-4989-B0B7-8DA97F9166D4}", kElement, kVisual, kElementBase, kDispatch, kMessageSource, kThird,
        kEventSource, kDesiredSize, kVuListener, kClassInfo}},
      {u"CCustomGroupHeadWndLogic",
       {"{940CBC69-C443-4CEB-8EC3-37056D5266E5}", kVuListener, kDispatch, "{D6B6842B-C5CA-4516-A4A2-3C90C5FD4C44}",
        kClassInfo}},
      {u"CCustomGroupHeadWndMgr",
       {"{C4FBC567-36E9-47B2-90B2-BE77A0B978A5}", kComponentEx, kComponent, kDispatch, kGroupEvent, kClassInfo}},
      {u"CGroupAttendContentFrame",
       {kSort, kDispatch, "{13C9403E-688D-4311-A9D9-13364D85D8AF}", kVuListener, kSelectorSink, kClassInfo}},
      {u"CGroupAttendContentFrameMgr", {"{121FF250-574E-49DB-8034-5E7F237224C1}", kComponentEx, kGroupEvent}},
      {u"CGroupConfigFrame",
       {"{79119B27-3C83-4F40-9924-284AAD326035}", kVuListener, kDispatch, kSort, kSelectorSink, kClassInfo}},
      {u"CGroupConfigFrameMgr", {"{93475FA2-8704-464F-A7BE-C68391C1C109}", kComponentEx, kGroupEvent}},
      {u"CGroupTipBasicPageLogic", {"{FCB6C97B-3EB2-415F-ACFF-99BB1FFFAD0E}", kClassInfo}},
      {u"CGroupTipRichPageLogic", {"{9CFAB96A-BE42-42F3-BB53-77D1F324873A}", kClassInfo}},
      {u"CGroupTipsMgr",
       {kComponent, kDispatch, "{06D55D7A-FB51-47D7-AB28-A6E01AD8EBAF}", kFloatingCards, kClassInfo}},
      {u"CGroupActivityTipCtrl", with({"{CAB66140-824C-460D-8CDB-9A39F21E6127}"}, kTipPage)},
      {u"CGroupAlbumTipCtrl", with({"{2AFBEF44-A18B-45FE-8659-2E71545B4CC6}"}, kTipPage)},
      {u"CGroupDyncTipCtrl", with({"{FD917800-C7F3-4E75-B7E7-26843A7EFBC8}"}, kTipPage)},
      {u"CGroupShareTipCtrl", with({"{6ABE8A06-96EC-43E3-940A-DBFC6F36CD89}"}, kTipPage)},
      {u"CGroupTipInternalCtrl",
       {kTipInternal, kElement, kVisual, kElementBase, kDispatch, kMessageSource, kThird, kEventSource, kClassInfo}},
      {u"CKwGroupSysBusinessMgr",
       {"{2D07B186-B39E-4F32-9869-DA18655C4FD8}", kComponentEx, kComponent, kDispatch, kClassInfo}},
      {u"CGroupToolbarExtLogic",
       {"{2C2A74E3-9268-4B5D-AB0F-04F198245D53}", "{E37ED0B2-F298-4CA8-AD1C-FEB8931CFADA}",
        "{9B6C475B-96A1-4C9C-9294-F8B1F3E5609F}", "{CAED0474-A9CA-4DB9-9448-868A015448B8}", kElementBase, kDispatch,
        kEventSource, kClassInfo}},
      {u"CGToolbarActionMgr", {"{0BBEC0BB-4B20-410E-A1E3-122F4CC19F5E}", kComponent, kDispatch, kClassInfo}},
      {u"CGToolbarInfoMgr", {"{EC72DA4A-AADD-4E7E-8DA7-A783106DD541}", kComponent, kDispatch, kClassInfo}},
      {u"CGToolbarMgr", {"{AC43664C-7831-4D6E-87CD-211111F75DC2}", kComponent, kDispatch, kClassInfo}},
      {u"CGroupNodeExt", {kComponentEx}},
      {u"CGroupChatFrameDyncExtMgr", {"{34A49F6C-D301-4968-BCC7-133C109EC849}", kComponentEx}},
      {u"CGroupDyncInfoMgr", {"{60D7AD18-9968-45E1-AB60-8860C9B30762}", kDispatch, kComponentEx}},
      {u"CAppDiscussChatFramePanelCtrl", with({"{2395498F-AEB9-408B-90BA-CCF25182B62A}"}, kPanelCtrlChain)},
      {u"CAppDiscussChatFramePanelLogic",
       {"{6868039D-6B94-4F49-B49E-0DA1D239A2F5}", kPanelLogic, kFrameLogic, kFrameComponent, kClassInfo}},
      {u"CAppDiscussChatMsgLogic",
       {"{691F492A-93D3-41D3-A199-63690111598E}", "{22EFBFF4-5C53-46FF-88B9-81AF7D825110}", kChatMsgLogic,
        kFrameLogic, kFrameComponent, kFrameEventHandler, kClassInfo}},
      {u"CAppDiscussSidebarLogic",
       {"{9749CEB3-0BCB-4A04-94F0-9F5FFF2C69D2}", "{1FF1E634-352A-48AE-82D2-46BA18619663}", kSideBarLogic,
        kFrameLogic, kFrameComponent, kClassInfo}},
      {u"CAppDiscussProfileLogic",
       {"{A36B9100-63F5-4C8E-8995-DD2F3A56B406}", "{1FD165F4-54CA-43A2-8949-F9A1A51B7367}", kProfileLogic,
        kFrameLogic, kFrameComponent, kFrameEventHandler, kClassInfo}},
      {u"CAppGroupChatFramePanelCtrl", with({"{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6}"}, kPanelCtrlChain)},
      {u"CAppGroupChatFramePanelLogic",
       {"{87518BFE-9436-4F7B-ACB0-05E80B50215D}", kPanelLogic, kFrameLogic, kFrameComponent, kClassInfo}},
      {u"CAppGroupProfileCtrlLogic",
       {"{43D2949F-B086-43AF-A331-67B6833A3CC0}", kGroupProfileLogic, kProfileLogic, kFrameLogic, kFrameComponent}},
      {u"CAppGroupChatMsgLogic",
       {"{40F547C7-CB0F-4D94-9CD3-63EC719927BF}", "{B6587CEC-849D-43AA-B08D-46C88336752B}", kChatMsgLogic,
        kFrameLogic, kFrameComponent, kFrameEventHandler}},
      {u"COfflineMsgTipHandler", {"{742C6F7B-7A60-44C3-BCE9-D963913E9123}", kDispatch, kClassInfo}},
      {u"CDelayPicHandler", {"{4D602BDF-A9E6-4C2E-9CCF-4BA145AF9A12}", kDispatch, kClassInfo}},
      {u"CAppGroupQuickbarLogic",
       {"{8832270A-1D0E-4F67-8C1B-84870076E049}", "{07EB090A-E8E9-4C74-B410-7DBFCC48E23F}",
        "{1ED9E369-3456-45D3-A32F-3349C7DDA74B}", kFrameComponent, kClassInfo}},
      {u"CGroupDyncFrameInCFRichEdit",
       {"{0CA01594-63B4-474D-A211-31156A1E2BEB}", kElement, kVisual, kElementBase, kDispatch, kMessageSource, kThird,
        kEventSource, kDesiredSize, kClassInfo}},
      {u"CAppGroupToolbarCtrlLogic",
       {"{0F9BFE15-D838-40E6-8AED-F1748F229CC5}", "{92F6774C-C7C3-49A0-B9C8-003BFEDD2DD6}",
        "{7FDA61E7-EF91-4707-A8A5-E3ED5DCA1457}", kFrameLogic, kFrameComponent, kFrameEventHandler, kDispatch,
        kClassInfo}},
      {u"CAppGroupSideBarLogic",
       {"{DAA18A47-3553-4447-8834-5DC1705DF30A}", "{8FEFF115-43BC-43F9-991B-8B863DA22B9D}", kSideBarLogic,
        kFrameLogic, kFrameComponent, kClassInfo}},
      {u"CAppGroupChatFramePromptCtrlLogic",
       {"{9066095E-5596-44F7-990A-936D99018EC9}", "{52AEC8D6-ED3A-4D04-92F7-DC366D8A0D39}", kFrameLogic,
        kFrameComponent, kClassInfo}},
      {u"CAppGroupChatFrameMgr",
       {"{AA9B8BA8-A0FF-4E31-A5DE-E1448039CBA7}", kDispatch, kComponentEx, kComponent, kClassInfo}},
      {u"CAppDiscussChatSession",
       {"{B6214A7F-5642-44FF-91CC-54326A5EA1B1}", kChatSession, kFrameComponent, kChatSessionSecond, kDispatch,
        kFrameEventHandler, kClassInfo}},
      {u"CAppGroupChatSession",
       {"{05D5EABE-F0BE-4115-862C-F8156FDAEEF7}", kChatSession, kFrameComponent, kChatSessionSecond, kDispatch,
        kFrameEventHandler, kClassInfo}},
  };
  // Goes over the whole map, including entries without a creation function, which the other tests
  // skip. The check is an EXPECT, so one run names all classes that lack a row.
  for (const ObjectMapEntry& e : CObjectMap::Entries())
    EXPECT_TRUE(listed.count(e.className)) << Util::Convert::WSToUtf8(e.className) << " has no row here";
  for (const auto& [name, iids] : listed) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(name));
    // The opposite direction: a row whose class is not in the map gives null and ends the test
    // before row is used. Together the two loops keep the table and the map naming the same
    // classes.
    const ObjectMapEntry* row = CObjectMap::FindByName(name);
    ASSERT_NE(row, nullptr);
    {
      ComPtr<IClassFactory> factory;
      ASSERT_EQ(DllGetClassObject(row->clsid, IClassFactory::iid, factory.put_void()), S_OK);
      ComPtr<IUnknown> object;
      ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
      for (const char* text : iids) {
        // The text may fail to parse, so the result is tested before it is dereferenced. A
        // mistyped id then stops the test with its text instead of looking like an interface the
        // class lacks.
        const auto iid = kw::GuidFromString(text);
        ASSERT_TRUE(iid) << text;
        ComPtr<IUnknown> itf;
        EXPECT_EQ(object->QueryInterface(*iid, itf.put_void()), S_OK) << text;
        // Answering is not enough: the interface must also lead back to the object that was asked.
        // The guard skips this after a failed query, where itf is null.
        if (itf) { EXPECT_EQ(IdentityOf(itf.get()), object.get()) << text; }
      }
    }
    // The block above has released the object and its factory, so a count other than 0 points to
    // the class named in the trace.
    EXPECT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
}

}  // namespace
