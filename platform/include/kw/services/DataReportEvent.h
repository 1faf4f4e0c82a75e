// Callbacks of the data-report service to a component that contributes to the usage reports.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwDataReportEvent : IUnknown {
  KW_INTERFACE(IUnknown, "{203678D2-170C-41BD-B66B-532F3235BDEF}");
  virtual HRESULT OnPreReport(DWORD value) = 0;                                   // slot 3: a report is about to go
  virtual HRESULT OnDownloadStrategyFinish(BOOL success, IKwData* strategy) = 0;  // slot 4
};
