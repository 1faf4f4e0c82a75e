// CKwCampusGroupInfoMgr: each campus group's campus record, asked of the server with the campus info
// command after the group object has given the group's signature, and the group's dynamic-
// information page, downloaded with a signed task into a per-account cache file and announced on
// ICampusGroupInfoEvt. A campus push of kind 8 forces a new page.
#pragma once

#include <map>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Include/ICampusGroupInfoMgr.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/KwString.h"
#include "kw/services/HttpP2PDownloader.h"
#include "kw/services/KwUserDataStore.h"

inline constexpr CLSID CLSID_KwCampusGroupInfoMgr = "{88FCC89D-03BB-430E-BA6D-67D9C6699E45}"_guid;

struct DynInfoDownloadTask {
  DWORD dwGroupID = 0;
  DWORD dwGroupCode = 0;
  DWORD dwTaskID = 0;
  CKwStringW strPath;   // the cache page path
  CKwStringW strTemp;   // the task's temporary file
};

class CKwCampusGroupInfoMgr
    : public CModuleObject<ICampusGroupInfoMgr, IPlatformComponentEx, IProvideClassInfo> {
 public:
  CKwCampusGroupInfoMgr();
  ~CKwCampusGroupInfoMgr() override;

  // ICampusGroupInfoMgr
  HRESULT GetCampusInfo(DWORD dwGroupUin, IKwData** ppInfo, BOOL bForceRefresh) override;
  HRESULT GetDynInfoIE(DWORD dwGroupUin, BSTR* pbstrPath, BOOL bForceRefresh) override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // Handlers.
  HRESULT OnGroupCallback(DWORD id, DWORD groupUin, IKwData* data);
  HRESULT OnRecvReply(IKwData* reply, IKwData* request);
  HRESULT OnTimeOut(IKwData* request);
  HRESULT OnDownloadGroupDynIETaskComplete(DWORD taskId, DWORD param, LPCWSTR downloadedFile, DWORD result,
                                           BOOL* handled);
  HRESULT OnSysDataCome(WORD type, IKwData* routeData, IKwBuffer* data);

  HRESULT DownloadDynInfoIE(DWORD groupUin, DWORD groupCode, DWORD lastUpdateTime, const CKwStringW& pagePath);

 private:
  HRESULT AskSignature(DWORD groupUin);
  HRESULT SendCampusInfoCommand(DWORD groupUin, IKwBuffer* signature);
  bool IsDownloading(DWORD groupUin) const;

  kw::ComPtr<IKwDataStore> m_store;
  kw::ComPtr<IHttpP2PDownloader> m_downloader;
  std::map<DWORD, DynInfoDownloadTask> m_tasks;
  CSinkHolder<CKwGroupSink<CKwCampusGroupInfoMgr>> m_groupSink{this};
  CSinkHolder<CKwNetSendSink<CKwCampusGroupInfoMgr>> m_netSendSink{this};
  CSinkHolder<CKwHttpP2PDownloaderSink<CKwCampusGroupInfoMgr>> m_downloadSink{this};
  CSinkHolder<CKwSYSReceiverExt<CKwCampusGroupInfoMgr>> m_sysReceiver{this};
};
