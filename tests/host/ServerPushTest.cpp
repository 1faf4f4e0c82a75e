// Server pushes through the host: every IKwSYSReceiver of the manifest's components in order, a
// receiver's failure not stopping the others; the packet bytes of the push command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frame/GroupSysDataCodec.h"
#include "Frame/SinkAdapters.h"
#include "Scenario.h"
#include "ServerPush.h"
#include "kw/core/HostCore.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

namespace {

// Shared by all readers, which append in the order they are called, so its order shows the order
// of delivery. It must be cleared between tests and between deliveries that are compared
// separately.
std::vector<std::string> g_heard;

// A manager the way the module writes one: its receiver is a sink adapter, its handler follows the
// reader pattern of group pushes with the module's decoder.
class CPushReader : public kw::HostObject<IPlatformComponentEx> {
 public:
  CPushReader(std::string name, HRESULT answer) : name_(std::move(name)), answer_(answer) {}
  HRESULT Connect() override {
    // The handler is attached on connecting, not on construction, so a reader that was never
    // connected logs nothing.
    m_receiver->SetOnSysDataCome(&CPushReader::OnSysDataCome);
    return S_OK;
  }
  HRESULT Disconnect() override {
    // Clears the handler but keeps the adapter, which can still be reached and then answers by
    // itself.
    m_receiver.ClearHandlers();
    return S_OK;
  }
  HRESULT GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) override {
    if (riid == IKwSYSReceiver::iid) return m_receiver.CopyTo(ppSink);
    return E_NOINTERFACE;
  }

  HRESULT OnSysDataCome(WORD command, IKwData* routeData, IKwBuffer* packet) {
    // Another command number or a missing argument gives E_FAIL whatever answer_ says; the
    // configured answer is returned only for a packet that was decoded.
    if (command != 0x2D || !routeData || !packet) return Heard("ignored", E_FAIL);
    DWORD group = 0;
    routeData->GetDWord(u"dwMsgFromUin", &group);
    kw::ComPtr<ICmdCodec> codec;
    kw::ComPtr<IKwData> record;
    // The order matters: || stops at the first failure, so DecodeBuffer is called only once a
    // codec exists.
    if (FAILED(CreateGroupSysDataCodec(codec.put())) || FAILED(codec->DecodeBuffer(packet, record.put(), nullptr)))
      return Heard("dropped", E_FAIL);
    WORD type = 0;
    record->GetWord(u"GM_wType", &type);
    kw::KwValue body;
    kw::ReadKwField(record.get(), u"GM_bufXml", &body);
    return Heard("group " + std::to_string(group) + " kind " + std::to_string(type) + " body " +
                     kw::DumpKwValue(body, u"GM_bufXml"),
                 answer_);
  }

 private:
  // Logs before returning the result, so a reader set to fail still shows that it was called.
  HRESULT Heard(const std::string& what, HRESULT hr) {
    g_heard.push_back(name_ + " " + what);
    return hr;
  }
  CSinkHolder<CKwSYSReceiverExt<CPushReader>> m_receiver{this};
  std::string name_;
  HRESULT answer_;
};

// The name and answer are captured by value because the factory runs later, when the components
// start. QueryInterface takes the caller's reference, so the object survives the release of the
// local pointer.
kw::ObjectFactory Reader(std::string name, HRESULT answer) {
  return [name, answer](REFIID riid, void** ppv) {
    auto reader = kw::MakeObject<CPushReader>(name, answer);
    return reader ? reader->QueryInterface(riid, ppv) : E_OUTOFMEMORY;
  };
}

kw::ComPtr<IKwBuffer> Packet(const std::string& hex) {
  std::vector<BYTE> bytes;
  EXPECT_TRUE(host::ParseHexBytes(hex, &bytes)) << hex;
  kw::ComPtr<IKwBuffer> buffer;
  Util::Data::CreateKwBuffer(buffer.put());
  buffer->SetData(bytes.data(), DWORD(bytes.size()));
  return buffer;
}

const char* kGoodPush = "0001E240 01 00000007 65000000 00000003 01 00002711 0006 000E 3C6D2F3E";

class ServerPush : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform state is global. It is reset before each test and again in TearDown, so
    // components added here do not reach tests that do not use this fixture.
    kw::ResetPlatform();
    g_heard.clear();
  }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(ServerPush, ReachesEveryReceiverInManifestOrderPastAFailure) {
  // The failing reader is added first; if a failure ended the delivery, b would never be heard.
  kw::AddComponent(Reader("a", E_FAIL), {IKwSYSReceiver::iid});
  kw::AddComponent(Reader("b", S_OK), {IKwSYSReceiver::iid});
  ASSERT_EQ(kw::StartComponents(), S_OK);
  auto route = kw::MakeRecord({{u"dwMsgFromUin", DWORD(5001)}});

  const auto results = host::DeliverServerPush(0x2D, route.get(), Packet(kGoodPush).get());
  ASSERT_EQ(results.size(), 2u);
  // Receivers are numbered from 1, while the result list is indexed from 0.
  EXPECT_EQ(results[0].receiver, 1u);
  EXPECT_EQ(results[0].result, E_FAIL);
  EXPECT_EQ(results[1].result, S_OK);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"a group 5001 kind 14 body <3c6d2f3e>", "b group 5001 kind 14 body <3c6d2f3e>"}));

  g_heard.clear();
  // The packet is the same and only the command number differs, so "ignored" shows that the number
  // reaches the handler unchanged.
  host::DeliverServerPush(0x2E, route.get(), Packet(kGoodPush).get());
  EXPECT_EQ(g_heard, (std::vector<std::string>{"a ignored", "b ignored"}));
}

TEST_F(ServerPush, AfterDisconnectAReceiverIsReachedButCallsNothing) {
  kw::AddComponent(Reader("a", S_OK), {IKwSYSReceiver::iid});
  ASSERT_EQ(kw::StartComponents(), S_OK);
  // Stopping disconnects the reader but leaves it in the list of receivers, so the delivery below
  // still returns one result while nothing is logged.
  kw::StopComponents();
  auto route = kw::MakeRecord({{u"dwMsgFromUin", DWORD(5001)}});
  const auto results = host::DeliverServerPush(0x2D, route.get(), Packet(kGoodPush).get());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].result, S_OK);  // the adapter answers for a cleared handler
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(ServerPush, NoReceiversNoDelivery) {
  // Without receivers the result is an empty list, and the null route is no obstacle.
  EXPECT_TRUE(host::DeliverServerPush(0x2D, nullptr, Packet("00").get()).empty());
}

TEST(ServerPushBytes, HexTextMustBeWholePairs) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<BYTE> bytes;
  };
  // Blanks and bars may stand between pairs but not inside one: "00 0e|3C6d" gives four bytes,
  // while "0 0" fails. Empty text is valid and gives no bytes, digits may be in either case, and a
  // 0x prefix is refused.
  const Case cases[] = {
      {"", true, {}},
      {"00 0e|3C6d", true, {0x00, 0x0E, 0x3C, 0x6D}},
      {"0", false, {}},
      {"0 0", false, {}},
      {"0G", false, {}},
      {"0x00", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes;
    EXPECT_EQ(host::ParseHexBytes(c.text, &bytes), c.ok) << c.text;
    // After a refusal the output vector is not examined, so callers should not rely on its
    // content.
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

TEST(ServerPushCommand, RejectsBadBytesAndRoutes) {
  // One bad argument per line: an odd hexadecimal digit, a record without a value, and 0x10000,
  // which is one more than a WORD can hold.
  for (const char* line : {"push 0x2D null 0G", "push 0x2D {dwMsgFromUin:} 00", "push 0x10000 null 00"}) {
    // The module path is empty because these lines must fail before a module is needed.
    const auto result = host::RunScenarioText(line, "t.scn", ".", "");
    EXPECT_FALSE(result.ran) << line;
    EXPECT_NE(result.error.find("t.scn:1:"), std::string::npos) << result.error;
  }
}

}  // namespace
