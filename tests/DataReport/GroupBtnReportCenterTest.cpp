// Click types of group buttons become fixed report ids handed to every report extension.
#include <string>
#include <vector>

#include "DataReport/GroupBtnReportCenter.h"
#include "Frame/PlatformCore.h"
#include "ReportTestSupport.h"
#include "kw/plinth/Perf.h"

namespace {

using kw::ComPtr;
using reports::LogTexts;
using reports::RegisterReportExt;

// Fixture that maps the service id to the class and asks the platform for the center, so the tests
// use it through its interface, created by way of the module's class factory.
class BtnReportCenter : public reports::ReportTest {
 protected:
  void SetUp() override {
    // The base resets the platform and installs the module as class provider. The lookup below
    // needs both, so this call comes first.
    ReportTest::SetUp();
    kw::MapService(SID_GroupBtnReportCenter, CLSID_GroupBtnReportCenter);
    ASSERT_TRUE(GetPlatformService(SID_GroupBtnReportCenter, center.put()));
    ASSERT_TRUE(center);
  }
  ComPtr<IGroupBtnReportCenter> center;
};

struct ClickCase {
  // Signed, so that the table can also hold -1, a value below the first known type.
  int type;
  const char* reportId;  // null: nothing reported
};

TEST_F(BtnReportCenter, ClickTypeGivesItsReportIdWithItsLetterCase) {
  // The known types run from 0 to 20. The values -1, 21 and 0x7FFFFFFF check both sides of that
  // range. Ids are compared as exact strings, so the mixed case of "4eab" in type 1 is part of the
  // expectation.
  const ClickCase cases[] = {
      {-1, nullptr},
      {0, "F71EEDE1-DFAD-4786-8322-5DAC29A8057F"},
      {1, "9868059C-7EEE-4eab-9BC0-E0FB13298ADD"},
      {2, "E5796CDF-2929-4493-8BCC-ACBC666195D4"},
      {3, "3F292081-06FE-45f7-95DB-B5AA045CE795"},
      {4, "E5D9F629-9A08-41ab-B959-D21A301C3690"},
      {5, "51F628CF-A698-4bb4-9C17-6838F4B31F2D"},
      {6, "C1EF1AE9-9215-479b-BFA7-BD483AC79FBF"},
      {7, "E4BF9F13-4BA5-4f0a-8A77-A12F436C0A54"},
      {8, "4CF45FFD-604F-43d4-B9BD-D60090A5BAF9"},
      {9, "C0DF55D2-5B82-428c-8E97-CC25585984F7"},
      {10, "805DA851-51A7-4e82-BDC1-25EF76E81B04"},
      {11, "4A3628DD-C16F-42f1-82FF-E50CC679B1D4"},
      {12, "4C65AA70-AAC0-4F63-BA20-784BF74ED762"},
      {13, "98451B5B-8030-4293-842C-A58B93FD05BB"},
      {14, "22B9D0AD-9402-4E41-A6BA-127F9E0A2FDF"},
      {15, "2BB95AA0-F4A2-4a14-B98F-BDA9AA468FD5"},
      {16, "06E4749B-70CB-418f-8E64-142E26990F9E"},
      {17, "840B5766-5B5F-45ee-8131-DBC198D85069"},
      {18, "7A93B040-B055-4616-9D6B-1D3E576825B2"},
      {19, "E4C8D99C-B158-4D17-87ED-F892B0B339FB"},
      {20, "5E8570C0-C2D3-44D3-AE33-C3C52D6C8C46"},
      {21, nullptr},
      {0x7FFFFFFF, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    kw::Logs().Clear();
    auto ext = RegisterReportExt();
    EXPECT_EQ(center->AddClickDataCount(c.type), S_OK);
    // A null id has to become an empty list here, because building a std::string from a null
    // pointer is undefined.
    const std::vector<std::string> expected = c.reportId ? std::vector<std::string>{c.reportId} : std::vector<std::string>{};
    EXPECT_EQ(ext->ids, expected);
    // The log line is expected for unknown types too: type -1 logs "type=-1" although the
    // extension gets no id.
    EXPECT_EQ(LogTexts(u"groupdatareport"),
              std::vector<std::string>{"[GroupButtonReport]AddClickDataCount type=" + std::to_string(c.type)});
    // Takes this round's extension out again, so that extensions do not pile up on the host core
    // from case to case.
    kw::GetHostCore()->UnregisterSink(IKwDataReportExt::iid, ext.get());
  }
}

TEST_F(BtnReportCenter, EveryReportExtensionGetsTheIdInsideOnePerfScope) {
  auto first = RegisterReportExt();
  auto second = RegisterReportExt();
  // Cleared after the registrations, so that the entries counted below come from the click alone.
  kw::Perfs().Clear();
  EXPECT_EQ(center->AddClickDataCount(19), S_OK);
  EXPECT_EQ(first->ids, std::vector<std::string>{"E4C8D99C-B158-4D17-87ED-F892B0B339FB"});
  EXPECT_EQ(second->ids, std::vector<std::string>{"E4C8D99C-B158-4D17-87ED-F892B0B339FB"});

  const auto perfs = kw::Perfs().Entries();
  // Two extensions but one Begin and one End: the scope encloses the whole round of calls, not one
  // call. The assert also guards the indexing that follows.
  ASSERT_EQ(perfs.size(), 2u);
  EXPECT_EQ(perfs[0].name, u"*.ExtPt-CallExten<OnReport(bsReport)>.Begin");
  EXPECT_EQ(perfs[1].name, u"*.ExtPt-CallExten<OnReport(bsReport)>.End");
  EXPECT_EQ(perfs[0].file, u"App/Tessel/DataReport/GroupBtnReportCenter");
  // The line is compared with a fixed number, so the expectation has to change together with the
  // value the scope records.
  EXPECT_EQ(perfs[0].line, 86);
  EXPECT_EQ(perfs[0].level, 2);
  EXPECT_EQ(perfs[0].function, u"CGroupBtnReportCenter::AddClickDataCount");
}

TEST_F(BtnReportCenter, TypeOutsideTheTableOpensNoPerfScope) {
  auto ext = RegisterReportExt();
  kw::Perfs().Clear();
  // 21 is the first value past the table. An extension is registered, so the missing scope is due
  // to the type and not to a lack of receivers.
  EXPECT_EQ(center->AddClickDataCount(21), S_OK);
  EXPECT_EQ(kw::Perfs().Size(), 0u);
  EXPECT_TRUE(ext->ids.empty());
}

TEST_F(BtnReportCenter, AnswersItsComponentInterfacesAndConnectsAsTheStub) {
  auto component = center.query<IPlatformComponent>();
  ASSERT_TRUE(component);
  EXPECT_EQ(component->Connect(), S_OK);
  EXPECT_EQ(component->Disconnect(), S_OK);
  EXPECT_TRUE(center.query<IDispatch>());
  EXPECT_TRUE(center.query<IProvideClassInfo>());
  // The center hands out no sinks, unlike the codec provider and the tool-bar report, whose tests
  // do find IPlatformComponentEx.
  EXPECT_FALSE(center.query<IPlatformComponentEx>());
}

}  // namespace
