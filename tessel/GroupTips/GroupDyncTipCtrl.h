// CGroupDyncTipCtrl: the content control of a group's newest feeds of every kind: up to three rows,
// each with the kind's icon, the member, a one-line title with its tool tip, and a click that opens
// the feed's page through the jump-from-tips address.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "kw/vu/VuDesiredSize.h"

class CGroupDyncTipCtrl
    : public CVuDelegatingBase<IGroupTipInternalCtrl, IGroupDyncTipCtrl, IVuElementSecond, IVuElementThird,
                               IVuEventSource, IVuDesiredSize, IProvideClassInfo> {
 public:
  CGroupDyncTipCtrl();

  HRESULT Create(IVuElement* parent, DWORD flags) override;
  HRESULT BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD dwSinceTime, IPicDownloadSink* pSink) override;
  // IVuDesiredSize: the rows panel's answer.
  HRESULT GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) override;

  HRESULT OnClickTitle1Url(IKwData* param);
  HRESULT OnClickTitle2Url(IKwData* param);
  HRESULT OnClickTitle3Url(IKwData* param);

 private:
  void OpenRowLink(int row);

  CVuEventListenerHelper<CGroupDyncTipCtrl> m_vuEvents{this};
  CKwStringW m_rowLinks[3];
};
