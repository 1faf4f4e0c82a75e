// Every class of the object map that can be made, made the way the platform makes it (through
// DllGetClassObject and its factory): one IUnknown whichever interface is asked, references back to
// zero, aggregation as the class allows, and the module lock given back at the end. A class joins
// the table by being in the object map.
#include <gtest/gtest.h>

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

}  // namespace
