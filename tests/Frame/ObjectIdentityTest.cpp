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

ULONG RefCountOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

IUnknown* IdentityOf(IUnknown* p) {
  IUnknown* identity = nullptr;
  if (FAILED(p->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&identity))) || !identity) return nullptr;
  identity->Release();
  return identity;
}

class ObjectIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Me").Group(5001, 100001, u"Hikers").Member(10001).Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    ASSERT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
  void TearDown() override { kw::ResetPlatform(); }

  static std::vector<const ObjectMapEntry*> CreatableClasses() {
    std::vector<const ObjectMapEntry*> rows;
    for (const ObjectMapEntry& e : CObjectMap::Entries())
      if (e.pfnCreateInstance) rows.push_back(&e);
    return rows;
  }
};

TEST_F(ObjectIdentityTest, EveryCreatableClassKeepsOneIdentity) {
  const auto rows = CreatableClasses();
  ASSERT_FALSE(rows.empty());
  for (const ObjectMapEntry* row : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row->className));
    ASSERT_NE(row->pfnInterfaceIds, nullptr) << "the row was filled by TESSEL_OBJECT_ENTRY";
    const std::vector<IID> interfaces = row->pfnInterfaceIds();
    {
      ComPtr<IClassFactory> factory;
      ASSERT_EQ(DllGetClassObject(row->clsid, IClassFactory::iid, factory.put_void()), S_OK);
      ComPtr<IUnknown> object;
      ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
      ASSERT_TRUE(object);
      EXPECT_EQ(IdentityOf(object.get()), object.get()) << "the factory hands out the identity";
      for (const IID& iid : interfaces) {
        ComPtr<IUnknown> itf;
        EXPECT_EQ(object->QueryInterface(iid, itf.put_void()), S_OK) << kw::GuidToString(iid);
        if (itf) { EXPECT_EQ(IdentityOf(itf.get()), object.get()) << kw::GuidToString(iid); }
      }
      EXPECT_EQ(RefCountOf(object.get()), 1u) << "only our reference is left";
      ComPtr<IUnknown> second;
      ASSERT_EQ(factory->CreateInstance(nullptr, interfaces.front(), second.put_void()), S_OK);
      EXPECT_NE(IdentityOf(second.get()), object.get()) << "each CreateInstance makes a new object";
      EXPECT_EQ(second.Detach()->Release(), 0u);
      EXPECT_EQ(object.Detach()->Release(), 0u);
    }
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
      refused = stale;
      EXPECT_EQ(factory->CreateInstance(nullptr, kNoSuchInterface, &refused), E_NOINTERFACE);
      EXPECT_EQ(refused, nullptr) << "the factory's refusal";

      ComPtr<IPlatformComponentEx> component;
      if (FAILED(object->QueryInterface(IPlatformComponentEx::iid, component.put_void())) || !component) continue;
      std::vector<IID> asked = row->pfnInterfaceIds();
      asked.push_back(kNoSuchInterface);
      for (const IID& iid : asked) {
        IUnknown* sink = stale;
        const HRESULT hr = component->GetSink(iid, 0, 0, &sink);
        EXPECT_NE(sink, stale) << kw::GuidToString(iid);
        if (FAILED(hr) || iid == kNoSuchInterface) { EXPECT_EQ(sink, nullptr) << kw::GuidToString(iid); }
        if (sink && sink != stale) sink->Release();
      }
      EXPECT_TRUE(FAILED(component->GetSink(kNoSuchInterface, 0, 0, nullptr))) << "a null out is refused";
    }
    EXPECT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
}

TEST_F(ObjectIdentityTest, EveryCreatableClassAggregatesAsItAllows) {
  for (const ObjectMapEntry* row : CreatableClasses()) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row->className));
    const std::vector<IID> interfaces = row->pfnInterfaceIds();
    {
      ComPtr<IClassFactory> factory;
      ASSERT_EQ(DllGetClassObject(row->clsid, IClassFactory::iid, factory.put_void()), S_OK);
      auto outer = kw::MakeObject<COuter>();
      ComPtr<IUnknown> inner;
      if (!row->aggregatable) {
        EXPECT_EQ(factory->CreateInstance(outer.get(), IUnknown::iid, inner.put_void()), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(inner, nullptr);
        continue;
      }
      // An outer object asks for the inner's own IUnknown, never for one of its interfaces.
      void* refused = reinterpret_cast<void*>(0x1);
      EXPECT_EQ(factory->CreateInstance(outer.get(), interfaces.front(), &refused), CLASS_E_NOAGGREGATION);
      EXPECT_EQ(refused, nullptr);

      ASSERT_EQ(factory->CreateInstance(outer.get(), IUnknown::iid, inner.put_void()), S_OK);
      ASSERT_TRUE(inner);
      EXPECT_NE(inner.get(), outer->Identity());
      EXPECT_EQ(IdentityOf(inner.get()), inner.get()) << "the non-delegating IUnknown answers itself";
      const ULONG outerRefs = RefCountOf(outer.get());
      for (const IID& iid : interfaces) {
        if (iid == IUnknown::iid) continue;
        IUnknown* itf = nullptr;
        ASSERT_EQ(inner->QueryInterface(iid, reinterpret_cast<void**>(&itf)), S_OK) << kw::GuidToString(iid);
        // Its interfaces count on the outer object and answer for it.
        EXPECT_EQ(RefCountOf(outer.get()), outerRefs + 1) << kw::GuidToString(iid);
        EXPECT_EQ(IdentityOf(itf), outer->Identity()) << kw::GuidToString(iid);
        ComPtr<IOuterOnly> back;
        EXPECT_EQ(itf->QueryInterface(IOuterOnly::iid, back.put_void()), S_OK) << kw::GuidToString(iid);
        back.reset();
        itf->Release();
      }
      EXPECT_EQ(RefCountOf(inner.get()), 1u);
      EXPECT_EQ(inner.Detach()->Release(), 0u);
    }
    EXPECT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// The interfaces each class's own description lists, as written there (not as the class declares
// them): a class that answers fewer than its callers may ask for is caught here.
TEST_F(ObjectIdentityTest, ClassesAnswerTheInterfacesTheirDescriptionsList) {
  constexpr const char* kDispatch = "{00020400-0000-0000-C000-000000000046}";
  constexpr const char* kClassInfo = "{B196B283-BAB4-101A-B69C-00AA00341D07}";
  constexpr const char* kElement = "{0BFBD0C8-507B-46DC-BC8C-D68AF3BAF298}";
  constexpr const char* kVisual = "{A5DFF81A-B003-4967-A286-87EB38041C7C}";
  constexpr const char* kElementBase = "{A1767715-E4D9-464D-B62A-57142C58B9EE}";
  constexpr const char* kMessageSource = "{85675A56-F6F5-4D26-8334-888FF31DDE43}";
  constexpr const char* kThird = "{24A92AD1-D975-4DA9-91B8-9E9DA9EA9C3B}";
  constexpr const char* kEventSource = "{6CCBBC7B-5C0A-49AA-B199-6733FDCD7DD4}";
  constexpr const char* kDesiredSize = "{6AD9DE48-EFF6-4432-B542-339A62B03E5E}";
  constexpr const char* kComponent = "{5D206F0D-9BFE-4691-B1CE-1C7659BCAC0D}";
  constexpr const char* kComponentEx = "{E094494E-D336-492A-8037-F9581A01EC78}";
  const std::map<std::u16string, std::vector<const char*>> listed = {
      {u"CGroupToolbarExtLogic",
       {"{2C2A74E3-9268-4B5D-AB0F-04F198245D53}", "{E37ED0B2-F298-4CA8-AD1C-FEB8931CFADA}",
        "{9B6C475B-96A1-4C9C-9294-F8B1F3E5609F}", "{CAED0474-A9CA-4DB9-9448-868A015448B8}", kElementBase, kDispatch,
        kEventSource, kClassInfo}},
      {u"CGroupDyncFrameInCFRichEdit",
       {"{0CA01594-63B4-474D-A211-31156A1E2BEB}", kElement, kVisual, kElementBase, kDispatch, kMessageSource, kThird,
        kEventSource, kDesiredSize, kClassInfo}},
      {u"CGroupDyncTipCtrl",
       {"{FD917800-C7F3-4E75-B7E7-26843A7EFBC8}", "{D9B627CD-8A55-48EB-928B-F0032E1B0E4C}", kElement, kVisual,
        kElementBase, kDispatch, kMessageSource, kThird, kEventSource, kDesiredSize, kClassInfo}},
      {u"CKwCampusGroupUserTipWin",
       {"{B97008AE-10C9-4498-ADC0-C8AAD63A3946}", kElement, kVisual, kElementBase, kDispatch, kMessageSource, kThird,
        kEventSource, kClassInfo}},
      {u"CKwCampusGroupUserTipCtrl",
       {"{4F671E07-59DA-469C-9824-75E9D41C72E3}", kElement, kVisual, kElementBase, kDispatch, kMessageSource, kThird,
        kEventSource, kDesiredSize, kClassInfo}},
      {u"CAppGroupChatFrameMgr", {"{AA9B8BA8-A0FF-4E31-A5DE-E1448039CBA7}", kComponentEx, kComponent, kClassInfo}},
  };
  for (const auto& [name, iids] : listed) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(name));
    const ObjectMapEntry* row = CObjectMap::FindByName(name);
    ASSERT_NE(row, nullptr);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(row->clsid, IClassFactory::iid, factory.put_void()), S_OK);
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
    for (const char* text : iids) {
      const auto iid = kw::GuidFromString(text);
      ASSERT_TRUE(iid) << text;
      ComPtr<IUnknown> itf;
      EXPECT_EQ(object->QueryInterface(*iid, itf.put_void()), S_OK) << text;
      if (itf) { EXPECT_EQ(IdentityOf(itf.get()), object.get()) << text; }
    }
  }
}

}  // namespace
