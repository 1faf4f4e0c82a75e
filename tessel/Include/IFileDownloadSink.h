// The completion sink of the download file center: one call per queued item that had a sink. The
// context is the requester's (a record is passed as its IKwData).
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"

struct IFileDownloadSink : IUnknown {
  KW_INTERFACE(IUnknown, "{4E150CAE-3F59-4A9A-AE78-B9B3E4DE8B93}");
  virtual HRESULT OnFileDownloadSucc(BSTR url, BSTR path, BOOL imageChecked, DWORD waitingCount,
                                     IUnknown* context) = 0;                                        // slot 3
  virtual HRESULT OnFileDownloadFailed(BSTR url, DWORD code, DWORD waitingCount, IUnknown* context) = 0;  // slot 4
};
