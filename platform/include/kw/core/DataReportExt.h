// The report extension point: every extension registered here is handed each usage report id,
// the text of a GUID without braces in the letter case the reporter wrote it.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"

struct IKwDataReportExt : IDispatch {
  KW_INTERFACE(IDispatch, "{419029C6-A178-4BCF-A2A6-7B45FDAE71C1}");
  virtual HRESULT OnReport(BSTR reportId) = 0;  // slot 7; reporters do not read the result
};
