// The world and the manifest of the chat-window tests: the module serves its classes, the group
// chat-frame manager is the chat-frame component (factory and route filter), and the world holds
// groups and discussions with each receive setting the rules look at.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/AppGroupChatFrameMgr.h"
#include "Frame/DllExports.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/services/DataRouteFilter.h"
#include "kw/trellis/ChatFrames.h"

namespace chatworld {

constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;         // receives with tip and tray (type 1)
constexpr DWORD kQuietGroup = 5002;    // receive type 2
constexpr DWORD kCampusGroup = 5003;   // a campus group, receive type 1
constexpr DWORD kDiscuss = 7001;       // message type 1
constexpr DWORD kHighDiscuss = 7002;   // message type 0x101: low byte 1
constexpr DWORD kQuietDiscuss = 7003;  // message type 0x102

inline bool InstallWorld(DWORD ownStatus = kw::kStatusOnline) {
  return kw::WorldBuilder()
      .Account(kSelf, u"Me", ownStatus)
      .Contact(10002, u"Bob")
      .Group(kGroup, 100001, u"Hikers")
      .Member(kSelf, kw::GroupRole::Owner, u"Me")
      .Member(10002)
      .Group(kQuietGroup, 100002, u"Quiet")
      .MsgRecvType(2)
      .Group(kCampusGroup, 100003, u"Class of 2024")
      .Campus()
      .Discussion(kDiscuss, u"Weekend", {kSelf, 10002})
      .Discussion(kHighDiscuss, u"Trips", {kSelf, 10002})
      .DiscussMsgType(0x101)
      .Discussion(kQuietDiscuss, u"Muted", {kSelf, 10002})
      .DiscussMsgType(0x102)
      .Install();
}

// The module as class provider and the manager as the chat-frame component.
inline HRESULT StartChatFrameComponent() {
  kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  kw::AddComponent(CLSID_AppGroupChatFrameMgr, {IAppChatFrameComponetFactory::iid, IKwDataRouteFilter::iid});
  return kw::StartComponents();
}

inline size_t JournalCount(std::string_view category) { return kw::JournalLines(category).size(); }

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(InstallWorld());
    ASSERT_EQ(StartChatFrameComponent(), S_OK);
  }
  void TearDown() override { kw::ResetPlatform(); }
};

}  // namespace chatworld
