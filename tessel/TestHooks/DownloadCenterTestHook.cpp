// The download-center test class of the test module, served from the moment the module loads.
#include <memory>

#include "Include/IDownloadCenterTestHook.h"

#include "Frame/Module.h"
#include "Frame/ObjectMap.h"
#include "Misc/DownloadFileCenter.h"

namespace {

// Lets tests drive a CDownloadFileCenter through interface calls. Open makes the center for a
// cache folder and Close destroys it; calls that need a center answer E_UNEXPECTED while there is
// none. Those with an out parameter check it first and clear it before looking for the center, so
// a caller reads FALSE, 0 or null after that failure. A static initializer hands the class to
// CObjectMap at load.
class CDownloadCenterTestHook : public CModuleObject<IDownloadCenterTestHook> {
 public:
  HRESULT Open(BSTR cacheFolder) override {
    // The old center is destroyed before the new one is built. The assignment alone would build
    // the new one while the old was still alive, so two centers could work on one cache folder for
    // a moment.
    m_center.reset();
    m_center = std::make_unique<CDownloadFileCenter>(CKwStringW(kw::BstrView(cacheFolder)));
    return S_OK;
  }
  HRESULT Close() override {
    m_center.reset();
    return S_OK;
  }
  HRESULT SetExpireDays(DWORD days) override {
    if (!m_center) return E_UNEXPECTED;
    m_center->SetExpireDays(days);
    return S_OK;
  }
  HRESULT DownloadFile(BSTR url, BOOL force, BOOL convertImage, IFileDownloadSink* sink, IUnknown* context,
                       BOOL* result) override {
    if (!result) return E_POINTER;
    *result = FALSE;
    if (!m_center) return E_UNEXPECTED;
    *result = m_center->DownloadFile(Text(url), force, convertImage, sink, context);
    return S_OK;
  }
  HRESULT GetFile(BSTR url, BOOL downloadIfMissing, BOOL convertImage, IFileDownloadSink* sink, IUnknown* context,
                  BSTR* path) override {
    if (!path) return E_POINTER;
    *path = nullptr;
    // Without a center the caller keeps the null set above; otherwise AllocSysString gives a new
    // BSTR that the caller has to free.
    if (!m_center) return E_UNEXPECTED;
    *path = m_center->GetFile(Text(url), downloadIfMissing, convertImage, sink, context).AllocSysString();
    return S_OK;
  }
  HRESULT IsInDownloadQueue(BSTR url, BOOL* queued) override {
    if (!queued) return E_POINTER;
    *queued = FALSE;
    if (!m_center) return E_UNEXPECTED;
    *queued = m_center->IsInDownloadQueue(Text(url));
    return S_OK;
  }
  HRESULT GetWaitingCount(DWORD* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!m_center) return E_UNEXPECTED;
    *count = m_center->GetWaitingCount();
    return S_OK;
  }
  HRESULT GetCacheFilePath(BSTR url, BSTR* path) override {
    if (!path) return E_POINTER;
    *path = nullptr;
    if (!m_center) return E_UNEXPECTED;
    *path = m_center->GetCacheFilePath(Text(url)).AllocSysString();
    return S_OK;
  }
  HRESULT CleanExpiredFiles(DWORD days, LONG* deleted) override {
    if (!deleted) return E_POINTER;
    *deleted = 0;
    if (!m_center) return E_UNEXPECTED;
    *deleted = m_center->CleanExpiredFiles(days);
    return S_OK;
  }

 private:
  static CKwStringW Text(BSTR text) { return CKwStringW(kw::BstrView(text)); }

  std::unique_ptr<CDownloadFileCenter> m_center;
};

// The bool exists so that its initializer runs at load; nothing reads it, hence maybe_unused.
[[maybe_unused]] const bool g_hookServed = [] {
  CObjectMap::AddTestClass(CLSID_DownloadCenterTestHook, u"CDownloadCenterTestHook",
                           &kw::CreateInstance<CDownloadCenterTestHook>);
  return true;
}();

}  // namespace
