/*
 * Drives the command processor from the sender's side: a request record is encoded by a codec,
 * journaled as sent and kept pending until a reply, a timeout or a script answers it. The fixture
 * gets the processor as a service of the platform core after a reset, and a recording sink turns
 * each answer into a line of text. Replies are injected by request number, or scripted by command
 * number and handed out when the scheduler runs. The last tests cover requests that are refused
 * before they become pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/plinth/CmdCodec.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/services/CSProcessor.h"

namespace {

using kw::ComPtr;

// Any command: a 16-bit field out, a 32-bit field back.
class TestCodec : public kw::HostObject<CCmdCodecBase> {
 protected:
  void Encode() override { CodeNumber(u"wValue", KW_DATA_TYPE_WORD); }
  void Decode() override { DecodeNumber(u"dwAnswer", KW_DATA_TYPE_DWORD); }
};

// Keeps each answer as text together with the request it belongs to, so one comparison checks the
// order, the pairing and the decoded fields.
class RecordingSink : public kw::HostObject<IKwNetSendSink> {
 public:
  HRESULT OnRecvReply(IKwData* reply, IKwData* request) override {
    calls.push_back("reply " + kw::DumpKwData(reply) + " to " + kw::DumpKwData(request));
    return S_OK;
  }
  HRESULT OnTimeOut(IKwData* request) override {
    calls.push_back("timeout " + kw::DumpKwData(request));
    return S_OK;
  }
  std::vector<std::string> calls;
};

class CSProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ComPtr<IKwCore> core;
    ASSERT_TRUE(Util::Core::GetPlatformCore(core.put()));
    ASSERT_EQ(S_OK, core->QueryService(ICSProcessor::iid, processor.put_void()));
    sink = kw::MakeObject<RecordingSink>();
  }
  void TearDown() override { kw::ResetPlatform(); }

  // The codec and the parsed request are local to this call and released on return, so the
  // processor has to keep for itself what it needs to decode a later reply.
  HRESULT Send(const char* request) {
    ComPtr<TestCodec> codec = kw::MakeObject<TestCodec>();
    return processor->SendCSRequest(kw::ParseKwData(request).value.get(), codec.get(), sink.get());
  }

  ComPtr<ICSProcessor> processor;
  ComPtr<RecordingSink> sink;
};

TEST_F(CSProcessorTest, RequestsWaitForTheirAnswer) {
  ASSERT_EQ(S_OK, Send("{\"wCsCmdNo:\":WORD(9), wValue:WORD(258)}"));
  ASSERT_EQ(S_OK, Send("{\"wCsCmdNo:\":WORD(9), wValue:WORD(1)}"));
  // A journal line holds the request number, the command and the encoded bytes. The 16-bit field
  // goes out high byte first: 258 is 0x0102 and appears as 0102.
  EXPECT_EQ((std::vector<std::string>{"1 cmd 9 0102", "2 cmd 9 0001"}), kw::JournalLines("cs.send"));
  EXPECT_EQ(2u, kw::PendingCsRequests().size());
  // Bytes the codec cannot decode reach no sink; the request still waits.
  EXPECT_TRUE(kw::DeliverCsReply(2, std::string("\x01", 1)));
  EXPECT_TRUE(sink->calls.empty());
  EXPECT_TRUE(kw::DeliverCsReply(2, std::string("\x00\x00\x00\x05", 4)));
  // Number 0 names no particular request; with request 2 answered, it takes request 1, the one
  // still waiting. The same call further down returns false because nothing waits any more.
  EXPECT_TRUE(kw::DeliverCsTimeOut(0));
  EXPECT_EQ((std::vector<std::string>{"reply {dwAnswer:5} to {\"wCsCmdNo:\":9, wValue:1}",
                                      "timeout {\"wCsCmdNo:\":9, wValue:258}"}),
            sink->calls);
  EXPECT_FALSE(kw::DeliverCsTimeOut(0));
  EXPECT_FALSE(kw::DeliverCsReply(7, ""));
}

TEST_F(CSProcessorTest, ScriptedAnswersComeFromTheLoop) {
  // Scripts are used up in order per command: the first request with command 9 gets the reply,
  // whose bytes 00 00 01 00 decode to 256, and the second gets the timeout. Command 4 has no
  // script, so its request stays pending.
  kw::ScriptCsReply(9, std::string("\x00\x00\x01\x00", 4));
  kw::ScriptCsTimeOut(9);
  ASSERT_EQ(S_OK, Send("{\"wCsCmdNo:\":WORD(9), wValue:WORD(1)}"));
  ASSERT_EQ(S_OK, Send("{\"wCsCmdNo:\":WORD(9), wValue:WORD(2)}"));
  ASSERT_EQ(S_OK, Send("{\"wCsCmdNo:\":WORD(4), wValue:WORD(3)}"));
  // Even a scripted answer does not arrive inside the send call; the sink hears nothing until the
  // loop runs.
  EXPECT_TRUE(sink->calls.empty());
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ((std::vector<std::string>{"reply {dwAnswer:256} to {\"wCsCmdNo:\":9, wValue:1}",
                                      "timeout {\"wCsCmdNo:\":9, wValue:2}"}),
            sink->calls);
  ASSERT_EQ(1u, kw::PendingCsRequests().size());
  EXPECT_EQ(4, kw::PendingCsRequests()[0].command);
}

TEST_F(CSProcessorTest, RefusedRequests) {
  ComPtr<TestCodec> codec = kw::MakeObject<TestCodec>();
  // The command number is read from the request record itself, so a record without that field is
  // as invalid as a null one.
  EXPECT_EQ(E_INVALIDARG, processor->SendCSRequest(kw::ParseKwData("{wValue:WORD(1)}").value.get(), codec.get(),
                                                   sink.get()));
  EXPECT_EQ(E_INVALIDARG, processor->SendCSRequest(nullptr, codec.get(), sink.get()));
  // A request the codec cannot encode is not sent.
  EXPECT_EQ(E_FAIL, Send("{\"wCsCmdNo:\":WORD(9)}"));
  kw::SetCsSendResult(E_FAIL);
  EXPECT_EQ(E_FAIL, Send("{\"wCsCmdNo:\":WORD(9), wValue:WORD(1)}"));
  // Only the refusal by the send result is journaled, and it has number 1: the three requests
  // turned away earlier used up no number.
  EXPECT_EQ(std::vector<std::string>{"1 cmd 9 0x80004005"}, kw::JournalLines("cs.refused"));
  EXPECT_TRUE(kw::PendingCsRequests().empty());
}

TEST_F(CSProcessorTest, OnlyTheNextRequestFailsToSend) {
  // The failure applies to one request, unlike SetCsSendResult above. The failed request still
  // takes number 1, so the next one is sent as number 2.
  kw::FailNextCsRequest(E_ABORT);
  EXPECT_EQ(E_ABORT, Send("{\"wCsCmdNo:\":WORD(9), wValue:WORD(1)}"));
  EXPECT_EQ(S_OK, Send("{\"wCsCmdNo:\":WORD(9), wValue:WORD(2)}"));
  EXPECT_EQ(std::vector<std::string>{"1 cmd 9 0x80004004"}, kw::JournalLines("cs.refused"));
  EXPECT_EQ(std::vector<std::string>{"2 cmd 9 0002"}, kw::JournalLines("cs.send"));
  EXPECT_EQ(1u, kw::PendingCsRequests().size());
}

}  // namespace
