// Tool-bar counters per group: counting and status values, the report record and its pack, the
// service's answers, the report timer and the pre-report event, and the status of the account's
// groups.
#include <string>
#include <vector>

#include "DataReport/GroupToolbarReport.h"
#include "DataReport/GroupToolbarReportCodec.h"
#include "Frame/PlatformServices.h"
#include "ReportTestSupport.h"
#include "kw/basalt/World.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwTimer.h"
#include "kw/services/DataReport.h"
#include "kw/services/DataReportEvent.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;
using reports::LogTexts;

// Fixture that sets the class up twice, as a service and as a started component that receives
// report events. Tests count through the service pointer and send through the timer or an event,
// which works because both lead to the same object and its one list.
class ToolbarReport : public reports::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    kw::MapService(SID_GroupToolbarReport, CLSID_KwGroupToolbarReport);
    kw::AddComponent(CLSID_KwGroupToolbarReport, {IKwDataReportEvent::iid});
    ASSERT_EQ(kw::StartComponents(), S_OK);
    ASSERT_TRUE(GetGroupToolbarReport(report.put()));
    ASSERT_TRUE(report);
    // Start-up may have left lines behind, and the tests compare whole lists of submissions and
    // log texts.
    kw::JournalClear();
    kw::Logs().Clear();
  }
  static std::vector<std::string> Submitted() { return kw::JournalLines("report.submit"); }
  // The component's own Report, as the timer and the pre-report event run it.
  HRESULT ReportNow() { return static_cast<CKwGroupToolbarReport*>(report.get())->Report(); }

  ComPtr<IGroupToolbarReport> report;
};

TEST_F(ToolbarReport, CountsKeepOneEntryPerTypeInOrderOfFirstUseAndStatusOverwrites) {
  EXPECT_EQ(report->AddGroupButtonCount(1001, 9), S_OK);
  EXPECT_EQ(report->AddGroupButtonCount(1001, 9), S_OK);
  EXPECT_EQ(report->AddGroupButtonCount(1001, 11), S_OK);
  EXPECT_EQ(ReportNow(), S_OK);
  // group count 1; code 1001; 2 buttons: {9, 2}, {11, 1}
  EXPECT_EQ(Submitted(), std::vector<std::string>{"13 0001000003E90209000000020B00000001"});

  // The successful report emptied the list, so these counts start again from zero: type 9 reaches
  // 2, not 4.
  report->AddGroupButtonCount(1001, 9);
  report->AddGroupButtonCount(1001, 9);
  report->AddGroupButtonCount(1001, 11);
  // Status 0 replaces the count of 2 but keeps the entry and its first place. Type 0x18 has no
  // entry yet and is appended with 7, which makes three buttons.
  EXPECT_EQ(report->SetGroupButtonStatus(1001, 9, 0), S_OK);
  EXPECT_EQ(report->SetGroupButtonStatus(1001, 0x18, 7), S_OK);
  kw::JournalClear();
  EXPECT_EQ(ReportNow(), S_OK);
  EXPECT_EQ(Submitted(),
            std::vector<std::string>{"13 0001000003E903" "0900000000" "0B00000001" "1800000007"});
}

TEST_F(ToolbarReport, PacksGoldenBytes) {
  struct Case {
    const char* name;
    // Pairs of group code and button type, in the order of the clicks.
    std::vector<std::pair<DWORD, BYTE>> clicks;
    std::string pack;
  } cases[] = {
      {"one group, one button: 12 bytes", {{1001, 9}, {1001, 9}}, "0001000003E9010900000002"},
      {"two groups in order of first use",
       {{2002, 0x0F}, {1001, 9}, {2002, 0x0F}, {1001, 0}},
       "0002000007D2010F00000002000003E90209000000010000000001"},
  };
  // The rounds share one component. That works because each successful report empties the list
  // before the next round counts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kw::JournalClear();
    for (const auto& [code, type] : c.clicks) report->AddGroupButtonCount(code, type);
    EXPECT_EQ(ReportNow(), S_OK);
    // The second case has 27 bytes: 2 for the count, 4+1+5 for group 2002 with one button, and
    // 4+1+10 for group 1001 with two. Group 2002 comes first because it was clicked first, though
    // its code is larger, and type 0 is an ordinary button type.
    EXPECT_EQ(Submitted(), std::vector<std::string>{"13 " + c.pack});
  }
}

TEST_F(ToolbarReport, LogsEachCountAndStatus) {
  report->AddGroupButtonCount(1001, 9);
  // The type is logged in decimal, so 0x16 appears as 22 below.
  report->SetGroupButtonStatus(1001, 0x16, 3);
  EXPECT_EQ(LogTexts(u"groupdatareport"),
            (std::vector<std::string>{"[GroupToolbarReport]GroupCode:1001,cType=9",
                                      "[GroupToolbarReportStatus]GroupCode:1001,cType=22, status=3"}));
  // Adds the third entry, the message of a successful report.
  ReportNow();
  const auto entries = kw::Logs().Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].function, u"CKwGroupToolbarReport::AddGroupButtonCount");
  EXPECT_EQ(entries[1].function, u"CKwGroupToolbarReport::SetGroupButtonStatus");
  EXPECT_EQ(entries[2].function, u"CKwGroupToolbarReport::Report");
  for (const auto& e : entries) {
    EXPECT_EQ(e.level, 3);
    EXPECT_EQ(e.tag, u"groupdatareport");
  }
}

TEST_F(ToolbarReport, EmptyListReportsNothingAndLogsNothing) {
  kw::SetDataReportSubmitResult(E_FAIL);  // would show as a refusal if the service were called
  EXPECT_EQ(ReportNow(), S_OK);
  // The whole journal is empty, so there was neither a submission nor a refusal.
  EXPECT_TRUE(kw::JournalLines().empty());
  EXPECT_TRUE(LogTexts(u"groupdatareport").empty());
}

TEST_F(ToolbarReport, SuccessEmptiesTheListAndLogsIt) {
  report->AddGroupButtonCount(1001, 9);
  EXPECT_EQ(ReportNow(), S_OK);
  // The second call finds an empty list and sends nothing, which is why one submission is expected
  // below.
  EXPECT_EQ(ReportNow(), S_OK);
  EXPECT_EQ(Submitted().size(), 1u);
  EXPECT_EQ(LogTexts(u"groupdatareport").back(), "[GroupToolbarReport]上报成功，删除本地数据");
}

TEST_F(ToolbarReport, RefusedReportKeepsTheListForTheNextReport) {
  report->AddGroupButtonCount(1001, 9);
  kw::SetDataReportSubmitResult(E_FAIL);
  EXPECT_EQ(ReportNow(), E_FAIL);
  EXPECT_EQ(LogTexts(u"groupdatareport").back(), "[GroupToolbarReport]上报失败");
  // A refusal goes to the journal under its own kind, with the code of E_FAIL in hex, so it does
  // not count among the submissions.
  EXPECT_EQ(kw::JournalLines("report.refused"), std::vector<std::string>{"13 0x80004005"});

  kw::SetDataReportSubmitResult(S_OK);
  report->AddGroupButtonCount(1001, 9);
  EXPECT_EQ(ReportNow(), S_OK);
  // The value 2 is the click kept from the refused report plus the one added after it.
  EXPECT_EQ(Submitted(), std::vector<std::string>{"13 0001000003E9010900000002"});
}

TEST_F(ToolbarReport, MissingServiceKeepsTheList) {
  report->AddGroupButtonCount(1001, 9);
  // Makes the lookup of the report service fail, a different path from a service that refuses: the
  // log text differs, while the result is E_FAIL in both cases.
  fakes::MapMissingService(IDataReport::iid);
  EXPECT_EQ(ReportNow(), E_FAIL);
  EXPECT_EQ(LogTexts(u"groupdatareport").back(), "[GroupToolbarReport]上报失败2");

  kw::RegisterDataReportService();
  EXPECT_EQ(ReportNow(), S_OK);
  // The failed attempt neither lost the click nor counted it again.
  EXPECT_EQ(Submitted(), std::vector<std::string>{"13 0001000003E9010900000001"});
}

// The strategy gives the interval in minutes, so 5 becomes 5 * 60000 = 300000 ms. A failed fetch,
// a missing record or a field that is not a WORD is logged as value 0 and falls back to 3600000
// ms, one hour.
TEST_F(ToolbarReport, StrategySetsTheRepeatingReportTimer) {
  struct Case {
    const char* name;
    BOOL success;
    ComPtr<IKwData> strategy;
    DWORD interval;
    std::string log;
  } cases[] = {
      {"5 minutes", TRUE, kw::MakeRecord({{u"wGroupInterval", WORD(5)}}), 300000,
       "[GroupToolbarReport]底层上报策略回调,bSuccess = 1,wInterval值:5,间隔:300000"},
      {"not fetched", FALSE, kw::MakeRecord({{u"wGroupInterval", WORD(5)}}), 3600000,
       "[GroupToolbarReport]底层上报策略回调,bSuccess = 0,wInterval值:0,间隔:3600000"},
      {"no record", TRUE, ComPtr<IKwData>(), 3600000,
       "[GroupToolbarReport]底层上报策略回调,bSuccess = 1,wInterval值:0,间隔:3600000"},
      {"field of another kind", TRUE, kw::MakeRecord({{u"wGroupInterval", DWORD(5)}}), 3600000,
       "[GroupToolbarReport]底层上报策略回调,bSuccess = 1,wInterval值:0,间隔:3600000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kw::Logs().Clear();
    // Each round compares the number of submissions from zero, so those of the previous round have
    // to go.
    kw::JournalClear();
    ASSERT_EQ(kw::FireDataReportStrategy(c.success, c.strategy.get()), 1u);
    EXPECT_EQ(LogTexts(u"groupdatareport"), std::vector<std::string>{c.log});
    // Still one timer in the later rounds: a new strategy replaces the running timer instead of
    // adding a second one.
    EXPECT_EQ(kw::Scheduler::PendingTimers(), 1u);
    EXPECT_EQ(kw::Scheduler::NextDueIn(), static_cast<INT64>(c.interval));

    report->AddGroupButtonCount(1001, 9);
    // Stops one millisecond before the timer is due, at 299999 for the 5-minute case, so that a
    // timer that is too short would show.
    kw::Scheduler::Advance(c.interval - 1);
    EXPECT_TRUE(Submitted().empty());
    kw::Scheduler::Advance(1);
    EXPECT_EQ(Submitted().size(), 1u);
    report->AddGroupButtonCount(1001, 9);
    // A full interval after the first firing and with no new strategy, so a second submission
    // proves that the timer repeats.
    kw::Scheduler::Advance(c.interval);
    EXPECT_EQ(Submitted().size(), 2u);
    // Nothing counted since: the timer runs on and sends nothing.
    kw::Scheduler::Advance(c.interval);
    EXPECT_EQ(Submitted().size(), 2u);
  }
}

TEST_F(ToolbarReport, PreReportWithAValueSendsAndZeroDoesNot) {
  report->AddGroupButtonCount(1001, 9);
  // The event reaches the component, as the 1 shows, but value 0 leaves the click in the list for
  // the next event to send.
  EXPECT_EQ(kw::FireDataReportPreReport(0), 1u);
  EXPECT_TRUE(Submitted().empty());
  EXPECT_EQ(kw::FireDataReportPreReport(3), 1u);
  EXPECT_EQ(Submitted().size(), 1u);
}

TEST_F(ToolbarReport, TimerWithAnotherIdSendsNothing) {
  report->AddGroupButtonCount(1001, 9);
  auto* component = static_cast<CKwGroupToolbarReport*>(report.get());
  // The component's own timer has id 1. Another id is answered with S_OK and leaves the list
  // alone.
  EXPECT_EQ(component->OnTimer(2), S_OK);
  EXPECT_TRUE(Submitted().empty());
  EXPECT_EQ(component->OnTimer(1), S_OK);
  EXPECT_EQ(Submitted().size(), 1u);
}

TEST_F(ToolbarReport, DisconnectErasesTheTimerAndSilencesTheReportEvents) {
  // One minute, so that a timer is pending when the components stop.
  kw::FireDataReportStrategy(TRUE, kw::MakeRecord({{u"wGroupInterval", WORD(1)}}).get());
  report->AddGroupButtonCount(1001, 9);
  kw::StopComponents();
  EXPECT_EQ(kw::Scheduler::PendingTimers(), 0u);
  kw::FireDataReportPreReport(1);
  // A strategy without a record would normally set the one-hour timer, so this also checks that
  // none is set after the disconnect.
  kw::FireDataReportStrategy(TRUE, nullptr);
  // One hour is enough for both the one-minute timer and a timer set by the late strategy event to
  // fire, had either been alive.
  kw::Scheduler::Advance(3600000);
  EXPECT_TRUE(Submitted().empty());
  EXPECT_EQ(kw::Scheduler::PendingTimers(), 0u);
}

TEST_F(ToolbarReport, GetSinkServesOnlyTheReportEvent) {
  auto component = report.query<IPlatformComponentEx>();
  ASSERT_TRUE(component);
  ComPtr<IUnknown> sink;
  EXPECT_EQ(component->GetSink(IKwDataReportEvent::iid, 0, 0, sink.put()), S_OK);
  EXPECT_TRUE(sink.query<IKwDataReportEvent>());
  ComPtr<IUnknown> other;
  // The component does have OnTimer, yet the timer callback is not offered as a sink.
  EXPECT_EQ(component->GetSink(IKwTimerCallback::iid, 0, 0, other.put()), E_NOINTERFACE);
  EXPECT_FALSE(other);
  EXPECT_EQ(component->GetSink(IKwDataReportEvent::iid, 0, 0, nullptr), E_POINTER);
  EXPECT_TRUE(report.query<IProvideClassInfo>());
  EXPECT_TRUE(report.query<IPlatformComponent>());
  EXPECT_TRUE(report.query<IDispatch>());
}

// Runs the codec without the fixture and without the service, so the test resets the platform
// itself before and after.
TEST(ToolbarReportCodec, RecordWithoutGroupsPacksNothingAndGroupWithoutButtonsStopsAfterItsCode) {
  kw::ResetPlatform();
  struct Case {
    const char* name;
    ComPtr<IKwData> record;
    std::vector<BYTE> pack;
  } cases[] = {
      {"no arrGroups", kw::MakeRecord({}), {}},
      {"group without arrButtons",
       kw::MakeRecord({{u"arrGroups", kw::MakeList({kw::MakeRecord({{u"dwGroupCode", DWORD(0x01020304)}})})}}),
       {0x00, 0x01, 0x01, 0x02, 0x03, 0x04}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto codec = kw::MakeObject<CGroupToolbarReportCodec>();
    ComPtr<IKwBuffer> out;
    ASSERT_EQ(codec->CodeKwData(c.record.get(), out.put()), S_OK);
    // Both start out empty, so a pack without bytes gives an empty vector.
    BYTE* data = nullptr;
    DWORD length = 0;
    out->GetData(&data);
    out->GetLength(&length);
    // Without arrGroups not even a group count of 0 is written. A group without arrButtons gives
    // the count 0001 and its code 01020304, and the pack ends there, without a byte for the button
    // count.
    EXPECT_EQ(std::vector<BYTE>(data, data + length), c.pack);
  }
  kw::ResetPlatform();
}

// ---- the status of the account's groups ----------------------------------------------------------

class GroupsStatus : public ToolbarReport {
 protected:
  // Returns the builder by value, since the temporary it starts from ends with this statement.
  static kw::WorldBuilder Groups() { return std::move(kw::WorldBuilder().Account(10001, u"Me")); }
};

// The receive setting picks one type with value 1: 0 gives 0x11, 1 gives 0x10, 2 gives 0x12, 3
// gives 0x14 and 4 gives 0x13, while 7 gives none. Type 0x15 appears when pictures are blocked,
// and 0x18 is written in all cases with 0 or 1.
TEST_F(GroupsStatus, EachGroupGoesOutInAReportOfItsOwn) {
  struct Case {
    const char* name;
    DWORD receive;
    // Attended members become type 0x16 and keywords type 0x17, with their number as value. Empty
    // keywords are not counted, so "trip", "" and "map" give 2, and a list of nothing but empty
    // ones leaves the entry out.
    std::vector<std::pair<std::u16string, kw::KwValue>> fields;
    std::string pack;  // after the group count and the code
  } cases[] = {
      {"receive 0", 0, {}, "02" "1100000001" "1800000000"},
      {"receive 1", 1, {}, "02" "1000000001" "1800000000"},
      {"receive 2", 2, {}, "02" "1200000001" "1800000000"},
      {"receive 3", 3, {}, "02" "1400000001" "1800000000"},
      {"receive 4", 4, {}, "02" "1300000001" "1800000000"},
      {"receive 7: no receive status", 7, {}, "01" "1800000000"},
      {"pictures blocked, saved to the server", 1, {{u"bForbidPic", DWORD(1)}, {u"bSaveToServer", DWORD(1)}},
       "03" "1000000001" "1500000001" "1800000001"},
      {"attend content counted under receive 2",
       2,
       {{u"arrAttendUins", kw::MakeList({DWORD(10002), DWORD(10003)})},
        {u"arrAttendTexts", kw::MakeList({u"trip", u"", u"map"})}},
       "04" "1200000001" "1600000002" "1700000002" "1800000000"},
      {"attend content not counted under receive 1",
       1,
       {{u"arrAttendUins", kw::MakeList({DWORD(10002)})}, {u"arrAttendTexts", kw::MakeList({u"trip"})}},
       "02" "1000000001" "1800000000"},
      {"only empty keywords", 4, {{u"arrAttendTexts", kw::MakeList({u""})}}, "02" "1300000001" "1800000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kw::WorldBuilder world = Groups();
    // The pack carries the group code, 100001 = 0x000186A1, and not the group id 5001.
    world.Group(5001, 100001, u"Hikers").MsgRecvType(c.receive);
    // A field goes to the group added last, so these calls have to follow Group.
    for (const auto& [key, value] : c.fields) world.GroupField(key, value);
    ASSERT_TRUE(world.Install());
    kw::JournalClear();
    EXPECT_EQ(report->UpdateGroupsStatusData(), S_OK);
    EXPECT_EQ(Submitted(), std::vector<std::string>{"13 0001000186A1" + c.pack});
  }
}

TEST_F(GroupsStatus, CountersCollectedBeforeGoOutWithTheFirstGroup) {
  // Group 100001 sets no receive type and is reported with 0x10, the same as receive type 1.
  ASSERT_TRUE(Groups().Group(5001, 100001).Group(5002, 100002).MsgRecvType(0).Install());
  report->AddGroupButtonCount(100002, 9);
  EXPECT_EQ(report->UpdateGroupsStatusData(), S_OK);
  // The first report holds two groups: the waiting click of 100002, first because it was in the
  // list first, and then the status of 100001. Its success empties the list, so the second report
  // holds the status of 100002 without the click.
  EXPECT_EQ(Submitted(),
            (std::vector<std::string>{
                "13 0002" "000186A2" "010900000001" "000186A1" "02" "1000000001" "1800000000",
                "13 0001" "000186A2" "02" "1100000001" "1800000000"}));
  const auto logs = LogTexts(u"groupdatareport");
  ASSERT_FALSE(logs.empty());
  // Entry 0 is the line of the click counted before the update.
  EXPECT_EQ(logs[1], "[UpdateGroupsStatusData]");
  EXPECT_EQ(logs[2], "[GroupToolbarReportStatus]GroupCode:100001,cType=16, status=1");
}

TEST_F(GroupsStatus, MissingGroupListServiceFailsBeforeTouchingTheList) {
  report->AddGroupButtonCount(1001, 9);
  fakes::MapMissingService(SID_KwGroupListService);
  EXPECT_EQ(report->UpdateGroupsStatusData(), E_FAIL);
  EXPECT_TRUE(Submitted().empty());
  // The click is still there, so the failed update neither sent nor dropped it.
  EXPECT_EQ(ReportNow(), S_OK);
  EXPECT_EQ(Submitted(), std::vector<std::string>{"13 0001000003E9010900000001"});
}

}  // namespace
