/*
 * Keeps each group's dynamic information and feeds in the "GroupDync" store and fetches feeds from
 * the server one download at a time. Pushed information arrives at OnSysDataCome, is stored with
 * its time and announced to extensions. Feeds requests wait in m_queue, whose front is the one
 * being downloaded; OnDownloadComplete or OnError takes it off, answers its sinks and lets
 * CheckDownloadQueue start the next. The query methods read only what is stored, so they need a
 * successful Connect and show new feeds only after a finished download.
 */
#include "GroupDync/GroupDyncInfoMgr.h"

#include <algorithm>

#include "Frame/BufferPtr.h"
#include "Frame/BundleString.h"
#include "Frame/CollectExtensions.h"
#include "Frame/GroupSysDataCodec.h"
#include "Frame/KwLog.h"
#include "Frame/LogMask.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/RegulatedTime.h"
#include "Frame/ServerAddress.h"
#include "Frame/StoredFields.h"
#include "GroupDync/GroupDyncInfoReader.h"
#include "GroupDync/GroupFeedsJsonParser.h"
#include "Include/IGroupChatFrameDyncExtMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/rbutil/SignFmt.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupDyncInfoMgr, CGroupDyncInfoMgr);

namespace {

using kw::ComPtr;

constexpr WORD kTypeDyncInfo = 15;
constexpr DWORD kStatusOk = 200;
constexpr DWORD kStatusNotModified = 304;

// function must be a string literal, since it is joined to the class prefix at compile time.
#define MGR_LOG(function, ...) KW_LOG_FORMAT(u"CGroupDyncInfoMgr::" function, LogLevel::Info, LogTag::GroupDync, __VA_ARGS__)

void LogError(LPCWSTR function, const CKwStringW& text) {
  CKwStringW line(kLogExceptionPrefix);
  line += text;
  KW_LOG_TEXT(function, LogLevel::Error, LogTag::GroupDync, line);
}

std::vector<ComPtr<IGroupDyncEvt>> CollectGroupDyncEvtExtensions(IUnknown* filter) {
  return CollectExtensions<IGroupDyncEvt>(IGroupDyncEvt::iid, filter);
}

// Gives 0 for a null record as well as for a stored 0, so a group without a record looks like one
// that was never updated or read.
DWORD ReadDWord(IKwData* record, LPCWSTR key) {
  DWORD value = 0;
  if (record) record->GetDWord(key, &value);
  return value;
}

// The request must already be off m_queue. UpdateGroupFeeds adds sinks only to queued requests, so
// a sink that asks again from inside its answer cannot grow the vector this loop walks.
void CallSinks(const GroupFeedsRequest& request, BOOL succeeded, IKwArray* feeds, IKwData* latest) {
  for (const auto& sink : request.sinks) sink->OnUpdateReply(succeeded, request.dwGroupUin, feeds, latest);
}

}  // namespace

CGroupDyncInfoMgr::CGroupDyncInfoMgr() {
  m_sysReceiver->SetOnSysDataCome(&CGroupDyncInfoMgr::OnSysDataCome);
  m_download.SetUIInterface(this);
  // The position in this list is the category number that callers pass, so entries must not be
  // reordered; "*" at position 0 matches every type.
  m_categories = {
      {u"*"},
      {u"up", u"cp", u"upn", u"cpn", u"ci"},
      {u"su", u"sd"},
      {u"ca", u"ja", u"ba"},
      {u"cb", u"rb"},
      {u"cv"},
      {u"im"},
      {u"si"},
      {u"ct", u"cu"},
  };
}

CGroupDyncInfoMgr::~CGroupDyncInfoMgr() {
  // Both sources of callbacks are shut off before the queue their handlers work on is emptied.
  m_sysReceiver.ClearHandlers();
  m_download.CancelDownload();
  m_queue.clear();  // no sink is told
}

HRESULT CGroupDyncInfoMgr::Connect() {
  ComPtr<IKwUserDataStore> service;
  if (!GetPlatformService(IKwUserDataStore::iid, service.put()) || !service) return E_FAIL;
  ComPtr<IKwDataStore> store;
  if (FAILED(service->OpenStore(GetResourceNamespace().GetString(), u"GroupDync", store.put())) || !store)
    return E_FAIL;
  // Set only when the store is open. While it is null the record methods fail, but
  // UpdateGroupFeeds still works and sends 0 as the last-modified stamp.
  m_store = store;
  return S_OK;
}

HRESULT CGroupDyncInfoMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == IKwSYSReceiver::iid) return m_sysReceiver.CopyTo(ppSink);
  return E_NOTIMPL;
}

// The results of the store calls are not passed on: a null pointer is the one sign of failure, for
// a closed store and a missing record alike. Readers mostly pass false so that a query leaves no
// empty record behind.
ComPtr<IKwData> CGroupDyncInfoMgr::GetRecord(DWORD dwGroupUin, bool create) const {
  ComPtr<IKwData> record;
  if (!m_store) return record;
  if (create) {
    m_store->GetOrCreateRecord(dwGroupUin, record.put());
  } else {
    m_store->GetRecord(dwGroupUin, record.put());
  }
  return record;
}

// ---- Pushed dynamic information ----------------------------------------------------------------

HRESULT CGroupDyncInfoMgr::OnSysDataCome(WORD wCmd, IKwData* pHead, IKwBuffer* pBody) {
  static constexpr LPCWSTR kFunction = u"CGroupDyncInfoMgr::OnSysDataCome";
  // Other commands are turned down before the body is looked at, and the decoding below does the
  // same for pushes of another type.
  if (wCmd != kCmdGroupPush) return E_FAIL;
  if (!pHead || !pBody) return E_INVALIDARG;
  ComPtr<IKwData> record;
  if (FAILED(DecodeGroupPushOfType(wCmd, pBody, kTypeDyncInfo, record.put()))) return E_FAIL;

  DWORD groupUin = 0;
  // The group comes from the message head, not from the decoded record, and without it there is no
  // record to update.
  pHead->GetDWord(u"dwMsgFromUin", &groupUin);
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupDync, u"New group space dynamic info come! GroupCode: %lu",
                Util::Group::GetCodeByUin(groupUin));
  if (groupUin == 0) return E_FAIL;

  ComPtr<IKwBuffer> xml;
  if (FAILED(record->GetBuf(u"GM_bufXml", xml.put())) || !xml) {
    LogError(kFunction, u"get buffer fail!");
    return E_FAIL;
  }
  CGroupDyncInfoReader reader(groupUin, xml.get());
  if (!reader.IsOk()) {
    LogError(kFunction, u"parse xml fail!");
    return E_FAIL;
  }
  KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"parse xml succeed");
  const CKwStringW content = reader.GetContent();
  // Stays 0 if the push carries no time; UpdateGroupDyncInfo then uses the current time.
  DWORD msgTime = 0;
  record->GetDWord(u"CS_GROUP_dwMsgTime", &msgTime);
  UpdateGroupDyncInfo(groupUin, content, msgTime);
  return S_OK;
}

BOOL CGroupDyncInfoMgr::UpdateGroupDyncInfo(DWORD dwGroupUin, const CKwStringW& content, DWORD dwMsgTime) {
  static constexpr LPCWSTR kFunction = u"CGroupDyncInfoMgr::UpdateGroupDyncInfo";
  if (dwGroupUin == 0 || !m_store) return FALSE;
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupDync, u"UpdateGroupDyncInfo group[%lu]",
                Util::Group::GetCodeByUin(dwGroupUin));
  ComPtr<IKwData> record = GetRecord(dwGroupUin, true);
  if (!record) return FALSE;
  ComPtr<IKwGroupListService> groups;
  ComPtr<IKwGroup> group;
  // A group that is not in the user's list is not updated and the extensions are not told.
  if (!GetGroupListService(groups.put()) || !groups || FAILED(groups->GetGroup(dwGroupUin, group.put())) || !group)
    return FALSE;
  // A push stamped 5000 is stored as 5000 even if it arrives later; only a stamp of 0 is replaced
  // by the clock.
  const DWORD time = dwMsgTime != 0 ? dwMsgTime : GetRegulatedTime32();
  group->SetDyncInfoTime(time);
  ComPtr<IKwData> fields;
  if (Util::Data::CreateKwData(fields.put())) {
    fields->SetDWord(u"dwInfoTS", time);
    fields->SetStr(u"strDyncInfoContent", content.GetString());
    // Time and content are written together, so a reader cannot pair a new time with the old text.
    WriteFieldsAtOnce(record.get(), fields.get());
  }
  // Announced after the write, so an extension that asks back gets the new content.
  KW_CALL_EXTENSIONS(kFunction, u"OnGroupDyncInfoUpdate(dwGroupUin, 0)", CollectGroupDyncEvtExtensions, nullptr,
                     [&](IGroupDyncEvt* ext) { ext->OnGroupDyncInfoUpdate(dwGroupUin, 0); });
  return TRUE;
}

// There is something unread when the information is strictly newer than the last reading: 500
// against 400 gives TRUE, 500 against 500 FALSE. A group that was never read has 0 and so counts
// as unread as soon as it has information.
HRESULT CGroupDyncInfoMgr::IsGroupUpdateDyncInfo(DWORD dwGroupUin, BOOL* pbUpdate) {
  if (dwGroupUin == 0 || !m_store) return E_INVALIDARG;
  if (!pbUpdate) return E_POINTER;
  *pbUpdate = FALSE;
  ComPtr<IKwData> record = GetRecord(dwGroupUin, false);
  if (!record) return E_FAIL;
  const DWORD infoTime = ReadDWord(record.get(), u"dwInfoTS");
  const DWORD readTime = ReadDWord(record.get(), u"dwReadTS");
  MGR_LOG("IsGroupUpdateDyncInfo", u"Group[%lu]: DyncTS=%lu  ReadTS=%lu", Util::Group::GetCodeByUin(dwGroupUin),
          infoTime, readTime);
  *pbUpdate = readTime < infoTime ? TRUE : FALSE;
  return S_OK;
}

HRESULT CGroupDyncInfoMgr::SetGroupDyncInfoRead(DWORD dwGroupUin) {
  if (dwGroupUin == 0 || !m_store) return E_INVALIDARG;
  ComPtr<IKwData> record = GetRecord(dwGroupUin, true);
  if (!record) return E_FAIL;
  INT64 now = 0;
  Util::Time::GetRegulatedTime(&now);
  // The clock gives 64 bits, but the field is compared with the 32-bit dwInfoTS, so only the low
  // half is stored.
  const DWORD readTime = static_cast<DWORD>(now & 0xFFFFFFFF);
  MGR_LOG("SetGroupDyncInfoRead", u"Group[%lu] SetDyncInfoRead: ReadTS=%lu", Util::Group::GetCodeByUin(dwGroupUin),
          readTime);
  return record->SetDWord(u"dwReadTS", readTime);
}

HRESULT CGroupDyncInfoMgr::GetDyncInfoContent(DWORD dwGroupUin, BSTR* pbstrContent) {
  if (!m_store || !pbstrContent) return E_FAIL;
  *pbstrContent = nullptr;
  ComPtr<IKwData> record = GetRecord(dwGroupUin, false);
  if (!record) return E_FAIL;
  // The result of this call is not passed on: S_OK tells only that the group has a record, so the
  // caller must still look at the string.
  record->GetStr(u"strDyncInfoContent", pbstrContent);
  return S_OK;
}

// ---- Feeds requests ----------------------------------------------------------------------------

HRESULT CGroupDyncInfoMgr::UpdateGroupFeeds(DWORD dwGroupUin, DWORD dwFrom, IGroupFeedsUpdateSink* pSink) {
  MGR_LOG("UpdateGroupFeeds", u"UpdateGroupFeeds(%lu)", Util::Group::GetCodeByUin(dwGroupUin));
  if (IsInDownloadQueue(dwGroupUin)) {
    // The queued request answers this caller too.
    for (auto& request : m_queue) {
      if (!request || request->dwGroupUin != dwGroupUin) continue;
      // The same sink is added only once, so asking twice brings one answer. The request keeps the
      // dwFrom it was queued with.
      if (pSink && std::none_of(request->sinks.begin(), request->sinks.end(),
                                [&](const ComPtr<IGroupFeedsUpdateSink>& s) { return s.get() == pSink; }))
        request->sinks.emplace_back(pSink);
      break;
    }
    return S_OK;
  }
  // The queue gets a pointer to this local, so the loop below must clear it before the function
  // returns. Example: with another group downloading, the new request stays queued, refused stays
  // false and the result is S_OK; with an idle queue and a failed start, the request is already
  // gone and refused is true.
  bool refused = false;
  Add2DownloadQueue(dwGroupUin, dwFrom, pSink, &refused);
  // Still waiting behind another download: from now on a refused start is told through the sinks.
  for (auto& request : m_queue)
    if (request && request->refusedAtOnce == &refused) request->refusedAtOnce = nullptr;
  // A download that could not start leaves no answer to wait for: the caller is told.
  return refused ? E_FAIL : S_OK;
}

// Also finds the request that is being downloaded, because it stays at the front until its
// download ends.
BOOL CGroupDyncInfoMgr::IsInDownloadQueue(DWORD dwGroupUin) const {
  if (dwGroupUin == 0) return FALSE;
  for (const auto& request : m_queue) {
    if (request && request->dwGroupUin == dwGroupUin) {
      MGR_LOG("IsInDownloadQueue", u"group[%lu] is already in queue", Util::Group::GetCodeByUin(dwGroupUin));
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CGroupDyncInfoMgr::Add2DownloadQueue(DWORD dwGroupUin, DWORD dwFrom, IGroupFeedsUpdateSink* pSink,
                                          bool* refusedAtOnce) {
  MGR_LOG("Add2DownloadQueue", u"CGroupDyncInfoMgr::Add2DownloadQueue(%lu)", dwGroupUin);
  if (dwGroupUin == 0) return FALSE;
  auto request = std::make_unique<GroupFeedsRequest>();
  request->dwGroupUin = dwGroupUin;
  request->dwFrom = dwFrom;
  if (pSink) request->sinks.emplace_back(pSink);
  // Must be set before CheckDownloadQueue runs, since that call may try this very request and drop
  // it at once.
  request->refusedAtOnce = refusedAtOnce;
  m_queue.push_back(std::move(request));
  CheckDownloadQueue();
  return TRUE;
}

void CGroupDyncInfoMgr::CheckDownloadQueue() {
  static constexpr LPCWSTR kFunction = u"CGroupDyncInfoMgr::CheckDownloadQueue";
  // A request that cannot start is dropped and the next one tried, in a loop rather than through
  // PopDownloadQueue's own check, so a long queue of refused downloads does not nest calls.
  for (;;) {
    KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"CGroupDyncInfoMgr::CheckDownloadQueue");
    // Tested anew on each pass: a sink called at the end of the loop may have asked for feeds and
    // started a download itself.
    if (m_download.IsRunning()) return;
    if (m_queue.empty()) {
      KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"Download queue is empty");
      return;
    }
    const GroupFeedsRequest* front = m_queue.front().get();
    if (!front || front->dwGroupUin == 0) {
      m_queue.pop_front();
      continue;
    }
    // Copied because front points into the queue and is gone once TakeFront has been called.
    const DWORD groupUin = front->dwGroupUin;
    // A group with no stored feeds sends 0. A stamp from an earlier reply lets the server answer
    // with kStatusNotModified instead of the whole list.
    const DWORD lastModify = ReadDWord(GetRecord(groupUin, false).get(), u"dwLastModifyTS");
    DWORD textRead = 0;
    DWORD albumRead = 0;
    ComPtr<IGroupChatFrameDyncExtMgr> chatFrame;
    if (GetPlatformService(IGroupChatFrameDyncExtMgr::iid, chatFrame.put()) && chatFrame) {
      // A failed read falls back to 0, so the request is sent even if the group has no read times
      // yet.
      if (FAILED(chatFrame->GetTextReadTS(groupUin, &textRead))) textRead = 0;
      if (FAILED(chatFrame->GetAlbumReadTS(groupUin, &albumRead))) albumRead = 0;
    }
    CFmtString fmt;
    Util::URL::GetSignFmt(fmt);
    fmt.PropertyDWord(u"GCODE", Util::Group::GetCodeByUin(groupUin), u"%lu");
    fmt.PropertyDWord(u"FROM", front->dwFrom, u"%lu");
    fmt.PropertyDWord(u"LMTS", lastModify, u"%lu");
    fmt.PropertyDWord(u"TEXTTS", textRead, u"%lu");
    fmt.PropertyDWord(u"ALBUMTS", albumRead, u"%lu");
    const CKwStringW url = fmt.DoFormat(LoadBundleString(u"IDS_GROUP_FEEDS_URL"));
    // On success the request is left at the front of the queue; the completion handlers rely on
    // finding it there.
    if (StartServerDownloadToBuffer(m_download, url, AddressCarries::Sign)) {
      // The address carries the sign, so it is masked before it reaches the log.
      KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupDync, u"Start download File.URL[%s]",
                    MaskSecretsForLog(url));
      return;
    }
    CKwStringW line;
    line.Format(u"download file failed.URL[%s]", MaskSecretsForLog(url));
    LogError(kFunction, line);
    // Cannot be null here: the front was tested at the top of this pass and nothing since has
    // changed the queue.
    std::unique_ptr<GroupFeedsRequest> dropped = TakeFront();
    if (dropped->refusedAtOnce) {
      *dropped->refusedAtOnce = true;
      // UpdateGroupFeeds is still on the stack and turns this flag into E_FAIL, so calling the
      // sinks as well would report the failure twice.
      continue;
    }
    // It waited behind another download and its callers were told it was under way: they hear it
    // failed, as for a download error.
    if (!dropped->sinks.empty()) {
      ComPtr<IGroupDyncInfoMgr> self(this);
      KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"call back sink OnUpdateReply(fail)");
      CallSinks(*dropped, FALSE, nullptr, nullptr);
    }
  }
}

// Hands ownership to the caller and takes the request off the queue in one step; gives null when
// the queue is empty.
std::unique_ptr<GroupFeedsRequest> CGroupDyncInfoMgr::TakeFront() {
  if (m_queue.empty()) return nullptr;
  std::unique_ptr<GroupFeedsRequest> front = std::move(m_queue.front());
  m_queue.pop_front();
  return front;
}

void CGroupDyncInfoMgr::OnDownloadComplete(CKwHttpDownload* download, DWORD) {
  static constexpr LPCWSTR kFunction = u"CGroupDyncInfoMgr::OnDownloadComplete";
  if (!download) {
    CheckDownloadQueue();
    return;
  }
  const DWORD status = download->GetStatusCode();
  // Without a request there is nobody to answer and no group to store the reply for.
  if (m_queue.empty()) {
    LogError(kFunction, u"CGroupDyncInfoMgr::OnDownloadComplete - queue is empty");
    return;
  }
  // Held while the sinks run: a sink may let the platform drop the service.
  ComPtr<IGroupDyncInfoMgr> self(this);
  // Taken off before the sinks are called, so a sink that asks for the same group again gets a new
  // download instead of joining the request being answered.
  std::unique_ptr<GroupFeedsRequest> request = TakeFront();
  const DWORD groupUin = request ? request->dwGroupUin : 0;
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupDync,
                u"CGroupDyncInfoMgr::OnDownloadComplete - GroupCode[%lu], status[%lu]",
                Util::Group::GetCodeByUin(groupUin), status);
  if (request && status == kStatusOk) {
    const BYTE* bytes = nullptr;
    DWORD count = 0;
    if (download->GetDownloadedBuffer(&bytes, &count) && bytes && count > 0) {
      // The view owns nothing and depends on the buffer of the download. It is used up before the
      // sinks and CheckDownloadQueue run, since either can start another download on the same
      // object.
      const std::string_view body(reinterpret_cast<const char*>(bytes), count);
      KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupDync, u"%s",
                    MaskSecretsForLog(Util::Convert::Utf8ToWS(body)));
      ComPtr<IKwData> result;
      CGroupFeedsJsonParser parser;
      if (parser.Parse(body, result.put()) && result) {
        KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"Parse JSON feeds succuss!");
        const DWORD lastModify = ReadDWord(result.get(), u"dwLastModifyTS");
        ComPtr<IKwData> latest;
        result->GetData(u"LatestTextFeed", latest.put());
        ComPtr<IKwArray> feeds;
        result->GetArray(u"arFeedsList", feeds.put());
        // Stored before the sinks are called, so that a sink which queries the feeds gets the new
        // ones.
        ComPtr<IKwData> record = GetRecord(groupUin, true);
        ComPtr<IKwData> fields;
        if (record && Util::Data::CreateKwData(fields.put())) {
          // One store write: a stamp kept over an older list would keep that list for good.
          fields->SetDWord(u"dwLastModifyTS", lastModify);
          fields->SetArray(u"FeedsArray", feeds.get());
          // Written only if the reply has one: a text feed from an earlier reply that no window
          // has taken yet stays until ClearLatestTextFeed removes it.
          if (latest) fields->SetData(u"dataTextFeed", latest.get());
          WriteFieldsAtOnce(record.get(), fields.get());
          KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"save group feeds ok!");
        }
        CallSinks(*request, TRUE, feeds.get(), latest.get());
        KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"call back sink OnUpdateReply(succ)");
      }
    }
  } else if (request && status == kStatusNotModified) {
    KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"SERVER FEED IS NOT MODIFIED");
    // Success with neither list nor text feed is how a sink learns that nothing changed; the
    // stored feeds stay as they are.
    CallSinks(*request, TRUE, nullptr, nullptr);
    KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"call back sink OnUpdateReply(succ) at 304");
  }
  // Lets go of the answered sinks before the next download begins.
  request.reset();
  CheckDownloadQueue();
}

// The failed request is not repeated: its sinks hear of the failure and the queue moves on, so one
// bad download does not hold up the groups behind it.
void CGroupDyncInfoMgr::OnError(CKwHttpDownload*, DWORD code) {
  static constexpr LPCWSTR kFunction = u"CGroupDyncInfoMgr::OnError";
  if (m_queue.empty()) return;
  ComPtr<IGroupDyncInfoMgr> self(this);
  std::unique_ptr<GroupFeedsRequest> request = TakeFront();
  const DWORD groupUin = request ? request->dwGroupUin : 0;
  CKwStringW line;
  line.Format(u"CGroupDyncInfoMgr::OnError - GroupCode[%lu], error[%lu]", Util::Group::GetCodeByUin(groupUin), code);
  LogError(kFunction, line);
  if (request && !request->sinks.empty()) {
    KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDync, u"call back sink OnUpdateReply(fail)");
    CallSinks(*request, FALSE, nullptr, nullptr);
  }
  request.reset();
  CheckDownloadQueue();
}

// ---- Feed queries ------------------------------------------------------------------------------

BOOL CGroupDyncInfoMgr::IsFeedTypeInCategory(DWORD nCategory, const std::u16string& type) const {
  if (nCategory >= m_categories.size()) return FALSE;
  const auto& set = m_categories[nCategory];
  return set.count(u"*") || set.count(type) ? TRUE : FALSE;
}

// Returns a new list with the matching feeds in stored order. No match still gives S_OK with an
// empty list, while a group without stored feeds gives E_FAIL. The caller owns the returned
// reference.
HRESULT CGroupDyncInfoMgr::GetGroupFeeds(DWORD dwGroupUin, DWORD nCategory, IKwArray** ppFeeds, DWORD dwMaxCount) {
  if (!m_store || dwGroupUin == 0 || !ppFeeds) return E_FAIL;
  *ppFeeds = nullptr;
  ComPtr<IKwData> record = GetRecord(dwGroupUin, false);
  if (!record) return E_FAIL;
  ComPtr<IKwArray> stored;
  if (FAILED(record->GetArray(u"FeedsArray", stored.put())) || !stored) return E_FAIL;
  ComPtr<IKwArray> list;
  if (!Util::Data::CreateKwArray(list.put()) || !list) return E_FAIL;
  long count = 0;
  stored->GetCount(&count);
  // A maximum of 0 asks for all, and one above the stored count is cut down to it: with 10 stored
  // feeds, 0 and 50 both give 10, and 3 gives 3.
  const long limit = (dwMaxCount == 0 || static_cast<long>(dwMaxCount) > count) ? count : static_cast<long>(dwMaxCount);
  long taken = 0;
  for (long i = 0; i < count && taken < limit; ++i) {
    ComPtr<IKwData> feed;
    if (FAILED(stored->GetData(i, feed.put())) || !feed) continue;
    if (!IsFeedTypeInCategory(nCategory, Util::Data::GetKwDataStr(feed.get(), u"type"))) continue;
    list->AppendData(feed.get());
    // Only matches count towards the limit, so a maximum of 3 can mean looking through more than
    // three stored feeds.
    ++taken;
  }
  *ppFeeds = list.Detach();
  return S_OK;
}

// Takes the time of the first matching feed without comparing the others, so it relies on the list
// being stored newest first. S_OK with a time of 0 means that no feed matched or that no list is
// stored.
HRESULT CGroupDyncInfoMgr::GetLatestFeedTime(DWORD dwGroupUin, DWORD nCategory, DWORD* pdwTime) {
  if (!pdwTime) return E_FAIL;
  *pdwTime = 0;
  if (!m_store || dwGroupUin == 0) return E_FAIL;
  ComPtr<IKwData> record = GetRecord(dwGroupUin, false);
  if (!record) return E_FAIL;
  ComPtr<IKwArray> stored;
  if (FAILED(record->GetArray(u"FeedsArray", stored.put())) || !stored) return S_OK;
  long count = 0;
  stored->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> feed;
    if (FAILED(stored->GetData(i, feed.put())) || !feed) continue;
    if (!IsFeedTypeInCategory(nCategory, Util::Data::GetKwDataStr(feed.get(), u"type"))) continue;
    *pdwTime = ReadDWord(feed.get(), u"timestamp");
    return S_OK;
  }
  return S_OK;
}

// Leaves the feed in the store: the caller has to call ClearLatestTextFeed once it has taken it,
// or the next query returns the same feed again.
HRESULT CGroupDyncInfoMgr::GetLatestTextFeed(DWORD dwGroupUin, IKwData** ppFeed) {
  if (!ppFeed) return E_INVALIDARG;
  *ppFeed = nullptr;
  if (!m_store) return E_FAIL;
  ComPtr<IKwData> record = GetRecord(dwGroupUin, true);
  if (!record) return E_FAIL;
  return record->GetData(u"dataTextFeed", ppFeed);
}

HRESULT CGroupDyncInfoMgr::ClearLatestTextFeed(DWORD dwGroupUin) {
  if (!m_store) return E_FAIL;
  ComPtr<IKwData> record = GetRecord(dwGroupUin, true);
  if (!record) return E_FAIL;
  // Removes only the text feed. The feed list and the last-modified stamp stay, so a reply of
  // kStatusNotModified does not bring it back.
  return record->RemoveKey(u"dataTextFeed");
}
