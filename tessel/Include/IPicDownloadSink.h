// A tip content control's picture sink: a picture it queued for download has arrived.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IPicDownloadSink : IUnknown {
  KW_INTERFACE(IUnknown, "{57A312D0-8D23-4D3B-B2C8-871378117EE4}");
  virtual HRESULT OnPicDownloadSucc(DWORD groupUin, BSTR path, IKwData* context) = 0;  // slot 3
  virtual HRESULT OnPicDownloadFailed(DWORD groupUin, IKwData* context) = 0;          // slot 4
};
