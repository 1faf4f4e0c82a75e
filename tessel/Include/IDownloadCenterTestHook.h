// A test hook that lets the host drive one CDownloadFileCenter through the module's entry points:
// the center is a helper embedded in components, so no class of the object map reaches it on its
// own. Only the test module (libtessel_testhooks.so: the module's objects with its test seams and
// this class) serves it, from DllGetClassObject beside the object map; it is never registered and
// the shipped libtessel.so does not have it.
//
//   factory = DllGetClassObject(CLSID_DownloadCenterTestHook, IClassFactory)
//   factory->CreateInstance(null, IDownloadCenterTestHook, &hook)
//   hook->Open(u"GlobalSysTemp:\\demo"); hook->GetFile(url, TRUE, TRUE, sink, context, &path); ...
#pragma once

#include "Include/IFileDownloadSink.h"
#include "kw/com/Bstr.h"
#include "kw/com/Guid.h"
#include "kw/com/Unknown.h"

inline constexpr CLSID CLSID_DownloadCenterTestHook = "{77E22CAB-D465-4926-B723-A0E39CED2706}"_guid;  // stand-in id

// Each method answers E_UNEXPECTED before Open and E_POINTER for a null out-argument; the others are
// the center's operations with its answers in the out-argument.
struct IDownloadCenterTestHook : IUnknown {
  KW_INTERFACE(IUnknown, "{38C801F7-6089-4280-AB3C-B7D2D52E4B51}");  // stand-in id
  // A new center over the folder; a center opened before is destroyed first (no callbacks).
  virtual HRESULT Open(BSTR cacheFolder) = 0;
  // Destroys the center: its running download is cancelled, its queue dropped without callbacks.
  virtual HRESULT Close() = 0;
  virtual HRESULT SetExpireDays(DWORD days) = 0;
  virtual HRESULT DownloadFile(BSTR url, BOOL force, BOOL convertImage, IFileDownloadSink* sink, IUnknown* context,
                               BOOL* result) = 0;
  virtual HRESULT GetFile(BSTR url, BOOL downloadIfMissing, BOOL convertImage, IFileDownloadSink* sink,
                          IUnknown* context, BSTR* path) = 0;
  virtual HRESULT IsInDownloadQueue(BSTR url, BOOL* queued) = 0;
  virtual HRESULT GetWaitingCount(DWORD* count) = 0;
  virtual HRESULT GetCacheFilePath(BSTR url, BSTR* path) = 0;
  virtual HRESULT CleanExpiredFiles(DWORD days, LONG* deleted) = 0;
};
