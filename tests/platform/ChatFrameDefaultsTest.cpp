// The chat-frame stand-in's default objects: made by their ids, each answering its own interfaces
// only (never through its outer), with the behaviour the window parts rely on and a record of the
// calls they received.
#include <gtest/gtest.h>

#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuHost.h"

namespace {

using kw::ComPtr;

// An interface that only the test's outer answers. If a default object passed an unknown query on
// to its outer, asking for this one would succeed.
struct IOuterOnly : IUnknown {
  KW_INTERFACE(IUnknown, "{0D1B2C3A-0000-4000-8000-00000000D001}");
};

// An outer that answers an interface no default answers.
class COuter : public kw::HostObject<IOuterOnly> {};

// Makes an object through the host core, with the same id serving as class id and as requested
// interface. The pointer written is therefore of the interface named by id, which is why callers
// may cast the address of a typed pointer to IUnknown** when its type matches the id.
HRESULT MakeByCore(REFCLSID id, IUnknown** out) {
  return kw::GetHostCore()->CreateObject(id, id, reinterpret_cast<void**>(out));
}

// Checks for leaks around each test: the count of live host objects is taken after a reset and
// must be the same after the reset in TearDown. A test that leaves a reference cycle behind fails
// there, which is why the tests close their controls and undo links between view and logic.
class ChatFrameDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    hostObjects_ = kw::LiveHostObjectCount();
  }
  void TearDown() override {
    kw::ResetPlatform();
    EXPECT_EQ(kw::LiveHostObjectCount(), hostObjects_);
  }
  long hostObjects_ = 0;
};

TEST_F(ChatFrameDefaultsTest, EveryDefaultIsMadeByItsIdAndNeverAsksItsOuter) {
  // One default object: its id, whether it is a window element, and further interfaces it has to
  // answer. The element flag selects both the second way of making it, through Util::Vu, and the
  // interface used to set its outer.
  struct Row {
    IID id;
    bool element;
    std::vector<IID> answers;
  };
  const Row rows[] = {
      {IRbGroupChatFrameType::iid, false, {IRbChatFrameTypeEx::iid, IRbChatFrameType::iid, IAppChatFrameComponent::iid}},
      {IRbDiscussChatFrameType::iid, false, {IRbChatFrameTypeEx::iid, IAppChatFrameComponent::iid}},
      {IRbChatSession::iid, false, {IRbChatSessionSecond::iid, IAppChatFrameEventHandler::iid, IAppChatFrameComponent::iid}},
      {IAppChatFramePanelLogic::iid, false, {IAppChatFrameLogic::iid, IAppChatFrameComponent::iid}},
      {IAppGroupProfileCtrlLogic::iid, false, {IAppChatFrameProfileCtrlLogic::iid, IAppChatFrameLogic::iid}},
      {IAppGroupChatMsgLogic::iid, false, {IAppChatMsgLogic::iid, IAppChatFrameEventHandler::iid}},
      {IAppGroupToolbarCtrlLogic::iid, false, {IAppChatFrameToolbarCtrlLogic::iid, IAppChatFrameEventHandler::iid}},
      {IAppGroupChatFramePromptCtrlLogic::iid, false, {IAppChatFrameLogic::iid}},
      {IAppGroupSideBarLogic::iid, false, {IAppChatFrameSideBarLogic::iid, IAppChatFrameLogic::iid}},
      {IAppGroupQuickbarLogic::iid, false, {IAppChatFrameQuickbarLogic::iid, IAppChatFrameComponent::iid}},
      {IAppChatFrameSubLogicA::iid, false, {IAppChatFrameLogic::iid}},
      {IAppChatFrameSubLogicB::iid, false, {IAppChatFrameLogic::iid}},
      {IAppChatMsgLogicHelper::iid, false, {}},
      {IAppChatFramePanelCtrl::iid, true,
       {IAppChatFrameCtrl::iid, IVuElement::iid, IAppChatView::iid, IAppChatFrameEventHandler::iid, IAppChatFrame::iid}},
      {IAppChatMsgCtrl::iid, true, {IAppChatFrameCtrl::iid, IVuEventSource::iid}},
      {IAppChatFrameToolbarCtrl::iid, true, {IAppChatFrameCtrl::iid}},
      {IAppChatFrameProfileCtrl::iid, true, {IAppChatFrameCtrl::iid}},
      {IAppChatFrameSubCtrlA::iid, true, {IAppChatFrameCtrl::iid}},
      {IAppChatFrameSubCtrlB::iid, true, {IAppChatFrameCtrl::iid}},
      {IAppChatFramePromptCtrl::iid, true, {IAppChatFrameCtrl::iid}},
      {IAppChatFrameSideBarCtrl::iid, true, {IAppChatFrameCtrl::iid}},
  };
  // The second round runs after a reset and makes every object again, which proves that the
  // defaults are registered anew and not just once per process.
  for (int round = 0; round < 2; ++round) {
    for (const auto& row : rows) {
      const std::string name = kw::GuidToString(row.id);
      ComPtr<IUnknown> object;
      ASSERT_EQ(MakeByCore(row.id, object.put()), S_OK) << name;
      if (row.element) {
        ComPtr<IUnknown> byVu;
        EXPECT_EQ(Util::Vu::CreateObject(row.id, row.id, byVu.put_void()), S_OK) << name;
      }
      for (const IID& iid : row.answers) {
        ComPtr<IUnknown> p;
        EXPECT_EQ(object->QueryInterface(iid, p.put_void()), S_OK) << name << " " << kw::GuidToString(iid);
      }
      // The outer is set first and then the object is asked for the outer's interface.
      // E_NOINTERFACE shows that the query was not forwarded.
      auto outer = kw::MakeObject<COuter>();
      if (row.element) {
        ComPtr<IVuElementBase> e;
        ASSERT_EQ(object->QueryInterface(e.put()), S_OK);
        e->SetOuter(outer.get());
      } else if (ComPtr<IAppChatFrameComponent> c = object.query<IAppChatFrameComponent>()) {
        c->SetOuter(outer.get());
      }
      ComPtr<IOuterOnly> viaOuter;
      EXPECT_EQ(object->QueryInterface(viaOuter.put()), E_NOINTERFACE) << name;
      // The one reference is the local variable's own. An object that held its outer would raise
      // the count to 2, and could form a cycle with an outer that holds the object.
      EXPECT_EQ(outer->RefCount(), 1u) << name;  // the outer is not held
    }
    // The manifest is emptied by a reset and the defaults are put back.
    kw::ResetPlatform();
  }
}

TEST_F(ChatFrameDefaultsTest, FrameTypesAnswerTheirKindOnly) {
  // One way of making a frame type and what the result must report. The three flags are compared
  // with whether the matching interface is answered, so an interface too many fails as well as one
  // too few.
  struct Row {
    const char* what;
    std::function<HRESULT(IUnknown**)> make;
    GUID typeGuid;
    bool group, discuss, campus;
    DWORD uin;
  };
  // Chat type 1 makes a group and 3 a discussion, each with the number passed in. The campus type
  // answers the group interface as well as its own, but reports the campus id as its type. A type
  // made by id alone was never given a number and reports 0.
  const Row rows[] = {
      {"group", [](IUnknown** o) { return kw::chatframe::CreateChatFrameType(1, 1001, IUnknown::iid, (void**)o); },
       IRbGroupChatFrameType::iid, true, false, false, 1001},
      {"discussion", [](IUnknown** o) { return kw::chatframe::CreateChatFrameType(3, 77, IUnknown::iid, (void**)o); },
       IRbDiscussChatFrameType::iid, false, true, false, 77},
      {"campus", [](IUnknown** o) { return kw::chatframe::CreateCampusChatFrameType(1002, IUnknown::iid, (void**)o); },
       IRbCampusGroupChatFrameType::iid, true, false, true, 1002},
      {"group by id", [](IUnknown** o) { return MakeByCore(IRbGroupChatFrameType::iid, o); },
       IRbGroupChatFrameType::iid, true, false, false, 0},
  };
  for (const auto& row : rows) {
    ComPtr<IUnknown> type;
    ASSERT_EQ(row.make(type.put()), S_OK) << row.what;
    EXPECT_EQ(bool(type.query<IRbGroupChatFrameType>()), row.group) << row.what;
    EXPECT_EQ(bool(type.query<IRbDiscussChatFrameType>()), row.discuss) << row.what;
    EXPECT_EQ(bool(type.query<IRbCampusGroupChatFrameType>()), row.campus) << row.what;
    GUID g{};
    // Starts at a value that no row expects, so the row with number 0 passes only if GetUin really
    // writes its result.
    DWORD uin = 9;
    EXPECT_EQ(type.query<IRbChatFrameType>()->GetTypeGuid(&g), S_OK);
    EXPECT_EQ(g, row.typeGuid) << row.what;
    EXPECT_EQ(type.query<IRbChatFrameTypeEx>()->GetUin(&uin), S_OK);
    EXPECT_EQ(uin, row.uin) << row.what;
  }
  ComPtr<IUnknown> none;
  EXPECT_EQ(kw::chatframe::CreateChatFrameType(2, 1, IUnknown::iid, none.put_void()), E_INVALIDARG);
}

// Follows a panel control from creation in a frame to the closing of that frame: the logic it is
// given can be read back, its other interfaces work on the same control, and closing the frame
// makes it drop the logic.
TEST_F(ChatFrameDefaultsTest, PanelControlKeepsItsLogicUntilItCloses) {
  auto frame = kw::vu::CreateElement(IVuFrame::iid, u"wnd");
  ComPtr<IAppChatFramePanelCtrl> view;
  ASSERT_EQ(Util::Vu::CreateObject(IAppChatFramePanelCtrl::iid, IAppChatFramePanelCtrl::iid, view.put_void()), S_OK);
  ASSERT_EQ(view->Create(frame.get(), 0), S_OK);
  ComPtr<IAppChatFramePanelLogic> logic;
  ASSERT_EQ(MakeByCore(IAppChatFramePanelLogic::iid, reinterpret_cast<IUnknown**>(logic.put())), S_OK);
  EXPECT_EQ(view->SetLogic(logic.get()), S_OK);
  ComPtr<IUnknown> got;
  EXPECT_EQ(view->GetLogic(got.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(got.get(), logic.get()));
  got.reset();

  // The chat view's window and events.
  ComPtr<IAppChatView> chatView;
  ASSERT_EQ(view->QueryInterface(chatView.put()), S_OK);
  ComPtr<IVuFrame> window;
  EXPECT_EQ(chatView->GetFrame(window.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(window.get(), frame.get()));
  ComPtr<IAppChatFrameEventHandler> handler;
  ASSERT_EQ(view->QueryInterface(handler.put()), S_OK);
  // The event's data is a record, and the journal writes it out field by field with its types. The
  // word view in front tells this handler's lines from those of a session.
  auto bar = kw::MakeRecord({{u"strText", u"offline"}, {u"nIconIndex", DWORD(2)}});
  EXPECT_EQ(handler->HandleEvent(101, bar.get()), S_OK);
  EXPECT_EQ(kw::JournalLines("chatframe.event"), std::vector<std::string>{"view 101 {strText:\"offline\", nIconIndex:DWORD(2)}"});
  BSTR duml = nullptr;
  EXPECT_EQ(view->GetDumlResource(&duml), E_NOTIMPL);
  EXPECT_EQ(duml, nullptr);

  // The logic may hold the view: closing the window lets go of the logic.
  EXPECT_EQ(logic->SetChatView(chatView.get()), S_OK);
  // AddRef is called for the count it returns, and Release undoes it at once. If the test and the
  // view hold one reference each, this reads 3 before the close and 2 after it, so held - 1 means
  // that exactly the view's reference has gone.
  const ULONG held = logic->AddRef();
  logic->Release();
  EXPECT_EQ(frame->Close(), S_OK);
  EXPECT_EQ(logic->AddRef(), held - 1);
  logic->Release();
  // Cuts the link from the logic back to the view, so that neither object is kept alive through
  // the other when the fixture counts.
  logic->SetChatView(nullptr);
  EXPECT_EQ(kw::chatframe::CallLog("PanelCtrl"), (std::vector<std::string>{
                                                     "PanelCtrl.SetLogic(object)",
                                                     "PanelCtrl.HandleEvent(101, {strText:\"offline\", nIconIndex:DWORD(2)})",
                                                 }));
}

TEST_F(ChatFrameDefaultsTest, PanelLogicKeepsItsTypeViewAndItems) {
  ComPtr<IAppChatFramePanelLogic> logic;
  ASSERT_EQ(MakeByCore(IAppChatFramePanelLogic::iid, reinterpret_cast<IUnknown**>(logic.put())), S_OK);
  ComPtr<IAppChatFrameItems> items;
  ASSERT_EQ(kw::chatframe::CreateChatFrameItems(items.put()), S_OK);
  ComPtr<IAppChatFrameItems> none;
  // S_FALSE means that nothing has been set yet. It is a success code, so a caller that tests with
  // SUCCEEDED alone would go on with a null pointer.
  EXPECT_EQ(logic->GetChatFrameItems(none.put()), S_FALSE);
  EXPECT_EQ(logic->InitChatFrameItems(items.get()), S_OK);
  ComPtr<IAppChatFrameItems> got;
  EXPECT_EQ(logic->GetChatFrameItems(got.put()), S_OK);
  BSTR title = SysAllocString(u"Group 1001"), icon = SysAllocString(u"sysres:g16.png");
  // The title and icon are written through the pointer read back from the logic and checked
  // through the original one, which shows that the logic hands out the same object and not a copy.
  got->SetTitle(title);
  got->SetSmallIcon(icon);
  EXPECT_EQ(kw::chatframe::ItemsText(items.get()), "title=\"Group 1001\" small=\"sysres:g16.png\"");
  SysFreeString(title);
  SysFreeString(icon);
  SIZE with{}, without{};
  EXPECT_EQ(logic->GetMinSize(TRUE, &with), S_OK);
  EXPECT_EQ(logic->GetMinSize(FALSE, &without), S_OK);
  EXPECT_NE(with.cx, without.cx);
  EXPECT_EQ(logic->GetMinSize(TRUE, nullptr), E_POINTER);
}

// Goes through the message, tool-bar and side-bar controls in turn and checks the parts that a
// logic asks its control for, or that a control has built by its logic.
TEST_F(ChatFrameDefaultsTest, SubControlsCarryWhatTheirLogicsReachFor) {
  ComPtr<IAppChatMsgCtrl> msg;
  ASSERT_EQ(Util::Vu::CreateObject(IAppChatMsgCtrl::iid, IAppChatMsgCtrl::iid, msg.put_void()), S_OK);
  ComPtr<IUnknown> view, quickbar, type;
  ASSERT_EQ(msg->GetMsgView(view.put()), S_OK);
  EXPECT_TRUE(view.query<IVuRichEdit>());
  ASSERT_EQ(msg->GetQuickbarElement(quickbar.put()), S_OK);
  EXPECT_EQ(msg->GetQuickbarChatFrameType(type.put()), S_FALSE);  // no logic yet

  ComPtr<IAppChatMsgLogic> logic;
  ASSERT_EQ(MakeByCore(IAppGroupChatMsgLogic::iid, reinterpret_cast<IUnknown**>(logic.put())), S_OK);
  ComPtr<IUnknown> groupType;
  ASSERT_EQ(kw::chatframe::CreateChatFrameType(1, 1001, IUnknown::iid, groupType.put_void()), S_OK);
  // The type reaches the control by way of the logic: Init gives it to the logic, SetLogic gives
  // the logic to the control, and the control then answers with that very object. Before SetLogic
  // the same question gave S_FALSE.
  logic->Init(groupType.get(), 0);
  msg->SetLogic(logic.get());
  EXPECT_EQ(msg->GetQuickbarChatFrameType(type.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(type.get(), groupType.get()));
  BSTR duml = SysAllocString(u"platformduml:ChatFrame\\Quickbar.xml|Quickbar_Group");
  msg->SetQuickbarDuml(duml);
  // Freed before the tree is dumped. The text still shows up there, so the control must have kept
  // a copy of its own.
  SysFreeString(duml);
  // The dump escapes backslashes, so the single one in the path prints as two and needs four in
  // this literal. The indented lines are the message view and the quick bar, which exist without
  // anyone having added them.
  EXPECT_EQ(kw::vu::DumpTree(msg.get()),
            "MsgCtrl \"\" logic=1 quickbarDuml=\"platformduml:ChatFrame\\\\Quickbar.xml|Quickbar_Group\"\n"
            "  RichEdit \"MsgView\" sel=(0,0)\n"
            "  Panel \"Quickbar\"\n");
  // Starts as TRUE so that the check proves the call wrote FALSE, meaning that the default logic
  // leaves the decision to its caller. The null arguments show that the other parameters are not
  // needed for that.
  BOOL decided = TRUE;
  EXPECT_EQ(logic->GetMsgBehavior(nullptr, nullptr, nullptr, nullptr, &decided, nullptr), S_OK);
  EXPECT_FALSE(decided);
  msg->Close();

  // The tool-bar control builds its tool bar through its logic once asked.
  ComPtr<IAppChatFrameToolbarCtrl> toolbar;
  ASSERT_EQ(Util::Vu::CreateObject(IAppChatFrameToolbarCtrl::iid, IAppChatFrameToolbarCtrl::iid, toolbar.put_void()),
            S_OK);
  ComPtr<IUnknown> toolbarLogic;
  ASSERT_EQ(MakeByCore(IAppGroupToolbarCtrlLogic::iid, toolbarLogic.put()), S_OK);
  toolbar->SetLogic(toolbarLogic.get());
  // Clears out the entries from making and linking the two objects, so that the log below holds
  // just the one call and the call it leads to.
  kw::chatframe::ClearCallLog();
  // The control does not build the bar itself but passes the request on, so the log must show the
  // control's entry first and the logic's Create after it.
  EXPECT_EQ(toolbar->CreateToolbar(), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog(),
            (std::vector<std::string>{"ToolbarCtrl.CreateToolbar()", "ToolbarLogic.Create()"}));
  toolbar->Close();

  // The side bar's logic builds the member list and the home page under its parent.
  auto side = kw::vu::CreateElement(IAppChatFrameSideBarCtrl::iid, u"side");
  ComPtr<IAppGroupSideBarLogic> sideLogic;
  ASSERT_EQ(MakeByCore(IAppGroupSideBarLogic::iid, reinterpret_cast<IUnknown**>(sideLogic.put())), S_OK);
  ComPtr<IUnknown> list;
  // Before Create there is no member list, and the answer is S_FALSE with nothing returned. Create
  // adds both children to the given parent, the web page ahead of the member list, as the dump
  // further down shows.
  EXPECT_EQ(sideLogic->GetMemberList(list.put()), S_FALSE);
  EXPECT_EQ(sideLogic->Create(side.get(), 0), S_OK);
  EXPECT_EQ(sideLogic->GetMemberList(list.put()), S_OK);
  EXPECT_TRUE(list.query<IVuMemberList>());
  ComPtr<IUnknown> web;
  EXPECT_EQ(sideLogic->GetMiniportalIE(web.put()), S_OK);
  EXPECT_TRUE(web.query<IVuIE>());
  EXPECT_EQ(kw::vu::DumpTree(side.get()), "SideBarCtrl \"side\"\n  Web \"MiniportalIE\"\n  MemberList \"MemberList\"\n");
  // A call that the default logic does not carry out answers E_NOTIMPL, so a caller can tell it
  // from one that did its work.
  EXPECT_EQ(sideLogic->ReportClick19(), E_NOTIMPL);
  side->Close();
}

TEST_F(ChatFrameDefaultsTest, SessionAnswersClosingQuestionsAndJournalsItsEvents) {
  ComPtr<IRbChatSession> session;
  ASSERT_EQ(MakeByCore(IRbChatSession::iid, reinterpret_cast<IUnknown**>(session.put())), S_OK);
  // Starts as FALSE, so a session that returned S_OK without writing its answer would fail.
  BOOL canClose = FALSE;
  EXPECT_EQ(session->ConfirmCanClose(&canClose), S_OK);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(session->ConfirmCanClose(nullptr), E_POINTER);
  ComPtr<IAppChatFrameEventHandler> handler;
  ASSERT_EQ(session->QueryInterface(handler.put()), S_OK);
  EXPECT_EQ(handler->HandleEvent(100, nullptr), S_OK);
  EXPECT_EQ(kw::JournalLines("chatframe.event"), std::vector<std::string>{"session 100 null"});
  auto view = kw::vu::CreateElement(IAppChatFramePanelCtrl::iid, u"view");
  EXPECT_EQ(session->AttachChatView(view.get(), 0), S_OK);
  ComPtr<IUnknown> got;
  EXPECT_EQ(session->GetChatView(got.put()), S_OK);
  // Gives up the test's reference to the view before the session closes, and leaves the pointer
  // empty for the next query.
  got.reset();
  EXPECT_EQ(session->CloseSession(TRUE), S_OK);
  // Closing the session makes it forget the view it was given; the session object itself is still
  // usable and answers S_FALSE.
  EXPECT_EQ(session->GetChatView(got.put()), S_FALSE);
  // Both ConfirmCanClose calls are logged, the one that failed on its null pointer included, and
  // the log tells them apart as out and null. GetChatView is not logged.
  EXPECT_EQ(kw::chatframe::CallLog("Session"), (std::vector<std::string>{
                                                   "Session.ConfirmCanClose(out)", "Session.ConfirmCanClose(null)",
                                                   "Session.HandleEvent(100, null)",
                                                   "Session.AttachChatView(\"view\", 0)", "Session.CloseSession(1)"}));
  // The session has only let go of the view, not closed it, so the test closes the element it
  // made.
  view->Close();
}

}  // namespace
