// The window-message helper: a handler hears only its message on its element, and the watched
// element's close lets everything go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupTips/VuMessageListenerHelper.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuHost.h"

namespace {

using kw::ComPtr;

// Both handlers write what they hear into one vector as text, so a test can check which messages
// arrived, in what order and with which value by comparing a single list.
class CWatcher {
 public:
  HRESULT OnShow(VUMSG* msg, DWORD, DWORD, DWORD) {
    heard.push_back("show " + std::to_string(msg->value));
    return 7;
  }
  HRESULT OnMove(IUnknown* element, VUMSG*, DWORD, DWORD, DWORD) {
    heard.push_back(element ? "move" : "move without element");
    return 8;
  }
  std::vector<std::string> heard;
  // Declared after heard and therefore destroyed before it, so a handler that ran while the helper
  // was going away would still find the vector alive.
  CVuMessageListenerHelper<CWatcher> helper{this};
};

// The listener counts as the tree prints them.
bool Watched(IUnknown* e) { return kw::vu::DumpTree(e).find("messageListeners=1") != std::string::npos; }
// Looks for the label alone, so the count printed after it does not matter. A false result depends
// on the dump leaving the label out when nothing is registered.
bool Destroy(IUnknown* e) { return kw::vu::DumpTree(e).find("destroyListeners=") != std::string::npos; }

VUMSG Message(DWORD id, DWORD value = 0) {
  VUMSG m;
  m.message = id;
  m.value = value;
  return m;
}

class MessageHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(MessageHelperTest, HandlersHearTheirMessageOnTheirElementOnly) {
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  auto other = kw::vu::CreateElement(IVuPanel::iid, u"other");
  CWatcher w;
  ASSERT_EQ(w.helper.Attach(root.get()), S_OK);
  w.helper.AddListener(root.get(), 0x456, &CWatcher::OnShow);
  w.helper.AddInfoListener(root.get(), 0x3, &CWatcher::OnMove);
  w.helper.AddListener(other.get(), 0x457, &CWatcher::OnShow);  // another element's key: never heard here
  // Four messages are raised and two are heard: 0x456 on root gives "show 1" and 0x3 gives "move".
  // 0x457 was registered for the other element, and 0x456 on that element has no handler, so
  // neither adds a line.
  kw::vu::RaiseMessage(root.get(), Message(0x456, 1));
  kw::vu::RaiseMessage(root.get(), Message(0x3));
  kw::vu::RaiseMessage(root.get(), Message(0x457));
  kw::vu::RaiseMessage(other.get(), Message(0x456, 2));
  EXPECT_EQ(w.heard, (std::vector<std::string>{"show 1", "move"}));
}

TEST_F(MessageHelperTest, TheWatchedElementsCloseDetaches) {
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  CWatcher w;
  ASSERT_EQ(w.helper.Attach(root.get()), S_OK);
  w.helper.AddListener(root.get(), 0x456, &CWatcher::OnShow);
  EXPECT_TRUE(Watched(root.get()));
  EXPECT_TRUE(Destroy(root.get()));
  root->Close();
  EXPECT_FALSE(Watched(root.get()));
  EXPECT_FALSE(Destroy(root.get()));
  // The handler was registered and not removed by the test, so only the close can explain the
  // empty log.
  kw::vu::RaiseMessage(root.get(), Message(0x456, 1));
  EXPECT_TRUE(w.heard.empty());
}

TEST_F(MessageHelperTest, AttachingAgainWatchesTheNewElementOnce) {
  auto first = kw::vu::CreateElement(IVuPanel::iid, u"first");
  auto second = kw::vu::CreateElement(IVuPanel::iid, u"second");
  CWatcher w;
  ASSERT_EQ(w.helper.Attach(first.get()), S_OK);
  // There is no detach in between: attaching to the second element must itself drop both listeners
  // on the first.
  ASSERT_EQ(w.helper.Attach(second.get()), S_OK);
  EXPECT_FALSE(Watched(first.get()));
  EXPECT_FALSE(Destroy(first.get()));
  EXPECT_TRUE(Watched(second.get()));
  EXPECT_EQ(w.helper.Attach(nullptr), E_FAIL);
}

}  // namespace
