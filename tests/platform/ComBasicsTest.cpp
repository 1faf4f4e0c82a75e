/*
 * Checks the COM groundwork: GUIDs as text, the memory layout of BSTRs, and the interface,
 * identity and lifetime rules of host objects. The object tests query small made-up classes for
 * interfaces and compare the IUnknown pointers they get back. Where lifetime matters, a live count
 * is taken first and must be back at that value once the references are gone, so a leak fails the
 * test.
 */
#include <gtest/gtest.h>

#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/com/Guid.h"

namespace {

struct ITestA : IUnknown {
  KW_INTERFACE(IUnknown, "{11111111-2222-3333-4444-555555555555}");
  virtual int A() = 0;
};
struct ITestB : IDispatch {
  KW_INTERFACE(IDispatch, "{11111111-2222-3333-4444-666666666666}");
  virtual int B() = 0;
};

// Inherits IUnknown along two paths, once directly through ITestA and once through IDispatch. That
// is what makes the identity checks below meaningful, since the two base pointers differ.
class Both : public kw::HostObject<ITestA, ITestB> {
 public:
  int A() override { return 1; }
  int B() override { return 2; }
};

TEST(Guid, ParsesAndFormatsRegistryForm) {
  // The static_assert forces the parsing to happen at compile time; Data4 starts with the fourth
  // group, so its first byte is 99.
  constexpr GUID g = "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}"_guid;
  static_assert(g.Data1 == 0xD4FB82AC && g.Data2 == 0x8B90 && g.Data3 == 0x4BD7 && g.Data4[0] == 0x99);
  EXPECT_EQ(kw::GuidToString(g), "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}");
  EXPECT_EQ(kw::GuidToString(g, false), "D4FB82AC-8B90-4BD7-99F9-DF0A422680DC");
  EXPECT_EQ(kw::GuidFromString("d4fb82ac-8b90-4bd7-99f9-df0a422680dc"), g);
  // In order: nothing at all, no closing brace, no dashes, a digit that is not hexadecimal, and a
  // last group one digit short.
  for (const char* bad : {"", "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC", "D4FB82AC8B904BD799F9DF0A422680DC",
                          "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DG}", "{D4FB82AC-8B90-4BD7-99F9-DF0A422680D}"})
    EXPECT_FALSE(kw::GuidFromString(bad).has_value()) << bad;
  EXPECT_NE(std::hash<GUID>{}(g), std::hash<GUID>{}(GUID_NULL));
}

TEST(Bstr, HasLengthPrefixAndTerminator) {
  const long before = kw::LiveBstrCount();
  // The length is passed in because the text holds a zero: counting up to the first zero would
  // give 2 instead of 4.
  BSTR b = SysAllocStringLen(u"ab\0c", 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 4u);
  EXPECT_EQ(SysStringByteLen(b), 8u);
  // The four bytes before the text hold its size in bytes, 4*2 = 8, which leaves out the
  // terminator checked next.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(b)[-1], 8u);
  EXPECT_EQ(b[4], u'\0');
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(kw::LiveBstrCount(), before + 1);
  SysFreeString(b);
  SysFreeString(nullptr);
  EXPECT_EQ(kw::LiveBstrCount(), before);
}

TEST(ComObject, AnswersListedInterfacesAndAncestorsWithOneIdentity) {
  const long before = kw::LiveHostObjectCount();
  {
    // The inner scope drops every reference before the count is checked again.
    auto obj = kw::MakeObject<Both>();
    kw::ComPtr<ITestA> a;
    kw::ComPtr<ITestB> b;
    kw::ComPtr<IDispatch> d;
    kw::ComPtr<IUnknown> u1, u2;
    ASSERT_EQ(obj->QueryInterface(a.put()), S_OK);
    ASSERT_EQ(obj->QueryInterface(b.put()), S_OK);
    ASSERT_EQ(obj->QueryInterface(d.put()), S_OK);
    a->QueryInterface(IID_IUnknown, u1.put_void());
    b->QueryInterface(IID_IUnknown, u2.put_void());
    // COM identity: whichever interface is asked, IUnknown must give the same pointer, or
    // comparing objects would fail.
    EXPECT_EQ(u1.get(), u2.get());
    EXPECT_TRUE(kw::SameObject(a.get(), b.get()));
    kw::ComPtr<IClassFactory> none;
    EXPECT_EQ(obj->QueryInterface(none.put()), E_NOINTERFACE);
    EXPECT_EQ(obj->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(d->GetIDsOfNames(IID_IUnknown, nullptr, 0, 0, nullptr), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(kw::LiveHostObjectCount(), before + 1);
  }
  EXPECT_EQ(kw::LiveHostObjectCount(), before);
}

// A plain object made by the factory form has one IUnknown: the one CreateInstance hands out is
// the one every interface answers.
TEST(ComObject, FactoryMadeObjectHasOneIdentity) {
  const long before = kw::LiveHostObjectCount();
  {
    kw::ComPtr<IUnknown> made;
    ASSERT_EQ(kw::CreateInstance<Both>(nullptr, IID_IUnknown, made.put_void()), S_OK);
    // Goes through the ancestors as well as the directly listed interfaces, and returns from each
    // to IUnknown.
    for (const IID& iid : Both::InterfaceIds()) {
      kw::ComPtr<IUnknown> itf, back;
      ASSERT_EQ(made->QueryInterface(iid, itf.put_void()), S_OK) << kw::GuidToString(iid);
      ASSERT_EQ(itf->QueryInterface(IID_IUnknown, back.put_void()), S_OK);
      EXPECT_EQ(back.get(), made.get()) << kw::GuidToString(iid);
    }
    EXPECT_EQ(Both::InterfaceIds().size(), 4u) << "ITestA, IUnknown, ITestB, IDispatch";
  }
  EXPECT_EQ(kw::LiveHostObjectCount(), before);
}

class Solitary : public kw::HostObject<ITestA> {
 public:
  // Makes creation with an outer object fail, while creation without one still works.
  static constexpr bool kAggregatable = false;
  int A() override { return 3; }
};

// An outer object that aggregates Both and exposes ITestA through it.
class Outer : public kw::HostObject<IClassFactory> {
 public:
  // Passes this object's identity as the outer and asks for IUnknown, the only interface that an
  // aggregated object may be created with. The pointer kept is the inner's own IUnknown, through
  // which its interfaces can be reached.
  HRESULT FinalConstruct() override { return kw::CreateInstance<Both>(Identity(), IID_IUnknown, inner.put_void()); }
  // Only ITestA goes to the inner object; everything else is answered here. The ITestA pointer
  // sends its own queries back to this object, so both act as one.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == ITestA::iid) return inner->QueryInterface(riid, ppv);
    return InternalQueryInterface(riid, ppv);
  }
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT LockServer(BOOL) override { return S_OK; }
  kw::ComPtr<IUnknown> inner;
};

TEST(ComObject, AggregatedInnerDelegatesToOuter) {
  const long before = kw::LiveHostObjectCount();
  {
    auto outer = kw::MakeObject<Outer>();
    ASSERT_TRUE(outer && outer->inner);
    kw::ComPtr<ITestA> a;
    ASSERT_EQ(outer->QueryInterface(ITestA::iid, a.put_void()), S_OK);
    kw::ComPtr<IClassFactory> back;
    EXPECT_EQ(a->QueryInterface(back.put()), S_OK) << "the inner's interfaces answer for the outer";
    EXPECT_TRUE(kw::SameObject(a.get(), outer->Identity()));
    kw::ComPtr<ITestA> viaFactory;
    // Fails because ITestA is requested together with an outer: the outer would not get the
    // inner's own IUnknown, which it needs to control it.
    EXPECT_EQ(kw::CreateInstance<Both>(outer->Identity(), ITestA::iid, viaFactory.put_void()), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(viaFactory, nullptr);
    kw::ComPtr<IUnknown> solitary;
    EXPECT_EQ(kw::CreateInstance<Solitary>(outer->Identity(), IID_IUnknown, solitary.put_void()),
              CLASS_E_NOAGGREGATION)
        << "a class that cannot be aggregated says so";
    EXPECT_EQ(solitary, nullptr);
    EXPECT_EQ(kw::CreateInstance<Solitary>(nullptr, IID_IUnknown, solitary.put_void()), S_OK);
  }
  EXPECT_EQ(kw::LiveHostObjectCount(), before);
}

}  // namespace
