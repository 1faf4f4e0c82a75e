// CKwCampusGroupUserInfoMgr: the member records of campus groups, kept in the per-account store
// "Group<uin>" of module "CampusGroup" keyed by member uin, filled from the member info document the
// server sends (one download at a time, in request order) and announced on ICampusGroupUserInfoEvt.
// Each member's head image, card page and album photos are cached files, fetched by three task
// downloaders that run their tasks side by side.
#pragma once

#include <map>
#include <vector>

#include "CampusGroup/CampusRequest.h"
#include "CampusGroup/CampusUserInfoDoc.h"
#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "kw/com/ComPtr.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/KwString.h"
#include "kw/services/HttpP2PDownloader.h"
#include "kw/services/KwUserDataStore.h"

// Album photos the member tip's strip shows; reading a member document fetches no more ahead.
inline constexpr DWORD kCampusStripPhotos = 5;

inline constexpr CLSID CLSID_KwCampusGroupUserInfoMgr = "{0228B496-FFEB-4316-B022-4933E9A6CB05}"_guid;

// One running head, card page or album photo task.
struct CampusMemberDownloadTask {
  DWORD dwGroupID = 0;
  DWORD dwUin = 0;
  DWORD dwTaskID = 0;
  CKwStringW strPath;  // the cache file
  CKwStringW strTemp;  // the task's target file, removed when the task ends
};

class CKwCampusGroupUserInfoMgr;

// A task downloader with its sink adapter and its running tasks, by task id.
struct CampusTaskDownloads {
  explicit CampusTaskDownloads(CKwCampusGroupUserInfoMgr* owner) : sink(owner) {}
  kw::ComPtr<IHttpP2PDownloader> downloader;
  CSinkHolder<CKwHttpP2PDownloaderSink<CKwCampusGroupUserInfoMgr>> sink;
  std::map<DWORD, CampusMemberDownloadTask> tasks;
};

class CKwCampusGroupUserInfoMgr
    : public CModuleObject<ICampusGroupUserInfoMgr, IPlatformComponentEx, IProvideClassInfo>,
      public CKwHttpDownloadSink {
 public:
  CKwCampusGroupUserInfoMgr();
  ~CKwCampusGroupUserInfoMgr() override;

  // ICampusGroupUserInfoMgr
  HRESULT GetUserInfo(DWORD dwGroupUin, DWORD dwUin, IKwData** ppUserInfo, BOOL bForceRefresh) override;
  HRESULT GetUserHead(DWORD dwGroupUin, DWORD dwUin, BSTR* pbstrPath, BOOL bForceRefresh) override;
  HRESULT GetUserAlbumPhoto(DWORD dwGroupUin, DWORD dwUin, DWORD dwIndex, BSTR* pbstrPath,
                            BOOL bForceRefresh) override;
  HRESULT GetCardInfoIE(DWORD dwGroupUin, DWORD dwUin, BSTR* pbstrPath, BOOL bForceRefresh) override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // CKwHttpDownloadSink
  void OnDownloadComplete(CKwHttpDownload* download, DWORD code) override;
  // A download that ended without an HTTP status ends its request like a failed completion, so the
  // queue does not stall behind it.
  void OnError(CKwHttpDownload* download, DWORD code) override;

  HRESULT OnSysDataCome(WORD type, IKwData* routeData, IKwBuffer* data);
  bool ParseUserInfoFile(LPCWSTR path, const CampusUserRequest& request, IKwData* record);

  // Task completions, through the downloaders' sink adapters.
  HRESULT OnDownloadAlbumTaskComplete(DWORD taskId, DWORD param, LPCWSTR downloadedFile, DWORD result,
                                      BOOL* handled);
  HRESULT OnDownloadUserHeadTaskComplete(DWORD taskId, DWORD param, LPCWSTR downloadedFile, DWORD result,
                                         BOOL* handled);
  HRESULT OnDownloadGroupCardIETaskComplete(DWORD taskId, DWORD param, LPCWSTR downloadedFile, DWORD result,
                                            BOOL* handled);

  // TRUE when a head task of the member runs (also when one was running already).
  BOOL DownloadUserHead(const CampusUserRequest& request, const CKwStringW& headPath);
  // TRUE when the card page task started.
  BOOL DownloadCardInfoIE(const CampusUserRequest& request, const CKwStringW& pagePath);

  const std::vector<CampusUserRequest>& Queue() const { return m_queue; }
  const std::map<DWORD, CampusMemberDownloadTask>& AlbumTasks() const { return m_album.tasks; }
  const std::map<DWORD, CampusMemberDownloadTask>& HeadTasks() const { return m_head.tasks; }
  const std::map<DWORD, CampusMemberDownloadTask>& CardTasks() const { return m_card.tasks; }

 private:
  HRESULT EnqueueUserInfoRequest(const CampusUserRequest& request);
  BOOL StartNextUserInfoDownload();
  kw::ComPtr<IKwDataStore> OpenGroupStore(DWORD groupUin);
  kw::ComPtr<IKwData> LookUpRecord(DWORD groupUin, DWORD uin, bool create);
  // Starts an album photo task for url (http or https only) unless its cache file is being fetched.
  void DownloadAlbumPhoto(DWORD groupUin, DWORD uin, const CKwStringW& url, const CKwStringW& photoPath,
                          LPCWSTR tempSuffix);
  // Creates, fills and starts a task, recorded in kind's map; false (nothing left in the map) when it
  // cannot be created or started.
  bool StartTask(CampusTaskDownloads& kind, const CampusMemberDownloadTask& task, const CKwStringW& url,
                 const CampusRequest* fields, DWORD serverTime, HRESULT* startResult);
  // The head and card page completion; head selects the fields, event and log lines.
  HRESULT OnMemberFileTaskComplete(bool head, DWORD taskId, LPCWSTR downloadedFile, DWORD result, BOOL* handled);

  CampusTaskDownloads m_album{this};
  CampusTaskDownloads m_head{this};
  CampusTaskDownloads m_card{this};
  CSinkHolder<CKwSYSReceiverExt<CKwCampusGroupUserInfoMgr>> m_sysReceiver{this};
  CKwHttpDownload m_download;
  std::vector<CampusUserRequest> m_queue;
  // Disconnect starts a new generation: a download started before it is not the new queue head's.
  unsigned m_generation = 0;
  unsigned m_runningGeneration = 0;
  bool m_running = false;
};
