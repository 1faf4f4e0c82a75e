/*
 * Feeds hand-built byte packets to the group system data codec and compares the decoded records
 * with their expected text. Packets are put together from a shared 22-byte head plus a length, a
 * type and a body, so each case changes one thing. A helper decodes with a new codec per packet
 * and turns a failure into "FAIL" once it has checked that no record came out. Other tests cover
 * the codec's hold on the module lock and the reuse of one codec after a failed packet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frame/GroupSysDataCodec.h"
#include "Frame/Module.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

namespace {

using Bytes = std::vector<BYTE>;

// Group code 123456, type 1, sequence 7, time 0x65000000, info sequence 3, version 1, sender 10001.
const Bytes kHead = {0x00, 0x01, 0xE2, 0x40, 0x01, 0x00, 0x00, 0x00, 0x07, 0x65, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x27, 0x11};
// Matches the head bytes field by field, in order, with widths 4, 1, 4, 4, 4, 1 and 4. Numbers are
// big-endian: 00 01 E2 40 is 123456, and 65 00 00 00 is 1694498816.
const char* kHeadText =
    "CS_GROUP_dwGroupCode:123456, CS_GROUP_cGroupType:1, CS_GROUP_dwMsgSeq:7, CS_GROUP_dwMsgTime:1694498816, "
    "CS_GROUP_dwGroupInfoSeq:3, CS_GROUP_cVer:1, CS_GROUP_dwSendUin:10001";

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The decoded record's canonical text, or "FAIL" (after checking that no record was handed out).
std::string Decode(const Bytes& packet) {
  kw::ComPtr<ICmdCodec> codec;
  EXPECT_EQ(CreateGroupSysDataCodec(codec.put()), S_OK);
  kw::ComPtr<IKwBuffer> buffer;
  Util::Data::CreateKwBuffer(buffer.put());
  buffer->SetData(packet.data(), DWORD(packet.size()));
  // Starts as a non-null dummy, so the check below proves that a failed decode cleared it.
  IKwData* record = reinterpret_cast<IKwData*>(0x1);
  const HRESULT hr = codec->DecodeBuffer(buffer.get(), &record, nullptr);
  if (FAILED(hr)) {
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(record, nullptr);
    return "FAIL";
  }
  // The raw pointer is handed to a smart pointer that lives until the text is built, so the record
  // is released afterwards.
  return kw::DumpKwData(kw::Adopt(record).get());
}

class GroupSysDataCodecTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
};

TEST_F(GroupSysDataCodecTest, DecodesTheHeadTypeAndBody) {
  Bytes versionTwo = kHead;
  // The version byte follows fields of 4, 1, 4, 4 and 4 bytes, which puts it at offset 17.
  versionTwo[17] = 2;
  struct Case {
    const char* what;
    Bytes packet;
    std::string record;
  };
  // After the head come a two-byte length, a two-byte type (00 0E is 14) and the body. The length
  // is recorded but does not bound the body: with length 1 all of "abc" is kept, and with 65535
  // the single byte present is accepted. An empty body is valid, but a packet that ends before the
  // type is complete fails.
  const std::vector<Case> cases = {
      {"good packet", Cat(kHead, {0x00, 0x06, 0x00, 0x0E, '<', 'm', '/', '>'}),
       std::string("{") + kHeadText + ", CS_GROUP_wWebToClientLen:6, GM_wType:14, GM_bufXml:<3c6d2f3e>}"},
      {"length field shorter than the body keeps the whole body", Cat(kHead, {0x00, 0x01, 0x00, 0x0F, 'a', 'b', 'c'}),
       std::string("{") + kHeadText + ", CS_GROUP_wWebToClientLen:1, GM_wType:15, GM_bufXml:<616263>}"},
      {"length field longer than the body", Cat(kHead, {0xFF, 0xFF, 0x00, 0x06, 'x'}),
       std::string("{") + kHeadText + ", CS_GROUP_wWebToClientLen:65535, GM_wType:6, GM_bufXml:<78>}"},
      {"no body", Cat(kHead, {0x00, 0x02, 0x00, 0x0B}),
       std::string("{") + kHeadText + ", CS_GROUP_wWebToClientLen:2, GM_wType:11, GM_bufXml:<>}"},
      {"version 2", Cat(versionTwo, {0x00, 0x06, 0x00, 0x0E, '<', 'm', '/', '>'}), "FAIL"},
      {"version 2 with nothing after the head", versionTwo, "FAIL"},
      {"empty packet", {}, "FAIL"},
      {"truncated in the group code", {0x00, 0x01, 0xE2}, "FAIL"},
      {"truncated in the sender", Bytes(kHead.begin(), kHead.end() - 1), "FAIL"},
      {"head without length and type", kHead, "FAIL"},
      {"truncated in the type", Cat(kHead, {0x00, 0x06, 0x00}), "FAIL"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.packet), c.record) << c.what;
}

TEST_F(GroupSysDataCodecTest, CreationAndLifetime) {
  EXPECT_EQ(CreateGroupSysDataCodec(nullptr), E_POINTER);
  const LONG before = CTesselModule::Get().GetLockCount();
  ICmdCodec* raw = nullptr;
  ASSERT_EQ(CreateGroupSysDataCodec(&raw), S_OK);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(CTesselModule::Get().GetLockCount(), before + 1);  // a module object
  kw::ComPtr<IUnknown> unknown;
  EXPECT_EQ(raw->QueryInterface(IUnknown::iid, unknown.put_void()), S_OK);
  // This second reference has to go first, or the Release below could not return 0.
  unknown = nullptr;
  // Encoding is not this codec's job: it codes nothing.
  kw::ComPtr<IKwBuffer> out;
  EXPECT_EQ(raw->CodeKwData(nullptr, out.put()), S_OK);
  // Preset to a value other than zero, so the check shows that the buffer really reported its
  // length.
  DWORD length = 9;
  out->GetLength(&length);
  EXPECT_EQ(length, 0u);
  // This is the last reference, so raw must not be used after it; the lock count then returns to
  // its starting value.
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(CTesselModule::Get().GetLockCount(), before);
}

TEST_F(GroupSysDataCodecTest, OneCodecDecodesManyPackets) {
  kw::ComPtr<ICmdCodec> codec;
  ASSERT_EQ(CreateGroupSysDataCodec(codec.put()), S_OK);
  // The broken packet comes first, so the good one also proves that a failed decode leaves nothing
  // behind in the codec.
  for (const Bytes& packet : {Bytes{1, 2}, Cat(kHead, {0x00, 0x02, 0x00, 0x0E})}) {
    kw::ComPtr<IKwBuffer> buffer;
    Util::Data::CreateKwBuffer(buffer.put());
    buffer->SetData(packet.data(), DWORD(packet.size()));
    kw::ComPtr<IKwData> record;
    const HRESULT hr = codec->DecodeBuffer(buffer.get(), record.put(), nullptr);
    // Only the two-byte packet is expected to fail, so its size is enough to tell the two cases
    // apart.
    EXPECT_EQ(SUCCEEDED(hr), packet.size() > 2);
  }
}

}  // namespace
