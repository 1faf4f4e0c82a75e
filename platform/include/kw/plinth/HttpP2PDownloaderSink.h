// Progress and completion of a task of the platform's task downloader.
#pragma once

#include "kw/com/Unknown.h"

struct IKwHttpP2PDownloaderSink : IUnknown {
  KW_INTERFACE(IUnknown, "{C9D639DF-D276-4CDA-B930-3841D935B483}");
  virtual HRESULT OnConnecting(DWORD taskId) = 0;                                                 // slot 3
  virtual HRESULT OnConnected(DWORD taskId) = 0;                                                  // slot 4
  virtual HRESULT OnProgress(DWORD taskId, DWORD received, DWORD total, DWORD speed) = 0;          // slot 5
  virtual HRESULT OnComplete(DWORD taskId, DWORD param, LPCWSTR downloadedFile, DWORD result,
                             BOOL* handled) = 0;                                                  // slot 6
};
