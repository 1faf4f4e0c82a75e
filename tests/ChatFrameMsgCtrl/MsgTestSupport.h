// The world of the message-area tests: a group window (5001) with members, the module serving its
// classes, and the message logic made by its own id for that window's message area.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/MsgCtrl/AppGroupChatMsgLogic.h"
#include "Frame/PlatformCore.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/StringBundle.h"
#include "kw/vu/VuHost.h"
#include "support/ChatWorld.h"

namespace msgtest {

using kw::ComPtr;

constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;
constexpr DWORD kOtherGroup = 5002;

class MsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Contact(10002, u"Bob")
                    .Group(kGroup, 100001, u"Hikers")
                    .Member(10003, kw::GroupRole::Owner, u"Ann")
                    .Member(kSelf, kw::GroupRole::Member, u"Me")
                    .Member(10002, kw::GroupRole::Member, u"Bob")
                    .Group(kOtherGroup, 100002, u"Others")
                    .Member(10009)
                    .Install());
    ASSERT_EQ(chatworld::StartChatFrameComponent(), S_OK);
    ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  }
  void TearDown() override {
    logic = nullptr;
    ctrl = nullptr;
    kw::ResetPlatform();
  }

  // The logic for the message area of groupUin's window.
  void Make(DWORD groupUin = kGroup) {
    ASSERT_TRUE(CreatePlatformObject(IGroupChatMsgLogic::iid, IGroupChatMsgLogic::iid, logic.put_void()));
    ASSERT_TRUE(logic);
    ComPtr<IUnknown> type;
    kw::chatframe::CreateChatFrameType(1, groupUin, IUnknown::iid, type.put_void());
    logic->Init(type.get(), 0);
    ctrl = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"MsgCtrl");
    logic->SetChatView(ctrl.get());
    kw::chatframe::ClearCallLog();
    kw::JournalClear();
  }

  ComPtr<IAppGroupChatMsgLogic> logic;
  ComPtr<IVuElement> ctrl;
};

}  // namespace msgtest
