// The stand-in's frames, form controls and question boxes, and the group request queue with its
// server-side refusal.
#include <gtest/gtest.h>

#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupRequests.h"
#include "kw/rbutil/Misc.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuFormKinds.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuWindows.h"

namespace {

using kw::ComPtr;

// Records each answer as one line, "result group prompt-or-none", so a test can compare the
// result, the group and the presence of a failure text in one go.
class Replies : public kw::HostObject<IKwGroupSink> {
 public:
  HRESULT OnCallback(DWORD result, DWORD groupUin, IKwData* data) override {
    // Stays null when there is no data record or it sets no text; SysFreeString accepts null, so
    // the release below needs no check.
    BSTR prompt = nullptr;
    if (data) data->GetStr(u"strFailPrompt", &prompt);
    // The result arrives as an unsigned DWORD; the cast to a signed 32-bit value turns 0xFFFFFFFE
    // back into -2.
    got.push_back(std::to_string(static_cast<int32_t>(result)) + " " + std::to_string(groupUin) + " " +
                  (prompt ? "prompt" : "none"));
    SysFreeString(prompt);
    // A sink that asks again inside its answer gets a new request, not this one.
    if (askAgain) {
      // Cleared before the new request, so a later answer to this sink does not ask once more.
      askAgain = false;
      group->RequestBasicInfo(this);
    }
    return S_OK;
  }
  std::vector<std::string> got;
  bool askAgain = false;
  // A plain pointer that holds no reference; the fixture's ComPtr keeps the group alive while the
  // sink uses it.
  IKwGroup* group = nullptr;
};

// Sets up a world in which account 10001 is a plain member of group 5001 and 10002 is its owner,
// so that permission rules have both sides to act on.
class SettingsStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(10001, u"Me")
                    .Group(5001, 100001, u"Hikers")
                    .Member(10001, kw::GroupRole::Member, u"Me")
                    .Member(10002, kw::GroupRole::Owner, u"Boss")
                    .Install());
    ASSERT_EQ(kw::CreateGroupObject(5001, IKwGroup::iid, group.put_void()), S_OK);
  }
  void TearDown() override {
    // Released first, so that the group object does not outlive the world that the reset clears.
    group = nullptr;
    kw::ResetPlatform();
  }
  ComPtr<IKwGroup> group;
};

TEST_F(SettingsStandInTest, GroupRequestsWaitUntilAnsweredAndLeaveTheQueueFirst) {
  auto sink = kw::MakeObject<Replies>();
  sink->group = group.get();
  ASSERT_EQ(group->RequestBasicInfo(sink.get()), S_OK);
  ASSERT_EQ(group->RequestMemberList(sink.get()), S_OK);
  EXPECT_EQ(group->RequestBasicInfo(nullptr), E_POINTER);
  ASSERT_EQ(kw::PendingGroupRequests().size(), 2u);
  EXPECT_TRUE(sink->got.empty());
  sink->askAgain = true;
  // Index 0 is the basic info request. The sink asks for it again inside this call, and the new
  // request lands behind the member list, which has moved up to index 0.
  EXPECT_TRUE(kw::AnswerGroupRequest(0, static_cast<DWORD>(-2), nullptr));
  EXPECT_EQ(sink->got, std::vector<std::string>{"-2 5001 none"});
  const auto pending = kw::PendingGroupRequests();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].name, "RequestMemberList");
  EXPECT_EQ(pending[1].name, "RequestBasicInfo");
  // An index past the end of the queue answers nothing and returns false.
  EXPECT_FALSE(kw::AnswerGroupRequest(99, static_cast<DWORD>(-2), nullptr));
  // Two requests come from the test and one from the sink; the call refused for its null sink
  // leaves no journal line.
  EXPECT_EQ(kw::JournalLines("group.request").size(), 3u);
}

TEST_F(SettingsStandInTest, ThePlainMemberMayChangeOnlyTheOwnCard) {
  auto sink = kw::MakeObject<Replies>();
  // The first round changes the account's own card, the second the owner's. Both calls return
  // S_OK, because a refusal is reported through the sink and not through the return value.
  for (DWORD uin : {DWORD(10001), DWORD(10002)}) {
    ComPtr<IKwArray> cards = kw::MakeList({kw::MakeRecord({{u"dwUin", uin}, {u"strCardName", u"x"}})});
    ASSERT_EQ(group->SetMemberCards(cards.get(), sink.get()), S_OK);
  }
  // The own card waits for the server; the other member's is refused from the loop.
  ASSERT_EQ(kw::PendingGroupRequests().size(), 1u);
  EXPECT_TRUE(sink->got.empty());
  // The refusal is delivered only when the loop runs, so a caller never gets its callback from
  // inside SetMemberCards here.
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(sink->got, std::vector<std::string>{"-4 5001 prompt"});
  EXPECT_EQ(kw::JournalLines("group.refused").size(), 1u);
}

TEST_F(SettingsStandInTest, QuestionBoxesAnswerInOrderAndNoWhenNothingIsQueued) {
  kw::QueueMessageBoxAnswer(6);
  // The single queued answer, 6, is used up by this box; the next one finds the queue empty and
  // gets 7, the No of the test's name.
  EXPECT_EQ(Util::Misc::MessageBoxExW(nullptr, u"Save?", u"Note", 0x44, nullptr, nullptr), 6);
  EXPECT_EQ(Util::Misc::MessageBoxExW(nullptr, u"Save?", u"Note", 0x44, nullptr, nullptr), 7);
  ASSERT_EQ(kw::MessageBoxes().size(), 2u);
  EXPECT_EQ(kw::MessageBoxes()[0].flags, 0x44u);
}

// Notes the events in order of arrival. With cancel set it writes bCancelClose into the record
// passed with event 0x100, which is how a listener keeps the frame open.
class CloseListener : public kw::HostObject<IVuEventListener> {
 public:
  HRESULT OnVuEvent(DWORD eventId, IUnknown*, IKwData* param) override {
    events.push_back(eventId);
    if (eventId == 0x100 && cancel && param) param->SetBool(u"bCancelClose", TRUE);
    return S_OK;
  }
  std::vector<DWORD> events;
  bool cancel = false;
};

TEST_F(SettingsStandInTest, APostedCloseAsksTheFrameAndDestroysItUnlessCancelled) {
  ComPtr<IVuElement> element = kw::vu::CreateElement(IVuFrame::iid, u"Wnd");
  ComPtr<IVuFrame> frame = element.query<IVuFrame>();
  ASSERT_TRUE(frame);
  auto listener = kw::MakeObject<CloseListener>();
  auto source = frame.query<IVuEventSource>();
  // Listeners are added per event id, so the same object is registered once for the question and
  // once for 0x1002.
  source->AddEventListener(0x100, listener.get());
  source->AddEventListener(0x1002, listener.get());
  HWND hwnd = nullptr;
  ASSERT_EQ(frame->GetHwnd(&hwnd), S_OK);
  listener->cancel = true;
  // Posting only queues the message: the listener has seen nothing until the scheduler runs.
  EXPECT_TRUE(PostMessageW(hwnd, 0x112, 0xF060, 0));
  EXPECT_TRUE(listener->events.empty());
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(listener->events, std::vector<DWORD>{0x100});
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  listener->cancel = false;
  EXPECT_TRUE(PostMessageW(hwnd, 0x112, 0xF060, 0));
  kw::Scheduler::RunUntilQuiet();
  // The first 0x100 is from the cancelled close. The second attempt adds another 0x100 and then
  // 0x1002, which did not come while the close was refused.
  EXPECT_EQ(listener->events, (std::vector<DWORD>{0x100, 0x100, 0x1002}));
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
  // The handle of a closed frame is refused.
  EXPECT_FALSE(PostMessageW(hwnd, 0x112, 0xF060, 0));
  EXPECT_FALSE(ShowWindow(hwnd, 9));
}

// A minimised window stays minimised when it is only shown; a restoring command brings it back.
TEST_F(SettingsStandInTest, AMinimisedFrameIsRestoredOnlyByARestoringCommand) {
  ComPtr<IVuFrame> frame = kw::vu::CreateElement(IVuFrame::iid, u"Wnd").query<IVuFrame>();
  ASSERT_TRUE(frame);
  HWND hwnd = nullptr;
  ASSERT_EQ(frame->GetHwnd(&hwnd), S_OK);
  // The steps run on one frame, so each starts from the state the last one left. Commands 6, 2 and
  // 7 minimise it; 5 and 0 leave it minimised; 9, 1 and 3 clear the state. The system flag chooses
  // between the global ShowWindow and the frame's own method, which must agree.
  struct Step {
    bool system;
    int command;
    const char* minimized;
  } steps[] = {{false, 6, "1"}, {false, 5, "1"}, {true, 0, "1"}, {true, 9, "-"},
               {true, 2, "1"},  {true, 5, "1"},  {false, 1, "-"}, {false, 7, "1"}, {false, 3, "-"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    if (s.system) {
      EXPECT_TRUE(ShowWindow(hwnd, s.command));
    } else {
      EXPECT_EQ(frame->ShowWindow(s.command), S_OK);
    }
    EXPECT_EQ(kw::vu::GetProperty(frame.get(), "showCommand"), std::to_string(s.command));
    // A frame that is not minimised has no such property at all, which the table writes as "-".
    EXPECT_EQ(kw::vu::GetProperty(frame.get(), "minimized").value_or("-"), s.minimized);
  }
  frame->Destroy();
}

TEST_F(SettingsStandInTest, AComboShowsTheTextOfTheItemItSelects) {
  ComPtr<IVuElement> element = kw::vu::CreateElement(IVuComboBox::iid, u"combo");
  ComPtr<IVuComboBox> combo = element.query<IVuComboBox>();
  ASSERT_TRUE(combo);
  for (const char16_t* text : {u"None", u"Male"}) {
    ComPtr<IVuElement> e = kw::vu::CreateElement(IVuListItem::iid);
    ComPtr<IVuListItem> item = e.query<IVuListItem>();
    item->SetText(CKwBSTR(text));
    combo->AddItem(item.get());
  }
  EXPECT_EQ(combo->SetCurSel(1), S_OK);
  // Indexes start at 0, so with two items 2 is one past the end. The refused call leaves the
  // earlier selection in place, as the value read below shows.
  EXPECT_EQ(combo->SetCurSel(2), E_INVALIDARG);
  CKwBSTR value;
  combo->GetValue(value.put());
  EXPECT_EQ(value.View(), u"Male");
  element->Close();
}

}  // namespace
