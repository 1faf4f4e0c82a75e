// CGroupActivityTipCtrl: the content control of a group's activities: the first activity among its
// feeds, with its picture, name, dates, place and join deadline; a click on the name or the picture
// opens the activity's page. A picture not cached yet is fetched for the next bind while a default
// one stands in.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "Misc/DownloadFileCenter.h"
#include "kw/vu/VuDesiredSize.h"

class CGroupActivityTipCtrl
    : public CVuDelegatingBase<IGroupTipInternalCtrl, IGroupActivityTipCtrl, IVuElementSecond, IVuElementThird,
                               IVuEventSource, IVuDesiredSize, IProvideClassInfo> {
 public:
  CGroupActivityTipCtrl();

  HRESULT Create(IVuElement* parent, DWORD flags) override;
  HRESULT BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD dwSinceTime, IPicDownloadSink* pSink) override;
  // IVuDesiredSize: the activity panel's answer.
  HRESULT GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) override;

  HRESULT OnClickTitle(IKwData* param);
  HRESULT OnClickImage(DWORD eventId, IUnknown* element, IKwData* param);

 private:
  void OpenJumpUrl(const char16_t* function);

  CVuEventListenerHelper<CGroupActivityTipCtrl> m_vuEvents{this};
  CKwStringW m_jumpUrl;  // of the activity the last showing bind put up
  CDownloadFileCenter m_pictures;
};
