// The discussion window's panel logic: title and icon, the first size sent to the view, the sizes
// from the module configuration and the logic it gives each sub-control.
#include <functional>

#include "ChatFrame/Discuss/AppDiscussChatFramePanelLogic.h"
#include "DiscussTestSupport.h"
#include "kw/chatframe/DiscussParts.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/ModuleConfig.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"

namespace discuss {
namespace {

using kw::ComPtr;

// Checks what the discussion panel logic decides itself and what it leaves to the host's logic. A
// test makes an initialised logic for a chat type and id, gives it a view, items or a sub-control,
// and compares the return code and the host's call log with the expected lines. The log is
// compared in order, so the sequence of calls is part of the contract and not just their presence.
// The size test works on the module configuration instead, changing one record between calls.
// Objects that cannot be made are simulated with FailCreation, which has to come before the logic
// that needs them.
class DiscussPanelLogicTest : public DiscussTest {
 protected:
  static ComPtr<CAppDiscussChatFramePanelLogic> MakeLogic(DWORD chatType, DWORD uin) {
    auto logic = kw::MakeObject<CAppDiscussChatFramePanelLogic>();
    // Init comes before anything else because the chat type it passes in decides the title and is
    // handed on to the sub-logics. The log is cleared afterwards, so tests see only the calls they
    // make themselves.
    Logic(logic)->Init(ChatType(chatType, uin).get(), 0);
    kw::chatframe::ClearCallLog();
    return logic;
  }
  static IAppChatFramePanelLogic* Logic(const ComPtr<CAppDiscussChatFramePanelLogic>& logic) { return logic.get(); }
  static ComPtr<IAppChatFrameItems> MakeItems() {
    ComPtr<IAppChatFrameItems> items;
    kw::chatframe::CreateChatFrameItems(items.put());
    return items;
  }
  // The host's default view, which answers IAppChatFrameEventHandler.
  static ComPtr<IUnknown> MakeView() {
    ComPtr<IUnknown> view;
    // Unlike the plain IVuPanel used further down, this view can receive the first size.
    Util::Vu::CreateObject(IAppChatFramePanelCtrl::iid, IAppChatFramePanelCtrl::iid, view.put_void());
    return view;
  }
};

TEST_F(DiscussPanelLogicTest, AnswersItsInterfacesWithOneIdentity) {
  auto logic = MakeLogic(ChatFrame::CFChatType_Discuss, kDiscuss);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(Logic(logic)->QueryInterface(IUnknown::iid, identity.put_void()), S_OK);
  // The first entry is the class id, which the logic answers like an interface id.
  const IID answered[] = {"{6868039D-6B94-4F49-B49E-0DA1D239A2F5}"_guid, IAppChatFramePanelLogic::iid,
                          IAppChatFrameLogic::iid, IAppChatFrameComponent::iid, IProvideClassInfo::iid};
  for (const IID& iid : answered) {
    ComPtr<IUnknown> p;
    ASSERT_EQ(Logic(logic)->QueryInterface(iid, p.put_void()), S_OK) << kw::GuidToString(iid);
    EXPECT_TRUE(kw::SameObject(p.get(), identity.get())) << kw::GuidToString(iid);
  }
  ComPtr<IUnknown> other;
  // IAppChatView is answered by the panel control but not by the logic, so the two objects cannot
  // be mistaken for each other through a query.
  EXPECT_EQ(Logic(logic)->QueryInterface(IAppChatView::iid, other.put_void()), E_NOINTERFACE);
}

// ---- sizes -------------------------------------------------------------------------------------

TEST_F(DiscussPanelLogicTest, SizesComeFromTheDiscussAioConfiguration) {
  using Call = std::function<HRESULT(IAppChatFramePanelLogic*, SIZE*)>;
  struct Row {
    const char* what;
    Call call;
    SIZE shipped;  // from resources/config/platform.txt
    SIZE own;      // from the record below
  };
  // The flag picks the keys for the minimum size only: TRUE reads the NoSidebar pair, which gives
  // 560 x 520 as shipped and 1 x 2 from the record below, while FALSE reads the HiddenSidebar
  // pair. The default size comes from the same pair for both flags.
  const Row rows[] = {
      {"minimum with side bar: the NoSidebar keys",
       [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetMinSize(TRUE, s); }, {560, 520}, {1, 2}},
      {"minimum with hidden side bar: the HiddenSidebar keys",
       [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetMinSize(FALSE, s); }, {420, 520}, {3, 4}},
      {"default with side bar", [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetDefaultSize(TRUE, s); },
       {680, 600}, {5, 6}},
      {"default whatever the side bar", [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetDefaultSize(FALSE, s); },
       {680, 600}, {5, 6}},
      {"side bar", [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetSidebarDefaultSize(s); }, {180, 600}, {7, 8}},
  };
  // Each key has its own number, so a swapped width and height or a wrong pair of keys shows at
  // once. The group key with 99 must not turn up in any result.
  const ComPtr<IKwData> own = kw::MakeRecord({{u"DiscussMinWidthWithNoSidebar", DWORD(1)},
                                               {u"DiscussMinHeightWithNoSidebar", DWORD(2)},
                                               {u"DiscussMinWidthWithHiddenSidebar", DWORD(3)},
                                               {u"DiscussMinHeightWithHiddenSidebar", DWORD(4)},
                                               {u"DiscussDefaultWidthWithSidebar", DWORD(5)},
                                               {u"DiscussDefaultHeightWithSidebar", DWORD(6)},
                                               {u"SidebarDefaultWidth", DWORD(7)},
                                               {u"SidebarDefaultHeight", DWORD(8)},
                                               {u"GroupMinWidthWithSidebar", DWORD(99)}});
  // One logic serves all rows and lives through the configuration changes below. The test
  // therefore also proves that the sizes are read on each call and not kept from an earlier one.
  auto logic = MakeLogic(ChatFrame::CFChatType_Discuss, kDiscuss);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The row before left the field without a record, while the first check needs the shipped
    // numbers, so each row starts from a reset platform. The reset is followed by a new
    // InstallWorld to have the discussions back.
    kw::SetModuleConfigField(u"platform", u"DiscussAIOCfg", nullptr);
    kw::ResetPlatform();
    ASSERT_TRUE(InstallWorld());

    // 9 x 9 is not an expected answer in any row, so it tells a size that was written from one
    // that was left alone.
    SIZE size{9, 9};
    EXPECT_EQ(row.call(Logic(logic), &size), S_OK);
    EXPECT_EQ(size.cx, row.shipped.cx);
    EXPECT_EQ(size.cy, row.shipped.cy);

    kw::SetModuleConfigField(u"platform", u"DiscussAIOCfg", own.get());
    size = {9, 9};
    EXPECT_EQ(row.call(Logic(logic), &size), S_OK);
    EXPECT_EQ(size.cx, row.own.cx);
    EXPECT_EQ(size.cy, row.own.cy);

    // A record without the keys: 0 x 0.
    kw::SetModuleConfigField(u"platform", u"DiscussAIOCfg", kw::MakeRecord({{u"dwOther", DWORD(9)}}).get());
    size = {9, 9};
    // A record that lacks the keys is still a success and overwrites the 9 x 9 with zeros, so a
    // caller cannot take S_OK to mean a usable size.
    EXPECT_EQ(row.call(Logic(logic), &size), S_OK);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);

    // No record: E_FAIL, the size as it was.
    kw::SetModuleConfigField(u"platform", u"DiscussAIOCfg", nullptr);
    size = {9, 9};
    EXPECT_EQ(row.call(Logic(logic), &size), E_FAIL);
    EXPECT_EQ(size.cx, 9);
    EXPECT_EQ(size.cy, 9);

    // The record is still missing at this point, which alone would give E_FAIL. E_POINTER shows
    // that the null pointer is checked first.
    EXPECT_EQ(row.call(Logic(logic), nullptr), E_POINTER);
    EXPECT_TRUE(kw::chatframe::CallLog("PanelLogic").empty()) << "the host's logic is not asked";
  }
}

TEST_F(DiscussPanelLogicTest, Slot19IsNotImplementedAndSlot20GoesToTheHost) {
  auto logic = MakeLogic(ChatFrame::CFChatType_Discuss, kDiscuss);
  // The empty log shows that this E_NOTIMPL is the logic's own answer and was not fetched from the
  // host.
  EXPECT_EQ(Logic(logic)->OnPanelCreated(), E_NOTIMPL);
  EXPECT_TRUE(kw::chatframe::CallLog().empty());
  EXPECT_EQ(Logic(logic)->SetPanelMode(2), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog(), std::vector<std::string>{"PanelLogic.SetPanelMode(2)"});
}

// ---- title, icons, first size ---------------------------------------------------------------------

TEST_F(DiscussPanelLogicTest, ItemsGetTheDiscussionsNameAndIconAndTheViewItsFirstSize) {
  const std::string icon = R"("platformres:Misc\\basic_discuss_little.ico")";
  // One case of InitChatFrameItems: which chat the logic is made for, what is taken away from it,
  // and the title, result and calls that must follow.
  struct Row {
    const char* what;
    DWORD chatType;
    DWORD uin;
    bool innerMissing;
    bool withView;
    HRESULT result;
    std::string title;
    std::vector<std::string> sizeCalls;  // the call log after the items' own lines
  };
  // The two sizes are asked for first, then the size object is filled, and only then is it handed
  // to the view, which would otherwise receive an object without its size.
  const std::vector<std::string> sent{"PanelLogic.GetSidebarSize()", "PanelLogic.GetFrameSize(1)",
                                      "InitialSize.SetFlag(0)", "InitialSize.SetSize(650x400)",
                                      "PanelCtrl.HandleEventEx(object, 0, 0)"};
  // Only 7001 has a name to show. An empty name (7002), an unknown id (7999) and a group's id all
  // end at the default title; for the group its own name, Hikers, is not used.
  const Row rows[] = {
      {"a named discussion", ChatFrame::CFChatType_Discuss, kDiscuss, false, true, S_OK, "\"Weekend\"", sent},
      {"a discussion without a name", ChatFrame::CFChatType_Discuss, kUnnamedDiscuss, false, true, S_OK,
       "\"Discussion\"", sent},
      {"a discussion the world does not hold", ChatFrame::CFChatType_Discuss, 7999, false, true, S_OK,
       "\"Discussion\"", sent},
      {"a group window", ChatFrame::CFChatType_Group, kGroup, false, true, S_OK, "\"Discussion\"", sent},
      {"a view without the event handler: no first size", ChatFrame::CFChatType_Discuss, kDiscuss, false, false,
       E_FAIL, "\"Weekend\"", {}},
      // Without the host's logic there is neither a type nor a view.
      {"no host logic: the failure, and title and icons still set", ChatFrame::CFChatType_Discuss, kDiscuss, true,
       true, E_FAIL, "\"Discussion\"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    kw::ResetPlatform();
    ASSERT_TRUE(InstallWorld());
    // Must come before MakeLogic, because Init already needs the host's logic as the place for the
    // chat type.
    if (row.innerMissing) FailCreation(IAppChatFramePanelLogic::iid);
    auto logic = MakeLogic(row.chatType, row.uin);
    // The plain panel is a valid element but does not answer the event handler interface. That
    // makes the call end in E_FAIL, although the title and the icons have been set by then.
    ComPtr<IUnknown> view = row.withView ? MakeView() : ComPtr<IUnknown>(kw::vu::CreateElement(IVuPanel::iid, u"plain"));
    ASSERT_TRUE(view);
    Logic(logic)->SetChatView(view.get());
    auto items = MakeItems();
    kw::chatframe::ClearCallLog();

    EXPECT_EQ(Logic(logic)->InitChatFrameItems(items.get()), row.result);
    // This checks the final state of the items, the log below the way there. Both are needed,
    // since the host also handles the items and could leave other values behind if it came last.
    EXPECT_EQ(kw::chatframe::ItemsText(items.get()), "title=" + row.title + " small=" + icon + " large=" + icon);
    std::vector<std::string> expected;
    // The host's logic goes first, so the discussion's icons and title are set on top of whatever
    // it did. Without a host logic this line is missing and the other three stay.
    if (!row.innerMissing) expected.push_back("PanelLogic.InitChatFrameItems(object)");
    expected.push_back("Items.SetLargeIcon(" + icon + ")");
    expected.push_back("Items.SetSmallIcon(" + icon + ")");
    expected.push_back("Items.SetTitle(" + row.title + ")");
    expected.insert(expected.end(), row.sizeCalls.begin(), row.sizeCalls.end());
    EXPECT_EQ(kw::chatframe::CallLog(), expected);
    // The query result is tested because closing is done through IVuElement and the view is held
    // only as IUnknown.
    if (auto element = view.query<IVuElement>()) element->Close();
  }
}

TEST_F(DiscussPanelLogicTest, WithoutTheSizeObjectTheViewIsStillTold) {
  // Only the size object is made to fail here; the host's logic and the view are present.
  FailCreation(IAppChatFrameInitialSize::iid);
  auto logic = MakeLogic(ChatFrame::CFChatType_Discuss, kDiscuss);
  auto view = MakeView();
  Logic(logic)->SetChatView(view.get());
  auto items = MakeItems();
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(Logic(logic)->InitChatFrameItems(items.get()), S_OK);
  const auto panel = kw::chatframe::CallLog("PanelCtrl");
  // The view gets its call with a null object and the result stays S_OK, so a handler of this
  // event has to accept null.
  EXPECT_EQ(panel, std::vector<std::string>{"PanelCtrl.HandleEventEx(null, 0, 0)"});
  EXPECT_TRUE(kw::chatframe::CallLog("InitialSize").empty());
  view.query<IVuElement>()->Close();
}

TEST_F(DiscussPanelLogicTest, NullItemsAreRefusedBeforeAnythingIsDone) {
  auto logic = MakeLogic(ChatFrame::CFChatType_Discuss, kDiscuss);
  EXPECT_EQ(Logic(logic)->InitChatFrameItems(nullptr), E_POINTER);
  // The log holds nothing at all, so the host's logic is not called with null either.
  EXPECT_TRUE(kw::chatframe::CallLog().empty());
}

// ---- sub-logics ------------------------------------------------------------------------------------

TEST_F(DiscussPanelLogicTest, EachSubControlGetsItsLogic) {
  // The calls are the whole log of one AttachLogic, in order, so an additional or missing host
  // call fails the row as well.
  struct Row {
    const char* what;
    IID kind;
    std::vector<std::string> calls;
  };
  // The discussion's own logics are made through the host registry; with no module serving classes
  // here, the registry makes the host's discussion defaults.
  const Row rows[] = {
      {"profile area", IAppChatFrameProfileCtrl::iid,
       {"DiscussProfileLogic.Init(type(7001), 0)",
        "ProfileCtrl.SetLogic(object)"}},
      {"message area", IAppChatMsgCtrl::iid,
       {"DiscussMsgLogic.Init(type(7001), 0)",
        "MsgLogicHelper.SetChatFrameType(type(7001))", "DiscussMsgLogic.SetMsgLogicHelper(object)",
        "MsgCtrl.SetLogic(object)"}},
      {"tool bar: the host's discussion tool bar", IAppChatFrameToolbarCtrl::iid,
       {"DiscussToolbarLogic.Init(type(7001), 0)", "ToolbarCtrl.SetLogic(object)", "DiscussToolbarLogic.SetChatView(\"sub\")", "ToolbarCtrl.CreateToolbar()",
        "DiscussToolbarLogic.Create()"}},
      {"the host's first further control", IAppChatFrameSubCtrlA::iid,
       {"SubLogicA.Init(type(7001), 0)", "SubLogicA.SetMode(0)", "SubCtrlA.SetLogic(object)"}},
      {"the host's second further control", IAppChatFrameSubCtrlB::iid,
       {"SubLogicB.Init(type(7001), 0)", "SubCtrlB.SetLogic(object)"}},
      {"prompt bar: the host's default prompt logic", IAppChatFramePromptCtrl::iid,
       {"PromptLogic.Init(type(7001), 0)", "PromptCtrl.SetLogic(object)"}},
      {"side bar", IAppChatFrameSideBarCtrl::iid,
       {"DiscussSideBarLogic.Init(type(7001), 0)",
        "SideBarCtrl.SetLogic(object)"}},
  };
  // The same panel logic serves all the controls one after the other, as in a window, so a row
  // also shows that the earlier attachments do not disturb it.
  auto logic = MakeLogic(ChatFrame::CFChatType_Discuss, kDiscuss);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto ctrl = kw::vu::CreateElement(row.kind, u"sub");
    ASSERT_TRUE(ctrl);
    kw::chatframe::ClearCallLog();
    EXPECT_EQ(Logic(logic)->AttachLogic(ctrl.get()), S_OK);
    // In each row the sub-logic is initialised with the chat type before the control receives it,
    // so the control never holds a logic without a discussion. The message logic also has its
    // helper by then. The tool bar differs: it gets its logic first, and the view and the creation
    // of the bar follow.
    EXPECT_EQ(kw::chatframe::CallLog(), row.calls);
    ComPtr<IUnknown> attached;
    // Reads the logic back from the control and asks it for its chat type. This proves that the
    // object attached is the one that was initialised, and that it belongs to 7001.
    ASSERT_EQ(ctrl.query<IAppChatFrameCtrl>()->GetLogic(attached.put()), S_OK);
    ComPtr<IUnknown> type;
    attached.query<IAppChatFrameLogic>()->GetChatFrameType(type.put());
    DWORD id = 0;
    ASSERT_TRUE(type.query<IRbDiscussChatFrameType>());
    type.query<IRbDiscussChatFrameType>()->GetUin(&id);
    EXPECT_EQ(id, kDiscuss);
    ctrl->Close();
  }
}

TEST_F(DiscussPanelLogicTest, AttachLogicRefusesWhatItCannotServe) {
  auto logic = MakeLogic(ChatFrame::CFChatType_Discuss, kDiscuss);
  auto plain = kw::vu::CreateElement(IVuPanel::iid, u"panel");
  // A control that is none of the known kinds gets E_NOTIMPL, and so does null, which is not
  // reported as E_POINTER here.
  EXPECT_EQ(Logic(logic)->AttachLogic(plain.get()), E_NOTIMPL);
  EXPECT_EQ(Logic(logic)->AttachLogic(nullptr), E_NOTIMPL);
  EXPECT_TRUE(kw::chatframe::CallLog().empty());

  // The sub-logic cannot be made: E_FAIL and the control keeps no logic.
  FailCreation("{9749CEB3-0BCB-4A04-94F0-9F5FFF2C69D2}"_guid);
  auto side = kw::vu::CreateElement(IAppChatFrameSideBarCtrl::iid, u"side");
  // The failure is tied to one id, so only the side bar's logic is refused and the same panel
  // logic goes on working.
  EXPECT_EQ(Logic(logic)->AttachLogic(side.get()), E_FAIL);
  ComPtr<IUnknown> attached;
  // S_FALSE with no object means that the control was left as it was, and not given a null or
  // half-made logic.
  EXPECT_EQ(side.query<IAppChatFrameCtrl>()->GetLogic(attached.put()), S_FALSE);

  // The tool bar answers S_OK whatever its SetLogic says; here its logic cannot be made.
  FailCreation(IAppDiscussToolbarCtrlLogic::iid);
  auto toolbar = kw::vu::CreateElement(IAppChatFrameToolbarCtrl::iid, u"toolbar");
  // A logic that cannot be made is reported before the tool bar's SetLogic is reached, so E_FAIL
  // comes through here too.
  EXPECT_EQ(Logic(logic)->AttachLogic(toolbar.get()), E_FAIL);
  plain->Close();
  side->Close();
  toolbar->Close();
}

}  // namespace
}  // namespace discuss
