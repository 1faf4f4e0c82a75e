#include "DataReport/GroupBtnReportCenter.h"

#include "Frame/CollectExtensions.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupBtnReportCenter, CGroupBtnReportCenter);

namespace {

// Report ids exactly as the report receivers know them, letter case included.
constexpr const char16_t* kReportIds[] = {
    u"F71EEDE1-DFAD-4786-8322-5DAC29A8057F", u"9868059C-7EEE-4eab-9BC0-E0FB13298ADD",
    u"E5796CDF-2929-4493-8BCC-ACBC666195D4", u"3F292081-06FE-45f7-95DB-B5AA045CE795",
    u"E5D9F629-9A08-41ab-B959-D21A301C3690", u"51F628CF-A698-4bb4-9C17-6838F4B31F2D",
    u"C1EF1AE9-9215-479b-BFA7-BD483AC79FBF", u"E4BF9F13-4BA5-4f0a-8A77-A12F436C0A54",
    u"4CF45FFD-604F-43d4-B9BD-D60090A5BAF9", u"C0DF55D2-5B82-428c-8E97-CC25585984F7",
    u"805DA851-51A7-4e82-BDC1-25EF76E81B04", u"4A3628DD-C16F-42f1-82FF-E50CC679B1D4",
    u"4C65AA70-AAC0-4F63-BA20-784BF74ED762", u"98451B5B-8030-4293-842C-A58B93FD05BB",
    u"22B9D0AD-9402-4E41-A6BA-127F9E0A2FDF", u"2BB95AA0-F4A2-4a14-B98F-BDA9AA468FD5",
    u"06E4749B-70CB-418f-8E64-142E26990F9E", u"840B5766-5B5F-45ee-8131-DBC198D85069",
    u"7A93B040-B055-4616-9D6B-1D3E576825B2", u"E4C8D99C-B158-4D17-87ED-F892B0B339FB",
    u"5E8570C0-C2D3-44D3-AE33-C3C52D6C8C46",
};

constexpr const char16_t* kFunction = u"CGroupBtnReportCenter::AddClickDataCount";

// Fixed source positions of this file's perf records: the module's path text and line that the
// records carry whatever line the call sits at here. Not __FILE__/__LINE__: readers of the records
// match on these.
constexpr LPCWSTR kPerfSource = u"App/Tessel/DataReport/GroupBtnReportCenter";
constexpr int kPerfLineClickReport = 86;

}  // namespace

CGroupBtnReportCenter::CGroupBtnReportCenter() { FillReportIds(); }

void CGroupBtnReportCenter::FillReportIds() {
  m_mapReportIds.clear();
  int type = 0;
  for (const char16_t* id : kReportIds) m_mapReportIds.emplace(type++, CKwBSTR(id));
}

HRESULT CGroupBtnReportCenter::AddClickDataCount(int clickType) {
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupDataReport, u"[GroupButtonReport]AddClickDataCount type=%d",
                clickType);
  if (m_mapReportIds.empty()) FillReportIds();
  const auto row = m_mapReportIds.find(clickType);
  if (row == m_mapReportIds.end()) return S_OK;

  CKwBSTR bsReport(row->second);
  CallExtensions(kPerfSource, kPerfLineClickReport, kFunction, u"OnReport(bsReport)",
                 CollectReportExtensions, nullptr, [&](IKwDataReportExt* extension) { extension->OnReport(bsReport); });
  return S_OK;
}
