// CGroupDyncInfoMgr: each group's pushed dynamic information (command 0x2D, type 15) with its read
// time, and each group's feeds, downloaded on request one group at a time, stored per group in the
// account's "GroupDync" store and served by feed category.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/services/KwUserDataStore.h"

inline constexpr CLSID CLSID_GroupDyncInfoMgr = "{AAE6B00B-DAEC-41C6-B853-A339AAC3B41B}"_guid;

// One feeds request of the queue. Every caller that asked for the group while it was queued has
// its sink here, so each one hears the one answer.
struct GroupFeedsRequest {
  DWORD dwGroupUin = 0;
  DWORD dwFrom = 0;
  std::vector<kw::ComPtr<IGroupFeedsUpdateSink>> sinks;
  // While the UpdateGroupFeeds call that added the request runs: where it learns that the download
  // could not start (its caller is told by the result, not by the sink).
  bool* refusedAtOnce = nullptr;
};

class CGroupDyncInfoMgr : public CModuleObject<IGroupDyncInfoMgr, IPlatformComponentEx, IProvideClassInfo>,
                          public CKwHttpDownloadSink {
 public:
  CGroupDyncInfoMgr();
  ~CGroupDyncInfoMgr() override;

  // IGroupDyncInfoMgr
  HRESULT IsGroupUpdateDyncInfo(DWORD dwGroupUin, BOOL* pbUpdate) override;
  HRESULT SetGroupDyncInfoRead(DWORD dwGroupUin) override;
  HRESULT GetDyncInfoContent(DWORD dwGroupUin, BSTR* pbstrContent) override;
  HRESULT UpdateGroupFeeds(DWORD dwGroupUin, DWORD dwFrom, IGroupFeedsUpdateSink* pSink) override;
  HRESULT GetGroupFeeds(DWORD dwGroupUin, DWORD nCategory, IKwArray** ppFeeds, DWORD dwMaxCount) override;
  HRESULT GetLatestFeedTime(DWORD dwGroupUin, DWORD nCategory, DWORD* pdwTime) override;
  HRESULT GetLatestTextFeed(DWORD dwGroupUin, IKwData** ppFeed) override;
  HRESULT ClearLatestTextFeed(DWORD dwGroupUin) override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override { return S_OK; }
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // Handlers.
  HRESULT OnSysDataCome(WORD wCmd, IKwData* pHead, IKwBuffer* pBody);

  // CKwHttpDownloadSink
  void OnDownloadComplete(CKwHttpDownload* download, DWORD code) override;
  void OnError(CKwHttpDownload* download, DWORD code) override;

  BOOL UpdateGroupDyncInfo(DWORD dwGroupUin, const CKwStringW& content, DWORD dwMsgTime);
  BOOL IsFeedTypeInCategory(DWORD nCategory, const std::u16string& type) const;

 private:
  BOOL IsInDownloadQueue(DWORD dwGroupUin) const;
  BOOL Add2DownloadQueue(DWORD dwGroupUin, DWORD dwFrom, IGroupFeedsUpdateSink* pSink, bool* refusedAtOnce = nullptr);
  void CheckDownloadQueue();
  // The front request, out of the queue: its sinks are called after it has left, so that a sink
  // asking for feeds again starts a request of its own.
  std::unique_ptr<GroupFeedsRequest> TakeFront();
  kw::ComPtr<IKwData> GetRecord(DWORD dwGroupUin, bool create) const;

  CSinkHolder<CKwSYSReceiverExt<CGroupDyncInfoMgr>> m_sysReceiver{this};
  CKwHttpDownload m_download;
  kw::ComPtr<IKwDataStore> m_store;
  std::deque<std::unique_ptr<GroupFeedsRequest>> m_queue;  // served at the front
  std::vector<std::set<std::u16string>> m_categories;
};
