// The world and the small fakes of the group chat window's panel tests: two groups, a chat-frame
// event extension and a report extension that record what they are told.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace panel {

// Gives the panel tests a fresh platform holding a known world, and sinks that turn what the host
// core tells an extension into strings a test can compare. PanelTest resets the platform and
// installs the world before a test body runs, and resets once more afterwards. The Register
// helpers belong in the test body, after that setup; they register a recorder and hand the same
// object back, so the test reads the record from the object the host calls.
constexpr DWORD kGroup = 5001;       // "Hikers", system head 3, level 2
constexpr DWORD kOtherGroup = 5002;  // "Quiet"

// SysHeadIndex, GroupField and Member name no group: they apply to the group begun by the Group
// call before them. Keep them ahead of the kOtherGroup entry, which is meant to have no head,
// level or member of its own.
inline bool InstallWorld(std::u16string groupName = u"Hikers") {
  return kw::WorldBuilder()
      .Account(10001, u"Me")
      .Group(kGroup, 100001, std::move(groupName))
      .SysHeadIndex(3)
      .GroupField(u"dwLevelFlag", DWORD(2))
      .Member(10001, kw::GroupRole::Owner, u"Me")
      .Group(kOtherGroup, 100002, u"Quiet")
      .Install();
}

// The creation result is not looked at, so a caller that depends on the type should check the
// pointer.
inline kw::ComPtr<IRbGroupChatFrameType> GroupType(DWORD uin) {
  kw::ComPtr<IRbGroupChatFrameType> type;
  kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Group, uin, IRbGroupChatFrameType::iid, type.put_void());
  return type;
}

// Answers every event with result; each call is one line "OnEvent(id, event, record)".
class RecordingChatFrameExt : public kw::HostObject<IChatFrameExt> {
 public:
  explicit RecordingChatFrameExt(HRESULT result = S_OK) : result_(result) {}
  HRESULT OnEvent(DWORD id, DWORD eventType, IKwData* data) override {
    // Event 18 of group 5001 without data is recorded as "OnEvent(5001, 18, null)".
    calls.push_back("OnEvent(" + std::to_string(id) + ", " + std::to_string(eventType) + ", " +
                    (data ? kw::DumpKwData(data) : std::string("null")) + ")");
    return result_;
  }
  HRESULT OnComfirmCanCloseCF(DWORD, DWORD, BOOL*) override { return E_NOTIMPL; }
  std::vector<std::string> calls;

 private:
  HRESULT result_;
};

inline kw::ComPtr<RecordingChatFrameExt> RegisterChatFrameExt(HRESULT result = S_OK) {
  auto ext = kw::MakeObject<RecordingChatFrameExt>(result);
  kw::GetHostCore()->RegisterSink(IChatFrameExt::iid, GUID_NULL, nullptr, static_cast<IChatFrameExt*>(ext.get()));
  return ext;
}

class RecordingReportExt : public kw::HostObject<IKwDataReportExt> {
 public:
  HRESULT OnReport(BSTR reportId) override {
    reports.push_back(Util::Convert::WSToUtf8(kw::BstrView(reportId)));
    return S_OK;
  }
  std::vector<std::string> reports;
};

inline kw::ComPtr<RecordingReportExt> RegisterReportExt() {
  auto ext = kw::MakeObject<RecordingReportExt>();
  kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, static_cast<IKwDataReportExt*>(ext.get()));
  return ext;
}

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-built
    // world.
    ASSERT_TRUE(InstallWorld());
  }
  void TearDown() override { kw::ResetPlatform(); }
};

}  // namespace panel
