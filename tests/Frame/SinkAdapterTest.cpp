/*
 * Exercises the adapters that pass platform callbacks on to member functions of a C++ owner. An
 * owner keeps each adapter in a CSinkHolder built with its own pointer and sets handlers on it;
 * the platform or the test then calls the adapter's interface, which forwards only while both
 * owner and handler are set. Forwarded calls leave a pair of performance records, and live
 * adapters count in the module lock, so these two are what the tests read to see what ran and what
 * is still alive. Both are process-wide: the fixture resets the platform around each test, and
 * lock counts are compared with a value taken at the start. The later tests cover virtual
 * handlers, owners that delete themselves during a call, and every adapter family at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"

namespace {

// A component-like owner: it holds its adapters and counts its handler calls.
class CTestOwner {
 public:
  // Each holder owns one reference to its adapter and detaches it when the owner is destroyed. An
  // adapter that someone else still holds then stays alive but no longer points to the owner.
  CSinkHolder<CKwTimerCallback<CTestOwner>> m_timer{this};
  CSinkHolder<CKwTrayMgrExt<CTestOwner>> m_tray{this};
  CSinkHolder<CVuEventListener<CTestOwner>> m_listener{this};
  CSinkHolder<MxLock::ExtPoint::CExtension<CTestOwner>> m_lock{this};

  // Only the timer and the tray get handlers. The listener and the lock adapter stay without one
  // unless a test sets it.
  void Connect() {
    m_timer->SetOnTimer(&CTestOwner::OnTimer);
    m_tray->SetIsShowMsgBoxIconByGroup(&CTestOwner::IsShowMsgBoxIconByGroup);
  }
  void Disconnect() {
    // The timer is erased before the handlers are cleared, so the scheduler lets go of the adapter
    // first. It is found by adapter and id, and the id here is 0.
    KwTimer::EraseTimerCallback(m_timer.GetInterface(), 0);
    m_timer.ClearHandlers();
    m_tray.ClearHandlers();
  }

  HRESULT OnTimer(DWORD id) {
    timerCalls.push_back(id);
    // The result is settable so that a test can follow a chosen code from the handler through the
    // adapter to the caller.
    return result;
  }
  HRESULT OtherTimer(DWORD) { return S_OK; }
  HRESULT IsShowMsgBoxIconByGroup(DWORD value, BOOL* show) {
    *show = value > 5;
    return S_OK;
  }
  HRESULT OnLockEvent(DWORD, DWORD) { return S_OK; }

  std::vector<DWORD> timerCalls;
  HRESULT result = S_OK;
};

// The lock counts live adapters among other things, so only differences from an earlier reading
// mean anything.
LONG ModuleLocks() { return CTesselModule::Get().GetLockCount(); }

std::vector<kw::PerfEntry> ComSinkRecords() {
  std::vector<kw::PerfEntry> out;
  // The platform may write performance entries of its own, so only names that start with the
  // adapters' prefix are taken. Their order is kept, which lets callers read them as Begin and End
  // in turn.
  for (const auto& e : kw::Perfs().Entries())
    if (e.name.View().rfind(u"*.COMSINK-", 0) == 0) out.push_back(e);
  return out;
}

class SinkAdapter : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(SinkAdapter, TimerAdapterGetsOnTimerOnceWhenTheClockPassesTheDueTime) {
  CTestOwner owner;
  owner.Connect();
  // The due time is 1500: after 1499 nothing has run, and one more step reaches it exactly. The
  // long advance that follows shows that a timeout fires once only.
  ASSERT_EQ(KwTimer::SetTimeout(1500, owner.m_timer.GetInterface(), 0), S_OK);
  kw::Scheduler::Advance(1499);
  EXPECT_TRUE(owner.timerCalls.empty());
  kw::Scheduler::Advance(1);
  EXPECT_EQ(owner.timerCalls, std::vector<DWORD>{0});
  kw::Scheduler::Advance(10000);
  EXPECT_EQ(owner.timerCalls.size(), 1u);

  const auto records = ComSinkRecords();
  ASSERT_EQ(records.size(), 2u);
  // Both records share one name and differ only in the ending, so the six characters of ".Begin"
  // are cut off to get the common part.
  const std::u16string name = records[0].name.str().substr(0, records[0].name.GetLength() - 6);  // less ".Begin"
  EXPECT_EQ(records[0].name.str(), name + u".Begin");
  EXPECT_EQ(records[1].name.str(), name + u".End");
  EXPECT_EQ(name.rfind(u"*.COMSINK-OnTimer<Addr-0x", 0), 0u);
  EXPECT_EQ(name.back(), u'>');
  // The prefix "*.COMSINK-OnTimer<Addr-0x" is 25 characters long and the closing ">" is one more,
  // so 26 characters are taken off the length to leave the bare hex digits.
  const std::u16string hex = name.substr(25, name.size() - 26);
  EXPECT_FALSE(hex.empty());
  EXPECT_EQ(hex.find_first_not_of(u"0123456789abcdef"), std::u16string::npos) << "lower-case hex";
  for (const auto& e : records) {
    EXPECT_EQ(e.file, u"common/include/ITimer");
    EXPECT_EQ(e.level, 2);
    // The owner's type is expected with "class " in front of it, and the text has to match letter
    // for letter.
    EXPECT_EQ(e.function, u"CKwTimerCallback<class CTestOwner>::OnTimer");
    EXPECT_GT(e.line, 0);
  }
  EXPECT_EQ(records[0].kind, kw::PerfKind::Begin);
  EXPECT_EQ(records[1].kind, kw::PerfKind::End);
  // The handle ties an End to its Begin; the name alone cannot, since each call to the same
  // handler repeats it.
  EXPECT_EQ(records[1].handle, records[0].handle);
  EXPECT_EQ(records[1].threshold, 50);
}

TEST_F(SinkAdapter, AfterDisconnectCallsReachNothing) {
  CTestOwner owner;
  owner.Connect();
  KwTimer::SetInterval(100, owner.m_timer.GetInterface(), 1);
  kw::Scheduler::Advance(100);
  EXPECT_EQ(owner.timerCalls.size(), 1u);
  owner.m_timer.ClearHandlers();  // a Disconnect that forgot to erase the timer
  // Three more ticks fall due and reach the adapter, which answers them without touching the
  // owner.
  kw::Scheduler::Advance(300);
  EXPECT_EQ(owner.timerCalls.size(), 1u);
  EXPECT_EQ(owner.m_timer->OnTimer(1), S_OK);
  // Clearing handlers and detaching the owner are separate steps: here only the handler is gone,
  // and either one missing is enough to stop a call.
  EXPECT_EQ(owner.m_timer->GetOwner(), &owner);  // the owner stays set
  EXPECT_EQ(ComSinkRecords().size(), 2u);         // only the call that went through
}

TEST_F(SinkAdapter, AnOwnerDestroyedWhileThePlatformHoldsItsAdapterIsNeverReached) {
  const LONG before = ModuleLocks();
  // These two references stand for a platform that keeps an adapter longer than its owner lives.
  kw::ComPtr<IKwTimerCallback> platformRef;
  kw::ComPtr<IKwTrayMgrExt> trayRef;
  {
    CTestOwner owner;
    owner.Connect();
    EXPECT_EQ(ModuleLocks(), before + 4);  // each adapter holds the module lock
    platformRef = owner.m_timer.GetInterface();
    ASSERT_EQ(owner.m_tray.CopyTo(trayRef.put()), S_OK);
    // The pending timer makes the scheduler another user of the adapter, so the adapter must still
    // answer it after the owner has gone.
    KwTimer::SetTimeout(50, owner.m_timer.GetInterface(), 0);
  }  // released without Disconnect: the holders detach
  // The lock is counted per adapter and not per reference: the timer adapter is in use by
  // platformRef and by the scheduler but counts once. The listener and lock adapters ended with
  // their holders.
  EXPECT_EQ(ModuleLocks(), before + 2);  // two adapters are still held by the "platform"
  EXPECT_EQ(kw::Scheduler::Advance(100), 1u);  // the pending timer still calls the adapter
  EXPECT_EQ(platformRef->OnTimer(0), S_OK);
  // 7 is neither TRUE nor FALSE, so any write by the adapter would show.
  BOOL show = 7;
  EXPECT_EQ(trayRef->IsShowMsgBoxIconByGroup(10, &show), S_OK);
  EXPECT_EQ(show, 7);
  EXPECT_TRUE(ComSinkRecords().empty());
  trayRef = nullptr;
  EXPECT_EQ(ModuleLocks(), before + 1);
  platformRef = nullptr;  // the last Release frees it
  EXPECT_EQ(ModuleLocks(), before);
}

TEST_F(SinkAdapter, CallsGoThroughOnlyWithOwnerAndHandler) {
  // One forwarded call gives two records, a Begin and an End. A call that is stopped gives S_OK
  // and none, whatever the handler would have returned.
  struct Case {
    bool owner, handler;
    HRESULT handlerResult;
    HRESULT expected;
    size_t calls, records;
  };
  const Case cases[] = {
      {true, true, S_OK, S_OK, 1, 2},
      {true, true, E_FAIL, E_FAIL, 1, 2},      // the handler's failure comes back unchanged
      {true, true, S_FALSE, S_FALSE, 1, 2},
      {true, false, E_FAIL, S_OK, 0, 0},
      {false, true, E_FAIL, S_OK, 0, 0},
      {false, false, E_FAIL, S_OK, 0, 0},
  };
  for (const Case& c : cases) {
    kw::ResetPlatform();
    CTestOwner owner;
    owner.result = c.handlerResult;
    if (c.handler) owner.Connect();
    // This removes the owner but leaves the handler in place, a state that Connect and
    // ClearHandlers cannot produce.
    if (!c.owner) owner.m_timer->SetOwner(nullptr);
    EXPECT_EQ(owner.m_timer->OnTimer(3), c.expected) << c.owner << c.handler;
    EXPECT_EQ(owner.timerCalls.size(), c.calls) << c.owner << c.handler;
    EXPECT_EQ(ComSinkRecords().size(), c.records) << c.owner << c.handler;
  }
}

TEST_F(SinkAdapter, WithPerfRecordsOffTheHandlerStillRunsAndItsResultComesBack) {
  // With recording off the adapter must still return the handler's code, so a success, a failure
  // and S_FALSE are each tried.
  for (const HRESULT result : {S_OK, E_FAIL, S_FALSE}) {
    kw::ResetPlatform();
    kw::Perfs().SetRecording(false);
    CTestOwner owner;
    owner.result = result;
    owner.Connect();
    EXPECT_EQ(owner.m_timer->OnTimer(7), result);
    EXPECT_EQ(owner.timerCalls, std::vector<DWORD>{7});
    EXPECT_TRUE(ComSinkRecords().empty());
    // On again: the next call has its pair of records.
    kw::Perfs().SetRecording(true);
    EXPECT_EQ(owner.m_timer->OnTimer(8), result);
    EXPECT_EQ(ComSinkRecords().size(), 2u);
  }
}

TEST_F(SinkAdapter, AnUnsetHandlerLeavesOutArgumentsUnwritten) {
  CTestOwner owner;  // not connected
  // 0x55 is a value no handler here writes. It survives the first call, and after Connect the
  // handler replaces it with TRUE, because 9 is above 5.
  BOOL show = 0x55;
  EXPECT_EQ(owner.m_tray->IsShowMsgBoxIconByGroup(9, &show), S_OK);
  EXPECT_EQ(show, 0x55);
  owner.Connect();
  EXPECT_EQ(owner.m_tray->IsShowMsgBoxIconByGroup(9, &show), S_OK);
  EXPECT_EQ(show, TRUE);
}

TEST_F(SinkAdapter, QueryInterfaceAnswersIUnknownItsInterfaceAndIDispatchWhereBased) {
  CTestOwner owner;
  struct Case {
    const char* what;
    IUnknown* adapter;
    IID iid;
    HRESULT expected;
  };
  IUnknown* timer = owner.m_timer.GetInterface();
  IUnknown* listener = owner.m_listener.GetInterface();
  const Case cases[] = {
      {"timer IUnknown", timer, IUnknown::iid, S_OK},
      {"timer own interface", timer, IKwTimerCallback::iid, S_OK},
      {"timer IDispatch", timer, IDispatch::iid, E_NOINTERFACE},
      {"timer other sink", timer, IKwIdleCallback::iid, E_NOINTERFACE},
      {"timer class info", timer, IProvideClassInfo::iid, E_NOINTERFACE},
      {"listener own interface", listener, IVuEventListener::iid, S_OK},
      {"listener IDispatch", listener, IDispatch::iid, S_OK},
      {"listener other sink", listener, IVuElementDestroyListener::iid, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // The pointer starts as a non-null dummy, so a null after a refusal must have been written by
    // QueryInterface. COM requires that, and callers may rely on it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(c.adapter->QueryInterface(c.iid, &out), c.expected) << c.what;
    if (c.expected == S_OK) {
      ASSERT_NE(out, nullptr) << c.what;
      // Each successful query has added a reference. Unless it is given back here, the counts of 2
      // and 1 checked further down would be too high.
      static_cast<IUnknown*>(out)->Release();
    } else {
      EXPECT_EQ(out, nullptr) << c.what;
    }
  }
  // COM identity: asking one object for IUnknown must give the same pointer each time, because
  // callers compare these pointers to tell objects apart.
  kw::ComPtr<IUnknown> a, b;
  timer->QueryInterface(IUnknown::iid, a.put_void());
  owner.m_timer.GetInterface()->QueryInterface(IUnknown::iid, b.put_void());
  EXPECT_EQ(a.get(), b.get());
  // Both pointers are released first so that only the holder's reference is left when the count is
  // read.
  a = nullptr;
  b = nullptr;
  EXPECT_EQ(owner.m_timer->AddRef(), 2u);  // the holder's reference, and this one
  EXPECT_EQ(owner.m_timer->Release(), 1u);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(listener->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);
  // 9 shows that the count is really written. The adapter answers IDispatch but offers no type
  // information, so it reports 0 types and its name look-up fails.
  UINT count = 9;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_IUnknown, nullptr, 0, 0, nullptr), TYPE_E_LIBNOTREGISTERED);
  dispatch->Release();
}

TEST_F(SinkAdapter, TwoCallsGiveTwoPairsWithTheSameNameAndAnotherHandlerAnotherName) {
  CTestOwner owner;
  owner.Connect();
  owner.m_timer->OnTimer(1);
  owner.m_timer->OnTimer(2);
  // Only the handler changes; adapter, owner and event stay the same. A new name for the third
  // call can therefore come only from the handler.
  owner.m_timer->SetOnTimer(&CTestOwner::OtherTimer);
  owner.m_timer->OnTimer(3);
  const auto r = ComSinkRecords();
  ASSERT_EQ(r.size(), 6u);
  // With two records per call, indexes 0, 2 and 4 are the Begin records of the first, second and
  // third call.
  EXPECT_EQ(r[0].name, r[2].name);
  EXPECT_EQ(r[1].name, r[3].name);
  EXPECT_NE(r[0].name, r[4].name);
  // Two calls to one handler share a name, so a fresh handle per call is what keeps their pairs
  // apart.
  EXPECT_NE(r[0].handle, r[2].handle);
  for (size_t i = 0; i < r.size(); i += 2) {
    EXPECT_EQ(r[i].kind, kw::PerfKind::Begin);
    EXPECT_EQ(r[i + 1].kind, kw::PerfKind::End);
    EXPECT_EQ(r[i + 1].handle, r[i].handle);
  }
}

// Owners whose handlers are virtual and sit in the same table slot.
class CVirtualOwnerA {
 public:
  virtual ~CVirtualOwnerA() = default;
  // The base adds the id once and the override adds it twice, so after a call with id 1 the sum
  // tells which ran: 1 or 2.
  virtual HRESULT OnTimer(DWORD id) {
    sum += id;
    return S_OK;
  }
  CSinkHolder<CKwTimerCallback<CVirtualOwnerA>> m_timer{this};
  DWORD sum = 0;
};
// The inherited holder is typed for the base class, so the adapter knows this object only as a
// CVirtualOwnerA, and the override is reached through the virtual call.
class CVirtualOwnerADerived : public CVirtualOwnerA {
 public:
  HRESULT OnTimer(DWORD id) override {
    sum += 2 * id;
    return S_OK;
  }
};
class CVirtualOwnerB {
 public:
  virtual ~CVirtualOwnerB() = default;
  virtual HRESULT OnTimer(DWORD id) {
    last = id;
    // The return value differs from that of CVirtualOwnerA, so the two handlers are distinct
    // functions even though they have the same signature and slot.
    return S_FALSE;
  }
  CSinkHolder<CKwTimerCallback<CVirtualOwnerB>> m_timer{this};
  DWORD last = 0;
};

std::u16string BeginNameOfOneCall(IKwTimerCallback* timer) {
  // Clearing first makes the first remaining record belong to this call. With no record the result
  // is an empty string, which the prefix check in the test would reject.
  kw::Perfs().Clear();
  timer->OnTimer(1);
  const auto r = ComSinkRecords();
  return r.empty() ? std::u16string() : r[0].name.str();
}

TEST_F(SinkAdapter, AVirtualHandlerIsNamedByTheCodeThatRuns) {
  CVirtualOwnerA a;
  CVirtualOwnerADerived derived;
  CVirtualOwnerB b;
  a.m_timer->SetOnTimer(&CVirtualOwnerA::OnTimer);
  // The handler is given as the base's function even for the derived object. Which code runs is
  // settled only at the call, from the object itself.
  derived.m_timer->SetOnTimer(&CVirtualOwnerA::OnTimer);
  b.m_timer->SetOnTimer(&CVirtualOwnerB::OnTimer);
  const std::u16string nameA = BeginNameOfOneCall(a.m_timer.GetInterface());
  const std::u16string nameDerived = BeginNameOfOneCall(derived.m_timer.GetInterface());
  const std::u16string nameB = BeginNameOfOneCall(b.m_timer.GetInterface());
  EXPECT_EQ(derived.sum, 2u);  // the override ran
  // On common ABIs a pointer to a virtual member holds a table position and not a code address, so
  // these two owners could give the same value. The name has to be resolved through the object to
  // differ.
  EXPECT_NE(nameA, nameB);
  EXPECT_NE(nameA, nameDerived);
  EXPECT_EQ(BeginNameOfOneCall(a.m_timer.GetInterface()), nameA);  // stable for that handler
  for (const auto& name : {nameA, nameDerived, nameB}) {
    const std::u16string prefix = u"*.COMSINK-OnTimer<Addr-0x";
    ASSERT_EQ(name.rfind(prefix, 0), 0u);
    // Cutting the prefix from the front and the seven characters of ">.Begin" from the end leaves
    // the hex digits. A table offset would be a small number, well below the limit of 0x10000.
    const std::string hex(name.begin() + prefix.size(), name.end() - std::u16string_view(u">.Begin").size());
    EXPECT_GT(std::stoull(hex, nullptr, 16), 0x10000u) << "a code address, not a table offset: " << hex;
  }
}

TEST_F(SinkAdapter, QualifiedFamilyNameAppearsInTheFunctionText) {
  CTestOwner owner;
  // Connect leaves this adapter without a handler, and without one the call would write no records
  // to look at.
  owner.m_lock->SetOnEvent(&CTestOwner::OnLockEvent);
  EXPECT_EQ(owner.m_lock->OnEvent(0, 0), S_OK);
  const auto r = ComSinkRecords();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].function, u"MxLock::ExtPoint::CExtension<class CTestOwner>::OnEvent");
  EXPECT_EQ(r[0].file, u"App/Ext/MxLockExt");
}

// A handler that destroys its own owner (and so the holder's reference) returns into a live adapter.
class CSelfDestroyingOwner {
 public:
  CSinkHolder<CKwIdleCallback<CSelfDestroyingOwner>> m_idle{this};
  HRESULT OnIdle(DWORD) {
    // The delete also destroys the holder, which detaches the adapter and drops its reference. No
    // member may be touched after it, so the handler returns a constant.
    delete this;
    return S_FALSE;
  }
};

TEST_F(SinkAdapter, AHandlerMayDestroyItsOwner) {
  const LONG before = ModuleLocks();
  auto* owner = new CSelfDestroyingOwner;
  owner->m_idle->SetOnIdle(&CSelfDestroyingOwner::OnIdle);
  // This second reference keeps the adapter alive when the handler deletes the owner, so the
  // adapter can finish its call and be called once more.
  kw::ComPtr<IKwIdleCallback> held(owner->m_idle.GetInterface());
  EXPECT_EQ(held->OnIdle(0), S_FALSE);
  EXPECT_EQ(held->OnIdle(0), S_OK);  // detached by the owner's destructor
  held = nullptr;
  EXPECT_EQ(ModuleLocks(), before);

  // The same through the scheduler, which holds the only other reference.
  owner = new CSelfDestroyingOwner;
  owner->m_idle->SetOnIdle(&CSelfDestroyingOwner::OnIdle);
  KwTimer::SetIdleCallback(owner->m_idle.GetInterface(), 0);
  // One idle callback ran. The lock count that follows shows that the scheduler has let go of the
  // adapter as well, since nothing else refers to it by then.
  EXPECT_EQ(kw::Scheduler::RunIdle(), 1u);
  EXPECT_EQ(ModuleLocks(), before);
}

TEST_F(SinkAdapter, WithPerfRecordsOffAHandlerMayEndItsAdaptersLastReference) {
  kw::Perfs().SetRecording(false);
  const LONG before = ModuleLocks();
  auto* owner = new CSelfDestroyingOwner;
  owner->m_idle->SetOnIdle(&CSelfDestroyingOwner::OnIdle);
  // The holder's reference is the only one: the handler's delete ends the adapter during its own
  // call, which must read nothing of it afterwards.
  IKwIdleCallback* adapter = owner->m_idle.GetInterface();
  EXPECT_EQ(adapter->OnIdle(0), S_FALSE);
  // The lock is back at its starting value, so the adapter was really freed during the call and
  // did not leak.
  EXPECT_EQ(ModuleLocks(), before);
  EXPECT_TRUE(ComSinkRecords().empty());
}

// Every family builds, holds the module lock, clears and detaches.
class CEveryFamilyOwner {
 public:
  // Declaring these members is a check in itself, because each one instantiates its adapter
  // template for this owner. The test expects 44 locks, so a family added here needs that number
  // raised too.
  CSinkHolder<CKwSYSReceiverExt<CEveryFamilyOwner>> a1{this};
  CSinkHolder<CKwDataRouteFilterExt<CEveryFamilyOwner>> a2{this};
  CSinkHolder<CKwDataReportEventExt<CEveryFamilyOwner>> a3{this};
  CSinkHolder<CKwTimerCallback<CEveryFamilyOwner>> a4{this};
  CSinkHolder<CKwIdleCallback<CEveryFamilyOwner>> a5{this};
  CSinkHolder<CKwCallback<CEveryFamilyOwner>> a6{this};
  CSinkHolder<CKwCallbackKey<CEveryFamilyOwner>> a7{this};
  CSinkHolder<CKwGroupSink<CEveryFamilyOwner>> a8{this};
  CSinkHolder<CKwGroupUserSink<CEveryFamilyOwner>> a9{this};
  CSinkHolder<CKwGroupEventExt<CEveryFamilyOwner>> a10{this};
  CSinkHolder<CKwDiscussEventExt<CEveryFamilyOwner>> a11{this};
  CSinkHolder<CKwDiscussSink<CEveryFamilyOwner>> a12{this};
  CSinkHolder<CKwNetSendSink<CEveryFamilyOwner>> a13{this};
  CSinkHolder<CKwContactIMStatusEvtExt<CEveryFamilyOwner>> a14{this};
  CSinkHolder<CKwCommonServerConfigMgrExt<CEveryFamilyOwner>> a15{this};
  CSinkHolder<CKwSignatureEventExt<CEveryFamilyOwner>> a16{this};
  CSinkHolder<CKwMxObjectCallExt<CEveryFamilyOwner>> a17{this};
  CSinkHolder<CKwGroupGetFileSink<CEveryFamilyOwner>> a18{this};
  CSinkHolder<CKwHttpP2PDownloaderSink<CEveryFamilyOwner>> a19{this};
  CSinkHolder<CKwWebBrowserEvents<CEveryFamilyOwner>> a20{this};
  CSinkHolder<CKwTrayMgrExt<CEveryFamilyOwner>> a21{this};
  CSinkHolder<CChatFrameExt<CEveryFamilyOwner>> a22{this};
  CSinkHolder<CAppChatFrameComponetFactoryExt<CEveryFamilyOwner>> a23{this};
  CSinkHolder<MxLock::ExtPoint::CExtension<CEveryFamilyOwner>> a24{this};
  CSinkHolder<CRbFloatingCardProvider<CEveryFamilyOwner>> a25{this};
  CSinkHolder<CMsgListItemExt<CEveryFamilyOwner>> a26{this};
  CSinkHolder<CSCSinkExt<CEveryFamilyOwner>> a27{this};
  CSinkHolder<CSearchDataSink<CEveryFamilyOwner>> a28{this};
  CSinkHolder<CIEHostSink<CEveryFamilyOwner>> a29{this};
  CSinkHolder<CVuEventListener<CEveryFamilyOwner>> a30{this};
  CSinkHolder<CVuElementDestroyListener<CEveryFamilyOwner>> a31{this};
  CSinkHolder<CVuMessageListener<CEveryFamilyOwner>> a32{this};
  CSinkHolder<CVuElementExt<CEveryFamilyOwner>> a33{this};
  CSinkHolder<CKwIUnknownSort<CEveryFamilyOwner>> a34{this};
  CSinkHolder<CGroupMiniportalEvtExt<CEveryFamilyOwner>> a35{this};
  CSinkHolder<CGroupDyncEvt<CEveryFamilyOwner>> a36{this};
  CSinkHolder<CGroupFeedsUpdateSink<CEveryFamilyOwner>> a37{this};
  CSinkHolder<CDyncDisplayCheckSink<CEveryFamilyOwner>> a38{this};
  CSinkHolder<CPicDownloadSink<CEveryFamilyOwner>> a39{this};
  CSinkHolder<CFileDownloadSink<CEveryFamilyOwner>> a40{this};
  CSinkHolder<CGToolbarActionEvtExt<CEveryFamilyOwner>> a41{this};
  CSinkHolder<CGToolbarIconEvtExt<CEveryFamilyOwner>> a42{this};
  CSinkHolder<CKwCampusGroupInfoEvt<CEveryFamilyOwner>> a43{this};
  CSinkHolder<CKwCampusGroupUserInfoEvt<CEveryFamilyOwner>> a44{this};

  // Writing the out argument makes it visible whether the call got through, since a stopped call
  // also returns S_OK.
  HRESULT OnWebEvent(IDispatch**, VARIANT_BOOL* cancel) {
    *cancel = VARIANT_TRUE;
    return S_OK;
  }
  // The arguments are ignored, which is why the test may pass null for the data.
  HRESULT OnUpdate(DWORD, DWORD, IKwData*) { return ++updates, S_OK; }
  int updates = 0;
};

TEST_F(SinkAdapter, EveryFamilyBuildsAndClearsAllItsHandlers) {
  const LONG before = ModuleLocks();
  {
    CEveryFamilyOwner owner;
    EXPECT_EQ(ModuleLocks(), before + 44);
    owner.a20->SetNewWindow2(&CEveryFamilyOwner::OnWebEvent);
    // Two different events share one handler, and a third one on the same adapter is left unset.
    // The count of 1 below shows that the card event reached the handler and the head event did
    // not.
    owner.a44->SetOnCampusGroupUserInfoUpdate(&CEveryFamilyOwner::OnUpdate);
    owner.a44->SetOnCampusGroupUserCardInfoIEUpdate(&CEveryFamilyOwner::OnUpdate);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(owner.a20->NewWindow2(nullptr, &cancel), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    owner.a44->OnCampusGroupUserCardInfoIEUpdate(1, 2, nullptr);
    owner.a44->OnCampusGroupUserHeadUpdate(1, 2, nullptr);  // no handler
    EXPECT_EQ(owner.updates, 1);
    owner.a20.ClearHandlers();
    owner.a44.ClearHandlers();
    // The flag is put back first; otherwise the VARIANT_TRUE from the earlier call would hide that
    // the cleared handler no longer runs.
    cancel = VARIANT_FALSE;
    owner.a20->NewWindow2(nullptr, &cancel);
    // This event was set but not raised before, so it checks that clearing removes each handler of
    // the adapter and not just one that has been used.
    owner.a44->OnCampusGroupUserInfoUpdate(1, 2, nullptr);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_EQ(owner.updates, 1);
  }
  // Leaving the block destroys the owner with its 44 holders, and as nobody else holds an adapter,
  // all of them must be gone.
  EXPECT_EQ(ModuleLocks(), before);
}

}  // namespace
