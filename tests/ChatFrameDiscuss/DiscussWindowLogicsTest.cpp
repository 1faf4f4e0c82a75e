// The discussion window's message area, side bar and profile logics: the behaviour and link
// tables, the security tip, the quick bar, the member menu, temporary chats and the rename paths.
#include <optional>

#include "ChatFrame/Discuss/AppDiscussChatMsgLogic.h"
#include "ChatFrame/Discuss/AppDiscussSidebarLogic.h"
#include "ChatFrame/Discuss/Profile/AppDiscussProfileLogic.h"
#include "ChatFrame/Group/MsgCtrl/AppGroupChatMsgLogic.h"
#include "DiscussTestSupport.h"
#include "Frame/BundleString.h"
#include "kw/basalt/DiscussName.h"
#include "kw/basalt/DiscussService.h"
#include "kw/core/DataReportExt.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/DataReportCount.h"
#include "kw/rbutil/Misc.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/trellis/ContactSession.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "support/ChatWorld.h"
#include "support/ReportRecorder.h"

namespace discuss {
namespace {

using kw::ComPtr;

// Checks the message, side bar and profile logics of an open discussion window. A test makes one
// of them with the matching Make method, which also clears the call log and the journal, then
// calls it and reads what it left behind: host calls in the log, menus, refreshes and title events
// in the journal, and renames, counters and message boxes in the services' own lists. Renames have
// two halves, the sending and the later answer, and the tests play the service by completing the
// pending request themselves. This id is outside the discussion, whose members are 10001 and
// 10002.
constexpr DWORD kStranger = 10003;

// Counts only journal lines that begin with "track". The menu writes other lines too, such as the
// one with its parameters, and these must not count as another menu.
size_t MenusShown() {
  size_t n = 0;
  for (const auto& line : kw::JournalLines("memmenu")) n += line.rfind("track", 0) == 0;
  return n;
}

// Picks the events numbered 188 that reached the view, which carry the title text. They are
// journalled only because the fixture has opened the window.
std::vector<std::string> TitleEvents() {
  std::vector<std::string> out;
  for (const auto& line : kw::JournalLines("chatframe.event"))
    if (line.rfind("view 188", 0) == 0) out.push_back(line);
  return out;
}

using fakes::RecordingReportExt;

// The three logics made for a window of kDiscuss (or another id), with the window open so that
// its title events reach the host's view.
class DiscussLogicsTest : public DiscussTest {
 protected:
  // The component has to be started before the window can be opened. Both need the world that the
  // base fixture installs, so its SetUp runs first.
  void SetUp() override {
    DiscussTest::SetUp();
    ASSERT_EQ(chatworld::StartChatFrameComponent(), S_OK);
    ASSERT_EQ(kw::chat::OpenChatWindow(ChatFrame::CFChatType_Discuss, kDiscuss), S_OK);
  }
  // The logics and the view are released before the base fixture resets the platform, so they do
  // not outlive the host objects they use.
  void TearDown() override {
    msg = nullptr;
    sidebar = nullptr;
    profile = nullptr;
    view = nullptr;
    DiscussTest::TearDown();
  }

  // Init gives the logic its discussion and the view follows. Clearing comes last, so that the
  // setup leaves no lines for a test to trip over.
  void MakeMsg(DWORD id = kDiscuss) {
    msg = kw::MakeObject<CAppDiscussChatMsgLogic>();
    Msg()->Init(ChatType(ChatFrame::CFChatType_Discuss, id).get(), 0);
    view = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"MsgCtrl");
    Msg()->SetChatView(view.get());
    kw::chatframe::ClearCallLog();
    kw::JournalClear();
  }
  void MakeSidebar(DWORD id = kDiscuss) {
    sidebar = kw::MakeObject<CAppDiscussSidebarLogic>();
    Sidebar()->Init(ChatType(ChatFrame::CFChatType_Discuss, id).get(), 0);
    kw::chatframe::ClearCallLog();
    kw::JournalClear();
  }
  void MakeProfile(DWORD id = kDiscuss) {
    profile = kw::MakeObject<CAppDiscussProfileLogic>();
    Profile()->Init(ChatType(ChatFrame::CFChatType_Discuss, id).get(), 0);
    kw::chatframe::ClearCallLog();
    kw::JournalClear();
  }
  // The cast goes through the discussion interface, which picks one path to the base interface in
  // a class that has several.
  IAppChatMsgLogic* Msg() { return static_cast<IAppDiscussChatMsgLogic*>(msg.get()); }
  IAppDiscussSideBarLogic* Sidebar() { return static_cast<IAppDiscussSideBarLogic*>(sidebar.get()); }
  IAppDiscussProfileCtrlLogic* Profile() { return static_cast<IAppDiscussProfileCtrlLogic*>(profile.get()); }

  // The text is freed when this returns, so the profile logic must not keep the pointer for the
  // answer that comes later. A null result is passed on as it is.
  HRESULT Rename(std::u16string_view name, LONG* result) {
    CKwBSTR text(name);
    return Profile()->ModifyDiscussName(text, result);
  }

  ComPtr<CAppDiscussChatMsgLogic> msg;
  ComPtr<CAppDiscussSidebarLogic> sidebar;
  ComPtr<CAppDiscussProfileLogic> profile;
  ComPtr<IVuElement> view;
};

// ---- message area ----------------------------------------------------------------------------

TEST_F(DiscussLogicsTest, MessageBehaviourTable) {
  struct Row {
    const char16_t* route;
    const char16_t* key;
    const char16_t* flag;
    HRESULT hr;
    BOOL decided;
    bool toHost;
  };
  // Sound is switched off for every discussion, not just this one: 7002 also gets 0. Only disposal
  // looks at the key, which is compared as text, so "07001" is not 7001 and the host is not asked.
  // Route and flag are case-sensitive, and whatever does not match ends at S_FALSE with 1.
  const Row rows[] = {
      {u"discuss", u"7001", u"bMsgBehavior_PlaySound", S_FALSE, 0, false},
      {u"discuss", u"7002", u"bMsgBehavior_PlaySound", S_FALSE, 0, false},
      {u"discuss", u"7001", u"bMsgBehavior_ShowTip", S_FALSE, 1, false},
      // The own discussion's disposal is the host's: its default answers S_OK with 1.
      {u"discuss", u"7001", u"bMsgBehavior_Dispose", S_OK, 1, true},
      {u"discuss", u"7002", u"bMsgBehavior_Dispose", S_FALSE, 1, false},
      {u"discuss", u"07001", u"bMsgBehavior_Dispose", S_FALSE, 1, false},
      {u"Discuss", u"7001", u"bMsgBehavior_PlaySound", S_FALSE, 1, false},
      {u"Discuss", u"7001", u"bMsgBehavior_Dispose", S_FALSE, 1, false},
      {u"group", u"5001", u"bMsgBehavior_PlaySound", S_FALSE, 1, false},
      {u"discuss", u"7001", u"bmsgbehavior_playsound", S_FALSE, 1, false},
  };
  MakeMsg();
  for (const Row& row : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row.route) + " " + Util::Convert::WSToUtf8(row.key) + " " +
                 Util::Convert::WSToUtf8(row.flag));
    kw::chatframe::ClearCallLog();
    CKwBSTR route(row.route), subtype(u"sub"), key(row.key), flag(row.flag);
    // 7 is neither of the possible answers, so a row passes only if the logic has really written
    // its decision.
    BOOL decided = 7;
    EXPECT_EQ(Msg()->GetMsgBehavior(route, subtype, key, flag, &decided, nullptr), row.hr);
    EXPECT_EQ(decided, row.decided);
    EXPECT_EQ(kw::chatframe::CallLog("DiscussMsgLogic").size(), row.toHost ? 1u : 0u);
  }
  CKwBSTR route(u"discuss"), key(u"7001"), flag(u"bMsgBehavior_ShowTip");
  // Without a place for the decision the call fails, even for a route and flag that the table
  // above answers.
  EXPECT_EQ(Msg()->GetMsgBehavior(route, nullptr, key, flag, nullptr, nullptr), E_POINTER);
}

TEST_F(DiscussLogicsTest, MemberLinksOpenTheDiscussionMemberMenu) {
  struct Row {
    const char* what;
    GUID link;
    DWORD msg;
    std::optional<std::u16string> key;
    size_t menus;
    bool toHost;
  };
  const GUID member = LinkClickData::kLinkMemberName;
  // The host sees a click only when the link or the message is a different one. A member link with
  // 0x202 is used up here even if its key is bad: no menu, and nothing passed on either. The whole
  // key must be a number, so "10002x" is refused although it begins with a member's id.
  const Row rows[] = {
      {"a member", member, 0x202, u"10002", 1, false},
      {"another kind of click", member, 0x201, u"10002", 0, true},
      {"another link", LinkClickData::kLinkGroupSpaceMsg, 0x202, u"10002", 0, true},
      {"no item", member, 0x202, std::nullopt, 0, false},
      {"no member of this discussion", member, 0x202, u"10003", 0, false},
      {"no uin", member, 0x202, u"bob", 0, false},
      {"too small for a uin", member, 0x202, u"9999", 0, false},
      // Not a uin text, though its digits name a member.
      {"a member's uin with a tail", member, 0x202, u"10002x", 0, false},
  };
  MakeMsg();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    kw::JournalClear();
    kw::chatframe::ClearCallLog();
    ComPtr<IKwData> link = kw::MakeRecord({{u"dwMsg", row.msg}});
    link->SetGuid(u"guidLink", row.link);
    // Without a key the whole item is left out, not just the key within it.
    if (row.key) link->SetInterface(u"pIDataInfo", kw::MakeRecord({{u"key", *row.key}}).get());
    // The answer is S_OK in every row, so only the menu count and the host's log tell the cases
    // apart.
    EXPECT_EQ(Msg()->OnClickLink(link.get()), S_OK);
    EXPECT_EQ(MenusShown(), row.menus);
    EXPECT_EQ(kw::chatframe::CallLog("DiscussMsgLogic").size(), row.toHost ? 1u : 0u);
  }
  EXPECT_EQ(Msg()->OnClickLink(nullptr), E_INVALIDARG);
}

TEST_F(DiscussLogicsTest, TheMenuIsTheDiscussionMemberMenu) {
  MakeMsg();
  ComPtr<IKwData> link = kw::MakeRecord({{u"dwMsg", DWORD(0x202)}});
  link->SetGuid(u"guidLink", LinkClickData::kLinkMemberName);
  link->SetInterface(u"pIDataInfo", kw::MakeRecord({{u"key", u"10002"}}).get());
  ASSERT_EQ(Msg()->OnClickLink(link.get()), S_OK);
  const auto lines = kw::JournalLines("memmenu");
  ASSERT_FALSE(lines.empty());
  // The discussion's id goes into discussId and the group id stays 0; the menu is not to treat
  // 7001 as a group. Removing the member is switched off.
  EXPECT_NE(lines[0].find("uin:10002, gid:0, discuss:1, discussId:7001, removeEnable:0"), std::string::npos)
      << lines[0];
}

TEST_F(DiscussLogicsTest, SecurityTipIsTheDiscussText) {
  struct Row {
    const char* what;
    const char* document;  // null: no item
    HRESULT hr;
    const char16_t* text;
  };
  // The first record whose type is exactly "Discuss" wins, so the answer is "d" and not "second".
  // The lower-case type does not match, and a broken document is treated like a missing one.
  const Row rows[] = {
      {"the Discuss record", "<Cfg><ChatFrameCfg><SecurityTips><Text type=\"Group\" text=\"g\"/>"
                             "<Text type=\"Discuss\" text=\"d\"/><Text type=\"Discuss\" text=\"second\"/>"
                             "</SecurityTips></ChatFrameCfg></Cfg>", S_OK, u"d"},
      {"only another case", "<Cfg><ChatFrameCfg><SecurityTips><Text type=\"discuss\" text=\"x\"/></SecurityTips>"
                            "</ChatFrameCfg></Cfg>", E_NOTIMPL, nullptr},
      {"no tips step", "<Cfg><ChatFrameCfg/></Cfg>", E_NOTIMPL, nullptr},
      {"not well-formed", "<Cfg><ChatFrameCfg>", E_NOTIMPL, nullptr},
      {"no item", nullptr, E_NOTIMPL, nullptr},
  };
  MakeMsg();
  // Each row sets or removes the item, so nothing is left over from the row before. The logic is
  // the same one throughout, which shows that the text is looked up on each call.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.document)
      kw::SetCommonServerConfigItem(7, 18, row.document);
    else
      kw::RemoveCommonServerConfigItem(7, 18);
    // Starts as null, so the failing rows also prove that no string is handed out with E_NOTIMPL.
    // SysFreeString accepts null, so one call frees in both cases.
    BSTR text = nullptr;
    EXPECT_EQ(Msg()->GetSecurityTips(&text), row.hr);
    if (row.text)
      EXPECT_EQ(kw::BstrView(text), std::u16string_view(row.text));
    else
      EXPECT_EQ(text, nullptr);
    SysFreeString(text);
  }
  EXPECT_EQ(Msg()->GetSecurityTips(nullptr), E_POINTER);
}

TEST_F(DiscussLogicsTest, QuickbarIsTheDiscussionOne) {
  MakeMsg();
  EXPECT_EQ(Msg()->InitQuickbar(), S_OK);
  const auto ctrlCalls = kw::chatframe::CallLog("MsgCtrl");
  ASSERT_FALSE(ctrlCalls.empty());
  // The first call to the control must name the discussion's quick bar markup.
  EXPECT_NE(ctrlCalls[0].find("Quickbar.xml|Quickbar_Discuss"), std::string::npos) << ctrlCalls[0];
  const auto quickbar = kw::chatframe::CallLog("DiscussQuickbarLogic");
  ASSERT_EQ(quickbar.size(), 1u);
  EXPECT_EQ(quickbar[0].rfind("DiscussQuickbarLogic.Init(", 0), 0u) << quickbar[0];
  // The host's message logic is only handed the finished quick bar logic; it takes no other part
  // in the setup.
  EXPECT_EQ(kw::chatframe::CallLog("DiscussMsgLogic"), std::vector<std::string>{"DiscussMsgLogic.SetQuickbarLogic(object)"});

  Msg()->SetChatView(nullptr);
  kw::chatframe::ClearCallLog();
  // Without a view there is no control to load the markup into. The call fails before the host's
  // logic is given a quick bar logic.
  EXPECT_EQ(Msg()->InitQuickbar(), E_FAIL);
  EXPECT_TRUE(kw::chatframe::CallLog("DiscussMsgLogic").empty());
}

// ---- side bar ------------------------------------------------------------------------------------

TEST_F(DiscussLogicsTest, CreatingTheSideBarRefreshesTheDiscussion) {
  MakeSidebar();
  EXPECT_EQ(Sidebar()->Create(nullptr, 0), S_OK);
  EXPECT_EQ(kw::JournalLines("discuss.refresh"), std::vector<std::string>{"7001 0"});
  EXPECT_EQ(kw::JournalLines("discuss.update"), std::vector<std::string>{"7001"});

  // A discussion the service does not know: no refresh, the inner's answer still stands.
  MakeSidebar(7009);
  // MakeSidebar has cleared the journal, so an empty list here means that there was no refresh for
  // 7009, not that the earlier one was overlooked.
  EXPECT_EQ(Sidebar()->Create(nullptr, 0), S_OK);
  EXPECT_TRUE(kw::JournalLines("discuss.refresh").empty());

  FailCreation(IAppDiscussSideBarLogic::iid);
  MakeSidebar();
  // The inner side bar comes first: if it cannot be made, its failure is returned and the
  // discussion is not refreshed, although the service knows 7001.
  EXPECT_EQ(Sidebar()->Create(nullptr, 0), E_FAIL);
  EXPECT_TRUE(kw::JournalLines("discuss.refresh").empty());
}

TEST_F(DiscussLogicsTest, MemberMenuNeedsAMemberOfThisDiscussion) {
  MakeSidebar();
  EXPECT_EQ(Sidebar()->OnMemberMenu(0), E_INVALIDARG);
  EXPECT_EQ(MenusShown(), 0u);
  // 10003 is a real number for a uin but not a member. The check is made against the discussion's
  // members and not just for zero.
  EXPECT_EQ(Sidebar()->OnMemberMenu(kStranger), E_INVALIDARG);
  EXPECT_EQ(MenusShown(), 0u);
  EXPECT_EQ(Sidebar()->OnMemberMenu(10002), S_OK);
  EXPECT_EQ(MenusShown(), 1u);
}

TEST_F(DiscussLogicsTest, DoubleClickOpensATemporaryChatFromTheDiscussion) {
  MakeSidebar();
  EXPECT_EQ(Sidebar()->OnMemberDbClick(10002), S_OK);
  const auto requests = kw::ContactSessionRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].uin, 10002u);
  IKwData* request = requests[0].request.get();
  ASSERT_TRUE(request);
  DWORD conf = 0;
  // Zero is not an expected value for any of these fields, so a field that was never written
  // cannot pass by accident.
  BYTE tempType = 0, service = 0, source = 0;
  EXPECT_EQ(request->GetDWord(u"dwConfUin", &conf), S_OK);
  EXPECT_EQ(request->GetByte(u"cTempSessionType", &tempType), S_OK);
  EXPECT_EQ(request->GetByte(u"cServiceType", &service), S_OK);
  EXPECT_EQ(request->GetByte(u"cCFSource", &source), S_OK);
  // The request carries the discussion's id, which ties the temporary chat to the discussion both
  // sides belong to.
  EXPECT_EQ(conf, kDiscuss);
  EXPECT_EQ(tempType, 3);
  EXPECT_EQ(service, 1);
  EXPECT_EQ(source, 2);

  // Nobody, oneself and a stranger get no temporary chat.
  for (DWORD uin : {DWORD(0), DWORD(10001), kStranger}) {
    // 10001 is a member of the discussion but also the account itself, so membership alone is not
    // enough for a chat.
    EXPECT_EQ(Sidebar()->OnMemberDbClick(uin), E_INVALIDARG) << uin;
  }
  // The count is still the one from the first double click, so none of the three refused calls
  // sent a request before failing.
  EXPECT_EQ(kw::ContactSessionRequests().size(), 1u);
}

// ---- profile: renaming ---------------------------------------------------------------------------

TEST_F(DiscussLogicsTest, TheSameNameSendsNothing) {
  MakeProfile();
  LONG result = 7;
  // The name is compared before anything is sent. An equal name is a success that leaves no
  // request, no counter step and no title event.
  EXPECT_EQ(Rename(u"Weekend", &result), S_OK);
  EXPECT_EQ(result, DiscussRenameResult::kUnchanged);
  EXPECT_TRUE(kw::PendingDiscussRenames().empty());
  EXPECT_TRUE(kw::CounterSteps().empty());
  EXPECT_TRUE(TitleEvents().empty());

  // Another case is another name.
  EXPECT_EQ(Rename(u"weekend", &result), S_OK);
  // "weekend" differs from "Weekend" only in case and is sent, so the comparison is exact.
  EXPECT_EQ(result, DiscussRenameResult::kSent);
  ASSERT_EQ(kw::PendingDiscussRenames().size(), 1u);
  EXPECT_EQ(kw::PendingDiscussRenames()[0].name, u"weekend");
  EXPECT_EQ(Rename(u"x", nullptr), E_POINTER);
}

TEST_F(DiscussLogicsTest, ASentRenameIsCountedAndItsSuccessReported) {
  auto ext = kw::MakeObject<RecordingReportExt>();
  kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, ext.get());
  MakeProfile();
  LONG result = 7;
  EXPECT_EQ(Rename(u"Hiking", &result), S_OK);
  EXPECT_EQ(result, DiscussRenameResult::kSent);
  const auto steps = kw::CounterSteps();
  // The step is counted when the rename is sent; the service has not answered yet at this point.
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].reportId, 0xBC005000u);
  EXPECT_EQ(steps[0].name, u"dwCountofModifyDiscussName");
  EXPECT_EQ(steps[0].step, 1u);

  // Only the entries written while the answer is handled matter, so those from the sending are
  // dropped first.
  kw::Perfs().Clear();
  // A negative code such as -2 counts as success: the report goes out and the title is not put
  // back. The positive codes 5 and 1 used in later tests are failures.
  ASSERT_TRUE(kw::CompleteDiscussRename(-2));
  EXPECT_EQ(ext->ids, std::vector<std::string>{"433DF5BA-11CF-4456-BCCD-AD5BA73BFD98"});
  EXPECT_TRUE(TitleEvents().empty());
  bool found = false;
  // Other entries may be in the list, so the wanted one is found by name. Without the found flag
  // the loop would pass even if the entry were missing.
  for (const auto& e : kw::Perfs().Entries()) {
    if (e.name.View() != u"*.ExtPt-CallExten<OnReport(L\"433DF5BA-11CF-4456-BCCD-AD5BA73BFD98\")>.Begin") continue;
    found = true;
    EXPECT_EQ(Util::Convert::WSToUtf8(e.file.View()), "App/Tessel/ChatFrame/Discuss/Profile/AppDiscussProfileLogic");
    // The line, file, level and function are fixed expectations about the entry, so a change to
    // what the callback records must be made here as well.
    EXPECT_EQ(e.line, 112);
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.function, u"CAppDiscussProfileLogic::OnModifyNameCallback");
  }
  EXPECT_TRUE(found);
  kw::GetHostCore()->UnregisterSink(IKwDataReportExt::iid, ext.get());
}

TEST_F(DiscussLogicsTest, AFailedRenameRestoresTheTitleAndShowsThePrompt) {
  struct Row {
    const char* what;
    std::optional<std::u16string> prompt;
    size_t boxes;
  };
  const Row rows[] = {
      {"with a prompt", u"Blocked word", 1},
      {"with an empty prompt", u"", 0},
      {"without a result", std::nullopt, 0},
  };
  MakeProfile();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Boxes are counted as a difference, since the list still holds those of earlier rows.
    const size_t before = kw::MessageBoxes().size();
    kw::JournalClear();
    LONG result = 7;
    ASSERT_EQ(Rename(u"Hiking", &result), S_OK);
    kw::chatframe::ClearCallLog();
    // The two rows without a box differ: an empty prompt passes a pointer to an empty text, a
    // missing one passes null. The callback has to cope with both.
    ASSERT_TRUE(kw::CompleteDiscussRename(5, row.prompt ? &*row.prompt : nullptr));
    // The journal was cleared before the rename was sent, so the single event shows that sending
    // raises none and the failed answer raises exactly one.
    EXPECT_EQ(TitleEvents(), std::vector<std::string>{"view 188 {bsTitle:\"Weekend\"}"});
    // The host's profile default is handed the name still stored, not the one that failed.
    EXPECT_EQ(kw::chatframe::CallLog("DiscussProfileLogic"),
              std::vector<std::string>{"DiscussProfileLogic.OpenInfoPage(\"Weekend\")"});
    const auto boxes = kw::MessageBoxes();
    ASSERT_EQ(boxes.size() - before, row.boxes);
    if (row.boxes) {
      EXPECT_EQ(boxes.back().text, *row.prompt);
      EXPECT_EQ(boxes.back().caption, std::u16string(LoadBundleString(u"CF_MESSAGE_TITLE")));
      EXPECT_EQ(boxes.back().flags, 0x30u);
    }
  }
  // Three failed renames to "Hiking" have left the stored name alone, which is why the title can
  // be put back from it.
  EXPECT_EQ(Util::Group::GetDiscussName(kDiscuss), CKwStringW(u"Weekend"));
}

TEST_F(DiscussLogicsTest, AnUnnamedDiscussionGetsTheDefaultTitle) {
  // The fixture has opened only the window of 7001. Without this one the title event for 7002
  // would have no view to reach.
  ASSERT_EQ(kw::chat::OpenChatWindow(ChatFrame::CFChatType_Discuss, kUnnamedDiscuss), S_OK);
  MakeProfile(kUnnamedDiscuss);
  LONG result = 7;
  ASSERT_EQ(Rename(u"Named", &result), S_OK);
  kw::chatframe::ClearCallLog();
  ASSERT_TRUE(kw::CompleteDiscussRename(1));
  // The expected text is read from the bundle and not written out, so the test does not depend on
  // the wording.
  const std::string expected =
      "view 188 {bsTitle:\"" + Util::Convert::WSToUtf8(LoadBundleString(u"CF_OUT_Discuss")) + "\"}";
  EXPECT_EQ(TitleEvents(), std::vector<std::string>{expected});
  // The default is handed the stored (empty) name; only the title falls back to the default text.
  EXPECT_EQ(kw::chatframe::CallLog("DiscussProfileLogic"),
            std::vector<std::string>{"DiscussProfileLogic.OpenInfoPage(\"\")"});
}

TEST_F(DiscussLogicsTest, ARenameThatCannotBeSentIsAFailure) {
  struct Row {
    const char* what;
    std::u16string name;
    bool service;
    HRESULT hr;
  };
  // The first row fails because there is nobody to send to, the others because the name itself is
  // refused, and the two kinds have different codes. The last name is one character over the
  // limit.
  const Row rows[] = {
      {"no service", u"Hiking", false, E_FAIL},
      {"empty", u"", true, E_INVALIDARG},
      {"a tab", u"Hik\ting", true, E_INVALIDARG},
      {"a new line", u"Hiking\n", true, E_INVALIDARG},
      {"too long", std::u16string(kMaxDiscussNameLength + 1, u'a'), true, E_INVALIDARG},
  };
  MakeProfile();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Set in each row, because the first one switches the service off and the name checks are to
    // run with it present.
    kw::SetDiscussServiceAvailable(row.service);
    kw::JournalClear();
    kw::chatframe::ClearCallLog();
    LONG result = 7;
    EXPECT_EQ(Rename(row.name, &result), row.hr);
    EXPECT_EQ(result, DiscussRenameResult::kNotSent);
    EXPECT_TRUE(kw::PendingDiscussRenames().empty());
    EXPECT_TRUE(kw::CounterSteps().empty());
    // No answer will come for a rename that was not sent, so the old title is put back within the
    // call itself.
    EXPECT_EQ(TitleEvents(), std::vector<std::string>{"view 188 {bsTitle:\"Weekend\"}"});
    EXPECT_EQ(kw::chatframe::CallLog("DiscussProfileLogic"),
              std::vector<std::string>{"DiscussProfileLogic.OpenInfoPage(\"Weekend\")"});
  }
  kw::SetDiscussServiceAvailable(true);
  LONG result = 7;
  // A name of exactly the maximum length is still sent, so the limit is inclusive.
  EXPECT_EQ(Rename(std::u16string(kMaxDiscussNameLength, u'a'), &result), S_OK);
  EXPECT_EQ(result, DiscussRenameResult::kSent);
}

TEST_F(DiscussLogicsTest, AnAnswerAfterTheLogicIsGoneDoesNothing) {
  MakeProfile();
  LONG result = 7;
  ASSERT_EQ(Rename(u"Hiking", &result), S_OK);
  // Drops the test's reference while the rename is still waiting. The pending request must not
  // keep the logic working or call into it once it is gone.
  profile = nullptr;
  kw::JournalClear();
  std::u16string prompt = u"late";
  const size_t before = kw::MessageBoxes().size();
  // The answer is still delivered, so the missing title event and message box come from the
  // callback doing nothing and not from a lost request.
  ASSERT_TRUE(kw::CompleteDiscussRename(5, &prompt));
  EXPECT_TRUE(TitleEvents().empty());
  EXPECT_EQ(kw::MessageBoxes().size(), before);
}

}  // namespace
}  // namespace discuss
