// The stand-in pieces the usage reports stand on: the report codec base's entries, the record
// text codec, the data report service's checks, and the receive settings and attend content the
// group status is read from.
#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "kw/basalt/DataReportCodec.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/basalt/World.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/CmdCodec.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/rbutil/AttendContent.h"
#include "kw/rbutil/DataReport.h"
#include "kw/services/DataReport.h"

namespace {

using kw::ComPtr;

// A codec that writes one entry per field named in its list, tag = position + 1.
class ListCodec : public kw::HostObject<CKwDataReportCodecBase> {
 public:
  // Field names to code; the position in this list decides the tag.
  std::vector<std::u16string> keys;
  // Results of CodeWord in key order. They add up over several calls, since nothing here clears
  // them.
  std::vector<BOOL> written;

 protected:
  // Ignores the report id, so the output depends on the keys and the record alone.
  void Code(DWORD) override {
    BYTE tag = 1;
    // The tag moves on whether or not the field was written, so a missing field leaves a gap in
    // the tags instead of shifting the later ones.
    for (const auto& key : keys) written.push_back(CodeWord(tag++, key.c_str()));
  }
};

// Copies the content into a vector for comparison; a buffer without data gives an empty one.
std::vector<BYTE> Bytes(IKwBuffer* buffer) {
  BYTE* data = nullptr;
  DWORD length = 0;
  buffer->GetData(&data);
  buffer->GetLength(&length);
  return data ? std::vector<BYTE>(data, data + length) : std::vector<BYTE>{};
}

class ReportPlatform : public reports::ReportTest {};

TEST_F(ReportPlatform, CodeWordWritesTagLengthAndABigEndianWord) {
  auto codec = kw::MakeObject<ListCodec>();
  codec->keys = {u"dwA", u"wB", u"cC", u"dwBig", u"missing", u"strText"};
  // One field for each kind: a DWORD that fits a word, a WORD, a BYTE that is widened to 00 FE, a
  // DWORD one above the word limit that is written as FF FF, and a text that is not taken as a
  // number although it reads "12".
  auto record = kw::MakeRecord({{u"dwA", DWORD(0x1234)},
                                {u"wB", WORD(7)},
                                {u"cC", BYTE(0xFE)},
                                {u"dwBig", DWORD(0x10000)},
                                {u"strText", u"12"}});
  ComPtr<IKwBuffer> out;
  ASSERT_EQ(codec->CodecTLV(5, record.get(), out.put()), S_OK);
  EXPECT_EQ(Bytes(out.get()), (std::vector<BYTE>{1, 2, 0x12, 0x34, 2, 2, 0, 7, 3, 2, 0, 0xFE, 4, 2, 0xFF, 0xFF}));
  // A capped value still counts as written. The absent field and the text field both give FALSE
  // and leave no bytes.
  EXPECT_EQ(codec->written, (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, FALSE, FALSE}));

  // Each call starts afresh.
  codec->keys = {u"wB"};
  // The same codec and out pointer are used again; the result holds the new entry alone, with the
  // tag back at 1.
  ASSERT_EQ(codec->CodecTLV(5, record.get(), out.put()), S_OK);
  EXPECT_EQ(Bytes(out.get()), (std::vector<BYTE>{1, 2, 0, 7}));
}

TEST_F(ReportPlatform, RecordTextCodecGivesTheCanonicalText) {
  auto codec = kw::MakeObject<kw::HostObject<CDRStrCodecBase>>();
  BSTR text = nullptr;
  ASSERT_EQ(codec->DRCodecStr(kw::MakeRecord({{u"dwGroupCode", DWORD(5)}}).get(), &text), S_OK);
  EXPECT_EQ(kw::BstrView(text), u"{dwGroupCode:5}");
  // The caller owns the returned string and has to free it.
  SysFreeString(text);
  EXPECT_EQ(codec->DRCodecStr(nullptr, &text), E_INVALIDARG);
  // Before the refused call the variable still held the freed string, so null here shows that the
  // codec clears the out value even when it refuses.
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(codec->DRCodecStr(kw::MakeRecord({}).get(), nullptr), E_POINTER);
}

TEST_F(ReportPlatform, SubmitReportChecksItsArguments) {
  ComPtr<IDataReport> service;
  ASSERT_EQ(kw::GetHostCore()->QueryService(IDataReport::iid, service.put_void()), S_OK);
  auto record = kw::MakeRecord({});
  // A real object that lacks the interface SubmitReport needs from its codec, which separates a
  // wrong codec from a null one.
  auto notACodec = kw::MakeObject<kw::HostObject<CDRStrCodecBase>>();
  // The codec is unsuitable here too, but the null record decides the result.
  EXPECT_EQ(service->SubmitReport(13, nullptr, notACodec.get()), E_INVALIDARG);
  EXPECT_EQ(service->SubmitReport(13, record.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(service->SubmitReport(13, record.get(), notACodec.get()), E_NOINTERFACE);
  EXPECT_TRUE(kw::JournalLines().empty());
}

// The name is built from report id and sub-type, so id 1 with 3 gives "dwRId1_Sub3". These are the
// field names the group statistics codec reads.
TEST_F(ReportPlatform, SubTypeNamesAndReportIds) {
  CKwStringW name;
  Util::Group::CDataReport::InitSubTypeName(name, Util::Group::CDataReport::dwRId_ChatFrame, 3);
  EXPECT_EQ(name, u"dwRId1_Sub3");
  Util::Group::CDataReport::InitSubTypeName(name, Util::Group::CDataReport::dwRId_Msg, 4);
  EXPECT_EQ(name, u"dwRId2_Sub4");
  EXPECT_NE(Util::Group::CDataReport::dwRId_Msg, Util::Group::CDataReport::dwRId_ChatFrame);
}

TEST_F(ReportPlatform, ReceiveSettingsAndAttendContentComeFromTheWorld) {
  ASSERT_TRUE(kw::WorldBuilder()
                  .Account(10001)
                  .Group(5001, 100001)
                  .MsgRecvType(4)
                  .GroupField(u"bForbidPic", true)
                  .GroupField(u"bSaveToServer", DWORD(1))
                  .GroupField(u"arrAttendUins", kw::MakeList({DWORD(10002)}))
                  .GroupField(u"arrAttendTexts", kw::MakeList({u"a", u"b"}))
                  .Group(5002, 100002)
                  .Install());
  // Settings are looked up by group id, not by group code. Group 5002 has no settings of its own
  // and answers 1, while a group that is not in the world answers 0.
  const Util::Group::CMsgPrevent first(5001), second(5002), unknown(9999);
  EXPECT_EQ(first.GetSelfConfigType(), 4u);
  EXPECT_TRUE(first.IsForbidPic());
  EXPECT_TRUE(first.IsSaveToServer());
  EXPECT_EQ(second.GetSelfConfigType(), 1u);
  EXPECT_FALSE(second.IsForbidPic());
  EXPECT_FALSE(second.IsSaveToServer());
  EXPECT_EQ(unknown.GetSelfConfigType(), 0u);
  EXPECT_FALSE(unknown.IsForbidPic());

  ComPtr<IKwArrayRead> list;
  EXPECT_EQ(Util::Group::CAttendContent(5001).GetUinArray(list.put()), 1u);
  // Counts the entries of the list as they are; leaving out empty keywords is not part of this
  // call's check.
  EXPECT_EQ(Util::Group::CAttendContent(5001).GetTextArray(list.put()), 2u);
  EXPECT_EQ(Util::Group::CAttendContent(5002).GetTextArray(list.put()), 0u);
  ASSERT_TRUE(list);
  // The group does have one attended member, so the 0 is due to the null out pointer.
  EXPECT_EQ(Util::Group::CAttendContent(5001).GetUinArray(nullptr), 0u);

  // Indexed by receive type: 2 and 4 enable attend content. This is why the group status counts it
  // under type 2 and not under type 1.
  const bool enabled[] = {false, false, true, false, true, false};
  for (DWORD type = 0; type < 6; ++type)
    EXPECT_EQ(Util::Group::CAttendContent::IsEnableAttendContentMenu(type) != FALSE, enabled[type]) << type;
}

}  // namespace
