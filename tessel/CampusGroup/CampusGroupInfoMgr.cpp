/*
 * Fetches a campus group's information and its dynamic-information page and keeps both results
 * under the group's uin in the "CampusInfo" store. GetCampusInfo asks the group for its signature,
 * OnGroupCallback sends the command with it, and OnRecvReply stores the answer. GetDynInfoIE
 * starts a download tracked in m_tasks, and its completion replaces the cached page, stamps the
 * record and tells the listeners; a push from the server forces the same path. Connect must have
 * succeeded first, since the lookups need the store it opens.
 */
#include "CampusGroup/CampusGroupInfoMgr.h"

#include "CampusGroup/CampusGroupCodecs.h"
#include "CampusGroup/CampusRequest.h"
#include "Frame/CollectExtensions.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/RegulatedTime.h"
#include "Frame/ServerAddress.h"
#include "Frame/StoredFields.h"
#include "kw/basalt/Group.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/CSProcessor.h"
#include "kw/services/SysReceiver.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupInfoMgr, CKwCampusGroupInfoMgr);

namespace {

using kw::ComPtr;

// The callback id under which a group signature arrives; OnGroupCallback ignores other ids.
constexpr DWORD kSignatureCallbackId = 0xFFFFFFFE;
constexpr const char16_t* kFunctionComplete = u"CKwCampusGroupInfoMgr::OnDownloadGroupDynIETaskComplete";

void Log(LPCWSTR function, LPCWSTR text) { KW_LOG_TEXT(function, LogLevel::Info, LogTag::CampusGroup, text); }

// A missing record or key reads as FALSE, which for the "have fetched" flags means that the data
// is fetched again.
BOOL ReadBool(IKwData* record, LPCWSTR key) {
  BOOL value = FALSE;
  if (!record || FAILED(record->GetBool(key, &value))) return FALSE;
  return value;
}

// The fallback is returned explicitly on failure, so the result does not depend on what a failed
// GetDWord leaves in value.
DWORD ReadDWord(IKwData* record, LPCWSTR key, DWORD fallback = 0) {
  DWORD value = fallback;
  if (!record || FAILED(record->GetDWord(key, &value))) return fallback;
  return value;
}

BYTE ReadByte(IKwData* record, LPCWSTR key, BYTE fallback) {
  BYTE value = fallback;
  if (!record || FAILED(record->GetByte(key, &value))) return fallback;
  return value;
}

// Missing text becomes an empty string, so callers cannot tell it from a stored empty one.
CKwStringW ReadStr(IKwData* record, LPCWSTR key) {
  CKwBSTR text;
  if (!record || FAILED(record->GetStr(key, text.put()))) return {};
  return CKwStringW(text.View());
}

std::vector<ComPtr<ICampusGroupInfoEvt>> CollectCampusInfoEvt(IUnknown* filter) {
  return CollectExtensions<ICampusGroupInfoEvt>(ICampusGroupInfoEvt::iid, filter);
}

}  // namespace

CKwCampusGroupInfoMgr::CKwCampusGroupInfoMgr() = default;

// Sinks may be held by others longer than this object lives, so their handlers go first. The
// downloader also drops its sink here, because Disconnect leaves the download handler in place on
// purpose.
CKwCampusGroupInfoMgr::~CKwCampusGroupInfoMgr() {
  m_groupSink.ClearHandlers();
  m_netSendSink.ClearHandlers();
  m_downloadSink.ClearHandlers();
  m_sysReceiver.ClearHandlers();
  if (m_downloader) m_downloader->SetSink(nullptr);
  m_tasks.clear();
}

// The store is opened before any handler is set, so a failed Connect leaves the manager without
// callbacks.
HRESULT CKwCampusGroupInfoMgr::Connect() {
  ComPtr<IKwUserDataStore> service = GetService<IKwUserDataStore>();
  if (!service) return E_FAIL;
  ComPtr<IKwDataStore> store;
  if (FAILED(service->OpenStore(u"CampusGroup", u"CampusInfo", store.put())) || !store) return E_FAIL;
  m_store = store;
  m_netSendSink->SetOnRecvReply(&CKwCampusGroupInfoMgr::OnRecvReply);
  m_netSendSink->SetOnTimeOut(&CKwCampusGroupInfoMgr::OnTimeOut);
  m_groupSink->SetOnCallback(&CKwCampusGroupInfoMgr::OnGroupCallback);
  // Without a downloader pages are simply not fetched.
  if (!m_downloader && CreatePlatformObject(IHttpP2PDownloader::iid, IHttpP2PDownloader::iid, m_downloader.put()) &&
      m_downloader) {
    // Reached only when the downloader has just been created; a second Connect keeps the
    // downloader and the sink it has.
    ComPtr<IKwHttpP2PDownloaderSink> sink;
    if (SUCCEEDED(m_downloadSink.CopyTo(sink.put()))) m_downloader->SetSink(sink.get());
  }
  m_downloadSink->SetOnComplete(&CKwCampusGroupInfoMgr::OnDownloadGroupDynIETaskComplete);
  m_sysReceiver->SetOnSysDataCome(&CKwCampusGroupInfoMgr::OnSysDataCome);
  return S_OK;
}

HRESULT CKwCampusGroupInfoMgr::Disconnect() {
  // The download sink keeps its handler: a page that arrives later is still stored and announced.
  m_netSendSink.ClearHandlers();
  m_groupSink.ClearHandlers();
  m_sysReceiver.ClearHandlers();
  return S_OK;
}

// Only the receiver for server pushes is fetched from outside. The group, network and download
// sinks are handed over directly where a request is made or the downloader is set up.
HRESULT CKwCampusGroupInfoMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == IKwSYSReceiver::iid) return m_sysReceiver.CopyTo(ppSink);
  return S_OK;  // success with nothing handed out, as the platform expects of these managers
}

// Answers from the store at once and asks the server when that is not enough. ppInfo may therefore
// hold old data, or stay null with a successful result when the group has no record yet; the reply
// reaches the store later.
HRESULT CKwCampusGroupInfoMgr::GetCampusInfo(DWORD dwGroupUin, IKwData** ppInfo, BOOL bForceRefresh) {
  if (ppInfo) *ppInfo = nullptr;
  if (!Util::Group::IsCampusGroup(dwGroupUin)) return E_FAIL;
  if (!m_store) return E_INVALIDARG;
  ComPtr<IKwData> record;
  if (FAILED(m_store->GetRecord(dwGroupUin, record.put())) || !record) return AskSignature(dwGroupUin);
  // Handed out before the flags are looked at, so the caller has the stored record even if the new
  // request then fails.
  if (ppInfo) record.CopyTo(ppInfo);
  if (!bForceRefresh) {
    if (ReadBool(record.get(), u"@bHaveFetchedCampusInfo")) return S_OK;
  } else {
    // With the flag cleared, a forced refresh that gets no answer is repeated by the next unforced
    // call.
    record->SetBool(u"@bHaveFetchedCampusInfo", FALSE);
  }
  return AskSignature(dwGroupUin);
}

// First step of the fetch: the command needs the group's signature, which comes back through
// m_groupSink to OnGroupCallback.
HRESULT CKwCampusGroupInfoMgr::AskSignature(DWORD groupUin) {
  ComPtr<IKwGroupListService> groups;
  ComPtr<IKwGroup> group;
  if (!GetGroupListService(groups.put()) || !groups || FAILED(groups->GetGroup(groupUin, group.put())) || !group)
    return E_FAIL;
  ComPtr<IKwGroupSink> sink;
  if (FAILED(m_groupSink.CopyTo(sink.put())) || !sink) return E_FAIL;
  return group->RequestGroupSignature(sink.get());
}

HRESULT CKwCampusGroupInfoMgr::OnGroupCallback(DWORD id, DWORD groupUin, IKwData* data) {
  if (id != kSignatureCallbackId) return S_OK;
  ComPtr<IKwBuffer> signature;
  // Without a signature an empty buffer takes its place, so the command is still sent.
  if (!data || !Util::Data::GetKwDataBuf(data, u"@bufSignature", signature.put()) || !signature)
    Util::Data::CreateKwBuffer(signature.put());
  SendCampusInfoCommand(groupUin, signature.get());
  return S_OK;
}

HRESULT CKwCampusGroupInfoMgr::SendCampusInfoCommand(DWORD groupUin, IKwBuffer* signature) {
  // The server wants the group code beside the uin. A code of 0 means the group could not be
  // translated, and nothing is sent.
  const DWORD code = Util::Group::GetCodeByUin(groupUin);
  if (code == 0) return E_FAIL;
  ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put()) || !request) return E_INVALIDARG;
  request->SetWord(u"wCsCmdNo:", kCampusInfoCommand);
  request->SetByte(u"cSubCmd", kCampusInfoSubCmd);
  // dwGroupId carries the uin and dwGroupUserID the code. OnRecvReply compares the reply's
  // dwGroupId with this one, so the two must keep the same kind of number.
  request->SetDWord(u"dwGroupId", groupUin);
  request->SetDWord(u"dwGroupUserID", code);
  // Without a signature the pair stays null and 0, which gives an empty cbufSignature. A signature
  // of 255 bytes still fits; one of 256 is refused below.
  BYTE* bytes = nullptr;
  DWORD size = 0;
  if (signature) {
    signature->GetData(&bytes);
    signature->GetSize(&size);
  }
  // The length head is one byte: a longer signature cannot be sent whole.
  if (size > 0xFF) {
    Log(u"CKwCampusGroupInfoMgr::SendCampusInfoCommand", u"group signature too long for the campus info command");
    return E_INVALIDARG;
  }
  request->SetBuf(u"cbufSignature", bytes, size);
  ComPtr<ICSProcessor> processor = GetService<ICSProcessor>();
  if (!processor) return E_INVALIDARG;
  ComPtr<ICmdCodec> codec;
  if (FAILED(CreateCampusGroupInfoCodec(codec.put())) || !codec) return E_INVALIDARG;
  ComPtr<IKwNetSendSink> sink;
  if (FAILED(m_netSendSink.CopyTo(sink.put())) || !sink) return E_INVALIDARG;
  return processor->SendCSRequest(request.get(), codec.get(), sink.get());
}

// The request comes back with the reply and tells which group was asked for, so several requests
// can be open at once without any state in the manager.
HRESULT CKwCampusGroupInfoMgr::OnRecvReply(IKwData* reply, IKwData* request) {
  BYTE subCmd = 0;
  if (!reply || !request || FAILED(request->GetByte(u"cSubCmd", &subCmd))) return E_UNEXPECTED;
  if (subCmd != kCampusInfoSubCmd) return S_OK;
  // A reply without cOpResult reads as 0xFF and so is not mistaken for the success value 1.
  const BYTE result = ReadByte(reply, u"cOpResult", 0xFF);
  // The stored record is chosen by the group asked for. A reply naming another group, or none,
  // which reads as 0, is logged and dropped.
  const DWORD asked = ReadDWord(request, u"dwGroupId");
  if (result != 1 || ReadDWord(reply, u"dwGroupId") != asked) {
    KW_LOG_FORMAT(u"CKwCampusGroupInfoMgr::OnRecvReply", LogLevel::Info, LogTag::CampusGroup,
                  u"campus info reply for group %lu not taken: result %u, group %lu", asked,
                  static_cast<DWORD>(result), ReadDWord(reply, u"dwGroupId"));
    return S_OK;
  }
  ComPtr<IKwData> record;
  if (!m_store || FAILED(m_store->GetOrCreateRecord(asked, record.put())) || !record) return S_OK;
  // One store write, so that a crash never leaves fields of two replies together.
  ComPtr<IKwData> fields;
  if (!Util::Data::CreateKwData(fields.put()) || !fields) return S_OK;
  // Every field is written on each reply, so one that the reply lacks replaces the stored value
  // with an empty string or 0.
  fields->SetStr(u"cstCampusName", ReadStr(reply, u"cstCampusName"));
  fields->SetStr(u"cstCollegeName", ReadStr(reply, u"cstCollegeName"));
  fields->SetDWord(u"dwJoinTime", ReadDWord(reply, u"dwJoinTime"));
  fields->SetStr(u"cstrDegrees", ReadStr(reply, u"cstrDegrees"));
  // The flag travels in the same write as the fields, so GetCampusInfo never sees it set beside
  // data that was not stored.
  fields->SetBool(u"@bHaveFetchedCampusInfo", TRUE);
  WriteFieldsAtOnce(record.get(), fields.get());
  return S_OK;
}

// Nothing is stored on a timeout. As long as the group's flag is not set, the next GetCampusInfo
// asks again.
HRESULT CKwCampusGroupInfoMgr::OnTimeOut(IKwData* request) {
  BYTE subCmd = 0;
  if (!request || FAILED(request->GetByte(u"cSubCmd", &subCmd))) return E_UNEXPECTED;
  return S_OK;
}

// The map is keyed by task id, so finding a group means walking the running tasks.
bool CKwCampusGroupInfoMgr::IsDownloading(DWORD groupUin) const {
  for (const auto& [id, task] : m_tasks)
    if (task.dwGroupID == groupUin) return true;
  return false;
}

// Gives the cached page at once and starts a download when one is due. Without a cached page the
// path stays null although the result is S_OK. A caller learns of the new page through
// OnCampusGroupDynInfoIEUpdate, not from the result.
HRESULT CKwCampusGroupInfoMgr::GetDynInfoIE(DWORD dwGroupUin, BSTR* pbstrPath, BOOL bForceRefresh) {
  if (pbstrPath) *pbstrPath = nullptr;
  if (!Util::Group::IsCampusGroup(dwGroupUin)) return E_FAIL;
  if (!m_store) return E_INVALIDARG;
  CKwStringW path;
  const bool exists = CampusDynInfoPagePath(dwGroupUin, &path);
  bool due = true;
  DWORD lastUpdate = 0;
  // The record counts only while the page file exists. If a page element has taken the file over,
  // the fetched flag alone does not hold back a new download, and lastUpdate stays 0.
  if (exists) {
    ComPtr<IKwData> record;
    if (SUCCEEDED(m_store->GetRecord(dwGroupUin, record.put())) && record) {
      if (!bForceRefresh) {
        // Only an unforced call passes on the stored time. A forced one leaves lastUpdate at 0, so
        // the request does not mention the copy already held.
        lastUpdate = ReadDWord(record.get(), u"dwDynInfoIELastUpdateTime");
        if (ReadBool(record.get(), u"@bHaveFetchedDynInfoIE")) due = false;
      } else {
        // If the forced download fails, the cleared flag makes the next unforced call try again.
        record->SetBool(u"@bHaveFetchedDynInfoIE", FALSE);
      }
    }
    if (pbstrPath) *pbstrPath = path.AllocSysString();
  }
  // One unforced download per group at a time: a caller asking again while it runs waits for it.
  if (due && !bForceRefresh && IsDownloading(dwGroupUin)) due = false;
  if (!due) return S_OK;
  const DWORD code = Util::Group::GetCodeByUin(dwGroupUin);
  if (code == 0) return E_FAIL;
  DownloadDynInfoIE(dwGroupUin, code, lastUpdate, path);
  return S_OK;
}

HRESULT CKwCampusGroupInfoMgr::DownloadDynInfoIE(DWORD groupUin, DWORD groupCode, DWORD lastUpdateTime,
                                                 const CKwStringW& pagePath) {
  // No downloader is not an error: the cached page, if there is one, remains in use.
  if (!m_downloader) return S_OK;
  CampusRequest request;
  if (!BuildCampusRequest(CampusRequestKind::DynInfoPage, groupCode, 0, GetRegulatedTime32(), nullptr, &request))
    return E_FAIL;
  SetCampusCookies(request.url);
  // The page is loaded into a temporary file, so the cached one stays readable until the download
  // is complete.
  const CKwStringW temp = CampusTempFile(u".html");
  DWORD taskId = 0xFFFFFFFF;
  CreateServerDownloadTask(m_downloader.get(), request.url, 0, temp, &taskId, AddressCarries::Sign);
  CKwBSTR key(request.key), mxver(request.mxver);
  m_downloader->AddTaskInfoStr(taskId, u"Key", key.m_str);
  m_downloader->AddTaskInfoStr(taskId, u"Mxver", mxver.m_str);
  // The same key is read back on completion, where its value becomes the new stamp.
  m_downloader->AddTaskInfoDWord(taskId, u"Servertime", lastUpdateTime);
  // Entered before StartTask, since the completion handler looks the task up by its id and turns
  // away one it does not know.
  m_tasks[taskId] = DynInfoDownloadTask{groupUin, groupCode, taskId, pagePath, temp};
  const HRESULT hr = m_downloader->StartTask(taskId);
  // A task that never started never completes: forget it, so the next call may try again.
  if (FAILED(hr)) m_tasks.erase(taskId);
  return hr;
}

// Stores the finished page, announces it and removes the temporary files. When the download or the
// copy fails, flag and stamp stay unchanged and no listener is called.
HRESULT CKwCampusGroupInfoMgr::OnDownloadGroupDynIETaskComplete(DWORD taskId, DWORD, LPCWSTR downloadedFile,
                                                                DWORD result, BOOL* handled) {
  auto it = m_tasks.find(taskId);
  if (it == m_tasks.end()) return E_FAIL;
  // A copy, not a reference: the map entry is erased below while the group and both paths are
  // still needed.
  const DynInfoDownloadTask task = it->second;
  // Held while the listeners run: one of them may release the last outside reference.
  ComPtr<CKwCampusGroupInfoMgr> self(this);
  ComPtr<IKwData> record;
  if (m_store) m_store->GetOrCreateRecord(task.dwGroupID, record.put());
  bool copied = false;
  if ((result == 0 || result == 1) && downloadedFile && FS::IsFileExist(downloadedFile)) {
    // The copy replaces the page whole, so a failed copy leaves the old page in place.
    copied = FS::CopyFileW(downloadedFile, task.strPath, FALSE) && FS::IsFileExist(task.strPath);
    if (!copied) Log(kFunctionComplete, u"campus page could not be stored; the old page stays");
  }
  // Erased before the listeners run, so a listener that calls GetDynInfoIE for this group does not
  // find its own finished task still listed as running.
  m_tasks.erase(taskId);
  if (copied && record) {
    record->SetBool(u"@bHaveFetchedDynInfoIE", TRUE);
    // The local time is the starting value, and a Servertime known to the task replaces it.
    DWORD serverTime = GetRegulatedTime32();
    if (m_downloader) m_downloader->QueryTaskInfoDWord(taskId, u"Servertime", &serverTime);
    // Stamp and flag are written before the announcement, because a listener may read them
    // straight away, as the choice of the side bar tab does.
    record->SetDWord(u"dwDynInfoIELastUpdateTime", serverTime);
    ComPtr<IKwData> data;
    if (Util::Data::CreateKwData(data.put()) && data) {
      data->SetStr(u"strDynIEPath", task.strPath);
      const DWORD groupId = task.dwGroupID;
      // A page element takes the cache file over; every other listener of the group still finds the
      // page there, or it would download it anew and never show it.
      KW_CALL_EXTENSIONS(kFunctionComplete, u"OnCampusGroupDynInfoIEUpdate(tagTask.dwGroupID, pInfoData)",
                         CollectCampusInfoEvt, nullptr, [&](ICampusGroupInfoEvt* ext) {
                           // Tested again before each listener: if the first one has moved the
                           // page away, it is copied back for the second. This needs the
                           // downloaded file, so its deletion has to wait until the loop is over.
                           if (!FS::IsFileExist(task.strPath) && FS::IsFileExist(downloadedFile))
                             FS::CopyFileW(downloadedFile, task.strPath, FALSE);
                           ext->OnCampusGroupDynInfoIEUpdate(groupId, data.get());
                         });
    }
  }
  // The temporary file goes whatever the result.
  if (downloadedFile && FS::IsFileExist(downloadedFile)) FS::DeleteFileW(downloadedFile);
  // The task's own temporary file may be the downloaded file just deleted, so its existence is
  // tested again.
  if (!task.strTemp.IsEmpty() && FS::IsFileExist(task.strTemp)) FS::DeleteFileW(task.strTemp);
  if (handled) *handled = TRUE;
  return S_OK;
}

// Turns a server push into a forced page download. Pushes of another type are left to other
// receivers with E_FAIL.
HRESULT CKwCampusGroupInfoMgr::OnSysDataCome(WORD type, IKwData*, IKwBuffer* data) {
  if (type != kCampusSysDataType) return E_FAIL;
  constexpr const char16_t* kFunction = u"CKwCampusGroupInfoMgr::OnSysDataCome";
  ComPtr<ICmdCodec> codec;
  ComPtr<IKwData> push;
  if (FAILED(CreateCampusGroupSysDataCodec(codec.put())) || !codec || !data ||
      FAILED(codec->DecodeBuffer(data, push.put(), nullptr)) || !push) {
    Log(kFunction, u"campus push rejected: it cannot be decoded");
    return E_FAIL;
  }
  ComPtr<IKwBuffer> pack;
  CampusWebToClientPack read;
  // The order of the tests matters: read.kind has a meaning only after the pack was found and read
  // in full.
  if (!Util::Data::GetKwDataBuf(push.get(), u"bufWebToClient", pack.put()) ||
      !ReadCampusWebToClientPack(pack.get(), &read) || read.kind != 8) {
    Log(kFunction, u"campus push not for the group page: its pack is short or of another kind");
    return E_FAIL;
  }
  // The push names the group by its code, while store, cache and tasks go by uin. A code that
  // gives 0 ends here, before a page is requested.
  const DWORD groupUin = Util::Group::GetUinByCode(ReadDWord(push.get(), u"dwGroupCode"));
  if (groupUin == 0) {
    Log(kFunction, u"campus push names no group of the account");
    return E_FAIL;
  }
  // The path is not used here; CKwBSTR only receives and frees it. TRUE also passes over the check
  // for a running download, so a push that arrives during one starts another.
  CKwBSTR path;
  return GetDynInfoIE(groupUin, path.put(), TRUE);
}
