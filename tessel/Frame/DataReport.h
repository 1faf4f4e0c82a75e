// Usage reports: a report id (a GUID's text without braces, in the caller's letter case) is handed
// to every report extension's OnReport, through the extension-call pattern at the caller's file,
// line and function. The perf call text is the report call as the caller wrote it.
#pragma once

#include "kw/com/Types.h"

// The id is written in the call: call text OnReport(L"<id>").
void OnReportLiteral(LPCWSTR file, int line, LPCWSTR function, LPCWSTR reportId);
// The id comes from a variable: call text "OnReport(bsReport)".
void OnReportVariable(LPCWSTR file, int line, LPCWSTR function, LPCWSTR reportId);
