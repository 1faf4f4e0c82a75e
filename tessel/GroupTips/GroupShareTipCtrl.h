// CGroupShareTipCtrl: the content control of a group's newly shared files: up to three rows of the
// file type's icon, the file name and a tip with member, date and size; a click opens the group's
// shared-file page. An icon not cached yet is fetched for the next bind; a default one stands in.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "Misc/DownloadFileCenter.h"
#include "kw/vu/VuDesiredSize.h"

// The size of a shared file as a row's tip shows it: bytes below 1 KB, else whole KB, MB or GB.
CKwStringW FormatShareFileSize(INT64 bytes);

class CGroupShareTipCtrl
    : public CVuDelegatingBase<IGroupTipInternalCtrl, IGroupShareTipCtrl, IVuElementSecond, IVuElementThird,
                               IVuEventSource, IVuDesiredSize, IProvideClassInfo> {
 public:
  CGroupShareTipCtrl();

  HRESULT Create(IVuElement* parent, DWORD flags) override;
  HRESULT BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD dwSinceTime, IPicDownloadSink* pSink) override;
  // IVuDesiredSize: the rows panel's answer.
  HRESULT GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) override;

  HRESULT OnClickFileUrl(IKwData* param);

 private:
  CVuEventListenerHelper<CGroupShareTipCtrl> m_vuEvents{this};
  DWORD m_dwGroupUin = 0;  // of the last bind that showed a row
  CDownloadFileCenter m_icons;
};
