/*
 * Turns a report id into one OnReport call per report extension. The two entry points differ only
 * in the call text they pass to Report, which makes a single BSTR that all extensions receive.
 */
#include "Frame/DataReport.h"

#include "Frame/CollectExtensions.h"
#include "kw/plinth/KwString.h"

namespace {

void Report(LPCWSTR file, int line, LPCWSTR function, LPCWSTR reportId, LPCWSTR callText) {
  CKwBSTR bsReport(reportId);
  CallExtensions(file, line, function, callText, CollectReportExtensions, nullptr,
                 [&](IKwDataReportExt* extension) { extension->OnReport(bsReport); });
}

}  // namespace

void OnReportLiteral(LPCWSTR file, int line, LPCWSTR function, LPCWSTR reportId) {
  // The id 1A2B gives OnReport(L"1A2B").
  const CKwStringW callText = CKwStringW(u"OnReport(L\"") + reportId + u"\")";
  Report(file, line, function, reportId, callText);
}

void OnReportVariable(LPCWSTR file, int line, LPCWSTR function, LPCWSTR reportId) {
  Report(file, line, function, reportId, u"OnReport(bsReport)");
}
