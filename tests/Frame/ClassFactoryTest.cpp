// The shared class factory and DllGetClassObject, with a test-only class plugged in beside the 60
// rows, and the module lock they keep.
#include <gtest/gtest.h>

#include <new>

#include "Frame/DllExports.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformComponentStub.h"
#include "kw/plinth/Platform.h"

namespace {

struct ITestWidget : IUnknown {
  KW_INTERFACE(IUnknown, "{0D1B2C3A-0000-4000-8000-00000000A001}");
  virtual int Ping() = 0;
};
struct ITestOuter : IUnknown {
  KW_INTERFACE(IUnknown, "{0D1B2C3A-0000-4000-8000-00000000A002}");
  virtual int Outer() = 0;
};
// No class here implements this interface, so a query for it has to end in E_NOINTERFACE.
struct INotAnswered : IUnknown {
  KW_INTERFACE(IUnknown, "{0D1B2C3A-0000-4000-8000-00000000A003}");
};

// Raised by the widget's constructor and lowered by its destructor. TearDown expects zero, so a
// reference leaked by a test shows up there.
int g_liveWidgets = 0;

class CTestWidget : public CModuleObject<ITestWidget> {
 public:
  CTestWidget() { ++g_liveWidgets; }
  ~CTestWidget() override { --g_liveWidgets; }
  int Ping() override { return 7; }
};

// The base part is complete when this constructor throws, so C++ destroys the base and frees the
// memory. Whatever module lock the base took has to be given back on that path.
class CThrowingWidget : public CModuleObject<ITestWidget> {
 public:
  CThrowingWidget() { throw std::bad_alloc(); }
  int Ping() override { return 0; }
};

class CUnallocatableWidget : public CModuleObject<ITestWidget> {
 public:
  // A non-throwing operator new that returns null makes the new expression yield null without
  // running the constructor. This gives a second way to run out of memory, with no exception
  // involved.
  static void* operator new(size_t, const std::nothrow_t&) noexcept { return nullptr; }
  static void operator delete(void* p) { ::operator delete(p); }
  int Ping() override { return 0; }
};

class CStubComponent : public CPlatformComponentStub<IPlatformComponent> {};

// An outer object that aggregates a widget.
class COuter : public kw::HostObject<ITestOuter> {
 public:
  int Outer() override { return 1; }
  // The outer object owns the widget through this pointer, which under COM's aggregation rules is
  // the widget's own IUnknown and does not delegate to the outer one.
  kw::ComPtr<IUnknown> inner;
};

constexpr CLSID CLSID_TestWidget = "{0D1B2C3A-0000-4000-8000-00000000C001}"_guid;
constexpr CLSID CLSID_ThrowingWidget = "{0D1B2C3A-0000-4000-8000-00000000C002}"_guid;
constexpr CLSID CLSID_UnallocatableWidget = "{0D1B2C3A-0000-4000-8000-00000000C003}"_guid;
constexpr CLSID CLSID_StubComponent = "{0D1B2C3A-0000-4000-8000-00000000C004}"_guid;
// SetUp adds no row for this identifier, so a request for it takes the path of an unknown class.
constexpr CLSID CLSID_Unknown = "{0D1B2C3A-0000-4000-8000-00000000CFFF}"_guid;
constexpr CLSID CLSID_NoCreator = "{0D1B2C3A-0000-4000-8000-00000000C005}"_guid;

class ClassFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    CObjectMap::AddTestClass(CLSID_TestWidget, u"CTestWidget", &kw::CreateInstance<CTestWidget>);
    CObjectMap::AddTestClass(CLSID_ThrowingWidget, u"CThrowingWidget", &kw::CreateInstance<CThrowingWidget>);
    CObjectMap::AddTestClass(CLSID_UnallocatableWidget, u"CUnallocatableWidget",
                             &kw::CreateInstance<CUnallocatableWidget>);
    CObjectMap::AddTestClass(CLSID_StubComponent, u"CStubComponent", &kw::CreateInstance<CStubComponent>);
    // Later tests compare the lock count with absolute numbers such as 3, so a test may only start
    // from zero.
    ASSERT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
  void TearDown() override {
    // The counts are checked before the cleanup below, so that the cleanup cannot hide a leftover.
    // The smart pointers local to the test body are already gone by now.
    EXPECT_EQ(g_liveWidgets, 0);
    EXPECT_EQ(CTesselModule::Get().GetLockCount(), 0);
    CObjectMap::RemoveTestClasses();
    kw::ResetPlatform();
  }
  static kw::ComPtr<IClassFactory> Factory(REFCLSID clsid) {
    kw::ComPtr<IClassFactory> f;
    // An ASSERT needs a function that returns void, so a failure is only recorded here and the
    // caller gets whatever pointer was filled in.
    EXPECT_EQ(DllGetClassObject(clsid, IClassFactory::iid, f.put_void()), S_OK);
    return f;
  }
};

TEST_F(ClassFactoryTest, GetClassObjectErrors) {
  EXPECT_EQ(DllGetClassObject(CLSID_TestWidget, IClassFactory::iid, nullptr), E_POINTER);

  // The out pointer starts as a non-null dummy, so the null check after the call proves that the
  // failing call cleared it. The other error tests use the same trick.
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(DllGetClassObject(CLSID_Unknown, IClassFactory::iid, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);

  p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(DllGetClassObject(CLSID_TestWidget, IDispatch::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(ClassFactoryTest, FactoryIsCreatedOnceAndCached) {
  kw::ComPtr<IClassFactory> a = Factory(CLSID_TestWidget);
  kw::ComPtr<IUnknown> b;
  ASSERT_EQ(DllGetClassObject(CLSID_TestWidget, IUnknown::iid, b.put_void()), S_OK);
  // Asking for a different interface the second time still has to reach the same factory, so the
  // comparison is by object identity and not by pointer value.
  EXPECT_TRUE(kw::SameObject(a.get(), b.get()));
  // The temporary factory lives until the end of this statement. Both objects exist during the
  // comparison, so the addresses cannot differ or match merely through reuse of freed memory.
  EXPECT_NE(static_cast<IUnknown*>(Factory(CLSID_StubComponent).get()), static_cast<IUnknown*>(a.get()));
}

TEST_F(ClassFactoryTest, ARowWithoutACreatorIsNotAvailable) {
  // Every row of the map has a factory; a class without a creator cannot be made.
  CObjectMap::AddTestClass(CLSID_NoCreator, u"CNoCreator", nullptr);
  // Getting the factory succeeds even with a null creator; the missing creator only matters once
  // CreateInstance is called.
  kw::ComPtr<IClassFactory> f = Factory(CLSID_NoCreator);
  ASSERT_TRUE(f);
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(f->CreateInstance(nullptr, IUnknown::iid, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(ClassFactoryTest, CreateInstanceErrors) {
  kw::ComPtr<IClassFactory> f = Factory(CLSID_TestWidget);
  EXPECT_EQ(f->CreateInstance(nullptr, ITestWidget::iid, nullptr), E_POINTER);

  // An interface the object lacks: no object is left alive.
  void* p = reinterpret_cast<void*>(0x1);
  // The class itself can be created, so the failure comes from the interface query. The zero count
  // below shows that no widget survives it.
  EXPECT_EQ(f->CreateInstance(nullptr, INotAnswered::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_liveWidgets, 0);

  // Aggregation is asked for with IUnknown only.
  auto outer = kw::MakeObject<COuter>();
  p = reinterpret_cast<void*>(0x1);
  // COM requires the outer object to receive the inner one's own IUnknown at creation, so a
  // request for another interface together with an outer object is refused, even one the widget
  // implements.
  EXPECT_EQ(f->CreateInstance(outer.get(), ITestWidget::iid, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_liveWidgets, 0);
}

TEST_F(ClassFactoryTest, OutOfMemoryLeavesNothingBehind) {
  // One class throws from its constructor and the other gets null from its allocator; both must
  // end in the same error code and a cleared pointer.
  for (REFCLSID clsid : {CLSID_ThrowingWidget, CLSID_UnallocatableWidget}) {
    kw::ComPtr<IClassFactory> f = Factory(clsid);
    void* p = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(f->CreateInstance(nullptr, ITestWidget::iid, &p), E_OUTOFMEMORY);
    EXPECT_EQ(p, nullptr);
    // The factory holds the module too, so it has to go before the lock count can show whether the
    // failed creation left a lock behind.
    f.reset();
    EXPECT_EQ(CTesselModule::Get().GetLockCount(), 0);
  }
}

TEST_F(ClassFactoryTest, AggregatedObjectDelegatesToItsOuter) {
  kw::ComPtr<IClassFactory> f = Factory(CLSID_TestWidget);
  auto outer = kw::MakeObject<COuter>();
  ASSERT_EQ(f->CreateInstance(outer.get(), IUnknown::iid, outer->inner.put_void()), S_OK);
  ASSERT_EQ(g_liveWidgets, 1);

  kw::ComPtr<ITestWidget> widget;
  // This query goes to the inner IUnknown, which finds the widget's interface. Calls made on the
  // returned pointer are then answered by the outer object.
  ASSERT_EQ(outer->inner->QueryInterface(ITestWidget::iid, widget.put_void()), S_OK);
  EXPECT_EQ(widget->Ping(), 7);
  // The inner object's interfaces answer for the outer one: same identity, outer's interfaces.
  kw::ComPtr<ITestOuter> back;
  EXPECT_EQ(widget->QueryInterface(ITestOuter::iid, back.put_void()), S_OK);
  EXPECT_TRUE(kw::SameObject(back.get(), outer.get()));
  // Under COM's aggregation rules these two pointers hold references on the outer object, not on
  // the widget. They are released first because they would not keep the widget alive once the
  // inner pointer is dropped.
  back.reset();
  widget.reset();

  // This was the only reference to the widget itself, so it is destroyed here while the outer
  // object still lives.
  outer->inner.reset();
  EXPECT_EQ(g_liveWidgets, 0);
}

TEST_F(ClassFactoryTest, CanUnloadOnlyWhenNothingHoldsTheModule) {
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  kw::ComPtr<IClassFactory> f = Factory(CLSID_TestWidget);
  // A factory handed out holds the module.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

  kw::ComPtr<ITestWidget> w1, w2;
  ASSERT_EQ(f->CreateInstance(nullptr, ITestWidget::iid, w1.put_void()), S_OK);
  ASSERT_EQ(f->CreateInstance(nullptr, ITestWidget::iid, w2.put_void()), S_OK);
  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  f.reset();
  // Two widgets and one server lock make 3. The factory no longer counts, because its last
  // reference was dropped just above.
  EXPECT_EQ(CTesselModule::Get().GetLockCount(), 3);

  w1.reset();
  w2.reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the server lock is still held

  f = Factory(CLSID_TestWidget);
  // The lock was taken through a factory pointer since released. It can be undone through a newly
  // requested one because the count belongs to the module.
  EXPECT_EQ(f->LockServer(FALSE), S_OK);
  // The server lock is gone, but the factory in f still holds the module until the reset below.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  f.reset();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ClassFactoryTest, ComponentStubConnectsAndDisconnects) {
  kw::ComPtr<IClassFactory> f = Factory(CLSID_StubComponent);
  kw::ComPtr<IPlatformComponent> c;
  ASSERT_EQ(f->CreateInstance(nullptr, IPlatformComponent::iid, c.put_void()), S_OK);
  kw::ComPtr<IDispatch> d;
  EXPECT_EQ(c->QueryInterface(IDispatch::iid, d.put_void()), S_OK);
  EXPECT_EQ(c->Connect(), S_OK);
  EXPECT_EQ(c->Disconnect(), S_OK);
  // A second disconnect in a row also succeeds, so callers need not track whether they are
  // connected.
  EXPECT_EQ(c->Disconnect(), S_OK);
  kw::ComPtr<IPlatformComponentEx> ex;
  // The stub was built on the plain component interface, so it does not answer for the extended
  // one.
  EXPECT_EQ(c->QueryInterface(IPlatformComponentEx::iid, ex.put_void()), E_NOINTERFACE);
}

}  // namespace
