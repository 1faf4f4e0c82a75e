// The group and discussion chat sessions: the close question put to the chat-frame event
// extensions, a discussion started from a group chat (event 191) with its answer and its failure
// boxes, and a discussion window that closes when its discussion ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatSession/AppDiscussChatSession.h"
#include "ChatSession/AppGroupChatSession.h"
#include "Frame/Module.h"
#include "kw/basalt/Discuss.h"
#include "kw/basalt/DiscussEvent.h"
#include "kw/core/DataReportExt.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/Misc.h"
#include "kw/trellis/ChatSession.h"
#include "support/ChatWorld.h"
#include "support/FakeCampusServices.h"

namespace {

using chatworld::ChatTest;
using chatworld::JournalCount;
using kw::ComPtr;

constexpr const char16_t* kFailText = u"The discussion could not be made.";

// Every test starts with the two strings the failure box is built from: its title and the fallback
// text. A test that calls ResetPlatform midway and expects a box has to set both again.
class SessionTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    kw::SetBundleString(u"platform:CF_MESSAGE_TITLE", u"Tessel");
    kw::SetBundleString(u"platform:CF_CREATEDISCUSS_FAIL", kFailText);
  }

  // The session of a chat opened with its window, as the framework opens it.
  static ComPtr<IRbChatSession> OpenWindow(DWORD chatType, DWORD uin) {
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A failed open is recorded and the caller gets whatever session was filled in, so callers
    // that depend on the window check the pointer themselves.
    kw::chat::OpenChat chat;
    EXPECT_EQ(kw::chat::OpenChatWindow(chatType, uin, &chat), S_OK);
    return chat.session;
  }
  static ComPtr<IAppChatFrameEventHandler> Events(const ComPtr<IRbChatSession>& session) {
    return session.query<IAppChatFrameEventHandler>();
  }
  // Flattens each shown box into one line, so that caption, text, flags and owner are compared
  // together, for example: Tessel: Server busy [48, Frame "ChatFrame"].
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& box : kw::MessageBoxes())
      out.push_back(Util::Convert::WSToUtf8(box.caption) + ": " + Util::Convert::WSToUtf8(box.text) + " [" +
                    std::to_string(box.flags) + ", " + box.owner + "]");
    return out;
  }
  // One record entry, key 5001, holding a list of two member ids. The session has to hand this
  // record on unchanged, since a test compares its dump with the one the create call journals.
  static ComPtr<IKwData> DiscussRequest() {
    return kw::MakeRecord({{u"5001", kw::MakeList({DWORD(10002), DWORD(10003)})}});
  }
};

// ---- the close question ---------------------------------------------------------------------------

class SilentExt : public kw::HostObject<IChatFrameExt> {
 public:
  HRESULT OnEvent(DWORD, DWORD, IKwData*) override { return S_OK; }
  // Counts the question but leaves the BOOL untouched and returns a failure code, so the caller
  // has to cope with an out value that nobody wrote.
  HRESULT OnComfirmCanCloseCF(DWORD, DWORD, BOOL*) override {
    ++asked;
    return E_NOTIMPL;
  }
  int asked = 0;
};

// Each row runs once for a group and once for a discussion, since both sessions put the same
// question. With the answers TRUE, FALSE, TRUE the second extension ends the asking: the result is
// FALSE, two were asked and the third has an empty call log.
TEST_F(SessionTest, ConfirmCanCloseStopsAtTheFirstExtensionThatSaysNo) {
  struct Row {
    std::vector<BOOL> answers;
    BOOL expected;
    size_t asked;  // how many were asked
  };
  const Row rows[] = {
      {{}, TRUE, 0}, {{TRUE}, TRUE, 1}, {{TRUE, TRUE}, TRUE, 2}, {{FALSE, TRUE}, FALSE, 1}, {{TRUE, FALSE, TRUE}, FALSE, 2},
  };
  const std::pair<DWORD, DWORD> chats[] = {{1, chatworld::kGroup}, {3, chatworld::kDiscuss}};
  for (const auto& [chatType, uin] : chats) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(uin) + " with " + std::to_string(row.answers.size()) + " extensions");
      // A new platform for each row, otherwise the extensions registered by the previous row would
      // be asked too and the counts would be off.
      kw::ResetPlatform();
      ASSERT_TRUE(chatworld::InstallWorld());
      ASSERT_EQ(chatworld::StartChatFrameComponent(), S_OK);
      std::vector<ComPtr<fakes::FakeCampusChatFrameExt>> exts;
      for (BOOL answer : row.answers) {
        exts.push_back(fakes::RegisterFakeCampusChatFrameExt());
        exts.back()->canClose = answer;
      }
      ComPtr<IRbChatSession> session = Util::ChatSession::GetKwChatSession(uin, chatType, nullptr);
      ASSERT_TRUE(session);
      // 7 is neither TRUE nor FALSE, so the check below also proves that the method writes a
      // value. In the row without extensions the TRUE can only come from the session itself.
      BOOL canClose = 7;
      EXPECT_EQ(session->ConfirmCanClose(&canClose), S_OK);
      EXPECT_EQ(canClose, row.expected);
      const std::string asked = "OnComfirmCanCloseCF(" + std::to_string(uin) + ", 0)";
      // Extensions are asked in the order of registration, so exactly those with an index below
      // row.asked hold one call.
      for (size_t i = 0; i < exts.size(); ++i)
        EXPECT_EQ(exts[i]->Calls(), i < row.asked ? std::vector<std::string>{asked} : std::vector<std::string>{});
      // The call logs are deliberately not cleared before this. If the null call did ask anyone,
      // that extension would hold a second entry and fail the limit of one.
      EXPECT_EQ(session->ConfirmCanClose(nullptr), S_OK);
      for (size_t i = 0; i < exts.size(); ++i) EXPECT_LE(exts[i]->Calls().size(), 1u) << "a null out asks nobody";
      for (const auto& line : kw::chatframe::CallLog("Session"))
        EXPECT_EQ(line.find("ConfirmCanClose"), std::string::npos) << "the default is not asked";
    }
  }
}

// The silent extension is registered first and so is asked first. Its E_NOTIMPL must neither end
// the asking nor count as a no: the second extension is still asked, and the final FALSE is its
// answer.
TEST_F(SessionTest, AnExtensionThatDoesNotAnswerLeavesTheAnswerAsItWas) {
  auto silent = kw::MakeObject<SilentExt>();
  kw::GetHostCore()->RegisterSink(IChatFrameExt::iid, GUID_NULL, nullptr, silent.get());
  auto after = fakes::RegisterFakeCampusChatFrameExt();
  after->canClose = FALSE;
  ComPtr<IRbChatSession> session = Util::ChatSession::GetKwChatSession(chatworld::kGroup, 1, nullptr);
  BOOL canClose = TRUE;
  EXPECT_EQ(session->ConfirmCanClose(&canClose), S_OK);
  EXPECT_EQ(silent->asked, 1);
  EXPECT_EQ(after->Calls().size(), 1u);
  EXPECT_EQ(canClose, FALSE);

  // A session that was never given its chat-frame type asks with id 0.
  ComPtr<IRbChatSession> bare;
  ASSERT_EQ(kw::CreateInstance<CAppGroupChatSession>(nullptr, IRbChatSession::iid, bare.put_void()), S_OK);
  // Drops the call made for the group session, so the comparison sees only the question from the
  // bare session.
  after->ClearCalls();
  EXPECT_EQ(bare->ConfirmCanClose(&canClose), S_OK);
  EXPECT_EQ(after->Calls(), std::vector<std::string>{"OnComfirmCanCloseCF(0, 0)"});
}

// ---- the group session's interfaces ---------------------------------------------------------------

TEST_F(SessionTest, TheSessionsAnswerTheirInterfacesAndForwardTheRest) {
  ComPtr<IRbChatSession> group = OpenWindow(1, chatworld::kGroup);
  ComPtr<IRbChatSession> discuss = OpenWindow(3, chatworld::kDiscuss);
  for (const IID& iid : {IAppGroupChatSession::iid, IRbChatSession::iid, IAppChatFrameComponent::iid,
                         IRbChatSessionSecond::iid, IDispatch::iid, IAppChatFrameEventHandler::iid,
                         IProvideClassInfo::iid}) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(group->QueryInterface(iid, p.put_void()), S_OK) << kw::GuidToString(iid);
  }
  ComPtr<IUnknown> none;
  // This interface is what tells the two sessions apart: the group session refuses it and the
  // discussion session grants it.
  EXPECT_EQ(group->QueryInterface(IAppDiscussChatSession::iid, none.put_void()), E_NOINTERFACE);
  EXPECT_EQ(discuss->QueryInterface(IAppDiscussChatSession::iid, none.put_void()), S_OK);

  // Opening the two windows already sent calls to the default sessions. Clearing the log here lets
  // the whole of it be compared, which also proves that nothing else was forwarded.
  kw::chatframe::ClearCallLog();
  kw::JournalClear();
  auto record = kw::MakeRecord({{u"key", u"5001"}});
  EXPECT_EQ(Events(group)->HandleEvent(100, record.get()), S_OK);
  EXPECT_EQ(Events(discuss)->HandleEvent(191, record.get()), S_OK) << "a discussion forwards every event";
  EXPECT_EQ(Events(group)->HandleEventEx(nullptr, 4, 5), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog("Session"),
            (std::vector<std::string>{"Session.HandleEvent(100, {key:\"5001\"})", "Session.HandleEvent(191, {key:\"5001\"})",
                                      "Session.HandleEventEx(null, 4, 5)"}));
  // Event 191 starts a discussion only in the group session. The one sent to the discussion
  // session above was merely passed on, so no create request may appear.
  EXPECT_EQ(JournalCount("discuss.create"), 0u);

  // Starts at 9 so that the 0 must have been written. Closing the session then turns the flags to
  // 1, read through the same second interface.
  DWORD flags = 9;
  ASSERT_EQ(group.query<IRbChatSessionSecond>()->GetSessionFlagsSecond(&flags), S_OK);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(group->CloseSession(TRUE), S_OK);
  ASSERT_EQ(group.query<IRbChatSessionSecond>()->GetSessionFlagsSecond(&flags), S_OK);
  EXPECT_EQ(flags, 1u);
}

// ---- starting a discussion ------------------------------------------------------------------------

TEST_F(SessionTest, EventOneNinetyOneAsksForADiscussionAndOpensItOnSuccess) {
  ComPtr<IRbChatSession> group = OpenWindow(1, chatworld::kGroup);
  kw::JournalClear();
  // Event 191 without data is refused before any side effect, which is why the journal has to stay
  // empty.
  EXPECT_EQ(Events(group)->HandleEvent(191, nullptr), E_INVALIDARG);
  EXPECT_TRUE(kw::JournalLines().empty());

  auto request = DiscussRequest();
  EXPECT_EQ(Events(group)->HandleEvent(191, request.get()), S_OK);
  // The journal line carries the request number, the record as it was passed in and the user's own
  // id, so this checks all three at once.
  EXPECT_EQ(kw::JournalLines("discuss.create"),
            std::vector<std::string>{"#1 " + kw::DumpKwData(request.get()) + " self 10001"});
  // Guards the loop below: with an empty log it would pass without having checked anything.
  EXPECT_TRUE(kw::chatframe::CallLog("Session").size() >= 1);
  for (const auto& line : kw::chatframe::CallLog("Session"))
    EXPECT_EQ(line.find("HandleEvent(191"), std::string::npos) << "event 191 is not forwarded";

  kw::JournalClear();
  // The answer comes later than the request, and here the test plays the server. -2 is the code
  // the session takes for success; even 0 counts as a failure. The id in dwDisUin, 7001, names the
  // discussion to open, and event 105 is then sent to its session.
  ASSERT_TRUE(kw::CompleteCreateDiscuss(-2, kw::MakeRecord({{u"dwDisUin", DWORD(chatworld::kDiscuss)}}).get()));
  EXPECT_EQ(kw::JournalLines("chatsession.open"), std::vector<std::string>{"discuss 7001"});
  EXPECT_EQ(kw::JournalLines("chatframe.event"), std::vector<std::string>{"session 105 {bCanModify:1}"});
  kw::chat::OpenChat discussion;
  ASSERT_TRUE(kw::chat::FindOpenChat(3, chatworld::kDiscuss, &discussion));
  EXPECT_TRUE(discussion.session.query<IAppDiscussChatSession>());
  EXPECT_TRUE(kw::MessageBoxes().empty());

  // An open discussion gets the event in its own session.
  kw::JournalClear();
  // The discussion window from the first round is still open, so the second success must not open
  // it again, yet the event still has to reach it.
  ASSERT_EQ(Events(group)->HandleEvent(191, request.get()), S_OK);
  ASSERT_TRUE(kw::CompleteCreateDiscuss(-2, kw::MakeRecord({{u"dwDisUin", DWORD(chatworld::kDiscuss)}}).get()));
  EXPECT_TRUE(kw::JournalLines("chatsession.open").empty());
  EXPECT_EQ(kw::JournalLines("chatframe.event"), std::vector<std::string>{"session 105 {bCanModify:1}"});

  // Success without a result, or without a discussion id, opens nothing.
  kw::JournalClear();
  // Two requests are left waiting because each completion below uses up one: first an answer with
  // no record at all, then a record without dwDisUin.
  ASSERT_EQ(Events(group)->HandleEvent(191, request.get()), S_OK);
  ASSERT_EQ(Events(group)->HandleEvent(191, request.get()), S_OK);
  ASSERT_TRUE(kw::CompleteCreateDiscuss(-2, nullptr));
  ASSERT_TRUE(kw::CompleteCreateDiscuss(-2, kw::MakeRecord({}).get()));
  EXPECT_TRUE(kw::JournalLines("chatsession.open").empty());
  EXPECT_TRUE(kw::JournalLines("chatframe.event").empty());
  EXPECT_TRUE(kw::MessageBoxes().empty());
}

// A failure can arrive in two ways: CreateDiscuss refuses at once, or a later answer carries a
// code other than -2. Both must end in exactly one box owned by the chat frame, showing the
// server's text if there is one and the bundle's fallback text if it is missing or empty.
TEST_F(SessionTest, AFailedDiscussionIsToldInABoxOverTheWindow) {
  const std::string fail = Util::Convert::WSToUtf8(kFailText);
  struct Row {
    const char* what;
    HRESULT refusal;              // CreateDiscuss refuses at once with this code...
    const char16_t* refusalText;  // ...and this reason
    LONG code;                    // else the answer's code
    const char* result;           // and result (null: none)
    // What HandleEvent returns. A late failure leaves it S_OK, as the request itself went out; an
    // immediate refusal gives E_FAIL whatever the refusal code was, so E_ACCESSDENIED also becomes
    // E_FAIL.
    HRESULT eventResult;
    std::string box;
  };
  const Row rows[] = {
      {"refused with the server's text", S_OK, u"", -4, "{strFailPrompt:\"Too many members\"}", S_OK,
       "Tessel: Too many members"},
      {"time-out without a text", S_OK, u"", -5, "{}", S_OK, "Tessel: " + fail},
      {"failure without a result", S_OK, u"", -3, nullptr, S_OK, "Tessel: " + fail},
      {"an empty text", S_OK, u"", -4, "{strFailPrompt:\"\"}", S_OK, "Tessel: " + fail},
      {"another success code is a failure", S_OK, u"", 0, "{dwDisUin:7001}", S_OK, "Tessel: " + fail},
      {"refused at once with a reason", E_FAIL, u"Server busy", 0, nullptr, E_FAIL, "Tessel: Server busy"},
      // The same fallback as the answer's: a refusal without a reason is no empty box.
      {"refused at once without a reason", E_ACCESSDENIED, u"", 0, nullptr, E_FAIL, "Tessel: " + fail},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Boxes and journal lines must not carry over from row to row. The reset undoes the fixture's
    // setup, so the world, the component and the two strings are put back before the window is
    // opened.
    kw::ResetPlatform();
    ASSERT_TRUE(chatworld::InstallWorld());
    ASSERT_EQ(chatworld::StartChatFrameComponent(), S_OK);
    kw::SetBundleString(u"platform:CF_MESSAGE_TITLE", u"Tessel");
    kw::SetBundleString(u"platform:CF_CREATEDISCUSS_FAIL", kFailText);
    ComPtr<IRbChatSession> group = OpenWindow(1, chatworld::kGroup);
    // Must be set before the event is sent, as the refusal happens inside HandleEvent. Rows with
    // S_OK let the request through and wait for an answer.
    kw::SetCreateDiscussFailure(row.refusal, row.refusalText);
    auto request = DiscussRequest();
    EXPECT_EQ(Events(group)->HandleEvent(191, request.get()), row.eventResult);
    if (SUCCEEDED(row.refusal)) {
      EXPECT_TRUE(kw::MessageBoxes().empty()) << "nothing is shown before the answer";
      auto result = row.result ? kw::ParseKwData(row.result).value : nullptr;
      ASSERT_TRUE(kw::CompleteCreateDiscuss(row.code, result.get()));
    } else {
      // A refused request must not stay in the queue, or a later answer could bring up a second
      // box for the same failure.
      EXPECT_TRUE(kw::PendingDiscussRequests().empty());
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{row.box + " [48, Frame \"ChatFrame\"]"});
    EXPECT_EQ(kw::JournalLines("msgbox"), std::vector<std::string>{row.box});
    // The single open is the group's own window from the start of the row, as the journal is not
    // cleared after it. A second line would be a discussion opened in spite of the failure.
    EXPECT_TRUE(kw::JournalLines("chatsession.open").size() == 1) << "no discussion was opened";
  }
}

// The session is fetched without opening a window, so there is nothing to own a box. Both failure
// paths are tried, the late answer and the immediate refusal, and the refusal is still reported
// through the return value.
TEST_F(SessionTest, WithoutAWindowNoBoxIsShown) {
  ComPtr<IRbChatSession> group = Util::ChatSession::GetKwChatSession(chatworld::kGroup, 1, nullptr);
  auto request = DiscussRequest();
  ASSERT_EQ(Events(group)->HandleEvent(191, request.get()), S_OK);
  ASSERT_TRUE(kw::CompleteCreateDiscuss(-4, kw::MakeRecord({{u"strFailPrompt", u"No"}}).get()));
  kw::SetCreateDiscussFailure(E_FAIL, u"Busy");
  EXPECT_EQ(Events(group)->HandleEvent(191, request.get()), E_FAIL);
  EXPECT_TRUE(kw::MessageBoxes().empty());
}

TEST_F(SessionTest, AnAnswerThatArrivesAfterTheSessionIsGoneDoesNothing) {
  // Taken before any session exists, so the comparison at the end shows whether the session or its
  // callbacks leaked a reference.
  const LONG locksBefore = CTesselModule::Get().GetLockCount();
  {
    ComPtr<IRbChatSession> group = OpenWindow(1, chatworld::kGroup);
    auto request = DiscussRequest();
    ASSERT_EQ(Events(group)->HandleEvent(191, request.get()), S_OK);
    // Two requests, so that both a success and a failure can be delivered once the session is
    // gone. The inner block then drops the test's own references; without that the session would
    // stay alive.
    ASSERT_EQ(Events(group)->HandleEvent(191, request.get()), S_OK);
    ASSERT_EQ(group->CloseSession(TRUE), S_OK);
  }
  // The framework lets the closed session go; only the waiting callbacks are left of it.
  EXPECT_FALSE(Util::ChatSession::QueryKwChatSession(chatworld::kGroup, 1));
  EXPECT_EQ(kw::PendingDiscussRequests().size(), 2u);
  kw::JournalClear();
  ASSERT_TRUE(kw::CompleteCreateDiscuss(-2, kw::MakeRecord({{u"dwDisUin", DWORD(chatworld::kDiscuss)}}).get()));
  ASSERT_TRUE(kw::CompleteCreateDiscuss(-4, kw::MakeRecord({{u"strFailPrompt", u"No"}}).get()));
  // Shows that both answers really were delivered. Without this the zero counts below would prove
  // nothing.
  EXPECT_EQ(JournalCount("discuss.reply"), 2u);
  EXPECT_EQ(JournalCount("chatsession.open"), 0u);
  EXPECT_EQ(JournalCount("chatframe.event"), 0u);
  EXPECT_TRUE(kw::MessageBoxes().empty());
  // The component's own objects stay; nothing of the session is left.
  EXPECT_EQ(CTesselModule::Get().GetLockCount(), locksBefore);
}

// ---- the discussion session --------------------------------------------------------------------------

class RecordingReportExt : public kw::HostObject<IKwDataReportExt> {
 public:
  HRESULT OnReport(BSTR reportId) override {
    reports.push_back(Util::Convert::WSToUtf8(kw::BstrView(reportId)));
    return S_OK;
  }
  std::vector<std::string> reports;
};

// Opening the window attaches the view, so the report sink has to be registered, and the perf
// records and call log cleared, before the open. Each attach reports again, but the session may be
// registered for discussion events only once, or one event would reach it twice.
TEST_F(SessionTest, AttachingADiscussionWindowReportsAndRegistersOnce) {
  auto reports = kw::MakeObject<RecordingReportExt>();
  kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, reports.get());
  kw::Perfs().Clear();
  kw::chatframe::ClearCallLog();
  kw::chat::OpenChat chat;
  ASSERT_EQ(kw::chat::OpenChatWindow(3, chatworld::kDiscuss, &chat), S_OK);
  EXPECT_EQ(reports->reports, std::vector<std::string>{"6B372FA6-F052-4736-AF79-DAFE634EABE8"});
  const std::u16string name = u"*.ExtPt-CallExten<OnReport(L\"6B372FA6-F052-4736-AF79-DAFE634EABE8\")>.Begin";
  auto perf = kw::Perfs().Find(name);
  ASSERT_TRUE(perf);
  EXPECT_EQ(perf->file.View(), u"App/Tessel/ChatSession/Discuss/AppDiscussChatSession");
  // File, line and function are compared as fixed values, so moving or renaming the method does
  // not change what the perf record has to say.
  EXPECT_EQ(perf->line, 60);
  EXPECT_EQ(perf->level, 2);
  EXPECT_EQ(perf->function.View(), u"CAppDiscussChatSession::AttachChatView");
  EXPECT_EQ(kw::GetRegistrations(IKwDiscussEvent::iid).size(), 1u);

  // Attached again: reported again, still one registration, and the default attaches each time.
  EXPECT_EQ(chat.session->AttachChatView(chat.view.get(), 3), S_OK);
  EXPECT_EQ(reports->reports.size(), 2u);
  EXPECT_EQ(kw::GetRegistrations(IKwDiscussEvent::iid).size(), 1u);
  // Only the last log entry is checked, because the first attach was forwarded as well and is
  // still in the log.
  EXPECT_EQ(kw::chatframe::CallLog("Session").back(), "Session.AttachChatView(\"\", 3)");

  // The group session only forwards.
  ComPtr<IRbChatSession> group = OpenWindow(1, chatworld::kGroup);
  EXPECT_EQ(reports->reports.size(), 2u);
  EXPECT_EQ(kw::GetRegistrations(IKwDiscussEvent::iid).size(), 1u);
}

// Plays the discussion service: every registered sink gets the event, whichever discussion it is
// about. Each has to answer S_OK, including those that ignore it.
void FireDiscussEvent(DWORD eventId, DWORD discussId) {
  for (const auto& sink : kw::GetRegisteredSinks<IKwDiscussEvent>(IKwDiscussEvent::iid, GUID_NULL))
    EXPECT_EQ(sink->OnDiscussEvent(eventId, 0, discussId, 0, 0), S_OK);
}

// The session closes only if both the event id and the discussion id match. The three misses cover
// an unknown id, the right id with event 103, and the id of a group, whose session is not
// registered for these events at all.
TEST_F(SessionTest, DiscussionEventOneHundredFourClosesOnlyTheMatchingSession) {
  ASSERT_TRUE(OpenWindow(3, chatworld::kDiscuss));
  ASSERT_TRUE(OpenWindow(3, chatworld::kHighDiscuss));
  ASSERT_TRUE(OpenWindow(1, chatworld::kGroup));
  kw::JournalClear();

  FireDiscussEvent(104, 9999);
  FireDiscussEvent(103, chatworld::kDiscuss);
  FireDiscussEvent(104, chatworld::kGroup);
  EXPECT_EQ(kw::chat::OpenChats().size(), 3u);
  EXPECT_TRUE(kw::JournalLines("chatsession.close").empty());

  // Closing goes through the default session, where it shows as CloseSession(1), and takes away
  // the window of 7002 only. Of the two registrations one is left.
  FireDiscussEvent(104, chatworld::kHighDiscuss);
  EXPECT_EQ(kw::chatframe::CallLog("Session").back(), "Session.CloseSession(1)");
  EXPECT_FALSE(kw::chat::FindOpenChat(3, chatworld::kHighDiscuss));
  EXPECT_EQ(kw::JournalLines("chatsession.close"), std::vector<std::string>{"discuss 7002"});
  EXPECT_TRUE(kw::chat::FindOpenChat(3, chatworld::kDiscuss));
  EXPECT_TRUE(kw::chat::FindOpenChat(1, chatworld::kGroup));
  // The closed session is gone and took its registration with it.
  EXPECT_EQ(kw::GetRegistrations(IKwDiscussEvent::iid).size(), 1u);
}

TEST_F(SessionTest, WithoutADefaultSessionTheOverridesStillWork) {
  // Makes every attempt to create the default session fail, so whatever still works below is done
  // by the session's own code. It has to be in place before the sessions are created.
  kw::MapObject(IRbChatSession::iid, [](REFIID, void** ppv) {
    *ppv = nullptr;
    return E_FAIL;
  });
  auto reports = kw::MakeObject<RecordingReportExt>();
  kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, reports.get());
  auto ext = fakes::RegisterFakeCampusChatFrameExt();
  ComPtr<IRbChatSession> discuss;
  ASSERT_EQ(kw::CreateInstance<CAppDiscussChatSession>(nullptr, IRbChatSession::iid, discuss.put_void()), S_OK);
  // The return value is the missing default's E_FAIL, but the report and the event registration
  // must have happened all the same.
  EXPECT_EQ(discuss->AttachChatView(nullptr, 0), E_FAIL);
  EXPECT_EQ(reports->reports.size(), 1u);
  EXPECT_EQ(kw::GetRegistrations(IKwDiscussEvent::iid).size(), 1u);
  // Starts as FALSE, so the TRUE below has to be written by the call. The question never goes to
  // the default session and therefore works without one.
  BOOL canClose = FALSE;
  EXPECT_EQ(discuss->ConfirmCanClose(&canClose), S_OK);
  EXPECT_EQ(canClose, TRUE);
  EXPECT_EQ(ext->Calls(), std::vector<std::string>{"OnComfirmCanCloseCF(0, 0)"});
  EXPECT_EQ(discuss->CloseSession(TRUE), E_FAIL);
  // Releases the last reference. The registration has to go with the session, even though
  // CloseSession failed just before.
  discuss.reset();
  EXPECT_TRUE(kw::GetRegistrations(IKwDiscussEvent::iid).empty());

  ComPtr<IRbChatSession> group;
  ASSERT_EQ(kw::CreateInstance<CAppGroupChatSession>(nullptr, IRbChatSession::iid, group.put_void()), S_OK);
  // Event 100 is only forwarded and so fails without a default. Event 191 is handled by the group
  // session itself and still succeeds.
  EXPECT_EQ(group.query<IAppChatFrameEventHandler>()->HandleEvent(100, nullptr), E_FAIL);
  auto request = DiscussRequest();
  EXPECT_EQ(group.query<IAppChatFrameEventHandler>()->HandleEvent(191, request.get()), S_OK);
}

}  // namespace
