/*
 * Checks the campus group codecs against exact bytes. Records are coded to hex and byte strings
 * decoded to a text dump, so one string comparison covers field names, order and values. Code and
 * Decode turn a failure into a plain word, which lets good and refused input share a table. The
 * push tests carry an inner pack through as raw bytes, and the last test reads such packs with
 * ReadCampusWebToClientPack. Numbers travel high byte first.
 */
#include <gtest/gtest.h>

#include <string>

#include "CampusGroup/CampusGroupCodecs.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/services/CSProcessor.h"

namespace {

using kw::ComPtr;

// Takes ints so that zeros and values above 127 can be listed directly; a plain string literal
// would end at its first zero when turned into a std::string.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

ComPtr<IKwBuffer> Buffer(const std::string& bytes) {
  ComPtr<IKwBuffer> buffer;
  Util::Data::CreateKwBuffer(buffer.put());
  buffer->SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  return buffer;
}

// Gives "failed" for an error or a missing buffer, so an empty result means that coding succeeded
// and wrote no bytes.
std::string Code(IKwData* record) {
  ComPtr<ICmdCodec> codec;
  EXPECT_EQ(CreateCampusGroupInfoCodec(codec.put()), S_OK);
  ComPtr<IKwBuffer> out;
  if (FAILED(codec->CodeKwData(record, out.put())) || !out) return "failed";
  BYTE* data = nullptr;
  DWORD size = 0;
  out->GetData(&data);
  out->GetSize(&size);
  return kw::CsHex(std::string_view(reinterpret_cast<const char*>(data), size));
}

// The codec's create function is a parameter because the reply and the push have separate codecs.
// A failure code and a success without a record both read as "rejected".
template <class Create>
std::string Decode(Create create, const std::string& bytes) {
  ComPtr<ICmdCodec> codec;
  EXPECT_EQ(create(codec.put()), S_OK);
  ComPtr<IKwData> record;
  if (FAILED(codec->DecodeBuffer(Buffer(bytes).get(), record.put(), nullptr)) || !record) return "rejected";
  return kw::DumpKwData(record.get());
}

class CampusCodecs : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
};

// 700001 is 000AAE61 and 123456 is 0001E240. The signature follows a one-byte length, 03 for three
// bytes and 00 for none. A sub-command other than 0x75, or none at all, still codes with success
// but to an empty buffer.
TEST_F(CampusCodecs, RequestBytes) {
  struct Case {
    ComPtr<IKwData> record;
    const char* hex;
  };
  const Case cases[] = {
      {kw::MakeRecord({{u"cSubCmd", BYTE(0x75)}, {u"dwGroupId", DWORD(700001)}, {u"dwGroupUserID", DWORD(123456)},
                       {u"cbufSignature", kw::Bytes{1, 2, 3}}}),
       "75000AAE610001E24003010203"},
      {kw::MakeRecord({{u"cSubCmd", BYTE(0x75)}, {u"dwGroupId", DWORD(1)}, {u"dwGroupUserID", DWORD(2)},
                       {u"cbufSignature", kw::Bytes{}}}),
       "75000000010000000200"},
      {kw::MakeRecord({{u"cSubCmd", BYTE(0x74)}, {u"dwGroupId", DWORD(1)}}), ""},
      {kw::MakeRecord({{u"dwGroupId", DWORD(1)}}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Code(c.record.get()), c.hex);
}

TEST_F(CampusCodecs, ReplyRecords) {
  // String lengths count bytes, not characters: 4 covers 00 53 00 55, which is "SU" in two-byte
  // units, high byte first. 00 00 07 E0 is the join time 2016.
  const std::string ok = Bytes({0x75, 1, 0, 0x0A, 0xAE, 0x61, 4, 0, 'S', 0, 'U', 2, 0, 'C', 0, 0, 0x07, 0xE0,
                                2, 0, 'B'});
  struct Case {
    std::string bytes;
    const char* dump;
  };
  // With result 0 the record ends after cOpResult, and for another sub-command after cSubCmd,
  // whatever bytes follow. Cutting the last byte leaves a string that announces 2 bytes and has 1,
  // which rejects the whole reply instead of giving a partial record.
  const Case cases[] = {
      {ok, "{cSubCmd:117, cOpResult:1, dwGroupId:700001, cstCampusName:\"SU\", cstCollegeName:\"C\", "
           "dwJoinTime:2016, cstrDegrees:\"B\"}"},
      {Bytes({0x75, 0}), "{cSubCmd:117, cOpResult:0}"},
      {Bytes({0x74, 1, 2, 3}), "{cSubCmd:116}"},
      {ok.substr(0, ok.size() - 1), "rejected"},
      {Bytes({0x75}), "rejected"},
      {"", "rejected"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(CreateCampusGroupInfoCodec, c.bytes), c.dump) << kw::CsHex(c.bytes);
}

TEST_F(CampusCodecs, PushVersionsAndCounts) {
  // Seventeen bytes shared by the cases: group code 0001E240 (123456), type 7, then sequence 9,
  // time 10 and info sequence 11 in four bytes each. The version byte comes next and decides the
  // layout after the sender.
  const std::string head = Bytes({0, 1, 0xE2, 0x40, 7, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11});
  const std::string sender = Bytes({0, 0, 0x4E, 0x22});
  const std::string pack = Bytes({0, 6, 0, 8, 0, 0, 0, 0});
  struct Case {
    std::string bytes;
    const char* dump;
  };
  // Version 2 puts two flag words and a 16-bit member count with four bytes per member before the
  // pack; versions 1 and 5 go straight from sender to pack. The pack has a 16-bit length, so 00 06
  // takes six bytes. A length or count that promises more than is left, such as 5 members with no
  // bytes, rejects the push.
  const Case cases[] = {
      {head + Bytes({1}) + sender + pack,
       "{dwGroupCode:123456, cGroupType:7, dwMsgSeq:9, dwMsgTime:10, dwGroupInfoSeq:11, cVer:1, dwSendUin:20002, "
       "bufWebToClient:<000800000000>}"},
      {head + Bytes({2}) + sender + Bytes({0, 0, 0, 1, 0, 0, 0, 3, 0, 0}) + pack,
       "{dwGroupCode:123456, cGroupType:7, dwMsgSeq:9, dwMsgTime:10, dwGroupInfoSeq:11, cVer:2, dwSendUin:20002, "
       "dwFlag:1, dwFlagValidMask:3, arMemberUin:[], bufWebToClient:<000800000000>}"},
      {head + Bytes({2}) + sender + Bytes({0, 0, 0, 1, 0, 0, 0, 3, 0, 2, 0, 0, 0x27, 0x11, 0, 0, 0x27, 0x12}) + pack,
       "{dwGroupCode:123456, cGroupType:7, dwMsgSeq:9, dwMsgTime:10, dwGroupInfoSeq:11, cVer:2, dwSendUin:20002, "
       "dwFlag:1, dwFlagValidMask:3, arMemberUin:[{dwMemberUin:10001}, {dwMemberUin:10002}], "
       "bufWebToClient:<000800000000>}"},
      {head + Bytes({5}) + sender + Bytes({0, 0}),
       "{dwGroupCode:123456, cGroupType:7, dwMsgSeq:9, dwMsgTime:10, dwGroupInfoSeq:11, cVer:5, dwSendUin:20002, "
       "bufWebToClient:<>}"},
      {head + Bytes({1}) + sender + Bytes({0, 6, 0, 8}), "rejected"},
      {head + Bytes({2}) + sender + Bytes({0, 0, 0, 1, 0, 0, 0, 3, 0, 5}), "rejected"},
      {head, "rejected"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(CreateCampusGroupSysDataCodec, c.bytes), c.dump) << kw::CsHex(c.bytes);
}

TEST_F(CampusCodecs, WebToClientPacks) {
  struct Case {
    std::string bytes;
    bool ok;
    WORD kind;
    DWORD member;
  };
  // Kind 8 needs six bytes and kind 9 needs ten, with the member in bytes 2 to 5: 00 00 27 11 is
  // 10001. Extra bytes after a kind 8 pack are accepted.
  const Case cases[] = {
      {Bytes({0, 8, 0, 0, 0, 0}), true, 8, 0},
      {Bytes({0, 8, 0, 0, 0, 0, 9, 9}), true, 8, 0},
      {Bytes({0, 8}), false, 0, 0},
      {Bytes({0, 9, 0, 0, 0x27, 0x11, 0, 0, 0, 1}), true, 9, 10001},
      {Bytes({0, 9, 0, 0, 0x27, 0x11}), false, 0, 0},
      {Bytes({0, 7, 0, 0, 0, 0}), false, 0, 0},
      {Bytes({8}), false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    CampusWebToClientPack pack;
    EXPECT_EQ(ReadCampusWebToClientPack(Buffer(c.bytes).get(), &pack), c.ok) << kw::CsHex(c.bytes);
    // Checked on refusals too: for the bytes 00 08 alone the kind must stay 0 although it could be
    // read, so a failed read leaves no half-filled pack.
    EXPECT_EQ(pack.kind, c.kind);
    EXPECT_EQ(pack.memberUin, c.member);
  }
  CampusWebToClientPack pack;
  EXPECT_FALSE(ReadCampusWebToClientPack(nullptr, &pack));
}

}  // namespace
