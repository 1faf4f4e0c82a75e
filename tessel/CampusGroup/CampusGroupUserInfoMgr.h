// CKwCampusGroupUserInfoMgr: the member records of campus groups, kept in the per-account store
// "Group<uin>" of module "CampusGroup" keyed by member uin, filled from the member info document the
// server sends (one download at a time, in request order) and announced on ICampusGroupUserInfoEvt.
#pragma once

#include <vector>

#include "CampusGroup/CampusUserInfoDoc.h"
#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/KwString.h"
#include "kw/services/KwUserDataStore.h"

inline constexpr CLSID CLSID_KwCampusGroupUserInfoMgr = "{0228B496-FFEB-4316-B022-4933E9A6CB05}"_guid;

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

  const std::vector<CampusUserRequest>& Queue() const { return m_queue; }

 private:
  HRESULT EnqueueUserInfoRequest(const CampusUserRequest& request);
  BOOL StartNextUserInfoDownload();
  kw::ComPtr<IKwDataStore> OpenGroupStore(DWORD groupUin);

  CSinkHolder<CKwSYSReceiverExt<CKwCampusGroupUserInfoMgr>> m_sysReceiver{this};
  CKwHttpDownload m_download;
  std::vector<CampusUserRequest> m_queue;
  // Disconnect starts a new generation: a download started before it is not the new queue head's.
  unsigned m_generation = 0;
  unsigned m_runningGeneration = 0;
  bool m_running = false;
};
