// Turns a group button's click type into its usage report id and hands it to every report
// extension.
#pragma once

#include <map>

#include "Include/IGroupBtnReportCenter.h"
#include "Frame/PlatformComponentStub.h"
#include "kw/plinth/KwString.h"

inline constexpr CLSID CLSID_GroupBtnReportCenter = "{247EFCA4-BB53-4C03-8429-512E9EF3BF5F}"_guid;

class CGroupBtnReportCenter
    : public CPlatformComponentStub<IGroupBtnReportCenter, IPlatformComponent, IProvideClassInfo> {
 public:
  CGroupBtnReportCenter();

  // IGroupBtnReportCenter
  HRESULT AddClickDataCount(int clickType) override;

 private:
  void FillReportIds();

  std::map<int, CKwBSTR> m_mapReportIds;
};
