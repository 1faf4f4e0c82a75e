// CGroupAlbumTipCtrl: the content control of a group's new album pictures: up to five snapshots of
// the newest album feeds, each with a tool tip and a click that opens the photo's page. A bind
// shows only snapshots already in the control's cache and queues the downloads of the others; the
// binder's picture sink hears when the queue has drained after a snapshot of its group arrived.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "Misc/DownloadFileCenter.h"
#include "kw/vu/VuDesiredSize.h"

class CGroupAlbumTipCtrl
    : public CVuDelegatingBase<IGroupTipInternalCtrl, IGroupAlbumTipCtrl, IVuElementSecond, IVuElementThird,
                               IVuEventSource, IVuDesiredSize, IProvideClassInfo> {
 public:
  CGroupAlbumTipCtrl();
  ~CGroupAlbumTipCtrl() override;

  HRESULT Create(IVuElement* parent, DWORD flags) override;
  HRESULT BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD dwSinceTime, IPicDownloadSink* pSink) override;
  // IVuDesiredSize: the album panel's answer.
  HRESULT GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) override;

  HRESULT OnClickImage(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnSnapshotDownloadSucc(BSTR url, BSTR path, BOOL imageChecked, DWORD waitingCount, IUnknown* context);
  HRESULT OnSnapshotDownloadFailed(BSTR url, DWORD code, DWORD waitingCount, IUnknown* context);

 private:
  // Tells the picture sink once the queue has drained, when a snapshot of the bound group arrived.
  void NotifyWhenDrained(BSTR path, DWORD waitingCount, IKwData* context);

  DWORD m_dwGroupUin = 0;
  CVuEventListenerHelper<CGroupAlbumTipCtrl> m_vuEvents{this};
  CDownloadFileCenter m_snapshots;
  CSinkHolder<CFileDownloadSink<CGroupAlbumTipCtrl>> m_downloadSink{this};
  kw::ComPtr<IPicDownloadSink> m_picSink;
  bool m_bArrivedSinceBind = false;
};
