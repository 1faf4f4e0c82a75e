// What the group system business tests share: a world with a group and the client key, the module
// as class provider with the chat-frame manager (windows) and the business manager as components,
// and a writer of group operation packets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/AppGroupChatFrameMgr.h"
#include "Frame/DllExports.h"
#include "GroupSysBusiness/GroupSysBusinessMgr.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/MsgBoxService.h"
#include "kw/services/DataRouteFilter.h"
#include "kw/services/SysReceiver.h"
#include "kw/services/TrayMgrExt.h"
#include "kw/rbutil/MsgListItemExt.h"

namespace sysbiz {

constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;
constexpr DWORD kOtherGroup = 5002;
inline constexpr char16_t kClientKey[] = u"CK-0123456789";

// Big-endian packet writer.
struct Packet {
  std::vector<BYTE> bytes;
  Packet& U8(BYTE v) {
    bytes.push_back(v);
    return *this;
  }
  Packet& U16(WORD v) { return U8(static_cast<BYTE>(v >> 8)).U8(static_cast<BYTE>(v)); }
  Packet& U32(DWORD v) { return U16(static_cast<WORD>(v >> 16)).U16(static_cast<WORD>(v)); }
  Packet& Raw(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  // The head of a group operation push, version ver.
  static Packet Head(BYTE ver = 1) {
    Packet p;
    p.U32(100001).U8(1).U32(77).U32(1700000000).U32(3).U8(ver).U32(10002);
    return p;
  }
  // A whole type 11 push with the XML.
  static Packet Bar(std::string_view xml) {
    Packet p = Head();
    p.U16(static_cast<WORD>(xml.size() + 6)).U16(11).U32(static_cast<DWORD>(xml.size())).Raw(xml);
    return p;
  }
  kw::ComPtr<IKwBuffer> Buffer() const {
    kw::ComPtr<IKwBuffer> buffer;
    Util::Data::CreateKwBuffer(buffer.put());
    buffer->SetData(bytes.empty() ? nullptr : bytes.data(), static_cast<DWORD>(bytes.size()));
    return buffer;
  }
};

inline kw::ComPtr<IKwData> RouteData(DWORD groupUin) {
  kw::ComPtr<IKwData> data;
  Util::Data::CreateKwData(data.put());
  data->SetDWord(u"dwMsgFromUin", groupUin);
  return data;
}

class SysBusinessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(u"SIGN-abcdef", kClientKey)
                    .Group(kGroup, 100001, u"Hikers")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Group(kOtherGroup, 100002, u"Quiet")
                    .Member(kSelf)
                    .Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::AddComponent(CLSID_AppGroupChatFrameMgr, {IAppChatFrameComponetFactory::iid, IKwDataRouteFilter::iid});
    kw::AddComponent(CLSID_KwGroupSysBusinessMgr, {IKwSYSReceiver::iid, IKwTrayMgrExt::iid, IMsgListItemExt::iid});
    ASSERT_EQ(kw::StartComponents(), S_OK);
    mgr = static_cast<CKwGroupSysBusinessMgr*>(
        kw::GetModuleInstance(CLSID_KwGroupSysBusinessMgr).query<IKwGroupSysBusinessMgr>().get());
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override {
    mgr = nullptr;
    kw::ResetPlatform();
  }

  kw::ComPtr<IKwSYSReceiver> Receiver() const {
    auto sinks = kw::GetComponentSinks(IKwSYSReceiver::iid);
    return sinks.empty() ? nullptr : sinks.at(0).query<IKwSYSReceiver>();
  }
  HRESULT Push(const Packet& packet, DWORD groupUin = kGroup, WORD command = 0x2D) const {
    return Receiver()->OnSysDataCome(command, RouteData(groupUin).get(), packet.Buffer().get());
  }

  // The instance the core holds (the core keeps it alive while the test runs).
  CKwGroupSysBusinessMgr* mgr = nullptr;
};

}  // namespace sysbiz
