// The report store of the IM libraries: values that components leave for a report id, kept until
// the report is coded. Journal line per value set: "report.value <report id> <key> <value>".
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"

namespace Util::DataReport {

// Keeps value under key for reportId (a DWORD field of the id's record). FALSE for a null or
// empty key.
BOOL SetDataDWord(DWORD reportId, LPCWSTR key, DWORD value);

}  // namespace Util::DataReport

namespace kw {

// The record the store keeps for reportId (made empty when missing; the store's own record, so a
// codec coding it reads what was set). Emptied by kw::ResetPlatform().
HRESULT GetDataReportValues(DWORD reportId, IKwData** record);

}  // namespace kw
