// CGroupChatFrameDyncExtMgr: ties the group chat window to the group feeds. It keeps each group's
// text and album read times in the group's "GroupDync" record, answers the display check a group
// chat window makes when it opens (one per group until the own account goes offline) and, through
// the element extension "strGroupLatestDync", makes the latest-feed element the window shows.
#pragma once

#include <map>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Include/IGroupDyncFrameInCFRichEdit.h"
#include "kw/core/PlatformComponent.h"
#include "kw/services/KwUserDataStore.h"

class CGroupChatFrameDyncExtMgr
    : public CModuleObject<IGroupChatFrameDyncExtMgr, IPlatformComponentEx, IProvideClassInfo> {
 public:
  CGroupChatFrameDyncExtMgr();
  ~CGroupChatFrameDyncExtMgr() override;

  // IGroupChatFrameDyncExtMgr
  HRESULT SetTextReadTS(DWORD dwGroupUin, DWORD dwTime) override;
  HRESULT GetTextReadTS(DWORD dwGroupUin, DWORD* pdwTime) override;
  HRESULT SetAlbumReadTS(DWORD dwGroupUin, DWORD dwTime) override;
  HRESULT GetAlbumReadTS(DWORD dwGroupUin, DWORD* pdwTime) override;
  HRESULT CheckDyncDisplay(DWORD dwGroupUin, IDyncDisplayCheckSink* pSink) override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // Handlers.
  HRESULT OnUpdateReply(BOOL bSucceeded, DWORD dwGroupUin, IKwArray* pFeeds, IKwData* pLatestTextFeed);
  HRESULT GetLatestDyncControl(REFGUID key, DWORD param, IKwData* props, IUnknown* parent, IVuElement** ppElement);
  HRESULT OnContactIMStatusEvt(DWORD kind, DWORD uin, IKwData* data);

 private:
  HRESULT SetReadTS(DWORD dwGroupUin, LPCWSTR key, DWORD dwTime);
  HRESULT GetReadTS(DWORD dwGroupUin, LPCWSTR key, DWORD* pdwTime);

  CSinkHolder<CVuElementExt<CGroupChatFrameDyncExtMgr>> m_elementExt{this};
  std::map<DWORD, kw::ComPtr<IDyncDisplayCheckSink>> m_pending;
  CSinkHolder<CKwContactIMStatusEvtExt<CGroupChatFrameDyncExtMgr>> m_contactStatus{this};
  kw::ComPtr<IKwDataStore> m_store;
  CSinkHolder<CGroupFeedsUpdateSink<CGroupChatFrameDyncExtMgr>> m_feedsSink{this};
};
