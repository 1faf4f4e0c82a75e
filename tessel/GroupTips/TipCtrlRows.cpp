/*
 * Helpers that the card's feed controls call while filling their rows: they name row elements,
 * fetch and count a group's feeds, measure a panel and find a picture's local file. They keep no
 * state, and those that log take the caller's site, so the line names the control and not the
 * helper.
 */
#include "GroupTips/TipCtrlRows.h"

#include "Frame/KwLog.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/com/Bstr.h"
#include "kw/vu/VuDesiredSize.h"

CKwStringW TipRowName(const char16_t* prefix, int row) {
  CKwStringW name(prefix);
  name.AppendFormat(u"%d", row);
  return name;
}

void LogTipElementMissing(const TipLogSite& site) {
  CKwStringW text(kLogExceptionPrefix);
  text += u"get element failed!";
  LogWriteText(site.file, site.line, site.function, LogLevel::Error, LogTag::GroupTips, text);
}

HRESULT GetTipFeeds(DWORD groupUin, DWORD category, IKwArray** feeds) {
  kw::ComPtr<IGroupDyncInfoMgr> dync = GetService<IGroupDyncInfoMgr>();
  if (!dync) return E_FAIL;
  // A call that succeeds without giving a list also counts as failure, so after S_OK the caller
  // can use the list without a null test.
  if (FAILED(dync->GetGroupFeeds(groupUin, category, feeds, 0)) || !*feeds) return E_FAIL;
  return S_OK;
}

long CountTipFeeds(IKwArray* feeds, const TipLogSite& site, LPCWSTR format) {
  // Starts at 0 so that a list which does not fill it in is treated as empty.
  long count = 0;
  feeds->GetCount(&count);
  LogWriteFormat(site.file, site.line, site.function, LogLevel::Info, LogTag::GroupTips, format,
                 static_cast<DWORD>(count));
  return count;
}

HRESULT GetTipDesiredSize(IVuElement* self, LPCWSTR panelName, DWORD cx, DWORD cy, SIZE* size) {
  kw::ComPtr<IVuVisualElement> panel;
  if (!GetElementByName(self, CKwBSTR(panelName), panel.put())) return E_FAIL;
  kw::ComPtr<IVuDesiredSize> query;
  if (FAILED(panel->QueryInterface(IVuDesiredSize::iid, query.put_void())) || !query) return E_FAIL;
  return query->GetDesiredSize(cx, cy, size);
}

CKwStringW FetchTipPicture(CDownloadFileCenter& files, const CKwStringW& url, const TipLogSite& site, LPCWSTR format,
                           LPCWSTR defaultFile) {
  CKwStringW path;
  if (IsServerAddressAllowed(url.View())) path = files.GetFile(url.GetString(), TRUE, TRUE, nullptr, nullptr);
  // Logged before the default is put in, so an empty path in the line shows that the address was
  // refused or gave no file.
  LogWriteFormat(site.file, site.line, site.function, LogLevel::Info, LogTag::GroupTips, format, url, path);
  if (path.IsEmpty()) path = PathKeyPlatformRes() + defaultFile;
  return path;
}
