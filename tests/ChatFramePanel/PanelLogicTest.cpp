// The group chat window's panel logic: the window's title and icons, its sizes from the module
// configuration, the rename on group event 3, and the logic it gives each sub-control.
#include <functional>

#include "ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelLogic.h"
#include "Frame/CollectExtensions.h"
#include "PanelTestSupport.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/ModuleConfig.h"
#include "kw/plinth/Perf.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"

namespace panel {
namespace {

using kw::ComPtr;

// The fixture supplies a logic that already has its type, an empty set of items to be filled, and
// a counter for title changes. Tests call the logic through the interface pointer from Logic, and
// read what reached the host's objects from the call log.
class PanelLogicTest : public PanelTest {
 protected:
  // A logic initialised with a group type of uin.
  static ComPtr<CAppGroupChatFramePanelLogic> MakeLogic(DWORD uin) {
    auto logic = kw::MakeObject<CAppGroupChatFramePanelLogic>();
    // Init stores the type from which the logic later takes its group number. The log is cleared
    // afterwards, so a test sees just the calls that it causes itself.
    Logic(logic)->Init(GroupType(uin).get(), 0);
    kw::chatframe::ClearCallLog();
    return logic;
  }
  static IAppChatFramePanelLogic* Logic(const ComPtr<CAppGroupChatFramePanelLogic>& logic) { return logic.get(); }
  static ComPtr<IAppChatFrameItems> MakeItems() {
    ComPtr<IAppChatFrameItems> items;
    kw::chatframe::CreateChatFrameItems(items.put());
    return items;
  }
  static size_t TitleCalls() {
    size_t n = 0;
    // rfind with position 0 can match at the start of the line and nowhere else, so this is a
    // prefix test. A line that merely contains the text further on is not counted.
    for (const auto& line : kw::chatframe::CallLog("Items"))
      if (line.rfind("Items.SetTitle(", 0) == 0) ++n;
    return n;
  }
};

TEST_F(PanelLogicTest, AnswersItsInterfacesWithOneIdentity) {
  auto logic = MakeLogic(kGroup);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(Logic(logic)->QueryInterface(IUnknown::iid, identity.put_void()), S_OK);
  // The first id is the class id of the logic, which doubles as an interface id.
  const IID answered[] = {"{87518BFE-9436-4F7B-ACB0-05E80B50215D}"_guid, IAppChatFramePanelLogic::iid,
                          IAppChatFrameLogic::iid, IAppChatFrameComponent::iid, IProvideClassInfo::iid};
  for (const IID& iid : answered) {
    ComPtr<IUnknown> p;
    ASSERT_EQ(Logic(logic)->QueryInterface(iid, p.put_void()), S_OK) << kw::GuidToString(iid);
    EXPECT_TRUE(kw::SameObject(p.get(), identity.get())) << kw::GuidToString(iid);
  }
  ComPtr<IUnknown> other;
  // A view interface is asked for to show that the logic refuses what it is not.
  EXPECT_EQ(Logic(logic)->QueryInterface(IAppChatView::iid, other.put_void()), E_NOINTERFACE);
}

// ---- sizes -------------------------------------------------------------------------------------

TEST_F(PanelLogicTest, SizesComeFromTheGroupAioConfiguration) {
  using Call = std::function<HRESULT(IAppChatFramePanelLogic*, SIZE*)>;
  // A row pairs one size getter with the size expected from the shipped configuration. Wrapping
  // the getters in one signature lets the same three configuration states be tried on all of them.
  struct Row {
    const char* what;
    Call call;
    SIZE shipped;  // from resources/config/platform.txt
  };
  // The side bar changes the minimum width, 560 against 420, but not the minimum height of 520.
  // The default size is 680 by 600 for either value of the flag.
  const Row rows[] = {
      {"minimum with side bar", [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetMinSize(TRUE, s); }, {560, 520}},
      {"minimum with hidden side bar", [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetMinSize(FALSE, s); },
       {420, 520}},
      {"default with side bar", [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetDefaultSize(TRUE, s); },
       {680, 600}},
      {"default whatever the side bar", [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetDefaultSize(FALSE, s); },
       {680, 600}},
      {"side bar", [](IAppChatFramePanelLogic* l, SIZE* s) { return l->GetSidebarDefaultSize(s); }, {180, 600}},
  };
  // The logic is made once and outlives the resets in the loop. It must therefore read the
  // configuration at the time of the call and not keep sizes from when it was made.
  auto logic = MakeLogic(kGroup);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The previous row ended with the record removed. The reset and the fresh world bring back the
    // shipped values before the first check.
    kw::SetModuleConfigField(u"platform", u"GroupAIOCfg", nullptr);
    kw::ResetPlatform();
    ASSERT_TRUE(InstallWorld());

    // The start value 7 by 7 matches none of the expected sizes, so a getter that leaves the
    // output alone is told apart from one that writes zeros.
    SIZE size{7, 7};
    EXPECT_EQ(row.call(Logic(logic), &size), S_OK);
    EXPECT_EQ(size.cx, row.shipped.cx);
    EXPECT_EQ(size.cy, row.shipped.cy);

    // A record without the keys: 0 x 0.
    kw::SetModuleConfigField(u"platform", u"GroupAIOCfg", kw::MakeRecord({{u"dwOther", DWORD(9)}}).get());
    size = {7, 7};
    EXPECT_EQ(row.call(Logic(logic), &size), S_OK);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);

    // No record: E_FAIL, the size as it was.
    kw::SetModuleConfigField(u"platform", u"GroupAIOCfg", nullptr);
    size = {7, 7};
    EXPECT_EQ(row.call(Logic(logic), &size), E_FAIL);
    EXPECT_EQ(size.cx, 7);
    EXPECT_EQ(size.cy, 7);

    // The record is still missing at this point, which alone would give E_FAIL. E_POINTER shows
    // that the null output is noticed first.
    EXPECT_EQ(row.call(Logic(logic), nullptr), E_POINTER);
    EXPECT_TRUE(kw::chatframe::CallLog("PanelLogic").empty()) << "the host's logic is not asked";
  }
}

TEST_F(PanelLogicTest, LargeConfiguredSizesAreNotClamped) {
  // The whole field is replaced by a record with two keys. An extreme width and height are taken
  // as they stand: 5000 stays 5000 and 1 stays 1, with no limit applied in either direction.
  kw::SetModuleConfigField(u"platform", u"GroupAIOCfg",
                           kw::MakeRecord({{u"GroupMinWidthWithSidebar", DWORD(5000)},
                                           {u"GroupMinHeightWithSidebar", DWORD(1)}})
                               .get());
  auto logic = MakeLogic(kGroup);
  SIZE size{};
  EXPECT_EQ(Logic(logic)->GetMinSize(TRUE, &size), S_OK);
  EXPECT_EQ(size.cx, 5000);
  EXPECT_EQ(size.cy, 1);
}

TEST_F(PanelLogicTest, PanelModeIsNotImplementedAndNotPassedOn) {
  auto logic = MakeLogic(kGroup);
  // The logic answers this call itself. The empty log proves that the host's logic does not hear
  // of it, while OnPanelCreated below is passed on.
  EXPECT_EQ(Logic(logic)->SetPanelMode(1), E_NOTIMPL);
  EXPECT_TRUE(kw::chatframe::CallLog().empty());
  // Its neighbour is the host's.
  EXPECT_EQ(Logic(logic)->OnPanelCreated(), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog(), std::vector<std::string>{"PanelLogic.OnPanelCreated()"});
}

// ---- title, icons, report ------------------------------------------------------------------------

TEST_F(PanelLogicTest, ItemsGetTheGroupsNameAndIconsAndTheWindowIsReported) {
  // A row gives the group number, whether the host's logic can be made, and what must follow: the
  // result, the title with both icons as text, and the reports sent.
  struct Row {
    const char* what;
    DWORD uin;
    bool innerMissing;
    HRESULT result;
    std::string items;
    std::vector<std::string> reports;
  };
  const std::vector<std::string> reported{"035C3ED9-DA58-4F2B-A3F0-4EA22D30C4EB"};
  // A group found in the world gets its name and the Sys3 icons. A group that is not found, or
  // number 0, gets an empty title and the Sys0 icons. The report depends on the number alone: 5999
  // is unknown but still reported, 0 is not.
  const Row rows[] = {
      {"a group", kGroup, false, S_OK,
       R"(title="Hikers" small="sysres:GroupHead\\Sys3_16_L2.png" large="sysres:GroupHead\\Sys3_32.png")", reported},
      {"a group the world does not hold", 5999, false, S_OK,
       R"(title="" small="sysres:GroupHead\\Sys0_16_L0.png" large="sysres:GroupHead\\Sys0_32.png")", reported},
      {"uin 0: title and icons, no report", 0, false, S_OK,
       R"(title="" small="sysres:GroupHead\\Sys0_16_L0.png" large="sysres:GroupHead\\Sys0_32.png")", {}},
      {"no host logic: the failure, and the rest still done", kGroup, true, E_FAIL,
       R"(title="" small="sysres:GroupHead\\Sys0_16_L0.png" large="sysres:GroupHead\\Sys0_32.png")", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    kw::ResetPlatform();
    ASSERT_TRUE(InstallWorld());
    // The mapping has to be in place before MakeLogic, because the host's logic is created
    // together with the module's.
    if (row.innerMissing)
      kw::MapObject(IAppChatFramePanelLogic::iid, [](REFIID, void** out) {
        *out = nullptr;
        return E_FAIL;
      });
    auto reports = RegisterReportExt();
    auto logic = MakeLogic(row.uin);
    auto items = MakeItems();
    // In the last row the host's logic is missing, so E_FAIL is returned but the title and icons
    // are still set. Its number 5001 is lost with the type, which is why that row expects the
    // icons of group 0 and no report.
    EXPECT_EQ(Logic(logic)->InitChatFrameItems(items.get()), row.result);
    // Without the host's logic there is no type either, so the group is 0.
    EXPECT_EQ(kw::chatframe::ItemsText(items.get()), row.items);
    EXPECT_EQ(reports->reports, row.reports);
    if (!row.innerMissing) {
      // The call is passed to the host's logic once, and that logic is the one which stores the
      // items for GetChatFrameItems.
      EXPECT_EQ(kw::chatframe::CallLog("PanelLogic"), std::vector<std::string>{"PanelLogic.InitChatFrameItems(object)"});
      ComPtr<IAppChatFrameItems> held;
      EXPECT_EQ(Logic(logic)->GetChatFrameItems(held.put()), S_OK);
      EXPECT_EQ(held.get(), items.get()) << "the host's logic keeps the items";
    }
  }
}

TEST_F(PanelLogicTest, TheReportIsTimedUnderItsCallText) {
  auto reports = RegisterReportExt();
  auto logic = MakeLogic(kGroup);
  // Entries from making the logic are dropped here, so the two that remain belong to the report
  // call.
  kw::Perfs().Clear();
  ASSERT_EQ(Logic(logic)->InitChatFrameItems(MakeItems().get()), S_OK);
  const auto perfs = kw::Perfs().Entries();
  ASSERT_EQ(perfs.size(), 2u);
  // The recorded name holds the call as source text, including the L prefix and the quotes around
  // the id, hence the escapes.
  const std::u16string name = u"*.ExtPt-CallExten<OnReport(L\"035C3ED9-DA58-4F2B-A3F0-4EA22D30C4EB\")>";
  EXPECT_EQ(perfs[0].name.View(), name + u".Begin");
  EXPECT_EQ(perfs[1].name.View(), name + u".End");
  for (const auto& perf : perfs) {
    EXPECT_EQ(perf.file.View(), u"App/Tessel/ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelLogic");
    EXPECT_EQ(perf.line, 51);
    EXPECT_EQ(perf.level, 2);
    EXPECT_EQ(perf.function.View(), u"CAppGroupChatFramePanelLogic::InitChatFrameItems");
  }
}

TEST_F(PanelLogicTest, NullItemsAreRefusedBeforeAnythingIsDone) {
  auto reports = RegisterReportExt();
  auto logic = MakeLogic(kGroup);
  // The null check comes before the three effects a normal call has: the call to the host's logic,
  // the report, and the registration for group events. None of them may be left half done.
  EXPECT_EQ(Logic(logic)->InitChatFrameItems(nullptr), E_POINTER);
  EXPECT_TRUE(kw::chatframe::CallLog().empty());
  EXPECT_TRUE(reports->reports.empty());
  EXPECT_TRUE(kw::GetRegistrations(IKwGroupEvent::iid).empty());
}

// ---- group events ----------------------------------------------------------------------------------

TEST_F(PanelLogicTest, GroupEventsRenameOnlyTheOwnGroupsWindow) {
  // The result tells whether the event was for this group, and the title tells whether it was
  // acted on.
  struct Row {
    const char* what;
    DWORD eventId;
    DWORD groupUin;
    HRESULT result;
    const char* title;  // after the event
  };
  // The group is compared before the event id: another group gives E_FAIL for event 3 and for
  // event 10 alike. For the own group the answer is S_OK, but just event 3 changes the title.
  const Row rows[] = {
      {"the own group's information changed", 3, kGroup, S_OK, "Hikers and friends"},
      {"another group", 3, kOtherGroup, E_FAIL, "Hikers"},
      {"another event of the own group", 2, kGroup, S_OK, "Hikers"},
      {"another event of another group", 10, kOtherGroup, E_FAIL, "Hikers"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The world is put back to the name "Hikers", since the previous row left it renamed.
    ASSERT_TRUE(InstallWorld());
    auto logic = MakeLogic(kGroup);
    auto items = MakeItems();
    ASSERT_EQ(Logic(logic)->InitChatFrameItems(items.get()), S_OK);
    // The new name is in the world before the event arrives, but the window still shows the old
    // one. A title that changes can therefore only come from the handling of the event.
    ASSERT_TRUE(InstallWorld(u"Hikers and friends"));
    EXPECT_EQ(logic->OnGroupEvent(row.eventId, row.groupUin, nullptr), row.result);
    EXPECT_NE(kw::chatframe::ItemsText(items.get()).find(std::string("title=\"") + row.title + "\""), std::string::npos)
        << kw::chatframe::ItemsText(items.get());
  }
}

TEST_F(PanelLogicTest, AGroupEventBeforeTheItemsFails) {
  auto logic = MakeLogic(kGroup);
  // Event 3 needs items to write the title to, so it fails before InitChatFrameItems. Event 2 has
  // nothing to write and succeeds without them.
  EXPECT_EQ(logic->OnGroupEvent(3, kGroup, nullptr), E_FAIL);
  EXPECT_EQ(logic->OnGroupEvent(2, kGroup, nullptr), S_OK);
}

TEST_F(PanelLogicTest, TheGroupEventSinkIsRegisteredOnceAndGoesWithTheLogic) {
  auto logic = MakeLogic(kGroup);
  auto items = MakeItems();
  ASSERT_EQ(Logic(logic)->InitChatFrameItems(items.get()), S_OK);
  // The second call must not add another registration, otherwise one event would set the title
  // twice.
  ASSERT_EQ(Logic(logic)->InitChatFrameItems(items.get()), S_OK);
  ASSERT_EQ(kw::GetRegistrations(IKwGroupEvent::iid).size(), 1u);

  // Through the platform, as the group service fires it.
  kw::chatframe::ClearCallLog();
  // The sinks are held here as references of their own, so the adapter stays alive after the logic
  // is gone. The late call further down depends on that.
  auto sinks = kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL);
  ASSERT_EQ(sinks.size(), 1u);
  EXPECT_EQ(sinks[0]->OnGroupEvent(3, kGroup, nullptr), S_OK);
  EXPECT_EQ(TitleCalls(), 1u);

  // This drops the last reference to the logic. Its end must remove the registration, or the
  // platform would go on sending events to it.
  logic.reset();
  EXPECT_TRUE(kw::GetRegistrations(IKwGroupEvent::iid).empty());
  // The platform may still hold the adapter: a late call reaches nothing.
  sinks[0]->OnGroupEvent(3, kGroup, nullptr);
  // The count is still 1, the title set by the event before the logic went.
  EXPECT_EQ(TitleCalls(), 1u);
}

// ---- sub-logics ------------------------------------------------------------------------------------

// The ids of the table, each made as the host's default object of its kind, so that these tests see
// this logic's calls whichever sub-logic classes the module serves.
void MapSubLogicsToHostDefaults() {
  // On the left is the id that the panel logic asks for, on the right the host interface whose
  // default object is returned in its place. The host objects write their calls to the log, which
  // the tests below compare.
  const std::pair<GUID, IID> rows[] = {
      {"{43D2949F-B086-43AF-A331-67B6833A3CC0}"_guid, IAppGroupProfileCtrlLogic::iid},
      {"{40F547C7-CB0F-4D94-9CD3-63EC719927BF}"_guid, IAppGroupChatMsgLogic::iid},
      {"{0F9BFE15-D838-40E6-8AED-F1748F229CC5}"_guid, IAppGroupToolbarCtrlLogic::iid},
      {"{9066095E-5596-44F7-990A-936D99018EC9}"_guid, IAppGroupChatFramePromptCtrlLogic::iid},
      {"{DAA18A47-3553-4447-8834-5DC1705DF30A}"_guid, IAppGroupSideBarLogic::iid},
  };
  for (const auto& [id, host] : rows) {
    // The mapped function is called long after this loop has ended, so it must own a copy of the
    // id. A structured binding cannot be captured directly by a lambda in C++17 either.
    const IID hostId = host;
    kw::MapObject(id, [hostId](REFIID, void** out) { return kw::GetHostCore()->CreateObject(hostId, hostId, out); });
  }
}

// Makes the creation of id fail from now on. The output is set to null as COM requires, so the
// caller cannot pick up a stale pointer.
void FailCreation(REFGUID id) {
  kw::MapObject(id, [](REFIID, void** out) {
    *out = nullptr;
    return E_FAIL;
  });
}

// A sub-control that is both a profile area and a message area.
class CProfileAndMsgCtrl : public kw::vu::CVuElementImpl<IAppChatFrameProfileCtrl, IAppChatMsgCtrl> {
 public:
  CProfileAndMsgCtrl() : CVuElementImpl("ProfileAndMsgCtrl") {}
  HRESULT SetLogic(IUnknown* logic) override {
    // The smart pointer takes a reference of its own, so the logic lives at least as long as the
    // control holds it.
    logic_ = logic;
    return S_OK;
  }
  HRESULT GetLogic(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = logic_.get();
    // The caller receives its own reference and must release it. When no logic is set the output
    // is null and the answer is S_FALSE, which is a success code, so the two cases differ in the
    // exact value.
    if (*out) (*out)->AddRef();
    return logic_ ? S_OK : S_FALSE;
  }
  HRESULT GetMsgView(IUnknown** out) override { return None(out); }
  HRESULT GetQuickbarElement(IUnknown** out) override { return None(out); }
  HRESULT GetQuickbarChatFrameType(IUnknown** out) override { return None(out); }
  HRESULT SetQuickbarDuml(BSTR) override { return S_OK; }
  // Public so that a test can look at the attached logic without going through GetLogic.
  ComPtr<IUnknown> logic_;

 private:
  // A shared answer for the getters that have nothing to give: the output is cleared if there is
  // one, and S_FALSE is returned.
  static HRESULT None(IUnknown** out) {
    if (out) *out = nullptr;
    return S_FALSE;
  }
};

TEST_F(PanelLogicTest, EachSubControlGetsItsLogic) {
  // A row names a kind of sub-control and the full list of calls, in order, that attaching a logic
  // to it must cause.
  struct Row {
    const char* what;
    IID kind;
    std::vector<std::string> calls;  // after the logic's own creation
  };
  // Init with the window's type comes first in each row, so the logic knows its group before the
  // control sees it. For the message area the helper also gets the type and is handed to the logic
  // before SetLogic. For the tool bar the order is reversed after SetLogic: the view is set, the
  // bar is created, and the logic's Create comes last.
  const Row rows[] = {
      {"profile area", IAppChatFrameProfileCtrl::iid,
       {"ProfileLogic.Init(type(5001), 0)", "ProfileCtrl.SetLogic(object)"}},
      {"message area", IAppChatMsgCtrl::iid,
       {"MsgLogic.Init(type(5001), 0)", "MsgLogicHelper.SetChatFrameType(type(5001))",
        "MsgLogic.SetMsgLogicHelper(object)", "MsgCtrl.SetLogic(object)"}},
      {"tool bar", IAppChatFrameToolbarCtrl::iid,
       {"ToolbarLogic.Init(type(5001), 0)", "ToolbarCtrl.SetLogic(object)", "ToolbarLogic.SetChatView(\"sub\")", "ToolbarCtrl.CreateToolbar()",
        "ToolbarLogic.Create()"}},
      {"the host's first further control", IAppChatFrameSubCtrlA::iid,
       {"SubLogicA.Init(type(5001), 0)", "SubLogicA.SetMode(0)", "SubCtrlA.SetLogic(object)"}},
      {"the host's second further control", IAppChatFrameSubCtrlB::iid,
       {"SubLogicB.Init(type(5001), 0)", "SubCtrlB.SetLogic(object)"}},
      {"prompt bar", IAppChatFramePromptCtrl::iid,
       {"PromptLogic.Init(type(5001), 0)", "PromptCtrl.SetLogic(object)"}},
      {"side bar", IAppChatFrameSideBarCtrl::iid,
       {"SideBarLogic.Init(type(5001), 0)", "SideBarCtrl.SetLogic(object)"}},
  };
  MapSubLogicsToHostDefaults();
  auto logic = MakeLogic(kGroup);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh element is made per row, and the log is cleared after that so its creation cannot
    // disturb the comparison.
    auto ctrl = kw::vu::CreateElement(row.kind, u"sub");
    ASSERT_TRUE(ctrl);
    kw::chatframe::ClearCallLog();
    EXPECT_EQ(Logic(logic)->AttachLogic(ctrl.get()), S_OK);
    EXPECT_EQ(kw::chatframe::CallLog(), row.calls);
    // The control holds the logic, which knows the window's type.
    ComPtr<IAppChatFrameCtrl> asCtrl = ctrl.query<IAppChatFrameCtrl>();
    ComPtr<IUnknown> attached;
    ASSERT_EQ(asCtrl->GetLogic(attached.put()), S_OK);
    ComPtr<IUnknown> type;
    // The group number is read back by way of the control, its logic and the type. It proves that
    // the attached logic is the one that was initialised with 5001, and not just any object.
    attached.query<IAppChatFrameLogic>()->GetChatFrameType(type.put());
    DWORD uin = 0;
    type.query<IRbGroupChatFrameType>()->GetUin(&uin);
    EXPECT_EQ(uin, kGroup);
    ctrl->Close();
  }
}

// A sub-control whose SetLogic refuses; the tool bar kind also records its CreateToolbar call.
template <class Ctrl>
class CRefusingCtrl : public kw::vu::CVuElementImpl<Ctrl> {
 public:
  CRefusingCtrl() : kw::vu::CVuElementImpl<Ctrl>("RefusingCtrl") {}
  // The code is one that the other failures in these tests do not use, so seeing it as the result
  // shows that it came from here.
  HRESULT SetLogic(IUnknown*) override { return E_ACCESSDENIED; }
  HRESULT GetLogic(IUnknown** out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  // Stays 0 unless a derived class counts in it, as the tool bar kind does.
  int created = 0;
};

class CRefusingToolbarCtrl : public CRefusingCtrl<IAppChatFrameToolbarCtrl> {
 public:
  HRESULT CreateToolbar() override {
    ++created;
    // Creation fails as well, so the S_OK expected from attaching a tool bar has to hold against
    // two failures at once.
    return E_FAIL;
  }
};

TEST_F(PanelLogicTest, TheControlsAnswerToSetLogicIsTheResultButTheToolBarsIsAlwaysSOk) {
  MapSubLogicsToHostDefaults();
  auto logic = MakeLogic(kGroup);
  auto toolbar = kw::MakeObject<CRefusingToolbarCtrl>();
  // The object is passed as the interface of its kind; the logic finds out by itself what sort of
  // control it has been given.
  EXPECT_EQ(Logic(logic)->AttachLogic(static_cast<IAppChatFrameToolbarCtrl*>(toolbar.get())), S_OK);
  EXPECT_EQ(toolbar->created, 1) << "the tool bar is made after SetLogic, whatever it answered";
  auto prompt = kw::MakeObject<CRefusingCtrl<IAppChatFramePromptCtrl>>();
  // For the prompt bar the answer of SetLogic is handed back unchanged.
  EXPECT_EQ(Logic(logic)->AttachLogic(static_cast<IAppChatFramePromptCtrl*>(prompt.get())), E_ACCESSDENIED);
  static_cast<IAppChatFrameToolbarCtrl*>(toolbar.get())->Close();
  static_cast<IAppChatFramePromptCtrl*>(prompt.get())->Close();
}

TEST_F(PanelLogicTest, AttachLogicRefusesWhatItCannotServe) {
  MapSubLogicsToHostDefaults();
  auto logic = MakeLogic(kGroup);
  auto plain = kw::vu::CreateElement(IVuPanel::iid, u"panel");
  // A panel is an element but none of the known kinds, and it is treated like a null control:
  // E_NOTIMPL, with no sub-logic made and nothing logged.
  EXPECT_EQ(Logic(logic)->AttachLogic(plain.get()), E_NOTIMPL);
  EXPECT_EQ(Logic(logic)->AttachLogic(nullptr), E_NOTIMPL);
  EXPECT_TRUE(kw::chatframe::CallLog().empty());

  // The sub-logic cannot be made: E_FAIL and the control keeps no logic.
  FailCreation("{DAA18A47-3553-4447-8834-5DC1705DF30A}"_guid);
  auto side = kw::vu::CreateElement(IAppChatFrameSideBarCtrl::iid, u"side");
  EXPECT_EQ(Logic(logic)->AttachLogic(side.get()), E_FAIL);
  ComPtr<IUnknown> attached;
  // S_FALSE means that SetLogic was not called with a logic, so the control is in the state it had
  // before.
  EXPECT_EQ(side.query<IAppChatFrameCtrl>()->GetLogic(attached.put()), S_FALSE);

  // The message area's helper cannot be made: the logic is still attached, without one.
  FailCreation(IAppChatMsgLogicHelper::iid);
  auto msg = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"msg");
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(Logic(logic)->AttachLogic(msg.get()), S_OK);
  // Compared with the full list for a message area, the two helper lines are missing and the rest
  // keeps its order. The helper is optional, the logic is not.
  EXPECT_EQ(kw::chatframe::CallLog(),
            (std::vector<std::string>{"MsgLogic.Init(type(5001), 0)", "MsgCtrl.SetLogic(object)"}));
  plain->Close();
  side->Close();
  msg->Close();
}

TEST_F(PanelLogicTest, AControlThatIsBothProfileAndMessageAreaGetsTheProfileLogic) {
  MapSubLogicsToHostDefaults();
  auto logic = MakeLogic(kGroup);
  auto both = kw::MakeObject<CProfileAndMsgCtrl>();
  EXPECT_EQ(Logic(logic)->AttachLogic(static_cast<IAppChatFrameProfileCtrl*>(both.get())), S_OK);
  // The control here writes nothing to the log, so the single line is the Init of the profile
  // logic. A message logic would have added a line of its own, which shows that the search for a
  // kind stops at the first match.
  EXPECT_EQ(kw::chatframe::CallLog(), std::vector<std::string>{"ProfileLogic.Init(type(5001), 0)"});
  ASSERT_TRUE(both->logic_);
  EXPECT_TRUE(both->logic_.query<IAppGroupProfileCtrlLogic>());
  EXPECT_FALSE(both->logic_.query<IAppChatMsgLogic>());
  static_cast<IAppChatFrameProfileCtrl*>(both.get())->Close();
}

TEST_F(PanelLogicTest, ALogicWithoutATypeInitsItsSubLogicsWithNone) {
  MapSubLogicsToHostDefaults();
  // Init is left out, so the logic has no type to hand on. Attaching still works, and the
  // sub-logic is initialised with null instead of being skipped.
  auto logic = kw::MakeObject<CAppGroupChatFramePanelLogic>();
  auto prompt = kw::vu::CreateElement(IAppChatFramePromptCtrl::iid, u"prompt");
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(Logic(logic)->AttachLogic(prompt.get()), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog(),
            (std::vector<std::string>{"PromptLogic.Init(null, 0)", "PromptCtrl.SetLogic(object)"}));
  prompt->Close();
}

}  // namespace
}  // namespace panel
