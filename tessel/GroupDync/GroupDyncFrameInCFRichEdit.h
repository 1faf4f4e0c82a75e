// CGroupDyncFrameInCFRichEdit: the element a group chat window shows in its message area to tell
// what is new in the group: a line for the latest text feed (member, action words, title and an
// optional summary) and the album tip control with the new album pictures. It records in the
// chat-frame feed extension manager up to which time the user has seen the text and album feeds.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupDyncFrameInCFRichEdit.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuDesiredSize.h"

class CGroupDyncFrameInCFRichEdit
    : public CVuDelegatingBase<IVuElement, IGroupDyncFrameInCFRichEdit, IVuElementSecond, IVuElementThird,
                               IVuEventSource, IVuDesiredSize, IProvideClassInfo> {
 public:
  CGroupDyncFrameInCFRichEdit();
  ~CGroupDyncFrameInCFRichEdit() override;

  HRESULT Create(IVuElement* parent, DWORD flags) override;
  HRESULT ShowLatestDync(DWORD dwGroupUin) override;
  HRESULT GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) override;

  HRESULT OnPicDownloadSucc(DWORD dwGroupUin, BSTR path, IKwData* item);
  HRESULT OnMemNameClick(IKwData* param);
  HRESULT OnTitleClick(IKwData* param);

 private:
  BOOL ShowLatestTextFeed(DWORD dwGroupUin, DWORD* pdwTime);
  BOOL ShowAlbumFeeds(DWORD dwGroupUin, DWORD* pdwLatest);
  void ShowOrHide();
  void LayoutTextLine();

  kw::ComPtr<IGroupTipInternalCtrl> m_album;
  CSinkHolder<CPicDownloadSink<CGroupDyncFrameInCFRichEdit>> m_picSink{this};
  CVuEventListenerHelper<CGroupDyncFrameInCFRichEdit> m_vuEvents{this};
  DWORD m_dwGroupUin = 0;
  DWORD m_dwMemberUin = 0;
  DWORD m_dwLatestAlbumTime = 0;
  BOOL m_bTextShown = FALSE;
  BOOL m_bAlbumShown = FALSE;
  CKwStringW m_url;
};
