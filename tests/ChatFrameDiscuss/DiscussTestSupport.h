// The world of the discussion window's panel tests: one discussion with a name, one without, and a
// group for the cases that are not in a discussion window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"

namespace discuss {

constexpr DWORD kDiscuss = 7001;         // "Weekend"
constexpr DWORD kUnnamedDiscuss = 7002;  // no name
constexpr DWORD kGroup = 5001;

inline bool InstallWorld() {
  return kw::WorldBuilder()
      .Account(10001, u"Me")
      .Group(kGroup, 100001, u"Hikers")
      .Member(10001, kw::GroupRole::Owner, u"Me")
      .Discussion(kDiscuss, u"Weekend", {10001, 10002})
      .Discussion(kUnnamedDiscuss, u"", {10001})
      .Install();
}

inline kw::ComPtr<IUnknown> ChatType(DWORD chatType, DWORD uin) {
  kw::ComPtr<IUnknown> type;
  kw::chatframe::CreateChatFrameType(chatType, uin, IUnknown::iid, type.put_void());
  return type;
}

inline void FailCreation(REFGUID id) {
  kw::MapObject(id, [](REFIID, void** out) {
    *out = nullptr;
    return E_FAIL;
  });
}

class DiscussTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(InstallWorld());
  }
  void TearDown() override { kw::ResetPlatform(); }
};

}  // namespace discuss
