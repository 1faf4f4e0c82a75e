// The delegating base over the host's default objects: what a decorator overrides runs, every
// other slot reaches the inner object unchanged, and without an inner the forwarded slots fail
// while the object itself still works.
#include <gtest/gtest.h>

#include <functional>

#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuHost.h"

namespace {

using kw::ComPtr;

// Adds no operation of its own, only an id, so the class below has a most derived interface that
// differs from the one its inner object is held by. The query test asks for both ids.
struct ITestPanelLogic : IAppChatFramePanelLogic {
  KW_INTERFACE(IAppChatFramePanelLogic, "{0D1B2C3A-0000-4000-8000-00000000B001}");
};

// Overrides one operation of the host's default panel logic.
class CTestPanelLogic : public CVuDelegatingBase<IAppChatFramePanelLogic, ITestPanelLogic, IProvideClassInfo> {
 public:
  // The id handed to the base selects the default object to create. Mapping this id to a failing
  // factory before construction leaves the decorator without an inner.
  CTestPanelLogic() : CVuDelegatingBase(IAppChatFramePanelLogic::iid) {}
  // Passes the call on first, as an override that adds to the default does.
  HRESULT SetPanelMode(DWORD mode) override {
    ++overrideCalls;
    // The added 1 makes the detour visible in the log: a caller's SetPanelMode(5) arrives at the
    // default as 6. Without an inner, CallInner returns E_FAIL, yet the counter above has already
    // gone up.
    return CallInner(&IAppChatFramePanelLogic::SetPanelMode, mode + 1);
  }
  // Answers without asking the inner object, so it works with or without one. The four side
  // lengths all differ, so a result shows which branch ran: 11 by 12 with the sidebar, 13 by 14
  // without.
  HRESULT GetMinSize(BOOL withSidebar, SIZE* size) override {
    ++overrideCalls;
    if (!size) return E_POINTER;
    *size = withSidebar ? SIZE{11, 12} : SIZE{13, 14};
    return S_OK;
  }
  // Shared by both overrides, and raised before the null check in GetMinSize, so a call that ends
  // in E_POINTER counts too.
  int overrideCalls = 0;
};

// Decorates the group chat-frame type without overriding anything (the campus type's shape).
class CTestFrameType : public CVuDelegatingBase<IRbGroupChatFrameType, IRbCampusGroupChatFrameType> {
 public:
  // The inner is created and held as the plain group type, while callers see the campus interface.
  CTestFrameType() : CVuDelegatingBase(IRbGroupChatFrameType::iid) {}
};

// The first argument names the interface the inner is held by, and the rest are those the
// decorator answers. The last two are secondaries, which the inner may answer through another
// interface pointer or not at all.
class CTestSession
    : public CVuDelegatingBase<IRbChatSession, IRbChatSession, IRbChatSessionSecond, IAppChatFrameEventHandler> {
 public:
  CTestSession() : CVuDelegatingBase(IRbChatSession::iid) {}
};

// An element over the standard element; it claims the chat-view secondaries, which the standard
// element does not answer.
class CTestElement : public CVuDelegatingBase<IVuElement, IVuElement, IVuElementSecond, IVuElementThird,
                                              IVuEventSource, IAppChatView, IProvideClassInfo> {
 public:
  CTestElement() : CVuDelegatingBase(IVuElement::iid) {}
  // Does not pass the call on, so it succeeds even when the inner element could not be created.
  HRESULT SetTip(BSTR) override {
    ++tips;
    return S_OK;
  }
  using CVuDelegatingBase::GetElementObject;
  int tips = 0;
};

// Its slot 13 yields nothing.
class CHollowElement : public CVuDelegatingBase<IVuElement, IVuElement, IVuElementSecond, IVuElementThird,
                                                IVuEventSource> {
 public:
  CHollowElement() : CVuDelegatingBase(IVuElement::iid) {}
  // Reports success and still hands out null, so a caller that looks at the HRESULT alone would go
  // on with a null pointer. Declaring this override hides the base's overload without arguments,
  // which the using line below brings back for the test.
  HRESULT GetElementObject(IUnknown** out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  using CVuDelegatingBase::GetElementObject;
};

// Keeps the event ids in order of arrival, but only the element of the latest event.
class CRecordingListener : public kw::HostObject<IVuEventListener> {
 public:
  HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData*) override {
    events.push_back(eventId);
    lastElement = element;
    return S_OK;
  }
  std::vector<DWORD> events;
  // A plain pointer without a reference, to be compared only while the test itself still holds the
  // element.
  IUnknown* lastElement = nullptr;
};

// Reads the count through a balanced pair: with one holder, AddRef makes it 2 and Release returns
// 1. The pointer must not be null. The tests compare two readings instead of expecting a fixed
// number, because the inner may have other holders.
ULONG RefCountOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

class VuDelegatingBaseTest : public ::testing::Test {
 protected:
  // Tests map factories, set creation failures and read logs without undoing any of it. The reset
  // on both sides keeps one test from seeing what another left behind.
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }

  // Has to run before the decorator is made, because the inner is created during construction and
  // GetInner is read right afterwards. Clearing the out pointer keeps to the COM rule that a
  // failed creation hands back null.
  static void FailCreation(REFCLSID id) {
    kw::MapObject(id, [](REFIID, void** out) {
      if (out) *out = nullptr;
      return E_FAIL;
    });
  }
};

TEST_F(VuDelegatingBaseTest, OverrideRunsAndForwardedCallsReachTheDefaultUnchanged) {
  auto logic = kw::MakeObject<CTestPanelLogic>();
  ASSERT_NE(logic->GetInner(), nullptr);
  // Calls go through the interface pointer, as a host would make them, so they pass through the
  // virtual slots and not straight to the class's methods.
  IAppChatFramePanelLogic* host = logic.get();
  // The default learnt its outer through slot 3 and holds no reference on it.
  EXPECT_EQ(kw::chatframe::CallLog("PanelLogic"), std::vector<std::string>{"PanelLogic.SetOuter(outer)"});
  EXPECT_EQ(logic->RefCount(), 1u);

  SIZE size{};
  EXPECT_EQ(host->GetMinSize(TRUE, &size), S_OK);
  EXPECT_EQ(size.cx, 11);
  EXPECT_EQ(logic->overrideCalls, 1);

  ComPtr<IRbGroupChatFrameType> type;
  ASSERT_EQ(kw::chatframe::CreateChatFrameType(1, 1001, IRbGroupChatFrameType::iid, type.put_void()), S_OK);
  ComPtr<IAppChatFrameItems> items;
  ASSERT_EQ(kw::chatframe::CreateChatFrameItems(items.put()), S_OK);
  kw::chatframe::ClearCallLog();

  // The call is stored as a closure and not as a result, so the loop can clear the log first and
  // tie each logged line to its own row.
  struct Row {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT expected;
    std::string logLine;
  };
  // Captured by reference in the GetDefaultSize row and read after the loop, so it must be
  // declared outside the table.
  SIZE out{};
  const Row rows[] = {
      {"SetComponentParam", [&] { return host->SetComponentParam(9); }, S_OK, "PanelLogic.SetComponentParam(9)"},
      {"Init", [&] { return host->Init(type.get(), 7); }, S_OK, "PanelLogic.Init(type(1001), 7)"},
      {"InitChatFrameItems", [&] { return host->InitChatFrameItems(items.get()); }, S_OK,
       "PanelLogic.InitChatFrameItems(object)"},
      {"AttachLogic", [&] { return host->AttachLogic(nullptr); }, S_OK, "PanelLogic.AttachLogic(null)"},
      {"OnPanelCreated", [&] { return host->OnPanelCreated(); }, S_OK, "PanelLogic.OnPanelCreated()"},
      {"SetPanelMode (overridden, passed on)", [&] { return host->SetPanelMode(5); }, S_OK,
       "PanelLogic.SetPanelMode(6)"},
      {"GetDefaultSize", [&] { return host->GetDefaultSize(FALSE, &out); }, S_OK, "PanelLogic.GetDefaultSize(0)"},
      {"GetSidebarDefaultSize null", [&] { return host->GetSidebarDefaultSize(nullptr); }, E_POINTER,
       "PanelLogic.GetSidebarDefaultSize()"},
  };
  for (const auto& row : rows) {
    // With the log emptied before each call, comparing the whole log to a single line also proves
    // that the default was called exactly once and that no other slot was touched.
    kw::chatframe::ClearCallLog();
    EXPECT_EQ(row.call(), row.expected) << row.what;
    EXPECT_EQ(kw::chatframe::CallLog(), std::vector<std::string>{row.logLine}) << row.what;
  }
  EXPECT_EQ(out.cx, 680);  // the default's own answer came back
  // Out-values come back from the default: the type given to Init, the items given before.
  ComPtr<IUnknown> gotType;
  // The answer comes back as IUnknown while the test holds the group type interface. The two
  // addresses may differ for one object, so identity is compared, not the pointers.
  EXPECT_EQ(host->GetChatFrameType(gotType.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(gotType.get(), type.get()));
  ComPtr<IAppChatFrameItems> gotItems;
  EXPECT_EQ(host->GetChatFrameItems(gotItems.put()), S_OK);
  EXPECT_EQ(gotItems.get(), items.get());
  // One call of GetMinSize before the table and the SetPanelMode row inside it make 2. The
  // forwarded rows add nothing.
  EXPECT_EQ(logic->overrideCalls, 2);
}

// A GUID passed by value is a 16-byte structure, not a pointer, so the forwarding has to copy it
// whole. The log line and the value read back both check every byte.
TEST_F(VuDelegatingBaseTest, GuidByValueReachesTheDefaultUnchanged) {
  auto type = kw::MakeObject<CTestFrameType>();
  ASSERT_NE(type->GetInner(), nullptr);
  constexpr GUID campus = "{99AD410B-0BA6-49B8-950F-DF4605671B23}"_guid;
  IRbCampusGroupChatFrameType* host = type.get();
  EXPECT_EQ(host->SetTypeGuid(campus), S_OK);
  // Only the last line is looked at, so anything logged while the decorator was being built does
  // not matter.
  EXPECT_EQ(kw::chatframe::CallLog().back(), "FrameType.SetTypeGuid({99AD410B-0BA6-49B8-950F-DF4605671B23})");
  GUID got{};
  EXPECT_EQ(host->GetTypeGuid(&got), S_OK);
  EXPECT_EQ(got, campus);
  // The decorator answers the interfaces of its list, each with its own identity.
  ComPtr<IRbGroupChatFrameType> group;
  ComPtr<IRbChatFrameTypeEx> ex;
  // The class lists only the campus interface, yet both of these are answered, so an id need not
  // be named in the list itself to be found.
  EXPECT_EQ(host->QueryInterface(group.put()), S_OK);
  EXPECT_EQ(host->QueryInterface(ex.put()), S_OK);
  // Written through one interface and read through another: 4242 comes back only if both lead to
  // the same inner object.
  EXPECT_EQ(ex->SetUin(4242), S_OK);
  DWORD uin = 0;
  EXPECT_EQ(group->GetUin(&uin), S_OK);
  EXPECT_EQ(uin, 4242u);
}

TEST_F(VuDelegatingBaseTest, WithoutAnInnerQueryInterfaceWorksForwardedCallsFailOverridesRun) {
  FailCreation(IAppChatFramePanelLogic::iid);
  auto logic = kw::MakeObject<CTestPanelLogic>();
  ASSERT_TRUE(logic);
  EXPECT_EQ(logic->GetInner(), nullptr);
  IAppChatFramePanelLogic* host = logic.get();

  // Covers the most derived interface, the ones beneath it down to IUnknown, and the secondary
  // one. Every COM interface begins with the slots of IUnknown, so one pointer type can hold and
  // release them all.
  for (const IID& iid : {ITestPanelLogic::iid, IAppChatFramePanelLogic::iid, IAppChatFrameLogic::iid,
                         IAppChatFrameComponent::iid, IUnknown::iid, IProvideClassInfo::iid}) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(host->QueryInterface(iid, p.put_void()), S_OK) << kw::GuidToString(iid);
  }
  // Not in the class's list, so the query itself fails. An interface that is listed but has
  // nothing behind it is found and fails only when called.
  ComPtr<IAppChatView> notAnswered;
  EXPECT_EQ(host->QueryInterface(notAnswered.put()), E_NOINTERFACE);

  SIZE size{};
  ComPtr<IUnknown> unk;
  ComPtr<IAppChatFrameItems> items;
  // SetPanelMode stands here although it is overridden: its result is that of CallInner, so it
  // fails like the plain forwards. GetMinSize is left out and checked after the loop, since it
  // never needs the inner.
  const std::pair<const char*, std::function<HRESULT()>> forwarded[] = {
      {"SetOuter", [&] { return host->SetOuter(nullptr); }},
      {"SetComponentParam", [&] { return host->SetComponentParam(1); }},
      {"Init", [&] { return host->Init(nullptr, 0); }},
      {"GetChatFrameType", [&] { return host->GetChatFrameType(unk.put()); }},
      {"SetChatView", [&] { return host->SetChatView(nullptr); }},
      {"GetChatView", [&] { return host->GetChatView(unk.put()); }},
      {"InitChatFrameItems", [&] { return host->InitChatFrameItems(nullptr); }},
      {"GetChatFrameItems", [&] { return host->GetChatFrameItems(items.put()); }},
      {"AttachLogic", [&] { return host->AttachLogic(nullptr); }},
      {"OnPanelCreated", [&] { return host->OnPanelCreated(); }},
      {"SetPanelMode (passed on)", [&] { return host->SetPanelMode(0); }},
      {"GetDefaultSize", [&] { return host->GetDefaultSize(TRUE, &size); }},
      {"GetSidebarDefaultSize", [&] { return host->GetSidebarDefaultSize(&size); }},
  };
  for (const auto& [what, call] : forwarded) EXPECT_EQ(call(), E_FAIL) << what;
  EXPECT_EQ(host->GetMinSize(FALSE, &size), S_OK);
  EXPECT_EQ(size.cx, 13);
}

// Reaching a secondary interface of the inner may take a temporary reference on it. The count is
// read before the first such call and again after the calls, so a reference that was not given
// back would show.
TEST_F(VuDelegatingBaseTest, SecondaryForwardingLeavesTheInnersCountAsItWas) {
  auto session = kw::MakeObject<CTestSession>();
  IRbChatSession* inner = session->GetInner();
  ASSERT_NE(inner, nullptr);
  const ULONG before = RefCountOf(inner);

  ComPtr<IAppChatFrameEventHandler> handler;
  ASSERT_EQ(session->QueryInterface(handler.put()), S_OK);
  auto data = kw::MakeRecord({{u"dwDisUin", DWORD(777)}});
  EXPECT_EQ(handler->HandleEvent(105, data.get()), S_OK);
  EXPECT_EQ(handler->HandleEventEx(nullptr, 3, 4), S_OK);
  EXPECT_EQ(RefCountOf(inner), before);
  EXPECT_EQ(kw::chatframe::CallLog("Session"),
            (std::vector<std::string>{"Session.SetOuter(outer)", "Session.HandleEvent(105, {dwDisUin:777})",
                                      "Session.HandleEventEx(null, 3, 4)"}));
  // HandleEvent leaves a journal line as well as a log line, whereas HandleEventEx appears only in
  // the call log.
  EXPECT_EQ(kw::JournalLines("chatframe.event"), std::vector<std::string>{"session 105 {dwDisUin:777}"});

  // Slot 10 of the second interface goes to the inner's own second interface.
  ComPtr<IRbChatSessionSecond> second;
  ASSERT_EQ(session->QueryInterface(second.put()), S_OK);
  // Starts at a value the session does not return here, so reading 0 proves that the slot wrote
  // its answer.
  DWORD flags = 9;
  EXPECT_EQ(second->GetSessionFlagsSecond(&flags), S_OK);
  EXPECT_EQ(flags, 0u);
  // The session is closed through the primary interface and the change from 0 to 1 is read through
  // the second one, which shows that both work on the same inner state.
  EXPECT_EQ(session->CloseSession(TRUE), S_OK);
  EXPECT_EQ(second->GetSessionFlagsSecond(&flags), S_OK);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(RefCountOf(inner), before);
}

// An inner session whose two flag slots answer differently, with or without the second interface.
#define KW_TEST_NOT_CALLED(D, slot, name, params, args) \
  HRESULT name params override {                       \
    [](auto&&...) {} args;                             \
    return E_NOTIMPL;                                  \
  }
// Does not list the second interface, so a query for it fails. Only GetSessionFlags gives a real
// answer, 0x10, which identifies the primary slot.
class CFakeInnerSession : public kw::HostObject<IRbChatSession> {
 public:
  // Writes one stub for each slot of the named interface. The lambda inside the macro takes the
  // arguments and drops them, so the parameters count as used.
  KW_FOR_EACH_METHOD(IAppChatFrameComponent, KW_TEST_NOT_CALLED, _)
  HRESULT Init(IUnknown*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetChatFrameType(IUnknown**) override { return E_NOTIMPL; }
  HRESULT AttachChatView(IUnknown*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetChatView(IUnknown**) override { return E_NOTIMPL; }
  HRESULT CloseSession(BOOL) override { return E_NOTIMPL; }
  HRESULT ConfirmCanClose(BOOL*) override { return E_NOTIMPL; }
  HRESULT GetSessionFlags(DWORD* flags) override {
    *flags = 0x10;
    return S_OK;
  }
};
// The reverse of the class above: the primary flags slot is one of the stubs and returns
// E_NOTIMPL, while the second interface answers 0x20. A call routed to the wrong slot therefore
// shows in its result as well as in its value.
class CFakeInnerSessionWithSecond : public kw::HostObject<IRbChatSession, IRbChatSessionSecond> {
 public:
  KW_FOR_EACH_METHOD(IAppChatFrameComponent, KW_TEST_NOT_CALLED, _)
  KW_FOR_EACH_METHOD(IRbChatSession, KW_TEST_NOT_CALLED, _)
  HRESULT GetSessionFlagsSecond(DWORD* flags) override {
    *flags = 0x20;
    return S_OK;
  }
};
#undef KW_TEST_NOT_CALLED

TEST_F(VuDelegatingBaseTest, SessionSecondSlotTenReachesTheInnersSecondInterface) {
  struct Row {
    const char* what;
    kw::ObjectFactory make;
    HRESULT primaryResult, secondResult;
    // A 9 in the table means that the variable kept its starting value because the call failed
    // before anything was written.
    DWORD primaryFlags, secondFlags;
  };
  // The smart pointer in each factory is a temporary that lets go when the statement ends. The
  // reference taken by QueryInterface is what keeps the new object alive for the caller.
  const Row rows[] = {
      {"the inner answers the second interface",
       [](REFIID riid, void** out) { return kw::MakeObject<CFakeInnerSessionWithSecond>()->QueryInterface(riid, out); },
       E_NOTIMPL, S_OK, 9, 0x20},
      {"the inner does not answer it",
       [](REFIID riid, void** out) { return kw::MakeObject<CFakeInnerSession>()->QueryInterface(riid, out); }, S_OK,
       E_FAIL, 0x10, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Mapped anew in each pass and before the session is made, since a session already built keeps
    // the inner it was created with.
    kw::MapObject(IRbChatSession::iid, row.make);
    auto session = kw::MakeObject<CTestSession>();
    ASSERT_NE(session->GetInner(), nullptr);
    const ULONG before = RefCountOf(session->GetInner());
    ComPtr<IRbChatSessionSecond> second;
    // Succeeds in both rows, because the decorator answers from its own list. Whether the inner
    // has the interface shows only when the slot is called.
    ASSERT_EQ(session->QueryInterface(second.put()), S_OK);
    DWORD primary = 9, viaSecond = 9;
    EXPECT_EQ(session->GetSessionFlags(&primary), row.primaryResult);
    EXPECT_EQ(second->GetSessionFlagsSecond(&viaSecond), row.secondResult);
    EXPECT_EQ(primary, row.primaryFlags);
    EXPECT_EQ(viaSecond, row.secondFlags);
    EXPECT_EQ(RefCountOf(session->GetInner()), before);
  }
}

// Here the inner exists but lacks the interface, unlike the tests where creation fails. The caller
// sees the same E_FAIL from the slot in both situations.
TEST_F(VuDelegatingBaseTest, SecondaryTheInnerDoesNotAnswerFails) {
  auto element = kw::MakeObject<CTestElement>();
  ASSERT_NE(element->GetInner(), nullptr);
  const ULONG before = RefCountOf(element->GetInner());
  ComPtr<IAppChatView> view;
  ASSERT_EQ(element->QueryInterface(view.put()), S_OK);
  ComPtr<IVuFrame> frame;
  EXPECT_EQ(view->GetFrame(frame.put()), E_FAIL);
  EXPECT_EQ(RefCountOf(element->GetInner()), before);
}

TEST_F(VuDelegatingBaseTest, DestructorReleasesTheInnerOnce) {
  auto logic = kw::MakeObject<CTestPanelLogic>();
  IAppChatFramePanelLogic* inner = logic->GetInner();
  ASSERT_NE(inner, nullptr);
  // The extra reference keeps the inner alive after the decorator has gone, so its count can still
  // be read. The final Release must return 0: a result of 1 would mean that the decorator kept its
  // reference.
  EXPECT_EQ(inner->AddRef(), 2u);  // the decorator's reference and ours
  logic.reset();
  EXPECT_EQ(inner->Release(), 0u);
}

TEST_F(VuDelegatingBaseTest, ElementDecoratorFindsANamedChildThroughSlot22) {
  auto element = kw::MakeObject<CTestElement>();
  IVuElement* decorated = element.get();
  BSTR name = SysAllocString(u"root");
  decorated->SetName(name);
  SysFreeString(name);
  ASSERT_EQ(decorated->Create(nullptr, 0), S_OK);
  auto row = kw::vu::CreateElement(IVuPanel::iid, u"row", decorated);
  // The button hangs under the row and not directly under the decorator, so the lookup has to go
  // down two levels.
  auto ok = kw::vu::CreateElement(IVuButton::iid, u"btnOK", row.get());
  ASSERT_TRUE(ok);

  BSTR wanted = SysAllocString(u"btnOK");
  ComPtr<IVuElement> found;
  EXPECT_EQ(decorated->FindChild(wanted, found.put()), S_OK);
  EXPECT_EQ(found.get(), ok.get());
  // The element object is the inner element, the one the children hang under.
  IVuElement* object = element->GetElementObject();
  ASSERT_NE(object, nullptr);
  EXPECT_NE(object, decorated);
  // Emptied first, so that the pointer compared next can only come from the second lookup.
  found.reset();
  EXPECT_EQ(object->FindChild(wanted, found.put()), S_OK);
  EXPECT_EQ(found.get(), ok.get());
  SysFreeString(wanted);

  // The tree shows the decorator as the element: its parent link and its events name the outer.
  ComPtr<IVuElement> parent;
  ASSERT_EQ(row->GetParent(parent.put()), S_OK);
  EXPECT_EQ(parent.get(), decorated);
  auto listener = kw::MakeObject<CRecordingListener>();
  ComPtr<IVuEventSource> source;
  ASSERT_EQ(decorated->QueryInterface(source.put()), S_OK);
  // 0x1003 is 4099 in decimal, the number that the tree dump below prints in its events list.
  EXPECT_EQ(source->AddEventListener(0x1003, listener.get()), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(decorated, 0x1003), 1);
  EXPECT_TRUE(kw::SameObject(listener->lastElement, decorated));
  EXPECT_EQ(kw::vu::DumpTree(decorated), "Element \"root\" decorated events=[4099]\n"
                                         "  Panel \"row\"\n"
                                         "    Button \"btnOK\"\n");
  // The override runs; what it does not override reaches the inner element's state.
  EXPECT_EQ(decorated->SetTip(nullptr), S_OK);
  EXPECT_EQ(element->tips, 1);
  // Not overridden, so the value lands in the inner element, and the property is then read back
  // through the decorator.
  EXPECT_EQ(decorated->SetEnabled(FALSE), S_OK);
  EXPECT_EQ(kw::vu::GetProperty(decorated, "enabled"), "0");
  EXPECT_EQ(decorated->Close(), S_OK);
}

TEST_F(VuDelegatingBaseTest, ElementObjectIsNullWhenSlot13YieldsNothing) {
  // The overload without arguments goes through the virtual slot, so the override decides its
  // result. The null it yields has to come out as null although the slot returned S_OK.
  auto hollow = kw::MakeObject<CHollowElement>();
  EXPECT_EQ(hollow->GetElementObject(), nullptr);
}

TEST_F(VuDelegatingBaseTest, ElementDecoratorWithoutItsElementStillAnswers) {
  kw::vu::SetCreateFailure(IVuElement::iid, E_OUTOFMEMORY);
  auto element = kw::MakeObject<CTestElement>();
  EXPECT_EQ(element->GetInner(), nullptr);
  EXPECT_EQ(element->GetElementObject(), nullptr);
  IVuElement* decorated = element.get();
  // The creation failed with E_OUTOFMEMORY, but a forwarded slot reports E_FAIL: the reason for
  // the missing inner is not passed on.
  EXPECT_EQ(decorated->Close(), E_FAIL);
  EXPECT_EQ(decorated->SetTip(nullptr), S_OK);
  ComPtr<IVuEventSource> source;
  ASSERT_EQ(decorated->QueryInterface(source.put()), S_OK);
  EXPECT_EQ(source->AddEventListener(1, nullptr), E_FAIL);
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(decorated->QueryInterface(dispatch.put()), S_OK);
  // Starts at 7 so that the 0 checked below is known to have been written by the call.
  UINT count = 7;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);  // the class's own IDispatch
  EXPECT_EQ(count, 0u);
}

}  // namespace
