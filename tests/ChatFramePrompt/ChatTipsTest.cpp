// Bars with links shown in a chat window by the stand-in's chat sessions, and the user closing
// them: the ids, the journal and event 18 to the chat-frame event extensions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/BlueBar.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataText.h"
#include "kw/trellis/ChatTips.h"
#include "support/ChatWorld.h"

namespace {

using chatworld::ChatTest;
using kw::ComPtr;

// Shows tip bars in chat windows and closes them again, comparing the returned ids with the
// journal, the list of shown tips and what a registered extension hears. The extension has to be
// registered before a tip is closed, since it learns of the closing only through its OnEvent. It
// keeps one line per event: the window's id, the event type and the bar id read from the record.
class RecordingExt : public kw::HostObject<IChatFrameExt> {
 public:
  HRESULT OnEvent(DWORD id, DWORD eventType, IKwData* data) override {
    events.push_back(std::to_string(id) + " " + std::to_string(eventType) + " " +
                     std::to_string(BlueBar::ReadBlueBarId(data)));
    return S_OK;
  }
  HRESULT OnComfirmCanCloseCF(DWORD, DWORD, BOOL*) override { return S_OK; }
  std::vector<std::string> events;
};

// The record's creation result is not checked; the one text has exactly one link, as
// MakeBlueBarTipRecord requires.
ComPtr<IKwData> TipBar(const char16_t* text) {
  ComPtr<IKwData> bar;
  BlueBar::MakeBlueBarTipRecord(text, {u"here"}, {u"https://qun.tessel.invalid/x"}, bar.put());
  return bar;
}

TEST_F(ChatTest, TipsNeedAnOpenWindowAndGetIdsInOrder) {
  ComPtr<IKwData> bar = TipBar(u"Look here");
  EXPECT_EQ(Util::ChatSession::WriteTipInChatSession(chatworld::kGroup, 1, bar.get()), -1);
  ASSERT_EQ(kw::chat::OpenChatWindow(ChatFrame::CFChatType_Group, chatworld::kGroup), S_OK);
  // Without a record nothing is shown, even in an open window. Refused calls use up no id: after
  // two of them the first tip still gets 1.
  EXPECT_EQ(Util::ChatSession::WriteTipInChatSession(chatworld::kGroup, 1, nullptr), -1);
  EXPECT_EQ(Util::ChatSession::WriteTipInChatSession(chatworld::kGroup, 1, bar.get()), 1);
  EXPECT_EQ(Util::ChatSession::WriteTipInChatSession(chatworld::kGroup, 1, TipBar(u"Again").get()), 2);
  // An open window serves its own group only; the quiet group has none, so the answer is -1.
  EXPECT_EQ(Util::ChatSession::WriteTipInChatSession(chatworld::kQuietGroup, 1, bar.get()), -1);
  const auto shown = kw::JournalLines("chattip.show");
  // Five calls were made and two succeeded; the refused ones leave no journal line.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "group 5001 #1 " + kw::DumpKwData(bar.get()));
  EXPECT_EQ(kw::chat::ShownTips().size(), 2u);
  kw::ResetPlatform();
  EXPECT_TRUE(kw::chat::ShownTips().empty());
}

TEST_F(ChatTest, ClosingATipTellsTheExtensionsItsId) {
  auto ext = kw::MakeObject<RecordingExt>();
  ASSERT_EQ(kw::GetHostCore()->RegisterSink(IChatFrameExt::iid, GUID_NULL, nullptr,
                                            static_cast<IChatFrameExt*>(ext.get())),
            S_OK);
  ASSERT_EQ(kw::chat::OpenChatWindow(ChatFrame::CFChatType_Group, chatworld::kGroup), S_OK);
  const int first = Util::ChatSession::WriteTipInChatSession(chatworld::kGroup, 1, TipBar(u"One").get());
  const int second = Util::ChatSession::WriteTipInChatSession(chatworld::kGroup, 1, TipBar(u"Two").get());
  EXPECT_TRUE(kw::chat::CloseTip(second));
  // A tip closes once. A second try and an unknown id such as 99 give false, and neither sends an
  // event.
  EXPECT_FALSE(kw::chat::CloseTip(second));
  EXPECT_FALSE(kw::chat::CloseTip(99));
  // "5001 18 2" is the group, the event and the id of the second tip. Three calls to CloseTip led
  // to this single event.
  EXPECT_EQ(ext->events, std::vector<std::string>{"5001 18 2"});
  EXPECT_EQ(kw::JournalLines("chattip.close"), std::vector<std::string>{"group 5001 #2"});
  ASSERT_EQ(kw::chat::ShownTips().size(), 1u);
  EXPECT_EQ(kw::chat::ShownTips()[0].id, first);
}

}  // namespace
