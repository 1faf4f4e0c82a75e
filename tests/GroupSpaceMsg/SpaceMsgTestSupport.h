// What the group space message tests share: a world with one group and its members, the module as
// class provider, a scripted network, known GUIDs, a chat window that prints the packs it is given,
// and a writer of space-message pushes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "GroupSpaceMsg/GroupSpaceMsgMgr.h"
#include "kw/basalt/MsgPack.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/services/DataRouteFilter.h"
#include "kw/services/SysReceiver.h"

namespace spacemsg {

constexpr DWORD kSelf = 10000;
constexpr DWORD kGroup = 20001;
constexpr DWORD kGroupCode = 880001;
constexpr DWORD kAlice = 10001;
constexpr DWORD kLong15 = 10002;  // a show name of 15 characters
constexpr DWORD kLong14 = 10003;  // and one of 14
inline constexpr char16_t kSign[] = u"SIGNSIGNSIGNSIGNSIGNSIGNSIGNSIGN";

// The first picture's file name under the GUID sequence the fixture sets.
inline constexpr char kFirstGuidName[] = "A0000001-0000-4000-8000-000000000000";

inline kw::ComPtr<IKwBuffer> Bytes(std::string_view text) {
  kw::ComPtr<IKwBuffer> buffer;
  Util::Data::CreateKwBuffer(buffer.put());
  buffer->SetData(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
  return buffer;
}

// A group web-to-client push (big-endian) of payload type with the XML after it.
inline kw::ComPtr<IKwBuffer> Packet(std::string_view xml, DWORD msgTime = 1700000000, WORD type = 14) {
  std::string p;
  auto u8 = [&](BYTE v) { p.push_back(static_cast<char>(v)); };
  auto u16 = [&](WORD v) { u8(static_cast<BYTE>(v >> 8)); u8(static_cast<BYTE>(v)); };
  auto u32 = [&](DWORD v) { u16(static_cast<WORD>(v >> 16)); u16(static_cast<WORD>(v)); };
  u32(kGroupCode);
  u8(1);
  u32(77);
  u32(msgTime);
  u32(3);
  u8(1);
  u32(kAlice);
  u16(static_cast<WORD>(xml.size() + 2));
  u16(type);
  p += xml;
  return Bytes(p);
}

inline kw::ComPtr<IKwData> RouteData(DWORD groupUin) {
  kw::ComPtr<IKwData> data;
  Util::Data::CreateKwData(data.put());
  data->SetDWord(u"dwMsgFromUin", groupUin);
  return data;
}

class SpaceMsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(kSign, u"CLIENTKEY")
                    .Group(kGroup, kGroupCode, u"Trips")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Member(kAlice, kw::GroupRole::Member, u"Alice")
                    .Member(kLong15, kw::GroupRole::Member, u"ABCDEFGHIJKLMNO")
                    .Member(kLong14, kw::GroupRole::Member, u"ABCDEFGHIJKLMN")
                    .Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::SetGuidSequence(0xA0000001);
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
    printer = kw::MakeGroupMsgPrinter("chat");
    ASSERT_TRUE(RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, printer.get()));
  }
  void TearDown() override {
    mgr = nullptr;
    printer = nullptr;
    kw::ResetPlatform();
  }

  // The manager as the platform runs it: a component with both sinks and the service of its IID.
  void StartManager() {
    kw::AddComponent(CLSID_GroupSpaceMsgMgr, {IKwSYSReceiver::iid, IKwDataRouteFilter::iid});
    kw::MapService(IGroupSpaceMsgMgr::iid, CLSID_GroupSpaceMsgMgr);
    ASSERT_EQ(kw::StartComponents(), S_OK);
    mgr = static_cast<CGroupSpaceMsgMgr*>(kw::GetModuleInstance(CLSID_GroupSpaceMsgMgr).query<IGroupSpaceMsgMgr>().get());
    ASSERT_NE(mgr, nullptr);
  }
  kw::ComPtr<IKwSYSReceiver> Receiver() const {
    auto sinks = kw::GetComponentSinks(IKwSYSReceiver::iid);
    return sinks.empty() ? nullptr : sinks.at(0).query<IKwSYSReceiver>();
  }
  HRESULT Push(std::string_view xml, DWORD msgTime = 1700000000, WORD type = 14, WORD command = 0x2D) const {
    return Receiver()->OnSysDataCome(command, RouteData(kGroup).get(), Packet(xml, msgTime, type).get());
  }
  std::vector<std::string> Printed() const { return kw::PrintedPacks(printer.get()); }
  // Runs posted download ends until the loop is quiet.
  static void RunLoop() { kw::Scheduler::RunUntilQuiet(); }

  std::shared_ptr<kw::http::ScriptedTransport> net;
  kw::ComPtr<IKwGroupEvent> printer;
  CGroupSpaceMsgMgr* mgr = nullptr;  // the core holds it
};

}  // namespace spacemsg
