/*
 * Fetches, caches and announces campus group members' info records, head pictures, card pages and
 * album photos. The getters answer at once from the group's record store or a cache file and,
 * where the data is missing, out of date or forced, ask for a download that
 * ICampusGroupUserInfoEvt listeners hear of later. Info requests wait in one queue and share the
 * single m_download; heads, cards and photos run as tasks, each kind with its own downloader and a
 * map keyed by task id. Reading an info document also starts photo tasks, and a campus push of
 * kind 9 forces a new head. Connect must come first, since it makes the three downloaders.
 */
#include "CampusGroup/CampusGroupUserInfoMgr.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "CampusGroup/CampusGroupCodecs.h"
#include "CampusGroup/CampusRequest.h"
#include "Frame/CollectExtensions.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/RegulatedTime.h"
#include "Frame/ServerAddress.h"
#include "kw/basalt/Group.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/services/SysReceiver.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupUserInfoMgr, CKwCampusGroupUserInfoMgr);

namespace {

using kw::ComPtr;

constexpr const char16_t* kFunctionComplete = u"CKwCampusGroupUserInfoMgr::OnDownloadComplete";
constexpr const char16_t* kFunctionAlbum = u"CKwCampusGroupUserInfoMgr::OnDownloadAlbumTaskComplete";
constexpr const char16_t* kFunctionHead = u"CKwCampusGroupUserInfoMgr::OnDownloadUserHeadTaskComplete";
constexpr const char16_t* kFunctionCard = u"CKwCampusGroupUserInfoMgr::OnDownloadGroupCardIETaskComplete";
// The reply's Result value at which its body is read as a user info document; with another value
// the body is left alone.
constexpr DWORD kResultDocument = 1;
constexpr DWORD kTaskDone = 0;        // a finished task that produced a file
constexpr DWORD kTaskNotChanged = 1;  // a finished task without a new file
// Holds the id's place in a task until CreateServerDownloadTask gives the real one; StartTask
// writes that into its copy before the task enters a map.
constexpr DWORD kNoTaskId = 0xFFFFFFFF;
constexpr int kHeadLogLevel = 2;

// A null record, a missing value and a failed read all give 0. Callers build on this: a record
// without time stamps yields 0 + 0 as its end of validity and so counts as expired.
DWORD ReadDWord(IKwData* record, LPCWSTR key) {
  DWORD value = 0;
  if (!record || FAILED(record->GetDWord(key, &value))) return 0;
  return value;
}

BOOL ReadBool(IKwData* record, LPCWSTR key) {
  BOOL value = FALSE;
  if (!record || FAILED(record->GetBool(key, &value))) return FALSE;
  return value;
}

CKwStringW ReadStr(IKwData* record, LPCWSTR key) {
  CKwBSTR text;
  if (!record || FAILED(record->GetStr(key, text.put()))) return {};
  return CKwStringW(text.View());
}

// The caller owns the string and must free it. A null out pointer is accepted, so a caller may ask
// for a file without wanting its path.
void WritePath(BSTR* out, const CKwStringW& path) {
  if (out) *out = path.AllocSysString();
}

// Copies the downloaded file onto the cache file. The copy goes through a sibling temporary file, so
// a failed copy leaves the cached file as it was.
bool StoreDownloadedFile(LPCWSTR function, LPCWSTR downloadedFile, const CKwStringW& cachePath) {
  if (!downloadedFile || !FS::IsFileExist(downloadedFile)) return false;
  if (FS::CopyFileW(downloadedFile, cachePath.GetString(), FALSE) && FS::IsFileExist(cachePath.GetString()))
    return true;
  KW_LOG_FORMAT(function, LogLevel::Error, LogTag::CampusGroup,
                u"campus member file %s could not be stored; the cached file stays", cachePath);
  return false;
}

// Must run after StoreDownloadedFile, which still needs the downloaded file as its source. Both
// names are tried because the file handed to the completion handler need not be the task's own
// temporary file.
void RemoveTaskFiles(LPCWSTR downloadedFile, const CampusMemberDownloadTask& task) {
  if (downloadedFile && FS::IsFileExist(downloadedFile)) FS::DeleteFileW(downloadedFile);
  if (!task.strTemp.IsEmpty() && FS::IsFileExist(task.strTemp.GetString())) FS::DeleteFileW(task.strTemp.GetString());
}

std::vector<ComPtr<ICampusGroupUserInfoEvt>> CollectUserInfoEvt(IUnknown* filter) {
  return CollectExtensions<ICampusGroupUserInfoEvt>(ICampusGroupUserInfoEvt::iid, filter);
}

}  // namespace

// m_download reports back through OnDownloadComplete and OnError on this object, so the
// registration must be taken back before the object goes away.
CKwCampusGroupUserInfoMgr::CKwCampusGroupUserInfoMgr() { m_download.SetUIInterface(this); }

// Cuts every way back into this object, meaning handlers, downloader sinks and the m_download
// registration, before the members are destroyed. Each sink is detached before its downloader is
// released, because somebody else may still hold the downloader.
CKwCampusGroupUserInfoMgr::~CKwCampusGroupUserInfoMgr() {
  m_queue.clear();
  m_sysReceiver.ClearHandlers();
  m_download.SetUIInterface(nullptr);
  for (CampusTaskDownloads* kind : {&m_album, &m_head, &m_card}) {
    kind->tasks.clear();
    kind->sink.ClearHandlers();
    if (kind->downloader) kind->downloader->SetSink(nullptr);
    kind->downloader.reset();
  }
}

// May run again after Disconnect. The downloaders are kept across Disconnect, so a second call
// skips their creation and only puts back the handlers that Disconnect cleared.
HRESULT CKwCampusGroupUserInfoMgr::Connect() {
  using Handler = HRESULT (CKwCampusGroupUserInfoMgr::*)(DWORD, DWORD, LPCWSTR, DWORD, BOOL*);
  const std::pair<CampusTaskDownloads*, Handler> kinds[] = {
      {&m_album, &CKwCampusGroupUserInfoMgr::OnDownloadAlbumTaskComplete},
      {&m_head, &CKwCampusGroupUserInfoMgr::OnDownloadUserHeadTaskComplete},
      {&m_card, &CKwCampusGroupUserInfoMgr::OnDownloadGroupCardIETaskComplete},
  };
  for (const auto& [kind, handler] : kinds) {
    // Without a downloader the kind's files are simply not fetched.
    if (!kind->downloader &&
        CreatePlatformObject(IHttpP2PDownloader::iid, IHttpP2PDownloader::iid, kind->downloader.put()) &&
        kind->downloader) {
      ComPtr<IKwHttpP2PDownloaderSink> sink;
      if (SUCCEEDED(kind->sink.CopyTo(sink.put()))) kind->downloader->SetSink(sink.get());
    }
    if (kind->sink) kind->sink->SetOnComplete(handler);
  }
  m_sysReceiver->SetOnSysDataCome(&CKwCampusGroupUserInfoMgr::OnSysDataCome);
  return S_OK;
}

HRESULT CKwCampusGroupUserInfoMgr::Disconnect() {
  // A running download is not cancelled; its late completion belongs to no queued request.
  m_queue.clear();
  // m_running stays as it is, because the old download still occupies m_download. Its completion
  // is told apart by number: started under generation 4, it finds 5 here, drops its result and
  // starts whatever has been queued since.
  ++m_generation;
  for (CampusTaskDownloads* kind : {&m_album, &m_head, &m_card}) {
    kind->tasks.clear();
    kind->sink.ClearHandlers();
  }
  m_sysReceiver.ClearHandlers();
  return S_OK;
}

// A caller must test the returned pointer as well as the HRESULT, because an interface not offered
// here also gives S_OK, with a null pointer.
HRESULT CKwCampusGroupUserInfoMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == IKwSYSReceiver::iid) return m_sysReceiver.CopyTo(ppSink);
  return S_OK;  // success with nothing handed out, as the platform expects of these managers
}

// With create set, a missing record is made; without it the result is null. The Read helpers
// accept null, so callers can pass the result straight on and get 0 or FALSE.
ComPtr<IKwData> CKwCampusGroupUserInfoMgr::LookUpRecord(DWORD groupUin, DWORD uin, bool create) {
  ComPtr<IKwData> record;
  if (ComPtr<IKwDataStore> store = OpenGroupStore(groupUin)) {
    const HRESULT hr = create ? store->GetOrCreateRecord(uin, record.put()) : store->GetRecord(uin, record.put());
    if (FAILED(hr)) record.reset();
  }
  return record;
}

// Each group has a store of its own, named after its uin: group 12345 uses "Group12345" under
// "CampusGroup". Returns null when the service or the store cannot be had, which callers must
// check.
ComPtr<IKwDataStore> CKwCampusGroupUserInfoMgr::OpenGroupStore(DWORD groupUin) {
  ComPtr<IKwUserDataStore> service;
  ComPtr<IKwDataStore> store;
  if (!GetPlatformService(IKwUserDataStore::iid, service.put()) || !service) return store;
  CKwStringW name;
  name.Format(u"Group%lu", groupUin);
  if (FAILED(service->OpenStore(u"CampusGroup", name.GetString(), store.put()))) store.reset();
  return store;
}

// A stored record is handed out even when it has expired or a refresh is forced, so the caller has
// something to show while the download runs. With no record, S_OK comes with a null *ppUserInfo
// and means only that the request was taken; the data follows through OnCampusGroupUserInfoUpdate.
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

// A request equal to a queued one is merged into it, and that includes the one now downloading,
// which stays at the front until it completes. S_OK does not promise a download: a request that
// cannot be started is dropped in StartNextUserInfoDownload.
HRESULT CKwCampusGroupUserInfoMgr::EnqueueUserInfoRequest(const CampusUserRequest& request) {
  for (const CampusUserRequest& queued : m_queue)
    if (queued.SameAs(request)) return S_OK;
  m_queue.push_back(request);
  // While a download from before Disconnect still runs, its completion starts this one.
  if (m_queue.size() == 1 && !m_running) StartNextUserInfoDownload();
  return S_OK;
}

// Starts the first queued request that can be started and leaves it at the front, where
// OnDownloadComplete expects it. Those that cannot be built or started are removed on the way, so
// one bad request does not block the others. Call it only while m_running is false, since there is
// just one m_download.
BOOL CKwCampusGroupUserInfoMgr::StartNextUserInfoDownload() {
  while (!m_queue.empty()) {
    const CampusUserRequest& head = m_queue.front();
    CampusRequest made;
    if (BuildCampusRequest(CampusRequestKind::UserInfo, head.dwGroupCode, head.dwUin, GetRegulatedTime32(), nullptr,
                           &made)) {
      SetCampusCookies(made.url);
      m_download.AddInfo(u"Key", made.key.GetString());
      m_download.AddInfo(u"Mxver", made.mxver.GetString());
      // The update time of the copy already held; it is 0 when there is no record or the refresh
      // was forced.
      m_download.AddInfo(u"Servertime", head.dwLastUpdateTime);
      if (const BOOL started = StartServerDownload(m_download, made.url, nullptr, AddressCarries::Sign)) {
        m_running = true;
        // Remembered so that the completion can tell whether Disconnect ran in between.
        m_runningGeneration = m_generation;
        return started;
      }
    }
    // Dropped without a retry.
    m_queue.erase(m_queue.begin());
  }
  return FALSE;
}

// Fills the record from the document and, through the callback, starts downloads for album photos.
// The result speaks for the document alone; a photo that cannot be fetched does not change it.
bool CKwCampusGroupUserInfoMgr::ParseUserInfoFile(LPCWSTR path, const CampusUserRequest& request, IKwData* record) {
  // Each of the first photos whose file is missing is fetched now, whatever becomes of the reading;
  // the strip shows no more than kCampusStripPhotos, so a longer album is not fetched ahead.
  DWORD seen = 0;
  const bool read =
      ReadCampusUserInfoFile(path, request, record, [&](const CKwStringW& url, const CKwStringW& saveName) {
        // Counting goes on past the limit so that the log can give the remainder: with a limit of
        // 4, an album of seven would end at seen = 7 and log 3.
        if (++seen > kCampusStripPhotos) return;
        CKwStringW photoPath;
        // True means the photo is already in the cache. The path is filled in for a missing file
        // too, and the download below uses it as its target.
        if (CampusAlbumPhotoPath(saveName.GetString(), &photoPath)) return;
        DownloadAlbumPhoto(request.dwGroupID, request.dwUin, url, photoPath, u".gif");
      });
  if (seen > kCampusStripPhotos)
    KW_LOG_FORMAT(u"CKwCampusGroupUserInfoMgr::ParseUserInfoFile", LogLevel::Info, LogTag::CampusGroup,
                  u"%lu album photos not fetched ahead: the strip shows %lu", seen - kCampusStripPhotos,
                  kCampusStripPhotos);
  return read;
}

void CKwCampusGroupUserInfoMgr::OnDownloadComplete(CKwHttpDownload*, DWORD code) {
  // Held while the listeners run: one of them may release the last outside reference.
  ComPtr<CKwCampusGroupUserInfoMgr> self(this);
  // Cleared before anything else, so that StartNextUserInfoDownload, or a listener's new request,
  // may use m_download again.
  m_running = false;
  // A result from before Disconnect is dropped unread, and the requests queued since then get
  // their turn. The front of the queue must not be taken here, because it belongs to a request
  // that has not been started yet.
  if (m_runningGeneration != m_generation || m_queue.empty()) {
    StartNextUserInfoDownload();
    return;
  }
  // Out of the queue before the listeners run: one that asks for the same member again, forced,
  // gets a download of its own instead of being merged into this finished one.
  const CampusUserRequest request = m_queue.front();
  m_queue.erase(m_queue.begin());
  ComPtr<IKwData> record;
  if (ComPtr<IKwDataStore> store = OpenGroupStore(request.dwGroupID))
    store->GetOrCreateRecord(request.dwUin, record.put());
  bool read = false;
  if (code == KWHTTP_DONE_OK) {
    // Preset to a value other than kResultDocument, so that a reply without a Result field is not
    // read as a document.
    DWORD result = 0xFFFFFFFF;
    m_download.QueryInfo(u"Result", result);
    if (result == kResultDocument) {
      const CKwStringW temp = CampusTempFile(u".xml");
      if (m_download.MoveDownloadFile(temp.GetString(), TRUE) && record)
        read = ParseUserInfoFile(temp.GetString(), request, record.get());
      FS::DeleteFileW(temp.GetString());
    }
  }
  // Restarts the validity span even if the document was not read or the server had nothing newer,
  // so unforced calls within the span are answered from the store. A failed download leaves the
  // old time, and an expired record is then asked for again at the next call.
  if ((code == KWHTTP_DONE_OK || code == KWHTTP_DONE_NOT_MODIFIED) && record)
    record->SetDWord(u"dwUserInfoLastFetchTime", GetRegulatedTime32());
  if (read) {
    KW_CALL_EXTENSIONS(kFunctionComplete, u"OnCampusGroupUserInfoUpdate(groupUser.dwGroupID, groupUser.dwUin, pUserInfo)",
                       CollectUserInfoEvt, nullptr, [&](ICampusGroupUserInfoEvt* ext) {
                         ext->OnCampusGroupUserInfoUpdate(request.dwGroupID, request.dwUin, record.get());
                       });
  }
  // A listener's request may have started already.
  if (!m_running) StartNextUserInfoDownload();
}

// Failures take the same way as completions, with the top bit set in the code (5 becomes
// 0x80000005), so the request leaves the queue and the next one starts.
void CKwCampusGroupUserInfoMgr::OnError(CKwHttpDownload* download, DWORD code) {
  OnDownloadComplete(download, 0x80000000u | code);
}

// Takes only pushes of the campus type whose inner pack has kind 9, and answers with a forced head
// download for the member named in the pack. E_FAIL tells that the push was not handled here.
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
  // GetUserHead hands out a string the caller must free; this holder does so, and the path itself
  // is not needed.
  CKwBSTR path;
  return GetUserHead(groupUin, read.memberUin, path.put(), TRUE);
}

// Creates, registers and starts one file task. With fields the request is signed and carries Key,
// Mxver and Servertime; album photos pass null and go out as plain requests. On failure no entry
// stays in the map.
bool CKwCampusGroupUserInfoMgr::StartTask(CampusTaskDownloads& kind, const CampusMemberDownloadTask& task,
                                          const CKwStringW& url, const CampusRequest* fields, DWORD serverTime,
                                          HRESULT* startResult) {
  DWORD taskId = kNoTaskId;
  HRESULT hr = CreateServerDownloadTask(kind.downloader.get(), url, 0, task.strTemp, &taskId,
                                        fields ? AddressCarries::Sign : AddressCarries::Nothing);
  if (SUCCEEDED(hr)) {
    if (fields) {
      CKwBSTR key(fields->key.GetString()), mxver(fields->mxver.GetString());
      kind.downloader->AddTaskInfoStr(taskId, u"Key", key.m_str);
      kind.downloader->AddTaskInfoStr(taskId, u"Mxver", mxver.m_str);
      kind.downloader->AddTaskInfoDWord(taskId, u"Servertime", serverTime);
    }
    CampusMemberDownloadTask running = task;
    running.dwTaskID = taskId;
    // Entered before the task is started, so that a completion arriving during StartTask already
    // finds its entry; the handlers reject ids they do not know.
    kind.tasks[taskId] = running;
    hr = kind.downloader->StartTask(taskId);
    if (startResult) *startResult = hr;
    if (SUCCEEDED(hr)) return true;
    // A task that never started never completes: it must not hold its member's or file's place.
    kind.tasks.erase(taskId);
  }
  if (startResult) *startResult = hr;
  KW_LOG_FORMAT(u"CKwCampusGroupUserInfoMgr::StartTask", LogLevel::Error, LogTag::CampusGroup,
                u"campus member download for %s could not start: 0x%08lX", task.strPath, static_cast<DWORD>(hr));
  return false;
}

// A cached head is returned without asking the server unless the refresh is forced. With no file,
// S_OK comes with a null path, and the head is announced through OnCampusGroupUserHeadUpdate once
// it has been stored.
HRESULT CKwCampusGroupUserInfoMgr::GetUserHead(DWORD dwGroupUin, DWORD dwUin, BSTR* pbstrPath, BOOL bForceRefresh) {
  if (pbstrPath) *pbstrPath = nullptr;
  if (!Util::Group::IsCampusGroup(dwGroupUin)) return E_FAIL;
  CKwStringW path;
  const bool exists = CampusHeadPath(dwGroupUin, dwUin, &path);
  DWORD lastUpdate = 0;
  if (exists) {
    WritePath(pbstrPath, path);
    if (!bForceRefresh) return S_OK;
    // Unlike the info record and the card page, a forced head refresh sends the stored update
    // time, so the server can answer that nothing changed. For a head without a file the time
    // stays 0.
    lastUpdate = ReadDWord(LookUpRecord(dwGroupUin, dwUin, false).get(), u"dwUserHeadLastUpdateTime");
  } else if (!bForceRefresh) {
    // Fetched in this session without producing a file: not asked again unless forced.
    if (ReadBool(LookUpRecord(dwGroupUin, dwUin, false).get(), u"@bHaveFetchedUserHead")) return S_OK;
  }
  const DWORD code = Util::Group::GetCodeByUin(dwGroupUin);
  if (code == 0) return E_FAIL;
  DownloadUserHead(CampusUserRequest{dwUin, dwGroupUin, code, lastUpdate}, path);
  return S_OK;
}

// TRUE also when a download for this member is already running. GetUserHead ignores the result, so
// its caller is not told when no download could be started.
BOOL CKwCampusGroupUserInfoMgr::DownloadUserHead(const CampusUserRequest& request, const CKwStringW& headPath) {
  if (!m_head.downloader) return FALSE;
  // One head download per member at a time.
  for (const auto& [id, task] : m_head.tasks)
    if (task.dwGroupID == request.dwGroupID && task.dwUin == request.dwUin) return TRUE;
  CampusRequest made;
  if (!BuildCampusRequest(CampusRequestKind::UserHead, request.dwGroupCode, request.dwUin, GetRegulatedTime32(),
                          nullptr, &made))
    return FALSE;
  SetCampusCookies(made.url);
  const CampusMemberDownloadTask task{request.dwGroupID, request.dwUin, kNoTaskId, headPath, CampusTempFile(nullptr)};
  return StartTask(m_head, task, made.url, &made, request.dwLastUpdateTime, nullptr) ? TRUE : FALSE;
}

// Unlike a head, a cached page is checked with the server once even without force: it is due until
// @bHaveFetchedCardInfoIE is set. The path of the old page is handed out meanwhile. A missing file
// is always due, whatever the flag says.
HRESULT CKwCampusGroupUserInfoMgr::GetCardInfoIE(DWORD dwGroupUin, DWORD dwUin, BSTR* pbstrPath, BOOL bForceRefresh) {
  if (pbstrPath) *pbstrPath = nullptr;
  if (!Util::Group::IsCampusGroup(dwGroupUin)) return E_FAIL;
  CKwStringW path;
  const bool exists = CampusCardPagePath(dwGroupUin, dwUin, &path);
  DWORD lastUpdate = 0;
  bool due = true;
  if (exists) {
    if (ComPtr<IKwData> record = LookUpRecord(dwGroupUin, dwUin, false)) {
      if (!bForceRefresh) {
        lastUpdate = ReadDWord(record.get(), u"dwCardInfoIELastUpdateTime");
        if (ReadBool(record.get(), u"@bHaveFetchedCardInfoIE")) due = false;
      } else {
        // Clearing the flag keeps the page due: if this forced download fails, the next unforced
        // call tries again. lastUpdate stays 0, so the request names no held copy.
        record->SetBool(u"@bHaveFetchedCardInfoIE", FALSE);
      }
    }
    WritePath(pbstrPath, path);
  }
  if (!due) return S_OK;
  const DWORD code = Util::Group::GetCodeByUin(dwGroupUin);
  if (code == 0) return E_FAIL;
  DownloadCardInfoIE(CampusUserRequest{dwUin, dwGroupUin, code, lastUpdate}, path);
  return S_OK;
}

BOOL CKwCampusGroupUserInfoMgr::DownloadCardInfoIE(const CampusUserRequest& request, const CKwStringW& pagePath) {
  if (!m_card.downloader) return FALSE;
  CampusRequest made;
  if (!BuildCampusRequest(CampusRequestKind::CardPage, request.dwGroupCode, request.dwUin, GetRegulatedTime32(),
                          nullptr, &made))
    return FALSE;
  SetCampusCookies(made.url);
  const CampusMemberDownloadTask task{request.dwGroupID, request.dwUin, kNoTaskId, pagePath, CampusTempFile(u".html")};
  return StartTask(m_card, task, made.url, &made, request.dwLastUpdateTime, nullptr) ? TRUE : FALSE;
}

// Works from the photo list in the stored info record, so it fails until GetUserInfo has brought
// that record in. When the file is missing, the path stays null and the photo is announced once it
// has been stored.
HRESULT CKwCampusGroupUserInfoMgr::GetUserAlbumPhoto(DWORD dwGroupUin, DWORD dwUin, DWORD dwIndex, BSTR* pbstrPath,
                                                     BOOL bForceRefresh) {
  if (pbstrPath) *pbstrPath = nullptr;
  if (!Util::Group::IsCampusGroup(dwGroupUin)) return E_FAIL;
  ComPtr<IKwData> record = LookUpRecord(dwGroupUin, dwUin, false);
  if (!record) return E_FAIL;
  ComPtr<IKwArray> photos;
  long count = 0;
  if (FAILED(record->GetArray(u"KwArrayPhotoInfo", photos.put())) || !photos || FAILED(photos->GetCount(&count)))
    return E_FAIL;
  // The sign is tested before the cast, because -1 would become 4,294,967,295 and let nearly every
  // index through. With a count of 3, indexes 0 to 2 pass.
  if (count < 0 || dwIndex >= static_cast<DWORD>(count)) return E_FAIL;
  ComPtr<IKwData> item;
  if (FAILED(photos->GetData(static_cast<long>(dwIndex), item.put())) || !item) return E_FAIL;
  CKwStringW path;
  if (CampusAlbumPhotoPath(ReadStr(item.get(), u"strPhotoSaveName").GetString(), &path)) {
    WritePath(pbstrPath, path);
    if (!bForceRefresh) return S_OK;
  }
  DownloadAlbumPhoto(dwGroupUin, dwUin, ReadStr(item.get(), u"strUrl"), path, nullptr);
  return S_OK;
}

// Called for single photos and, while an info document is read, for the first photos of the album.
// Duplicates are found by cache path, not by member, so two members with the same photo share the
// task, and the event names the member who asked first.
void CKwCampusGroupUserInfoMgr::DownloadAlbumPhoto(DWORD groupUin, DWORD uin, const CKwStringW& url,
                                                   const CKwStringW& photoPath, LPCWSTR tempSuffix) {
  if (!m_album.downloader) return;
  // Photos of the same address share one cache file and one download.
  for (const auto& [id, task] : m_album.tasks)
    if (task.strPath == photoPath) return;
  // The address comes out of the user info record and not from BuildCampusRequest, so it is
  // checked before a task is made from it.
  if (!IsServerAddressAllowed(url.View())) {
    KW_LOG_TEXT(u"CKwCampusGroupUserInfoMgr::DownloadAlbumPhoto", LogLevel::Info, LogTag::CampusGroup,
                u"album photo not fetched: its address is no http or https address");
    return;
  }
  const CampusMemberDownloadTask task{groupUin, uin, kNoTaskId, photoPath, CampusTempFile(tempSuffix)};
  StartTask(m_album, task, url, nullptr, 0, nullptr);
}

namespace {

// Hands the listeners the cache path in strFilePath, so the file must already be stored when this
// is called. The op argument picks which of the three file events is fired.
void FireFileEvent(LPCWSTR function, LPCWSTR callText, HRESULT (ICampusGroupUserInfoEvt::*op)(DWORD, DWORD, IKwData*),
                   const CampusMemberDownloadTask& task) {
  ComPtr<IKwData> data;
  if (!Util::Data::CreateKwData(data.put()) || !data) return;
  data->SetStr(u"strFilePath", task.strPath.GetString());
  KW_CALL_EXTENSIONS(function, callText, CollectUserInfoEvt, nullptr,
                     [&](ICampusGroupUserInfoEvt* ext) { (ext->*op)(task.dwGroupID, task.dwUin, data.get()); });
}

}  // namespace

// Stores the photo and announces it. An id not in the map, such as one from before Disconnect,
// gives E_FAIL and leaves *handled untouched. Any result other than a stored file is only tidied
// up, with no event and no flag, so a later request for the photo tries again.
HRESULT CKwCampusGroupUserInfoMgr::OnDownloadAlbumTaskComplete(DWORD taskId, DWORD, LPCWSTR downloadedFile,
                                                               DWORD result, BOOL* handled) {
  auto it = m_album.tasks.find(taskId);
  if (it == m_album.tasks.end()) return E_FAIL;
  // Held while the listeners run: one of them may release the last outside reference.
  ComPtr<CKwCampusGroupUserInfoMgr> self(this);
  const CampusMemberDownloadTask task = it->second;
  // Out of the map before the listeners run, so one of them may ask for the photo again.
  m_album.tasks.erase(it);
  const bool stored = result == kTaskDone && StoreDownloadedFile(kFunctionAlbum, downloadedFile, task.strPath);
  RemoveTaskFiles(downloadedFile, task);
  if (handled) *handled = TRUE;
  if (stored)
    FireFileEvent(kFunctionAlbum, u"OnCampusGroupUserAlbumUpdate(tagTask.dwGroupID, tagTask.dwUin, pPhotoInfoData)",
                  &ICampusGroupUserInfoEvt::OnCampusGroupUserAlbumUpdate, task);
  return S_OK;
}

HRESULT CKwCampusGroupUserInfoMgr::OnDownloadUserHeadTaskComplete(DWORD taskId, DWORD, LPCWSTR downloadedFile,
                                                                  DWORD result, BOOL* handled) {
  return OnMemberFileTaskComplete(true, taskId, downloadedFile, result, handled);
}

HRESULT CKwCampusGroupUserInfoMgr::OnDownloadGroupCardIETaskComplete(DWORD taskId, DWORD, LPCWSTR downloadedFile,
                                                                     DWORD result, BOOL* handled) {
  return OnMemberFileTaskComplete(false, taskId, downloadedFile, result, handled);
}

// Shared ending for heads and card pages, which differ only in map, record keys and event. There
// are three outcomes: a stored file sets the fetched flag, stamps the update time and fires the
// event; "not changed" sets the flag alone; a failure sets nothing.
HRESULT CKwCampusGroupUserInfoMgr::OnMemberFileTaskComplete(bool head, DWORD taskId, LPCWSTR downloadedFile,
                                                            DWORD result, BOOL* handled) {
  CampusTaskDownloads& kind = head ? m_head : m_card;
  const LPCWSTR function = head ? kFunctionHead : kFunctionCard;
  auto it = kind.tasks.find(taskId);
  if (it == kind.tasks.end()) return E_FAIL;
  ComPtr<CKwCampusGroupUserInfoMgr> self(this);
  // Copied because the erase below ends the life of the map entry, while the paths and ids are
  // needed to the end.
  const CampusMemberDownloadTask task = it->second;
  kind.tasks.erase(it);
  ComPtr<IKwData> record = LookUpRecord(task.dwGroupID, task.dwUin, true);
  bool fetched = false, changed = false;
  if (result == kTaskDone) {
    changed = StoreDownloadedFile(function, downloadedFile, task.strPath);
    fetched = changed;
  } else if (result == kTaskNotChanged) {
    fetched = true;
  }
  RemoveTaskFiles(downloadedFile, task);
  if (handled) *handled = TRUE;
  if (fetched && record) record->SetBool(head ? u"@bHaveFetchedUserHead" : u"@bHaveFetchedCardInfoIE", TRUE);
  // The update time is kept in the record, so without one the new file is neither stamped nor
  // announced.
  changed = changed && record;
  if (head)
    KW_LOG_TEXT(function, kHeadLogLevel, LogTag::CampusGroup,
                changed ? u"Downloaded userHead finish--Changed" : u"Downloaded userHead finish--No Change");
  if (!changed) return S_OK;
  // The local clock stands in unless the finished task supplies the server's own Servertime. The
  // stored value goes back to the server as Servertime with a later request.
  DWORD serverTime = GetRegulatedTime32();
  if (kind.downloader) kind.downloader->QueryTaskInfoDWord(taskId, u"Servertime", &serverTime);
  record->SetDWord(head ? u"dwUserHeadLastUpdateTime" : u"dwCardInfoIELastUpdateTime", serverTime);
  if (head)
    FireFileEvent(function, u"OnCampusGroupUserHeadUpdate(tagTask.dwGroupID, tagTask.dwUin, pPhotoInfoData)",
                  &ICampusGroupUserInfoEvt::OnCampusGroupUserHeadUpdate, task);
  else
    FireFileEvent(function, u"OnCampusGroupUserCardInfoIEUpdate(tagTask.dwGroupID, tagTask.dwUin, pInfoData)",
                  &ICampusGroupUserInfoEvt::OnCampusGroupUserCardInfoIEUpdate, task);
  return S_OK;
}
