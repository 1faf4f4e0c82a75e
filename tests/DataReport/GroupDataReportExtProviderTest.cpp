// The codec of the group statistics reports: message counts as they are, chat-frame times turned
// from seconds into whole minutes under the "%0.8x:%0.2x" key, nothing for other report ids.
#include <string>
#include <vector>

#include "DataReport/GroupDataReportExtProvider.h"
#include "ReportTestSupport.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/rbutil/DataReport.h"
#include "kw/services/DataReport.h"

namespace {

using kw::ComPtr;
using reports::LogTexts;
using Util::Group::CDataReport;

// Fixture that registers the provider as a component under the codec interface and starts it, so
// that kw::CodeDataReport reaches it as a registered codec.
class ReportCodec : public reports::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    kw::AddComponent(CLSID_GroupDataReportExtProvider, {IKwDataReportCodec::iid});
    ASSERT_EQ(kw::StartComponents(), S_OK);
    // Drops whatever start-up wrote, so that the tests can compare the whole journal and log.
    kw::JournalClear();
    kw::Logs().Clear();
  }
  static std::vector<std::string> Coded() { return kw::JournalLines("report.code"); }
};

TEST_F(ReportCodec, ChatFrameSecondsBecomeWholeMinutes) {
  // The values sit around the minute limits of an integer division by 60: 59 gives 0, 119 gives 1,
  // 120 gives 2, and 4000000 gives 66666, which is above the 65535 a 16-bit entry can hold.
  auto record = kw::MakeRecord({{u"dwRId1_Sub1", DWORD(59)},
                                {u"dwRId1_Sub2", DWORD(119)},
                                {u"dwRId1_Sub3", DWORD(120)},
                                {u"dwRId1_Sub4", DWORD(4000000)}});
  ASSERT_EQ(kw::CodeDataReport(CDataReport::dwRId_ChatFrame, record.get()), 1u);
  // tag, 2, minutes: 0, 1, 2 and 66666 (which the 16-bit entry holds as 0xFFFF)
  EXPECT_EQ(Coded(), std::vector<std::string>{"1 01020000" "02020001" "03020002" "0402FFFF"});
  // Coding also changes the record. The seconds stay, and the minutes are added under a key made
  // of report id and sub-type, so id 1 and sub-type 3 give "00000001:03". The added value is not
  // capped: 66666 stays whole here while the coded entry holds 0xFFFF.
  EXPECT_EQ(kw::DumpKwData(record.get()),
            "{dwRId1_Sub1:59, dwRId1_Sub2:119, dwRId1_Sub3:120, dwRId1_Sub4:4000000, "
            "\"00000001:01\":0, \"00000001:02\":1, \"00000001:03\":2, \"00000001:04\":66666}");
  DWORD minutes = 0;
  // Reads the added key as a DWORD, which shows the kind it was stored with as well as its value.
  EXPECT_EQ(record->GetDWord(u"00000001:03", &minutes), S_OK);
  EXPECT_EQ(minutes, 2u);
  EXPECT_EQ(LogTexts(u"Tessel"),
            (std::vector<std::string>{"dwRId1_Sub1 最终上报时长为 0 分", "dwRId1_Sub2 最终上报时长为 1 分",
                                      "dwRId1_Sub3 最终上报时长为 2 分", "dwRId1_Sub4 最终上报时长为 66666 分"}));
  for (const auto& e : kw::Logs().Entries()) {
    EXPECT_EQ(e.level, 3);
    EXPECT_EQ(e.function, u"CGroupDataReportExtProvider::CodeSecondToMin");
  }
}

TEST_F(ReportCodec, MissingChatFrameTimeCountsAsZeroMinutes) {
  // The one field present is text, not a number, so "120" counts as missing too and does not
  // become 2 minutes. All four entries are still written, with value 0.
  auto record = kw::MakeRecord({{u"dwRId1_Sub3", u"120"}});
  ASSERT_EQ(kw::CodeDataReport(CDataReport::dwRId_ChatFrame, record.get()), 1u);
  EXPECT_EQ(Coded(), std::vector<std::string>{"1 01020000" "02020000" "03020000" "04020000"});
}

TEST_F(ReportCodec, MessageCountsAreWrittenAsTheyAreAndMissingOnesLeftOut) {
  // Sub-type 1 gives 01 02 0007, and 300 is 0x012C, so sub-type 3 gives 03 02 012C. Sub-type 2 has
  // no field and leaves a gap instead of a zero entry. The dwRId1 field belongs to the other
  // report and is ignored.
  auto record = kw::MakeRecord({{u"dwRId2_Sub1", DWORD(7)}, {u"dwRId2_Sub3", WORD(300)}, {u"dwRId1_Sub2", DWORD(60)}});
  const std::string before = kw::DumpKwData(record.get());
  ASSERT_EQ(kw::CodeDataReport(CDataReport::dwRId_Msg, record.get()), 1u);
  EXPECT_EQ(Coded(), std::vector<std::string>{"2 01020007" "0302012C"});
  // No minute keys are added for this report, so the record reads the same before and after.
  EXPECT_EQ(kw::DumpKwData(record.get()), before);
  EXPECT_TRUE(LogTexts(u"Tessel").empty());
}

TEST_F(ReportCodec, OtherReportIdsWriteNoField) {
  // 0 and 3 are the neighbours of the two known ids, 1 and 2; the last value is the largest DWORD.
  for (DWORD id : {DWORD(0), DWORD(3), DWORD(0xFFFFFFFF)}) {
    SCOPED_TRACE(id);
    kw::JournalClear();
    auto record = kw::MakeRecord({{u"dwRId1_Sub1", DWORD(600)}, {u"dwRId2_Sub1", DWORD(6)}});
    // The codec is still asked and still succeeds; an unknown id shows as an empty result, not as
    // an error.
    ASSERT_EQ(kw::CodeDataReport(id, record.get()), 1u);
    EXPECT_EQ(Coded(), std::vector<std::string>{std::to_string(id) + " none"});
    EXPECT_EQ(kw::DumpKwData(record.get()), "{dwRId1_Sub1:600, dwRId2_Sub1:6}");
  }
}

TEST_F(ReportCodec, GetSinkServesOnlyTheCodec) {
  ComPtr<IPlatformComponentEx> component;
  ASSERT_EQ(kw::CreateModuleObject(CLSID_GroupDataReportExtProvider, IPlatformComponentEx::iid, component.put_void()),
            S_OK);
  EXPECT_EQ(component->Connect(), S_OK);
  ComPtr<IUnknown> sink;
  EXPECT_EQ(component->GetSink(IKwDataReportCodec::iid, 0, 0, sink.put()), S_OK);
  ASSERT_TRUE(sink);
  // The codec is the component itself.
  EXPECT_EQ(sink.query<IUnknown>().get(), component.query<IUnknown>().get());
  ComPtr<IUnknown> other;
  EXPECT_EQ(component->GetSink(IKwDataReportExt::iid, 0, 0, other.put()), E_NOINTERFACE);
  EXPECT_FALSE(other);
  // The interface asked for is a supported one, so the error comes from the null out pointer.
  EXPECT_EQ(component->GetSink(IKwDataReportCodec::iid, 0, 0, nullptr), E_POINTER);
  EXPECT_TRUE(component.query<IPlatformComponent>());
  EXPECT_TRUE(component.query<IDispatch>());
  EXPECT_TRUE(component.query<IProvideClassInfo>());
  EXPECT_EQ(component->Disconnect(), S_OK);
}

TEST_F(ReportCodec, NullRecordOrOutIsRefused) {
  ComPtr<IKwDataReportCodec> codec;
  ASSERT_EQ(kw::CreateModuleObject(CLSID_GroupDataReportExtProvider, IKwDataReportCodec::iid, codec.put_void()), S_OK);
  ComPtr<IKwBuffer> out;
  // The report id is a valid one, so the refusal is due to the null record. The out pointer must
  // stay empty.
  EXPECT_EQ(codec->CodecTLV(CDataReport::dwRId_ChatFrame, nullptr, out.put()), E_INVALIDARG);
  EXPECT_FALSE(out);
  EXPECT_EQ(codec->CodecTLV(CDataReport::dwRId_ChatFrame, kw::MakeRecord({}).get(), nullptr), E_POINTER);
}

}  // namespace
