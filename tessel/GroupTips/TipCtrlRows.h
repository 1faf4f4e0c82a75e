// What the tip card's feed controls (activity, album, dynamic information, shared files) share when
// they bind their rows to a group's feeds.
#pragma once

#include "Frame/KwLog.h"
#include "Frame/VuElementHelpers.h"
#include "Misc/DownloadFileCenter.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuElement.h"

// Where a control's log line is written from, as the line records it: the control's file and line,
// and the function it names.
struct TipLogSite {
  LPCWSTR file;
  int line;
  LPCWSTR function;
};
#define TIP_LOG_SITE(function) (TipLogSite{KW_LOG_FILE, __LINE__, function})

// The name of row n's element of a kind: prefix followed by n ("img2").
CKwStringW TipRowName(const char16_t* prefix, int row);

// Row n's element of a kind (prefix followed by n) as interface I into out: whether there is one.
template <class I>
bool FindTipRowElement(IVuElement* self, const char16_t* prefix, int row, kw::ComPtr<I>& out) {
  return GetElementByName(self, CKwBSTR(TipRowName(prefix, row)), out.put()) != FALSE;
}

// Logs the control's "get element failed!" error: its markup lacks an element it binds.
void LogTipElementMissing(const TipLogSite& site);

// The group's feeds of a category (GroupFeedCategory) from the dynamic information service, all of
// them. E_FAIL when there is no service or no list.
HRESULT GetTipFeeds(DWORD groupUin, DWORD category, IKwArray** feeds);

// The number of feeds, logged with format (one %u).
long CountTipFeeds(IKwArray* feeds, const TipLogSite& site, LPCWSTR format);

// The desired size of the control's panel named panelName; E_FAIL when there is no such panel.
HRESULT GetTipDesiredSize(IVuElement* self, LPCWSTR panelName, DWORD cx, DWORD cy, SIZE* size);

// The local file of a feed's picture from files, fetched only from a web address (a feed names any
// address), logged with format (%s the address, %s the file); defaultFile (under the platform's
// resources) when there is none.
CKwStringW FetchTipPicture(CDownloadFileCenter& files, const CKwStringW& url, const TipLogSite& site, LPCWSTR format,
                           LPCWSTR defaultFile);
