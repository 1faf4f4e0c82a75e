/*
 * Keeps a local copy of the server's head index and of the images it lists, and reports each
 * usable head to a sink. Start asks for a newer index and meanwhile reads the local one;
 * DownloadXmlFinish stores and parses a new index. ParseXml reports heads whose image is already
 * valid and queues the others, which are then fetched one after another. A single download object
 * serves index and images, and m_dwState (0 index, 1 image) says which of them has ended.
 * CGroupHeadRegistry remembers the index's name, time and hash, which decide whether the next run
 * may ask for changes only.
 */
#include "CustomGroupHead/GroupHeadIndex.h"

#include <string>

#include "Frame/BundleString.h"
#include "Frame/KwLog.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "Frame/StoredFields.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/plinth/XmlConvert.h"
#include "kw/services/KwUserStorage.h"

namespace {

constexpr int kLevel = LogLevel::Info;

// Accepts 1 to 64 letters, digits, underscores or hyphens. Dots, colons and slashes fail, so an
// accepted id such as "club_01" can neither leave the folder nor name another drive.
bool IsPlainId(const CKwStringW& id) {
  if (id.IsEmpty() || id.GetLength() > 64) return false;
  for (char16_t c : id.View()) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                    c == u'-';
    if (!ok) return false;
  }
  return true;
}

// An empty answer means that the file could not be hashed; callers treat that as no match.
CKwStringW FileDigest(LPCWSTR path) {
  CKwBuffer digest;
  if (!Util::FS::GetFileHash(path, digest)) return CKwStringW();
  return Util::Encode::Encode16(digest);
}

// The test for empty keeps a file that could not be hashed from matching an entry whose hash is
// empty too.
bool SameDigest(const CKwStringW& a, const CKwStringW& b) { return !a.IsEmpty() && a.CompareNoCase(b) == 0; }

kw::ComPtr<IKwData> NewData() {
  kw::ComPtr<IKwData> data;
  Util::Data::CreateKwData(data.put());
  return data;
}

}  // namespace

// The same id gives the same path in every run, which is how an image fetched earlier is found
// again. "club_01" becomes GroupHead\club_01.bmp, while "a/b" is replaced by the encoded hash of
// the id.
CKwStringW HeadImagePathOfId(const CKwStringW& id) {
  if (id.IsEmpty()) return CKwStringW();
  // The id comes from the server: only a plain name may become part of a path.
  const CKwStringW name = IsPlainId(id) ? id : Util::Encode::Encode16(Util::Encode::GetStringHash(id));
  CKwStringW path;
  path.Format(u"%sGroupHead\\%s.bmp", PathKeyGlobalSysMisc().GetString(), name.GetString());
  return path;
}

// ---- The per-account record ---------------------------------------------------------------

CGroupHeadRegistry::CGroupHeadRegistry() {
  // When a step here fails, m_spData stays null; the setters then store nothing and
  // GetXmlModifyTime answers FALSE.
  kw::ComPtr<IKwUserStorage> storage = GetService<IKwUserStorage>();
  if (!storage) return;
  kw::ComPtr<IKwStorageNode> node;
  if (FAILED(storage->OpenNode(u"GroupHead", 0, 1, node.put())) || !node) return;
  kw::ComPtr<IKwData> data;
  if (FAILED(node->GetData(u"CustomHeadXml", data.put())) || !data) return;
  m_spData = data;
}

// Chosen key by key: after Defer and SetXmlFileName the name is read from the pending fields,
// while a hash not set yet still comes from the store.
IKwData* CGroupHeadRegistry::Holder(LPCWSTR key) const {
  BOOL pending = FALSE;
  if (m_spPending && SUCCEEDED(m_spPending->HasKey(key, &pending)) && pending) return m_spPending.get();
  return m_spData.get();
}

IKwData* CGroupHeadRegistry::Target() const { return m_spPending ? m_spPending.get() : m_spData.get(); }

// Until Commit the setters write to the pending record only. If that record cannot be created,
// they go on writing straight to the store.
void CGroupHeadRegistry::Defer() {
  if (m_spData && !m_spPending) Util::Data::CreateKwData(m_spPending.put());
}

void CGroupHeadRegistry::Commit() {
  if (!m_spPending) return;
  WriteFieldsAtOnce(m_spData.get(), m_spPending.get());
  m_spPending = nullptr;
}

CKwStringW CGroupHeadRegistry::GetXmlFileName() {
  return CKwStringW(Util::Data::GetKwDataStr(Holder(u"strXmlFileName"), u"strXmlFileName"));
}

// The stored name only shows that an index was fetched before; the path is built from the fixed
// name. When the name is missing, path is left untouched; when only the file is missing, path is
// already filled although the answer is FALSE.
BOOL CGroupHeadRegistry::GetXmlFilePath(CKwStringW& path, BOOL bCheckHash) {
  static constexpr const char16_t* kFunction = u"CGroupHeadRegistry::GetXmlFilePath";
  if (GetXmlFileName().IsEmpty()) {
    KW_LOG_TEXT(kFunction, kLevel, LogTag::Tessel, u"本帐户没有下载过群图标索引文件");
    return FALSE;
  }
  path.Format(u"%sGroupHead\\%s", PathKeyGlobalSysMisc().GetString(), kHeadIndexFileName);
  if (!FS::IsFileExist(path)) {
    KW_LOG_TEXT(kFunction, kLevel, LogTag::Tessel, u"本地没有群图标索引文件");
    return FALSE;
  }
  if (!bCheckHash) return TRUE;
  // A file that was altered or cut short no longer has the stored hash and counts as no index.
  const CKwStringW digest = FileDigest(path);
  if (digest.IsEmpty()) return FALSE;
  CKwStringW stored;
  GetXmlFileHash(stored);
  if (digest.CompareNoCase(stored) != 0) {
    KW_LOG_TEXT(kFunction, kLevel, LogTag::Tessel, u"本地群图标索引文件Hash校验失败");
    return FALSE;
  }
  return TRUE;
}

void CGroupHeadRegistry::SetXmlFileName(const CKwStringW& name) {
  if (m_spData) Target()->SetStr(u"strXmlFileName", name);
}

void CGroupHeadRegistry::GetXmlFileHash(CKwStringW& hash) {
  hash = Util::Data::GetKwDataStr(Holder(u"strXmlFileHash"), u"strXmlFileHash");
}

// Takes the path of the index, not a hash. If the file cannot be hashed, the stored hash stays as
// it was.
void CGroupHeadRegistry::SetXmlFileHash(const CKwStringW& path) {
  const CKwStringW digest = FileDigest(path);
  if (m_spData && !digest.IsEmpty()) Target()->SetStr(u"strXmlFileHash", digest);
}

void CGroupHeadRegistry::SetXmlModifyTime(DWORD time) {
  KW_LOG_FORMAT(u"CGroupHeadRegistry::SetXmlModifyTime", kLevel, LogTag::Tessel, u"保存群图标索引文件的时间戳:%lu", time);
  if (m_spData) Target()->SetDWord(u"dwXmlModifyTime", time);
}

// The time is given only while the local index still matches its hash. Otherwise it is 0, since
// asking for changes only would be wrong without a good copy to fall back on.
BOOL CGroupHeadRegistry::GetXmlModifyTime(DWORD& time) {
  time = 0;
  CKwStringW path;
  if (!m_spData || !GetXmlFilePath(path, TRUE)) return FALSE;
  if (FAILED(Holder(u"dwXmlModifyTime")->GetDWord(u"dwXmlModifyTime", &time))) time = 0;
  return time != 0 ? TRUE : FALSE;
}

// ---- Heads of the index -------------------------------------------------------------------

BOOL CGroupHeadItem::Parse(IKwData* head) {
  if (!m_pRecord || !head) return FALSE;
  const CKwStringW id(Util::Data::GetKwDataStr(head, u"id"));
  const CKwStringW hash(Util::Data::GetKwDataStr(head, u"hash"));
  const CKwStringW location(Util::Data::GetKwDataStr(head, u"location"));
  if (id.IsEmpty() || hash.IsEmpty() || location.IsEmpty()) return FALSE;
  SetListedHead(HeadImagePathOfId(id));
  m_pRecord->SetStr(u"strHash", hash);
  m_pRecord->SetStr(u"strUrl", location);
  return TRUE;
}

CKwStringW CGroupHeadItem::GetUrl() const { return CKwStringW(Util::Data::GetKwDataStr(m_pRecord, u"strUrl")); }

// A missing, damaged or outdated image fails this test, which makes ParseXml queue it for
// download.
BOOL CGroupHeadItem::IsImageValid() const {
  CKwStringW path;
  if (!GetImagePath(path)) return FALSE;
  return SameDigest(FileDigest(path), CKwStringW(Util::Data::GetKwDataStr(m_pRecord, u"strHash"))) ? TRUE : FALSE;
}

// ---- The index logic ----------------------------------------------------------------------

CCustomGroupHeadCsLogic::CCustomGroupHeadCsLogic() {
  m_download.SetUIInterface(this);
  Util::Data::CreateKwArray(m_spQueue.put());
}

// The download holds a pointer to this object for its notices, so it is cancelled before the
// members go.
CCustomGroupHeadCsLogic::~CCustomGroupHeadCsLogic() {
  m_download.CancelDownload();
  m_spQueue = nullptr;
}

long CCustomGroupHeadCsLogic::QueuedCount() const {
  long count = 0;
  if (m_spQueue) m_spQueue->GetCount(&count);
  return count;
}

void CCustomGroupHeadCsLogic::Notify(IKwData* data) {
  if (m_pSink) m_pSink->OnCallback(-2, data);
}

void CCustomGroupHeadCsLogic::Start(IKwCallback* sink) {
  m_pSink = sink;
  if (DownloadXml()) {
    CGroupHeadRegistry registry;
    // The local index is read while the request runs, so heads already on disk show at once.
    // Missing ones stay queued: if the request fails, DownloadXmlFinish fetches them from this
    // queue.
    CKwStringW path;
    if (registry.GetXmlFilePath(path, FALSE)) ParseXml(path);
    return;
  }
  KW_LOG_FORMAT(u"CCustomGroupHeadCsLogic::Start", kLevel, LogTag::Tessel, u"群图标Xml下载结束，错误代码 = %lu", DWORD(1));
  DownloadImageStart();
}

BOOL CCustomGroupHeadCsLogic::DownloadXml() {
  // Set before the download starts, because OnDownloadFinish chooses its handler by it.
  m_dwState = 0;
  DWORD time = 0;
  // The answer can be ignored: on failure time is 0, and the request then goes out with that.
  CGroupHeadRegistry().GetXmlModifyTime(time);
  SYSTEMTIME since{};
  kw::UtcToLocalTime(static_cast<INT64>(time), &since);
  return StartServerDownload(m_download, LoadBundleString(u"GoupHead_XmlDownloadUrl"), &since);
}

void CCustomGroupHeadCsLogic::OnDownloadComplete(CKwHttpDownload* download, DWORD code) {
  OnDownloadFinish(download, code);
}

void CCustomGroupHeadCsLogic::OnError(CKwHttpDownload* download, DWORD code) {
  // An end without an HTTP status is a failure whatever its code.
  OnDownloadFinish(download, code ? code : KWHTTP_ERR_TRANSPORT);
}

void CCustomGroupHeadCsLogic::OnDownloadFinish(CKwHttpDownload* download, DWORD dwErrorCode) {
  if (m_dwState == 0) DownloadXmlFinish(download, dwErrorCode);
  else DownloadImageFinish(download, dwErrorCode);
}

void CCustomGroupHeadCsLogic::DownloadXmlFinish(CKwHttpDownload* download, DWORD dwErrorCode) {
  KW_LOG_FORMAT(u"CCustomGroupHeadCsLogic::DownloadXmlFinish", kLevel, LogTag::Tessel,
                u"群图标Xml下载结束，错误代码 = %lu", dwErrorCode);
  // Without a new index the queue built from the local one is still worked off.
  if (!download || dwErrorCode != 0) {
    DownloadImageStart();
    return;
  }
  {
    // Sent before ParseXml, so the sink hears of the new index ahead of its heads, which are all
    // reported anew.
    kw::ComPtr<IKwData> action = NewData();
    if (action) action->SetByte(u"cActionType", 1);
    Notify(action.get());
  }
  CGroupHeadRegistry registry;
  // The name, time and hash of the new index are one store write, made once the index was read:
  // a crash part-way must not leave the new time with the old hash.
  registry.Defer();
  // The server's name is kept as data only; the index always lives under the fixed name.
  registry.SetXmlFileName(download->GetResponseFileName());
  CKwStringW path;
  // The old index is removed to make room for the new one. The other branch is needed because path
  // may still be empty, for instance when no name could be stored.
  if (registry.GetXmlFilePath(path, FALSE)) FS::DeleteFileW(path);
  else path.Format(u"%sGroupHead\\%s", PathKeyGlobalSysMisc().GetString(), kHeadIndexFileName);
  download->MoveDownloadFile(path, TRUE);

  SYSTEMTIME modified{};
  download->GetLastModifyTime(modified);
  INT64 seconds = 0;
  // A missing or unusable date becomes 0, which GetXmlModifyTime reads as no time, so the next run
  // does not ask for changes only.
  if (modified.wYear < 1900 || !kw::LocalTimeToUtc(modified, &seconds) || seconds < 0) seconds = 0;
  registry.SetXmlModifyTime(static_cast<DWORD>(seconds));

  // The hash follows every index that was read whole, so that the next run can ask for changes only.
  const BOOL parsed = ParseXml(path);
  // After a failed parse the old hash stays. The new file does not match it, so GetXmlModifyTime
  // gives 0 next time and a bad index is not taken as up to date.
  if (parsed) registry.SetXmlFileHash(path);
  registry.Commit();
  if (parsed) DownloadImageStart();
}

// Starts with an empty queue, so heads left from an earlier index are not fetched. On FALSE, heads
// reported before the failure stay reported. An index with no usable heads still gives TRUE.
BOOL CCustomGroupHeadCsLogic::ParseXml(const CKwStringW& path) {
  static constexpr const char16_t* kFunction = u"CCustomGroupHeadCsLogic::ParseXml";
  KW_LOG_FORMAT(kFunction, kLevel, LogTag::Tessel, u"开始解析 %s", path);
  m_spQueue = nullptr;
  Util::Data::CreateKwArray(m_spQueue.put());
  if (!m_spQueue) return FALSE;

  kw::ComPtr<IKwData> index = NewData();
  CKwStringW error;
  if (!index || !Util::Convert::ConvertXMLToKwData(path, &error, index.get())) {
    KW_LOG_TEXT(kFunction, kLevel, LogTag::Tessel, u"解析失败:无法转换成KwData格式");
    return FALSE;
  }
  kw::ComPtr<IKwArray> lists;
  if (FAILED(index->GetArray(u"list", lists.put())) || !lists) {
    KW_LOG_TEXT(kFunction, kLevel, LogTag::Tessel, u"解析失败:无法获得文件内容1");
    return FALSE;
  }
  long listCount = 0;
  lists->GetCount(&listCount);
  // A page shows at most kServerPageHeads heads: more downloads for it could never be seen.
  DWORD listed[2] = {0, 0};
  DWORD dropped = 0;
  for (long i = 0; i < listCount; ++i) {
    kw::ComPtr<IKwData> list;
    if (FAILED(lists->GetData(i, list.put())) || !list) continue;
    const CKwStringW type(Util::Data::GetKwDataStr(list.get(), u"listtype"));
    BYTE headType = 0;
    if (type.CompareNoCase(u"clubhead") == 0) {
      headType = 0;
    } else if (type.CompareNoCase(u"dynamichead") == 0) {
      headType = 1;
    } else {
      // A list of an unknown type is passed over without failing the index.
      KW_LOG_FORMAT(kFunction, kLevel, LogTag::Tessel, u"略过 %s 类型的图标", type);
      continue;
    }
    kw::ComPtr<IKwArray> heads;
    if (FAILED(list->GetArray(u"head", heads.put())) || !heads) {
      KW_LOG_TEXT(kFunction, kLevel, LogTag::Tessel, u"解析失败:无法获得文件内容2");
      return FALSE;
    }
    long headCount = 0;
    heads->GetCount(&headCount);
    for (long j = 0; j < headCount; ++j) {
      kw::ComPtr<IKwData> head;
      if (FAILED(heads->GetData(j, head.put())) || !head) continue;
      kw::ComPtr<IKwData> record = NewData();
      if (!record) continue;
      CGroupHeadItem item(record.get());
      if (!item.Parse(head.get())) continue;
      record->SetByte(u"cHeadType", headType);
      // Valid images are reported even beyond the limit, as they cost no download, but they use up
      // places. If the limit were 3, two valid heads followed by two missing ones would give one
      // download and one dropped head.
      if (item.IsImageValid()) {
        Notify(record.get());
        ++listed[headType];
      } else if (listed[headType] < kServerPageHeads) {
        m_spQueue->AppendData(record.get());
        ++listed[headType];
      } else {
        ++dropped;
      }
    }
  }
  if (dropped > 0)
    KW_LOG_FORMAT(kFunction, kLevel, LogTag::Tessel, u"%lu heads not downloaded: a page lists at most %lu", dropped,
                  kServerPageHeads);
  return TRUE;
}

// Starts at most one download and returns; DownloadImageFinish calls it again for the next. The
// record stays at the front of the queue while its image is under way. The answer is TRUE even
// when the queue is empty.
BOOL CCustomGroupHeadCsLogic::DownloadImageStart() {
  m_dwState = 1;
  // A head whose download cannot start is dropped, so that the heads after it still come.
  while (QueuedCount() > 0) {
    kw::ComPtr<IKwData> record;
    m_spQueue->GetData(0, record.put());
    const CKwStringW url = CGroupHeadItem(record.get()).GetUrl();
    if (StartServerDownload(m_download, url)) return TRUE;
    KW_LOG_FORMAT(u"CCustomGroupHeadCsLogic::DownloadImageStart", kLevel, LogTag::Tessel, u"群图标下载无法开始: %s", url);
    m_spQueue->RemoveAt(0);
  }
  KW_LOG_TEXT(u"CCustomGroupHeadCsLogic::DownloadImageStart", kLevel, LogTag::Tessel, u"所有群图标素材下载完毕");
  return TRUE;
}

void CCustomGroupHeadCsLogic::DownloadImageFinish(CKwHttpDownload* download, DWORD dwErrorCode) {
  static constexpr const char16_t* kFunction = u"CCustomGroupHeadCsLogic::DownloadImageFinish";
  KW_LOG_FORMAT(kFunction, kLevel, LogTag::Tessel, u"群图标下载结束，错误代码 = %lu", dwErrorCode);
  kw::ComPtr<IKwData> record;
  // The front record belongs to the download that just ended. It is removed before the outcome is
  // looked at, so a failing head is not tried again and again.
  if (QueuedCount() > 0) {
    m_spQueue->GetData(0, record.put());
    m_spQueue->RemoveAt(0);
  }
  if (record && download && dwErrorCode == 0) {
    CKwStringW target;
    CGroupHeadItem item(record.get());
    item.GetImagePath(target);
    CKwStringW downloaded;
    download->GetDownloadedFilePath(downloaded);
    // Only the image the index describes takes the head's place.
    if (!target.IsEmpty() && SameDigest(FileDigest(downloaded), CKwStringW(Util::Data::GetKwDataStr(record.get(), u"strHash")))) {
      // The old image is deleted only after the new one has passed the hash test, so a bad
      // download leaves it in place. The sink is told only once the file is where the record says.
      if (FS::IsFileExist(target)) FS::DeleteFileW(target);
      if (download->MoveDownloadFile(target, TRUE)) Notify(record.get());
    } else {
      KW_LOG_FORMAT(kFunction, kLevel, LogTag::Tessel, u"群图标Hash校验失败: %s", target);
      if (!downloaded.IsEmpty()) FS::DeleteFileW(downloaded);
    }
  }
  // Goes on after success and failure alike, so one bad head does not hold up the rest.
  DownloadImageStart();
}
