// The host's data report service: components hand it whole reports to be packed and sent, and it
// calls back the report contributors (the IKwDataReportEvent sinks and IKwDataReportCodec sinks the
// manifest's components handed out through GetSink).
//
// Journal lines:
//   "report.submit <type> <packed bytes in upper-case hex>"   a report accepted by SubmitReport
//   "report.refused <type> 0x<result>"                       a report the service was set to refuse
//   "report.code <report id> <entries in upper-case hex>"    one codec sink's entries (CodeDataReport);
//                                                           "none" when it wrote no entry
// Secrets never appear: only the packed bytes are written, and journal lines are masked anyway.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IDataReport : IUnknown {
  KW_INTERFACE(IUnknown, "{0212E1B9-1375-43CF-B09F-1BE104F05BE3}");
  // Packs record with codec (an object answering ICmdCodec) and sends it. E_INVALIDARG for a null
  // record or codec, E_NOINTERFACE for a codec that is no ICmdCodec, the codec's failure when it
  // cannot pack the record; else the result the service is set to give (S_OK by default).
  virtual HRESULT SubmitReport(DWORD reportType, IKwData* record, IUnknown* codec) = 0;  // slot 3
};

namespace kw {

// Maps the service in the core's manifest (done when the library loads and after each reset).
void RegisterDataReportService();

// The result SubmitReport gives for the next reports (S_OK again after a reset). A failure code
// makes the service refuse the report after packing it.
void SetDataReportSubmitResult(HRESULT result);

// The service's callbacks to every IKwDataReportEvent component sink, in manifest order. Return the
// number of sinks called.
size_t FireDataReportPreReport(DWORD value);
size_t FireDataReportStrategy(BOOL success, IKwData* strategy);

// Has every IKwDataReportCodec component sink code reportId over record (the record may be
// changed by the codec) and journals each one's entries. Returns the number of sinks that coded.
size_t CodeDataReport(DWORD reportId, IKwData* record);

}  // namespace kw
