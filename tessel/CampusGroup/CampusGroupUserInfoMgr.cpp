#include "CampusGroup/CampusGroupUserInfoMgr.h"

#include "CampusGroup/CampusGroupCodecs.h"
#include "CampusGroup/CampusRequest.h"
#include "Frame/CollectExtensions.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformServices.h"
#include "Frame/RegulatedTime.h"
#include "kw/basalt/Group.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/services/SysReceiver.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupUserInfoMgr, CKwCampusGroupUserInfoMgr);

namespace {

using kw::ComPtr;

constexpr const char16_t* kFunctionComplete = u"CKwCampusGroupUserInfoMgr::OnDownloadComplete";
constexpr DWORD kResultDocument = 1;

DWORD ReadDWord(IKwData* record, LPCWSTR key) {
  DWORD value = 0;
  if (!record || FAILED(record->GetDWord(key, &value))) return 0;
  return value;
}

std::vector<ComPtr<ICampusGroupUserInfoEvt>> CollectUserInfoEvt(IUnknown* filter) {
  return CollectExtensions<ICampusGroupUserInfoEvt>(ICampusGroupUserInfoEvt::iid, filter);
}

}  // namespace

CKwCampusGroupUserInfoMgr::CKwCampusGroupUserInfoMgr() { m_download.SetUIInterface(this); }

CKwCampusGroupUserInfoMgr::~CKwCampusGroupUserInfoMgr() {
  m_queue.clear();
  m_sysReceiver.ClearHandlers();
  m_download.SetUIInterface(nullptr);
}

HRESULT CKwCampusGroupUserInfoMgr::Connect() {
  m_sysReceiver->SetOnSysDataCome(&CKwCampusGroupUserInfoMgr::OnSysDataCome);
  return S_OK;
}

HRESULT CKwCampusGroupUserInfoMgr::Disconnect() {
  // A running download is not cancelled; its late completion belongs to no queued request.
  m_queue.clear();
  ++m_generation;
  m_sysReceiver.ClearHandlers();
  return S_OK;
}

HRESULT CKwCampusGroupUserInfoMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == IKwSYSReceiver::iid) return m_sysReceiver.CopyTo(ppSink);
  return S_OK;
}

ComPtr<IKwDataStore> CKwCampusGroupUserInfoMgr::OpenGroupStore(DWORD groupUin) {
  ComPtr<IKwUserDataStore> service;
  ComPtr<IKwDataStore> store;
  if (!GetPlatformService(IKwUserDataStore::iid, service.put()) || !service) return store;
  CKwStringW name;
  name.Format(u"Group%lu", groupUin);
  if (FAILED(service->OpenStore(u"CampusGroup", name.GetString(), store.put()))) store.reset();
  return store;
}

HRESULT CKwCampusGroupUserInfoMgr::GetUserInfo(DWORD dwGroupUin, DWORD dwUin, IKwData** ppUserInfo,
                                               BOOL bForceRefresh) {
  if (!ppUserInfo) return E_FAIL;
  *ppUserInfo = nullptr;
  if (!Util::Group::IsCampusGroup(dwGroupUin)) return E_FAIL;
  ComPtr<IKwData> record;
  if (ComPtr<IKwDataStore> store = OpenGroupStore(dwGroupUin)) store->GetRecord(dwUin, record.put());
  DWORD lastUpdate = 0;
  if (record) {
    record.CopyTo(ppUserInfo);
    if (!bForceRefresh) {
      lastUpdate = ReadDWord(record.get(), u"dwUserInfoLastUpdateTime");
      // In 64 bits: a large validity span must not wrap into "expired".
      const UINT64 validUntil = UINT64{ReadDWord(record.get(), u"dwUserInfoLastFetchTime")} +
                                ReadDWord(record.get(), u"@dwMaxValidTime");
      if (validUntil > GetRegulatedTime32()) return S_OK;
    }
  }
  const DWORD code = Util::Group::GetCodeByUin(dwGroupUin);
  if (code == 0) return E_FAIL;
  return EnqueueUserInfoRequest(CampusUserRequest{dwUin, dwGroupUin, code, lastUpdate});
}

HRESULT CKwCampusGroupUserInfoMgr::EnqueueUserInfoRequest(const CampusUserRequest& request) {
  for (const CampusUserRequest& queued : m_queue)
    if (queued.SameAs(request)) return S_OK;
  m_queue.push_back(request);
  // While a download from before Disconnect still runs, its completion starts this one.
  if (m_queue.size() == 1 && !m_running) StartNextUserInfoDownload();
  return S_OK;
}

BOOL CKwCampusGroupUserInfoMgr::StartNextUserInfoDownload() {
  while (!m_queue.empty()) {
    const CampusUserRequest& head = m_queue.front();
    CampusRequest made;
    if (BuildCampusRequest(CampusRequestKind::UserInfo, head.dwGroupCode, head.dwUin, GetRegulatedTime32(), nullptr,
                           &made)) {
      SetCampusCookies(made.url);
      m_download.AddInfo(u"Key", made.key.GetString());
      m_download.AddInfo(u"Mxver", made.mxver.GetString());
      m_download.AddInfo(u"Servertime", head.dwLastUpdateTime);
      if (const BOOL started = m_download.Download(made.url.GetString(), nullptr, nullptr, 0)) {
        m_running = true;
        m_runningGeneration = m_generation;
        return started;
      }
    }
    // Dropped without a retry.
    m_queue.erase(m_queue.begin());
  }
  return FALSE;
}

bool CKwCampusGroupUserInfoMgr::ParseUserInfoFile(LPCWSTR path, const CampusUserRequest& request, IKwData* record) {
  return ReadCampusUserInfoFile(path, request, record, nullptr);
}

void CKwCampusGroupUserInfoMgr::OnDownloadComplete(CKwHttpDownload*, DWORD code) {
  // Held while the listeners run: one of them may release the last outside reference.
  ComPtr<CKwCampusGroupUserInfoMgr> self(this);
  m_running = false;
  if (m_runningGeneration != m_generation || m_queue.empty()) {
    StartNextUserInfoDownload();
    return;
  }
  const CampusUserRequest request = m_queue.front();
  ComPtr<IKwData> record;
  if (ComPtr<IKwDataStore> store = OpenGroupStore(request.dwGroupID))
    store->GetOrCreateRecord(request.dwUin, record.put());
  bool read = false;
  if (code == KWHTTP_DONE_OK) {
    DWORD result = 0xFFFFFFFF;
    m_download.QueryInfo(u"Result", result);
    if (result == kResultDocument) {
      const CKwStringW temp = CampusTempFile(u".xml");
      if (m_download.MoveDownloadFile(temp.GetString(), TRUE) && record)
        read = ParseUserInfoFile(temp.GetString(), request, record.get());
      FS::DeleteFileW(temp.GetString());
    }
  }
  if ((code == KWHTTP_DONE_OK || code == KWHTTP_DONE_NOT_MODIFIED) && record)
    record->SetDWord(u"dwUserInfoLastFetchTime", GetRegulatedTime32());
  if (read) {
    KW_CALL_EXTENSIONS(kFunctionComplete, u"OnCampusGroupUserInfoUpdate(groupUser.dwGroupID, groupUser.dwUin, pUserInfo)",
                       CollectUserInfoEvt, nullptr, [&](ICampusGroupUserInfoEvt* ext) {
                         ext->OnCampusGroupUserInfoUpdate(request.dwGroupID, request.dwUin, record.get());
                       });
  }
  // A listener may have called GetUserInfo: the finished request is found by value, not position.
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    if (it->SameAs(request)) {
      m_queue.erase(it);
      break;
    }
  }
  StartNextUserInfoDownload();
}

void CKwCampusGroupUserInfoMgr::OnError(CKwHttpDownload* download, DWORD code) {
  OnDownloadComplete(download, 0x80000000u | code);
}

HRESULT CKwCampusGroupUserInfoMgr::OnSysDataCome(WORD type, IKwData*, IKwBuffer* data) {
  if (type != kCampusSysDataType) return E_FAIL;
  ComPtr<ICmdCodec> codec;
  ComPtr<IKwData> push;
  if (FAILED(CreateCampusGroupSysDataCodec(codec.put())) || !codec || !data ||
      FAILED(codec->DecodeBuffer(data, push.put(), nullptr)) || !push)
    return E_FAIL;
  ComPtr<IKwBuffer> pack;
  CampusWebToClientPack read;
  if (!Util::Data::GetKwDataBuf(push.get(), u"bufWebToClient", pack.put()) ||
      !ReadCampusWebToClientPack(pack.get(), &read) || read.kind != 9)
    return E_FAIL;
  const DWORD groupUin = Util::Group::GetUinByCode(ReadDWord(push.get(), u"dwGroupCode"));
  if (groupUin == 0) return E_FAIL;
  CKwBSTR path;
  return GetUserHead(groupUin, read.memberUin, path.put(), TRUE);
}

// The head, card page and album photo downloads are not built yet.
HRESULT CKwCampusGroupUserInfoMgr::GetUserHead(DWORD, DWORD, BSTR* pbstrPath, BOOL) {
  if (pbstrPath) *pbstrPath = nullptr;
  return E_NOTIMPL;
}

HRESULT CKwCampusGroupUserInfoMgr::GetUserAlbumPhoto(DWORD, DWORD, DWORD, BSTR* pbstrPath, BOOL) {
  if (pbstrPath) *pbstrPath = nullptr;
  return E_NOTIMPL;
}

HRESULT CKwCampusGroupUserInfoMgr::GetCardInfoIE(DWORD, DWORD, BSTR* pbstrPath, BOOL) {
  if (pbstrPath) *pbstrPath = nullptr;
  return E_NOTIMPL;
}
