/*
 * Runs hand-written hooks through a command codec and checks the exact bytes or record text that
 * come out, then does the same for the byte packer CKwCommPack. A decode test gives packet bytes
 * to DecodeBuffer, which calls the hook; the hook's steps move through the packet in order and
 * store fields in a record, which is compared as text. Encoding goes the other way, from a record
 * through a hook to bytes. A failing step marks the codec broken for the rest of that run, and the
 * caller then gets E_FAIL and a null result. The codec tests share a fixture that resets the
 * platform first; the packer tests stand alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/plinth/CmdCodec.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

namespace {

using Bytes = std::vector<BYTE>;

// A codec whose hooks are given by the test.
class TestCodec : public kw::HostObject<CCmdCodecBase> {
 public:
  // Each test sets the hook it needs before calling the codec. A hook left empty is skipped by the
  // overrides below, so that direction does no steps at all, which by itself is not a failure.
  std::function<void(TestCodec&)> encode, decode;

  using CCmdCodecBase::BrokenCodec;
  using CCmdCodecBase::CodeArrayKwDataNumber;
  using CCmdCodecBase::CodeArrayLenHead;
  using CCmdCodecBase::CodeArrayNumber;
  using CCmdCodecBase::CodeBuffer;
  using CCmdCodecBase::CodeBufferLenHead;
  using CCmdCodecBase::CodeEndArray;
  using CCmdCodecBase::CodeNumber;
  using CCmdCodecBase::CodeStringLenHead;
  using CCmdCodecBase::DecodeArrayKwDataNumber;
  using CCmdCodecBase::DecodeArrayLenHead;
  using CCmdCodecBase::DecodeArrayNumber;
  using CCmdCodecBase::DecodeBuffer;
  using CCmdCodecBase::DecodeBufferLenHead;
  using CCmdCodecBase::DecodeBufferToEnd;
  using CCmdCodecBase::DecodeEndArray;
  using CCmdCodecBase::DecodeNumber;
  using CCmdCodecBase::DecodeString;
  using CCmdCodecBase::DecodeStringLenHead;
  using CCmdCodecBase::EnableUnicodeString;
  using CCmdCodecBase::GetBrokenReason;
  using CCmdCodecBase::GetCommPack;
  using CCmdCodecBase::GetDecodeContext;
  using CCmdCodecBase::GetDecodeData;
  using CCmdCodecBase::GetDecodeNumberUnsigned;
  using CCmdCodecBase::GetDecodeRemainLength;

 protected:
  void Encode() override {
    if (encode) encode(*this);
  }
  void Decode() override {
    if (decode) decode(*this);
  }
};

// The bytes must be copied by SetData, because callers pass temporary vectors: with Buffer({0, 9,
// 0, 0, 0, 1}) the vector is gone by the next statement while the buffer is still read.
kw::ComPtr<IKwBuffer> Buffer(const Bytes& bytes) {
  kw::ComPtr<IKwBuffer> b;
  EXPECT_TRUE(Util::Data::CreateKwBuffer(b.put()));
  b->SetData(bytes.data(), DWORD(bytes.size()));
  return b;
}

// Returns a copy, so the result outlives the buffer it came from. A null data pointer gives an
// empty vector instead of building one from a null range.
Bytes BytesOf(IKwBuffer* b) {
  BYTE* p = nullptr;
  DWORD n = 0;
  b->GetData(&p);
  b->GetLength(&n);
  return p ? Bytes(p, p + n) : Bytes();
}

// Decodes bytes with hook; the record's canonical text, or "FAIL" when the decode failed.
std::string DecodeText(const Bytes& bytes, std::function<void(TestCodec&)> hook, HRESULT* hrOut = nullptr) {
  auto codec = kw::MakeObject<TestCodec>();
  codec->decode = std::move(hook);
  IKwData* out = reinterpret_cast<IKwData*>(0x1);  // must be overwritten
  // The temporary buffer lives until the end of this full expression, so it stays valid for the
  // whole decode but no longer.
  const HRESULT hr = codec->DecodeBuffer(Buffer(bytes).get(), &out, nullptr);
  // Stored before the failure branch so that callers see the code of a failed decode too.
  if (hrOut) *hrOut = hr;
  if (FAILED(hr)) {
    EXPECT_EQ(out, nullptr);
    return "FAIL";
  }
  // Takes over the reference handed out through out, so the record is released when rec goes out
  // of scope, after its text has been made.
  auto rec = kw::Adopt(out);
  return kw::DumpKwData(rec.get());
}

class CmdCodecTest : public ::testing::Test {
 protected:
  // Runs before each TEST_F, so no test depends on platform state left by an earlier one.
  void SetUp() override { kw::ResetPlatform(); }
};

TEST_F(CmdCodecTest, NumbersAreBigEndianAndStoredUnderTheirKind) {
  // Split by the steps below: 24 is 36; 01 02 is 1*256+2 = 258; 00 01 E2 40 is 0x1E240 = 123456;
  // FF FF FF FE is -2 as a signed 32-bit number.
  const Bytes packet = {0x24, 0x01, 0x02, 0x00, 0x01, 0xE2, 0x40, 0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(DecodeText(packet,
                       [](TestCodec& c) {
                         c.DecodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
                         c.DecodeNumber(u"wId", KW_DATA_TYPE_WORD);
                         c.DecodeNumber(u"dwGroupUin", KW_DATA_TYPE_DWORD);
                         c.DecodeNumber(u"nResult", KW_DATA_TYPE_INT);
                         // Fields can be read back while the hook is still running, so a later
                         // step can depend on an earlier value.
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"cSubCmd"), 0x24u);
                         // The same four bytes that the record shows as -2 come back as
                         // 0xFFFFFFFE, since the bits are reinterpreted and not clamped.
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"nResult"), 0xFFFFFFFEu);
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"missing", 9), 9u);
                       }),
            "{cSubCmd:36, wId:258, dwGroupUin:123456, nResult:-2}");
}

// A decoded number reads back as unsigned whatever its width; a field of another kind gives the default.
TEST_F(CmdCodecTest, DecodedNumbersOfEveryWidthReadBackAsUnsigned) {
  // The first byte has its top bit set, to show that a byte is widened without its sign: FE must
  // read back as 254, not as 0xFFFFFFFE. The last four bytes are a text with a 16-bit length of 2.
  const Bytes packet = {0xFE, 0x01, 0x02, 0x00, 0x01, 0xE2, 0x40, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x02, 'h', 'i'};
  EXPECT_EQ(DecodeText(packet,
                       [](TestCodec& c) {
                         c.DecodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
                         c.DecodeNumber(u"wId", KW_DATA_TYPE_WORD);
                         c.DecodeNumber(u"dwGroupUin", KW_DATA_TYPE_DWORD);
                         c.DecodeNumber(u"nResult", KW_DATA_TYPE_INT);
                         c.DecodeStringLenHead(u"strText", CFT_WORD);
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"cSubCmd"), 0xFEu);
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"wId"), 258u);
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"dwGroupUin"), 123456u);
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"nResult"), 0xFFFFFFFEu);
                         // The field exists but holds text, so the caller's default 7 comes back,
                         // just as for a missing key.
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"strText", 7), 7u);
                         // These two fields go straight into the record and take nothing from the
                         // packet, yet they still appear in the final text. They hold
                         // numeric-looking values of kinds that the read-back does not accept,
                         // hence the defaults 8 and 9.
                         c.GetDecodeData()->SetInt64(u"n64", 5);
                         c.GetDecodeData()->SetBool(u"bFlag", TRUE);
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"n64", 8), 8u);
                         EXPECT_EQ(c.GetDecodeNumberUnsigned(u"bFlag", 9), 9u);
                       }),
            "{cSubCmd:254, wId:258, dwGroupUin:123456, nResult:-2, strText:\"hi\", n64:INT64(5), bFlag:1}");
}

TEST_F(CmdCodecTest, BuffersStringsAndListsDecode) {
  struct Case {
    const char* what;
    Bytes packet;
    std::function<void(TestCodec&)> hook;
    const char* record;
  };
  // In the UTF-8 case the head 5 counts bytes, not characters: 'a', the two bytes C3 A9, a stray
  // FF and 'b'. FF can't occur in UTF-8, so it becomes U+FFFD (EF BF BD) and the text goes on. The
  // expected literal is split before "b" because a hex escape takes in every hex digit that
  // follows, and \xBDb would be one escape.
  const std::vector<Case> cases = {
      {"fixed buffer, then the rest", {1, 2, 3, 4, 5},
       [](TestCodec& c) {
         c.DecodeBuffer(u"bufA", 2);
         // Two of the five bytes are used by now, so three remain for the step that takes the
         // rest.
         EXPECT_EQ(c.GetDecodeRemainLength(), 3u);
         c.DecodeBufferToEnd(u"bufRest");
       },
       "{bufA:<0102>, bufRest:<030405>}"},
      {"empty rest", {7}, [](TestCodec& c) {
         // This uses up the whole packet. Taking the rest is then still valid and stores an empty
         // buffer, so the field is present and not missing.
         c.DecodeNumber(u"cA", KW_DATA_TYPE_BYTE);
         c.DecodeBufferToEnd(u"bufRest");
       },
       "{cA:7, bufRest:<>}"},
      {"buffer with 16-bit head", {0x00, 0x02, 0xAB, 0xCD, 0xEE},
       [](TestCodec& c) { c.DecodeBufferLenHead(u"bufError", CFT_WORD); }, "{bufError:<abcd>}"},
      {"buffer with 32-bit head", {0, 0, 0, 1, 0x3C},
       [](TestCodec& c) { c.DecodeBufferLenHead(u"bufX", CFT_DWORD); }, "{bufX:<3c>}"},
      {"8-bit string is UTF-8", {0x05, 'a', 0xC3, 0xA9, 0xFF, 'b'},
       [](TestCodec& c) { c.DecodeStringLenHead(u"strName", CFT_BYTE); }, "{strName:\"a\xC3\xA9\xEF\xBF\xBD" "b\"}"},
      {"Unicode string is UTF-16 big-endian", {0x04, 0x4E, 0x2D, 0x00, 'x'},
       [](TestCodec& c) {
         // Switches the text steps to UTF-16, so it has to come before the string is read. The
         // head still counts bytes: 4 covers the two units 4E 2D and 00 78.
         c.EnableUnicodeString(TRUE);
         c.DecodeStringLenHead(u"cstName", CFT_BYTE);
       },
       "{cstName:\"\xE4\xB8\xADx\"}"},
      {"list of records", {0x00, 0x02, 0x00, 0x07, 0x01, 0x00, 0x00, 0x08, 0x00, 0x01},
       [](TestCodec& c) {
         // The count 2 comes first, then four bytes per item: 00 07 01 00 and 00 08 00 01. The
         // steps up to DecodeEndArray describe one item and are applied to each, so their order is
         // the byte order within an item. TRUE makes every item a record with named fields.
         c.DecodeArrayLenHead(u"arrBtn", CFT_WORD, TRUE);
         c.DecodeArrayKwDataNumber(u"wId", KW_DATA_TYPE_WORD);
         c.DecodeArrayKwDataNumber(u"cDisplay", KW_DATA_TYPE_BYTE);
         c.DecodeArrayKwDataNumber(u"cPrivil", KW_DATA_TYPE_BYTE);
         c.DecodeEndArray();
       },
       "{arrBtn:[{wId:7, cDisplay:1, cPrivil:0}, {wId:8, cDisplay:0, cPrivil:1}]}"},
      {"empty list", {0x00, 0x00},
       [](TestCodec& c) {
         // A count of zero still stores the list, as an empty one. The item is described as usual,
         // so a hook needs no special case for it. Leaving out the third argument gives record
         // items.
         c.DecodeArrayLenHead(u"arMemberUin", CFT_WORD);
         c.DecodeArrayKwDataNumber(u"dwMemberUin", KW_DATA_TYPE_DWORD);
         c.DecodeEndArray();
       },
       "{arMemberUin:[]}"},
      {"list of plain numbers", {0x02, 0, 0, 0, 5, 0, 0, 0, 6},
       [](TestCodec& c) {
         // FALSE makes the items bare values, so the item step takes a number kind and no key.
         c.DecodeArrayLenHead(u"arUins", CFT_BYTE, FALSE);
         c.DecodeArrayNumber(KW_DATA_TYPE_DWORD);
         c.DecodeEndArray();
       },
       "{arUins:[5, 6]}"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.packet, c.hook), c.record) << c.what;
}

TEST_F(CmdCodecTest, AShortOrBrokenPacketFailsWithNoRecord) {
  struct Case {
    const char* what;
    Bytes packet;
    std::function<void(TestCodec&)> hook;
  };
  // Covers reads past the end, bad lengths, misuse of lists, unknown kinds and hooks that give up.
  // The last hook throws an int, which a handler for std::exception alone would let through; the
  // decode has to turn it into an ordinary failure.
  const std::vector<Case> cases = {
      {"8-bit number of nothing", {}, [](TestCodec& c) { c.DecodeNumber(u"cA", KW_DATA_TYPE_BYTE); }},
      {"16-bit number of one byte", {1}, [](TestCodec& c) { c.DecodeNumber(u"wA", KW_DATA_TYPE_WORD); }},
      {"32-bit number of three bytes", {1, 2, 3}, [](TestCodec& c) { c.DecodeNumber(u"dwA", KW_DATA_TYPE_DWORD); }},
      {"fixed buffer longer than the packet", {1, 2}, [](TestCodec& c) { c.DecodeBuffer(u"bufA", 3); }},
      {"length head longer than the rest", {0x00, 0x05, 1, 2},
       [](TestCodec& c) { c.DecodeBufferLenHead(u"bufA", CFT_WORD); }},
      {"truncated length head", {0x00}, [](TestCodec& c) { c.DecodeBufferLenHead(u"bufA", CFT_WORD); }},
      {"string head longer than the rest", {0x09, 'a'}, [](TestCodec& c) { c.DecodeStringLenHead(u"strA", CFT_BYTE); }},
      {"odd UTF-16 length", {0x03, 0, 'a', 0},
       [](TestCodec& c) {
         // Three bytes can't be split into 16-bit units, so the string is refused even though the
         // packet holds all three.
         c.EnableUnicodeString(TRUE);
         c.DecodeStringLenHead(u"strA", CFT_BYTE);
       }},
      {"huge list count in a short packet", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1},
       [](TestCodec& c) {
         // The count claims 4294967295 items while the four bytes left hold just one. The decode
         // must end in failure when the bytes run out, however large the claimed count is.
         c.DecodeArrayLenHead(u"arA", CFT_DWORD);
         c.DecodeArrayKwDataNumber(u"dwA", KW_DATA_TYPE_DWORD);
         c.DecodeEndArray();
       }},
      {"list items of no field", {0x00, 0x01},
       [](TestCodec& c) {
         // One item is announced but no item step describes it. Such an item would use no bytes,
         // so the packet length could not limit the count.
         c.DecodeArrayLenHead(u"arA", CFT_WORD);
         c.DecodeEndArray();
       }},
      {"list never ended", {0x00, 0x00}, [](TestCodec& c) { c.DecodeArrayLenHead(u"arA", CFT_WORD); }},
      {"unknown number kind", {1, 2, 3, 4}, [](TestCodec& c) { c.DecodeNumber(u"x", 3); }},
      {"unknown head kind", {1, 2, 3, 4}, [](TestCodec& c) { c.DecodeBufferLenHead(u"x", 3); }},
      {"hook breaks it", {1},
       [](TestCodec& c) {
         // This read succeeds and stores a field, so the case shows that a later BrokenCodec
         // discards the whole record, even with an empty reason.
         c.DecodeNumber(u"cVer", KW_DATA_TYPE_BYTE);
         c.BrokenCodec(u"");
       }},
      {"hook throws", {1}, [](TestCodec&) { throw 1; }},
  };
  for (const Case& c : cases) {
    // Starts as success, so the check for E_FAIL also proves that DecodeText wrote the result.
    HRESULT hr = S_OK;
    EXPECT_EQ(DecodeText(c.packet, c.hook, &hr), "FAIL") << c.what;
    EXPECT_EQ(hr, E_FAIL) << c.what;
  }
}

// A number step that hands the number back gives what reading it back would, stores the same field,
// and leaves the value alone when the packet is short.
TEST_F(CmdCodecTest, ANumberStepHandsBackWhatReadingItBackGives) {
  // The four steps use 1+2+4+4 = 11 of the 12 bytes. The single byte left over makes the final
  // 16-bit read fall short, which is why the whole decode is expected to fail; the checks that
  // matter are inside the hook.
  const Bytes packet = {0xFE, 0x01, 0x02, 0x00, 0x01, 0xE2, 0x40, 0xFF, 0xFF, 0xFF, 0xFE, 0x07};
  EXPECT_EQ(DecodeText(packet,
                       [](TestCodec& c) {
                         struct Step {
                           const char16_t* key;
                           int type;
                         };
                         for (const Step& s : {Step{u"cSubCmd", KW_DATA_TYPE_BYTE}, Step{u"wId", KW_DATA_TYPE_WORD},
                                               Step{u"dwGroupUin", KW_DATA_TYPE_DWORD},
                                               Step{u"nResult", KW_DATA_TYPE_INT}}) {
                           // The two fillers differ, so a value left unset (77) and a field not
                           // stored (99) can't compare equal by accident.
                           DWORD value = 77;
                           EXPECT_TRUE(c.DecodeNumber(s.key, s.type, &value));
                           EXPECT_EQ(value, c.GetDecodeNumberUnsigned(s.key, 99));
                         }
                         DWORD value = 77;
                         EXPECT_FALSE(c.DecodeNumber(u"wShort", KW_DATA_TYPE_WORD, &value));
                         EXPECT_EQ(value, 77u);
                       }),
            "FAIL");
  // Read back in a second decode by the same codec: the record asked is the new one.
  auto codec = kw::MakeObject<TestCodec>();
  std::vector<DWORD> seen;
  // Captures seen by reference, so the results of both decodes below collect in one vector.
  codec->decode = [&](TestCodec& c) {
    DWORD value = 0;
    c.DecodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE, &value);
    seen.push_back(value);
    seen.push_back(c.GetDecodeNumberUnsigned(u"cSubCmd", 99));
  };
  // The second packet holds a different number under the same key. If the read-back still asked
  // the first record, the last value seen would be 5 instead of 6.
  for (BYTE b : {BYTE{5}, BYTE{6}}) {
    IKwData* out = nullptr;
    ASSERT_EQ(codec->DecodeBuffer(Buffer({b}).get(), &out, nullptr), S_OK);
    // The temporary releases the record at once; the test needs only what the hook saw.
    kw::Adopt(out);
  }
  EXPECT_EQ(seen, (std::vector<DWORD>{5, 5, 6, 6}));
}

TEST_F(CmdCodecTest, StepsAfterAShortReadDoNothing) {
  auto codec = kw::MakeObject<TestCodec>();
  std::vector<BOOL> results;
  codec->decode = [&](TestCodec& c) {
    // Needs two bytes and finds one, so it fails and breaks the codec. The next step would fit
    // into that byte, but must return FALSE all the same; otherwise a hook that ignores results
    // would read from the wrong position.
    results.push_back(c.DecodeNumber(u"wA", KW_DATA_TYPE_WORD));
    results.push_back(c.DecodeNumber(u"cB", KW_DATA_TYPE_BYTE));  // one byte is still there
    // The refused second step has not replaced the reason given by the first failure.
    EXPECT_EQ(c.GetBrokenReason(), u"short packet");
  };
  IKwData* out = nullptr;
  EXPECT_EQ(codec->DecodeBuffer(Buffer({9}).get(), &out, nullptr), E_FAIL);
  EXPECT_EQ(results, (std::vector<BOOL>{FALSE, FALSE}));
  // The codec can be used again: a new decode starts unbroken.
  codec->decode = [](TestCodec& c) { c.DecodeNumber(u"cB", KW_DATA_TYPE_BYTE); };
  ASSERT_EQ(codec->DecodeBuffer(Buffer({9}).get(), &out, nullptr), S_OK);
  kw::Adopt(out);
}

TEST_F(CmdCodecTest, NullArgumentsAndTheContext) {
  auto codec = kw::MakeObject<TestCodec>();
  IKwData* out = nullptr;
  IKwBuffer* buf = nullptr;
  // A missing place for the result gives E_POINTER, while a missing input buffer gives
  // E_INVALIDARG, so callers can tell the two apart.
  EXPECT_EQ(codec->DecodeBuffer(Buffer({}).get(), nullptr, nullptr), E_POINTER);
  EXPECT_EQ(codec->DecodeBuffer(nullptr, &out, nullptr), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(codec->CodeKwData(nullptr, nullptr), E_POINTER);
  // A hook that reads nothing codes an empty body, even without a record.
  ASSERT_EQ(codec->CodeKwData(nullptr, &buf), S_OK);
  EXPECT_TRUE(BytesOf(kw::Adopt(buf).get()).empty());

  auto context = kw::MakeRecord({{u"cSubCmd", BYTE(0x75)}});
  IKwData* seen = nullptr;
  // Keeps the bare pointer just to compare identity; the test's own context variable keeps the
  // object alive meanwhile.
  codec->decode = [&](TestCodec& c) { seen = c.GetDecodeContext(); };
  ASSERT_EQ(codec->DecodeBuffer(Buffer({}).get(), &out, context.get()), S_OK);
  kw::Adopt(out);
  EXPECT_EQ(seen, context.get());
}

TEST_F(CmdCodecTest, EncodedRequestsRoundTrip) {
  // Each value is given the C++ type that matches the number kind used by its step, and the fields
  // stand in the order in which the decode hook sets them, because the two records are compared as
  // text at the end.
  auto request = kw::MakeRecord({{u"cSubCmd", BYTE(0x75)},
                                 {u"dwGroupId", DWORD(123456)},
                                 {u"wId", WORD(7)},
                                 {u"nDelta", int(-3)},
                                 {u"cbufSignature", kw::Bytes{0xAA, 0xBB}},
                                 {u"strName", u"\u4E2Dx"},
                                 {u"arrBtn", kw::MakeList({kw::MakeRecord({{u"wId", WORD(1)}, {u"cDisplay", BYTE(0)}}),
                                                           kw::MakeRecord({{u"wId", WORD(2)}, {u"cDisplay", BYTE(1)}})})},
                                 {u"arUins", kw::MakeList({DWORD(5), DWORD(6)})}});
  // Only the text bytes differ between the two passes; numbers, buffers and lists must be the same
  // in both.
  for (BOOL unicode : {FALSE, TRUE}) {
    auto codec = kw::MakeObject<TestCodec>();
    // The order of these calls is the order of bytes in the packet. Item steps are allowed only
    // between a list head and CodeEndArray.
    codec->encode = [&](TestCodec& c) {
      c.EnableUnicodeString(unicode);
      c.CodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
      c.CodeNumber(u"dwGroupId", KW_DATA_TYPE_DWORD);
      c.CodeNumber(u"wId", KW_DATA_TYPE_WORD);
      c.CodeNumber(u"nDelta", KW_DATA_TYPE_INT);
      c.CodeBufferLenHead(u"cbufSignature", CFT_BYTE);
      c.CodeStringLenHead(u"strName", CFT_WORD);
      c.CodeArrayLenHead(u"arrBtn", CFT_WORD);
      c.CodeArrayKwDataNumber(u"wId", KW_DATA_TYPE_WORD);
      c.CodeArrayKwDataNumber(u"cDisplay", KW_DATA_TYPE_BYTE);
      c.CodeEndArray();
      c.CodeArrayLenHead(u"arUins", CFT_BYTE, FALSE);
      c.CodeArrayNumber(KW_DATA_TYPE_DWORD);
      c.CodeEndArray();
      // Writes the same field a second time, now without a length head. A step does not use up its
      // field, and the packet therefore ends with a bare AA BB.
      c.CodeBuffer(u"cbufSignature");
    };
    IKwBuffer* raw = nullptr;
    ASSERT_EQ(codec->CodeKwData(request.get(), &raw), S_OK);
    auto packet = kw::Adopt(raw);
    // Both forms happen to take four bytes, so the head is 00 04 either way: E4 B8 AD plus 'x' in
    // UTF-8, or the units 4E2D and 0078 in UTF-16.
    const Bytes text = unicode ? Bytes{0x00, 0x04, 0x4E, 0x2D, 0x00, 'x'} : Bytes{0x00, 0x04, 0xE4, 0xB8, 0xAD, 'x'};
    // In step order: 75; 123456 as 00 01 E2 40; 7 as 00 07; -3 as FF FF FF FD; then the head 02
    // with its two bytes.
    Bytes expected = {0x75, 0x00, 0x01, 0xE2, 0x40, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFD, 0x02, 0xAA, 0xBB};
    expected.insert(expected.end(), text.begin(), text.end());
    // The record list is the count 00 02 with items 00 01 00 and 00 02 01. The number list is the
    // count 02 with 5 and 6 in four bytes each. AA BB is the buffer without a head.
    const Bytes tail = {0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x02, 0x01, 0x02, 0, 0, 0, 5, 0, 0, 0, 6, 0xAA, 0xBB};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(BytesOf(packet.get()), expected) << "unicode " << unicode;

    // Mirrors the encode steps except for the final bare buffer, so two bytes stay unread. The
    // decode still returns S_OK: leftover bytes are not an error.
    codec->decode = [&](TestCodec& c) {
      c.EnableUnicodeString(unicode);
      c.DecodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
      c.DecodeNumber(u"dwGroupId", KW_DATA_TYPE_DWORD);
      c.DecodeNumber(u"wId", KW_DATA_TYPE_WORD);
      c.DecodeNumber(u"nDelta", KW_DATA_TYPE_INT);
      c.DecodeBufferLenHead(u"cbufSignature", CFT_BYTE);
      c.DecodeStringLenHead(u"strName", CFT_WORD);
      c.DecodeArrayLenHead(u"arrBtn", CFT_WORD);
      c.DecodeArrayKwDataNumber(u"wId", KW_DATA_TYPE_WORD);
      c.DecodeArrayKwDataNumber(u"cDisplay", KW_DATA_TYPE_BYTE);
      c.DecodeEndArray();
      c.DecodeArrayLenHead(u"arUins", CFT_BYTE, FALSE);
      c.DecodeArrayNumber(KW_DATA_TYPE_DWORD);
      c.DecodeEndArray();
    };
    IKwData* back = nullptr;
    ASSERT_EQ(codec->DecodeBuffer(packet.get(), &back, nullptr), S_OK);
    EXPECT_EQ(kw::DumpKwData(kw::Adopt(back).get()), kw::DumpKwData(request.get()));
  }
}

TEST_F(CmdCodecTest, EncodingFailsOnMissingOrTooWideFields) {
  struct Case {
    const char* what;
    std::function<void(TestCodec&)> hook;
  };
  const std::vector<Case> cases = {
      {"missing number", [](TestCodec& c) { c.CodeNumber(u"dwNone", KW_DATA_TYPE_DWORD); }},
      {"number too wide", [](TestCodec& c) { c.CodeNumber(u"dwBig", KW_DATA_TYPE_BYTE); }},
      {"missing buffer", [](TestCodec& c) { c.CodeBufferLenHead(u"bufNone", CFT_BYTE); }},
      {"buffer too long for its head", [](TestCodec& c) { c.CodeBufferLenHead(u"bufLong", CFT_BYTE); }},
      {"missing text", [](TestCodec& c) { c.CodeStringLenHead(u"strNone", CFT_BYTE); }},
      {"missing list", [](TestCodec& c) { c.CodeArrayLenHead(u"arNone", CFT_BYTE); }},
      {"step inside a list description",
       [](TestCodec& c) {
         // The field named in the next step exists and fits its kind, so the field itself gives no
         // reason to fail; the step is simply not an item step.
         c.CodeArrayLenHead(u"arOne", CFT_BYTE, FALSE);
         c.CodeNumber(u"dwBig", KW_DATA_TYPE_DWORD);
       }},
  };
  // 256 is the smallest number that one byte can't hold, and 256 bytes is the shortest buffer
  // whose length overflows a one-byte head. Both must fail rather than be cut to 0.
  auto request = kw::MakeRecord({{u"dwBig", DWORD(256)},
                                 {u"bufLong", kw::Bytes(std::vector<BYTE>(256, 1))},
                                 {u"arOne", kw::MakeList({DWORD(1)})}});
  for (const Case& c : cases) {
    auto codec = kw::MakeObject<TestCodec>();
    codec->encode = c.hook;
    // A non-null start value shows that a failed call clears the caller's pointer instead of
    // leaving it as it was.
    IKwBuffer* out = reinterpret_cast<IKwBuffer*>(0x1);
    EXPECT_EQ(codec->CodeKwData(request.get(), &out), E_FAIL) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
}

TEST(KwCommPack, WritesAndReadsBothByteOrders) {
  // The flag picks the byte order: TRUE puts the high byte first, FALSE the low byte. The same two
  // values are written both ways around a single byte, 13 bytes in all.
  CKwCommPack pack;
  pack.AddWord(0x0102, TRUE);
  pack.AddDWord(0x03040506, TRUE);
  pack.AddByte(0x07);
  pack.AddWord(0x0102, FALSE);
  pack.AddDWord(0x03040506, FALSE);
  EXPECT_EQ(Bytes(pack.GetOutData(), pack.GetOutData() + pack.GetOutLength()),
            (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03}));
  IKwBuffer* raw = nullptr;
  ASSERT_EQ(pack.GetBufferOut(&raw), S_OK);
  auto buffer = kw::Adopt(raw);

  // The buffer is read once from a private copy and once by reference; the results must not differ
  // while the buffer is unchanged.
  for (BOOL copy : {TRUE, FALSE}) {
    CKwCommPack in;
    ASSERT_TRUE(in.SetBufferIn(buffer.get(), copy));
    WORD w = 0;
    DWORD d = 0;
    BYTE b = 0;
    // The last argument says whether the cursor moves on, so this read leaves it at 0 and the next
    // one gets the same two bytes.
    EXPECT_TRUE(in.GetWord(w, TRUE, FALSE));  // peek
    EXPECT_EQ(in.GetInPos(), 0u);
    EXPECT_TRUE(in.GetWord(w, 1, 1));
    EXPECT_EQ(w, 0x0102);
    EXPECT_TRUE(in.GetDWord(d, 1, 1));
    EXPECT_EQ(d, 0x03040506u);
    EXPECT_TRUE(in.GetByte(b));
    EXPECT_EQ(b, 0x07);
    // From here the low byte comes first: 02 01 gives 0x0102 again.
    EXPECT_TRUE(in.GetWord(w, FALSE, TRUE));
    EXPECT_EQ(w, 0x0102);
    EXPECT_TRUE(in.GetDWord(d, FALSE, TRUE));
    EXPECT_EQ(d, 0x03040506u);
    // Nothing left: reads fail and leave value and cursor alone.
    w = 0xAAAA;
    EXPECT_FALSE(in.GetWord(w, 1, 1));
    EXPECT_EQ(w, 0xAAAA);
    EXPECT_FALSE(in.GetByte(b));
    EXPECT_EQ(in.GetInRemain(), 0u);
  }
}

TEST(KwCommPack, AReferencedBufferThatShrinksIsNotReadPastItsEnd) {
  auto buffer = Buffer({0, 9, 0, 0, 0, 1});
  CKwCommPack in;
  // FALSE refers to the buffer instead of copying it, so later changes to the buffer show through.
  ASSERT_TRUE(in.SetBufferIn(buffer.get(), FALSE));
  WORD kind = 0;
  ASSERT_TRUE(in.GetWord(kind, 1, 1));
  EXPECT_EQ(kind, 9);
  // The cursor stands at 2 and the buffer now ends there. A reader that remembered the first
  // length, 6, would still take four bytes, so the length has to be checked at each read.
  buffer->SetData(reinterpret_cast<const BYTE*>("ab"), 2);
  DWORD v = 0;
  EXPECT_FALSE(in.GetDWord(v, 1, 1));
  EXPECT_FALSE(in.SetBufferIn(nullptr, TRUE));
}

// A copied packet is read as it was when given, whatever its size and whatever happens to the
// buffer after; it may even be given again from the copy itself.
TEST(KwCommPack, ACopiedPacketKeepsItsBytesAtAnySize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{30}, size_t{64}, size_t{65}, size_t{300}}) {
    SCOPED_TRACE(size);
    Bytes bytes(size);
    // The conversion wraps at 256: index 37 gives 260, stored as 4. Neighbouring bytes always
    // differ, so a copy shifted by one place would not match.
    for (size_t i = 0; i < size; ++i) bytes[i] = BYTE(i * 7 + 1);
    auto buffer = Buffer(bytes);
    CKwCommPack in;
    ASSERT_TRUE(in.SetBufferIn(buffer.get(), TRUE));
    // Replaces the source with other, mostly shorter data, which must not show in the copy.
    buffer->SetData(reinterpret_cast<const BYTE*>("zz"), 2);
    EXPECT_EQ(in.GetInLength(), DWORD(size));
    Bytes read(size);
    // FALSE leaves the cursor at the start; the Skip further down counts on that.
    EXPECT_TRUE(in.GetBuffer(read.data(), DWORD(size), FALSE));
    EXPECT_EQ(read, bytes);
    if (size < 2) continue;
    // The rest of the copy, from its second byte, given again.
    ASSERT_TRUE(in.Skip(1));
    // The source pointer lies inside the pack's own copy, one byte past its start. Source and
    // target may overlap, so the old bytes must not be lost before they have been moved.
    ASSERT_TRUE(in.SetBufferIn(in.PeekIn(), DWORD(size - 1)));
    Bytes rest(size - 1);
    EXPECT_TRUE(in.GetBuffer(rest.data(), DWORD(size - 1)));
    EXPECT_EQ(rest, Bytes(bytes.begin() + 1, bytes.end()));
    BYTE b = 0;
    EXPECT_FALSE(in.GetByte(b));
  }
}

}  // namespace
