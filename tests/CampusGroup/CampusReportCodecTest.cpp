/*
 * Checks the component that supplies and encodes the campus group figures of the data report.
 * Firing the pre-report event makes it count the account's campus groups and store the totals in
 * the report's values; coding the report then turns those values into bytes, which the tests read
 * from the journal. A world must be installed before the event is fired, since the counts come
 * from its group list.
 */
#include <gtest/gtest.h>

#include <string>

#include "CampusGroup/CampusGroupCodec.h"
#include "Frame/DllExports.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/DataReport.h"
#include "kw/services/DataReportEvent.h"
#include "kw/services/DataReportValues.h"

namespace {

using kw::ComPtr;

class CampusReportCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  }
  void TearDown() override { kw::ResetPlatform(); }

  void Start() {
    // The component is registered for both roles: the event that fills the values and the codec
    // that packs them.
    kw::AddComponent(CLSID_KwCampusGroupCodec, {IKwDataReportCodec::iid, IKwDataReportEvent::iid});
    ASSERT_EQ(kw::StartComponents(), S_OK);
  }
  static std::string Values() {
    ComPtr<IKwData> record;
    kw::GetDataReportValues(kCampusReportId, record.put());
    return kw::DumpKwData(record.get());
  }
};

// Groups 1, 2 and 4 are campus groups, so the count is 3. Of these, 1 and 4 have head index 4 and
// count as default images, giving 2; group 3 has that index too but is no campus group.
TEST_F(CampusReportCodec, CountsCampusGroupsAndDefaultHeads) {
  kw::WorldBuilder()
      .Account(20002)
      .Group(1, 11).Campus().SysHeadIndex(4)
      .Group(2, 12).Campus().SysHeadIndex(7)
      .Group(3, 13).SysHeadIndex(4)
      .Group(4, 14).Campus().SysHeadIndex(4)
      .Install();
  Start();
  // Set before the event to show that the pre-report adds its own two values and keeps this one.
  Util::DataReport::SetDataDWord(kCampusReportId, u"wCampusGroup_ChangeImage", 5);
  EXPECT_EQ(kw::FireDataReportPreReport(0), 1u);
  EXPECT_EQ(Values(), "{wCampusGroup_ChangeImage:DWORD(5), wCampusGroup_Count:DWORD(3), wCampusGroup_DefaultImage:DWORD(2)}");

  ComPtr<IKwData> record;
  kw::GetDataReportValues(kCampusReportId, record.put());
  kw::JournalClear();
  EXPECT_EQ(kw::CodeDataReport(kCampusReportId, record.get()), 1u);
  // tag, length 2, big-endian word; in tag order whatever the record's order.
  EXPECT_EQ(kw::JournalLines("report.code"),
            std::vector<std::string>{"536899588 010200030202000203020005"});
}

TEST_F(CampusReportCodec, NoCampusGroupsOrNoListServiceGiveZeros) {
  kw::WorldBuilder().Account(20002).Group(3, 13).SysHeadIndex(4).Install();
  Start();
  kw::FireDataReportPreReport(0);
  EXPECT_EQ(Values(), "{wCampusGroup_Count:DWORD(0), wCampusGroup_DefaultImage:DWORD(0)}");

  // With a working list service this world would give 1 and 1, so the zeros below come from the
  // failed service.
  kw::WorldBuilder().Account(20002).Group(1, 11).Campus().SysHeadIndex(4).Install();
  kw::MapService(IKwGroupListService::iid, [](REFIID, void** ppv) {
    *ppv = nullptr;
    return E_FAIL;
  });
  kw::FireDataReportPreReport(0);
  EXPECT_EQ(Values(), "{wCampusGroup_Count:DWORD(0), wCampusGroup_DefaultImage:DWORD(0)}");
}

TEST_F(CampusReportCodec, GetSinkAnswersTheCodecAndTheEventSinkOnly) {
  ComPtr<CKwCampusGroupCodec> component = kw::MakeObject<CKwCampusGroupCodec>();
  ASSERT_TRUE(component);
  ComPtr<IUnknown> sink;
  EXPECT_EQ(component->GetSink(IKwDataReportCodec::iid, 0, 0, sink.put()), S_OK);
  EXPECT_TRUE(sink);
  EXPECT_EQ(component->GetSink(IKwDataReportEvent::iid, 0, 0, sink.put()), S_OK);
  EXPECT_TRUE(sink);
  // sink still holds the event sink from the call before; a refused interface must also leave it
  // null.
  EXPECT_EQ(component->GetSink(IDataReport::iid, 0, 0, sink.put()), E_NOINTERFACE);
  EXPECT_FALSE(sink);
  EXPECT_EQ(component->Connect(), S_OK);
  EXPECT_EQ(component->Disconnect(), S_OK);
}

}  // namespace
