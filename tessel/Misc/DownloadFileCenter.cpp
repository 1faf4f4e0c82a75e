/*
 * Fetches files by URL into a cache folder through a single downloader. Requests enter by GetFile,
 * DownloadFile or Add2DownloadQueue, pass through Enqueue into m_queue, and CheckDownloadQueue
 * starts the front one. The downloader's end comes back in OnDownloadComplete or OnError, which
 * take the item out, save or reject the file, tell the sink through Notify and then start the next
 * item. m_queue owns the items while m_queued, a hash index, points at them, so both must change
 * together. A sink may destroy the center, so after Notify returns false no member may be touched.
 */
#include "Misc/DownloadFileCenter.h"

#include <utility>
#include <vector>

#include "Frame/ImageFile.h"
#include "Frame/KwLog.h"
#include "Frame/LogMask.h"
#include "Frame/ServerAddress.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/TimeLocale.h"

namespace {

constexpr INT64 kSecondsPerDay = 86400;
constexpr int kCacheNameLength = 31;

}  // namespace

// The downloader is given a pointer to this object for its end callbacks, so the center must stay
// at one address while it lives.
CDownloadFileCenter::CDownloadFileCenter(LPCWSTR cacheFolder) : m_cacheFolder(cacheFolder) {
  m_download.SetUIInterface(this);
}

// m_alive goes first, so a Notify further up the stack can tell that the center is gone. The index
// is cleared before the items are released because its slots hold bare pointers to them.
CDownloadFileCenter::~CDownloadFileCenter() {
  m_alive.reset();
  m_download.CancelDownload();
  m_queued.Clear();
  // Released outside the members: a sink's last release must not find a half-cleared queue.
  std::deque<std::unique_ptr<QueueItem>> items = std::move(m_queue);
  m_queue.clear();
}

void CDownloadFileCenter::SetExpireDays(DWORD days) { m_expireDays = days; }

CKwStringW CDownloadFileCenter::CacheFileName(LPCWSTR url) {
  const CKwBuffer hash = Util::Encode::GetStringHash(url);
  CKwStringW name = Util::Encode::Encode16(hash);
  name.Truncate(kCacheNameLength);
  return name;
}

CKwStringW CDownloadFileCenter::GetCacheFilePath(LPCWSTR url) const {
  return Util::FS::CombinePath(m_cacheFolder, CacheFileName(url));
}

BOOL CDownloadFileCenter::IsFileCached(LPCWSTR url) const { return FS::IsFileExist(GetCacheFilePath(url)); }

BOOL CDownloadFileCenter::IsFileExpired(LPCWSTR path, DWORD days) {
  tagKwFileStatus status;
  if (!FS::GetStatus(path, status)) return FALSE;
  // The status holds the last write as UTC seconds already: no time-zone step is needed to compare
  // it with the regulated time.
  INT64 now = 0;
  Util::Time::GetRegulatedTime(&now);
  const INT64 age = now - status.tmLastWrite;
  // For 30 days the limit is 2592000 seconds: a file of exactly that age is kept, one second more
  // expires it. A write time in the future gives a negative age and does not expire. Here 0 days
  // means any positive age; the "never" meaning of 0 is kept by GetFile, which tests m_expireDays
  // first.
  const INT64 limit = static_cast<INT64>(static_cast<LONG>(days)) * kSecondsPerDay;
  return age > limit ? TRUE : FALSE;
}

// force skips the cache check but not the queue check, so one url is not queued twice from here.
// When the url is already queued, this call's sink and context are dropped and the earlier
// request's sink alone is told.
BOOL CDownloadFileCenter::DownloadFile(LPCWSTR url, BOOL force, BOOL convertImage, IFileDownloadSink* sink,
                                       IUnknown* context) {
  // The caller's text is only read here; the queue keeps its own copy.
  const std::u16string_view address = CKwStringW::ViewOf(url);
  KW_LOG_FORMAT(u"CDownloadFileCenter::DownloadFile", LogLevel::Info, LogTag::Tessel,
                u"CDownloadFileCenter::DownloadFile(%s)", MaskSecretsForLog(address));
  if (address.empty()) return FALSE;
  // The membership probe is fetched while the cache is checked.
  const size_t hash = UrlIndex::Hash(address);
  m_queued.Prefetch(hash);
  if (!force && IsFileCached(url)) return TRUE;
  if (FindQueued(address, hash)) return TRUE;
  Enqueue(CKwStringW(address), hash, convertImage, sink, context);
  return TRUE;
}

CKwStringW CDownloadFileCenter::GetFile(LPCWSTR url, BOOL downloadIfMissing, BOOL convertImage,
                                        IFileDownloadSink* sink, IUnknown* context) {
  const CKwStringW path = GetCacheFilePath(url);
  // The refresh has to be forced: the old file is still in place, and an unforced DownloadFile
  // would find it cached and do nothing.
  if (FS::IsFileExist(path)) {
    // The old file serves now; the fresh one replaces it in place and is announced later.
    if (m_expireDays > 0 && IsFileExpired(path, m_expireDays)) DownloadFile(url, TRUE, convertImage, sink, context);
    // path is a local copy, so it can be returned even when a download that failed to start has
    // already called the sink and the sink destroyed the center.
    return path;
  }
  if (downloadIfMissing) DownloadFile(url, FALSE, convertImage, sink, context);
  return CKwStringW();
}

BOOL CDownloadFileCenter::IsInDownloadQueue(LPCWSTR url) const {
  const std::u16string_view address = CKwStringW::ViewOf(url);
  return FindQueued(address, UrlIndex::Hash(address)) ? TRUE : FALSE;
}

CDownloadFileCenter::QueueItem* CDownloadFileCenter::FindQueued(std::u16string_view url, size_t hash) const {
  QueueItem* queued = m_queued.Find(url, hash);
  if (!queued) return nullptr;
  KW_LOG_FORMAT(u"CDownloadFileCenter::IsInDownloadQueue", LogLevel::Info, LogTag::Tessel,
                u"URL[%s] is already in queue", MaskSecretsForLog(url));
  return queued;
}

// Unlike DownloadFile, this looks at neither the cache nor the queue: the same url can be queued
// several times, and each item reports to its own sink.
void CDownloadFileCenter::Add2DownloadQueue(LPCWSTR url, BOOL convertImage, IFileDownloadSink* sink,
                                            IUnknown* context) {
  CKwStringW address(url);
  const size_t hash = UrlIndex::Hash(address.View());
  Enqueue(std::move(address), hash, convertImage, sink, context);
}

void CDownloadFileCenter::Enqueue(CKwStringW address, size_t hash, BOOL convertImage, IFileDownloadSink* sink,
                                  IUnknown* context) {
  KW_LOG_FORMAT(u"CDownloadFileCenter::Add2DownloadQueue", LogLevel::Info, LogTag::Tessel,
                u"CDownloadFileCenter::Add2DownloadQueue(%s)", MaskSecretsForLog(address));
  if (address.IsEmpty()) return;
  auto item = std::make_unique<QueueItem>();
  item->url = std::move(address);
  item->hash = hash;
  item->convertImage = convertImage;
  item->sink = sink;
  item->context = context;
  m_queue.push_back(std::move(item));
  // The index keeps a bare pointer. It stays valid while the deque grows or shrinks because the
  // item itself lives on the heap and only its unique_ptr moves.
  m_queued.Add(m_queue.back().get());
  // Kept as the last step: it may call a sink at once, and that sink may destroy the center.
  CheckDownloadQueue();
}

void CDownloadFileCenter::CheckDownloadQueue() {
  // A loop rather than a call per refused item, so that a long run of refusals stays flat.
  for (;;) {
    KW_LOG_TEXT(u"CDownloadFileCenter::CheckDownloadQueue", LogLevel::Info, LogTag::Tessel,
                u"CDownloadFileCenter::CheckDownloadQueue");
    // Inside a sink call: the call that made it starts the next item once the sink has returned.
    if (m_notifying > 0) return;
    if (m_download.IsRunning()) return;
    if (m_queue.empty()) {
      KW_LOG_TEXT(u"CDownloadFileCenter::CheckDownloadQueue", LogLevel::Info, LogTag::Tessel,
                  u"Download queue is empty");
      return;
    }
    // The front item stays in the queue until it is taken below.
    const CKwStringW& url = m_queue.front()->url;
    if (StartServerDownload(m_download, url)) {
      // Its end takes it out of the index: that probe is fetched while it downloads.
      m_queued.Prefetch(m_queue.front()->hash);
      KW_LOG_FORMAT(u"CDownloadFileCenter::CheckDownloadQueue", LogLevel::Info, LogTag::Tessel,
                    u"Start download File.URL[%s]", MaskSecretsForLog(url));
      return;
    }
    KW_LOG_FORMAT(u"CDownloadFileCenter::CheckDownloadQueue", LogLevel::Error, LogTag::Tessel,
                  u"[EXCEPTION] download file failed.URL[%s]", MaskSecretsForLog(url));
    // Taking the item moves only its owner, so the string url refers to lives on as long as item
    // does.
    const std::unique_ptr<QueueItem> item = TakeFront();
    // Counted after the item has left and before the sink runs: with three queued, the sink of the
    // first is told 2, whatever it adds during the call.
    const DWORD waiting = static_cast<DWORD>(m_queue.size());
    Outcome failed;
    failed.failure = DOWNLOAD_FAIL_START;
    if (!Notify(*item, failed, waiting)) return;
  }
}

// Inside a sink call the finished item has already left, so the front dropped here is the one
// after it, which has not started yet.
void CDownloadFileCenter::PopDownloadQueue() {
  if (m_queue.empty()) return;
  // The front item is the one the downloader works for: its result must not land under the name of
  // the item after it.
  m_download.CancelDownload();
  TakeFront();
  CheckDownloadQueue();
}

// The empty case is tested first because size() - 1 would wrap around at zero. Inside a sink this
// is one less than the count passed to it: with A finished and B and C queued, the sink is told 2
// and this returns 1.
DWORD CDownloadFileCenter::GetWaitingCount() const {
  return m_queue.empty() ? 0 : static_cast<DWORD>(m_queue.size() - 1);
}

// Paths are collected first and deleted afterwards, so the folder does not change while it is
// being listed. Subfolders are skipped, and a file that cannot be deleted is left out of the
// count. days is independent of m_expireDays.
int CDownloadFileCenter::CleanExpiredFiles(DWORD days) {
  kw::ComPtr<IKwFileEnum> entries;
  if (!FS::EnumDirectory(m_cacheFolder, entries.put()) || !entries) return 0;
  std::vector<CKwStringW> expired;
  for (;;) {
    CKwBSTR name;
    BOOL isFolder = FALSE;
    if (entries->Next(name.put(), &isFolder) != S_OK) break;
    if (isFolder) continue;
    CKwStringW path = Util::FS::CombinePath(m_cacheFolder, CKwStringW(name.View()));
    if (IsFileExpired(path, days)) expired.push_back(std::move(path));
  }
  int deleted = 0;
  for (const CKwStringW& path : expired)
    if (FS::DeleteFileW(path)) ++deleted;
  return deleted;
}

void CDownloadFileCenter::OnDownloadComplete(CKwHttpDownload* /*download*/, DWORD code) {
  const DWORD status = m_download.GetStatusCode();
  KW_LOG_FORMAT(u"CDownloadFileCenter::OnDownloadComplete", LogLevel::Info, LogTag::Tessel,
                u"CDownloadFileCenter::OnDownloadComplete. status=%lu ; errcode=%lu", status, code);
  // TakeFront needs a non-empty queue, so an end that arrives with nothing queued is logged and
  // dropped.
  if (m_queue.empty()) {
    KW_LOG_TEXT(u"CDownloadFileCenter::OnDownloadComplete", LogLevel::Error, LogTag::Tessel,
                u"[EXCEPTION] Download queue is empty");
    return;
  }
  // Held by this local owner, the item with its sink and context outlives the callback even if the
  // center does not.
  const std::unique_ptr<QueueItem> item = TakeFront();
  const DWORD waiting = static_cast<DWORD>(m_queue.size());
  Outcome outcome;
  if (status != 200)
    outcome.failure = DOWNLOAD_FAIL_STATUS;
  else
    outcome = SaveDownload(*item);
  if (!Notify(*item, outcome, waiting)) return;
  CheckDownloadQueue();
}

// The downloader's code goes to the log alone; the sink is told DOWNLOAD_FAIL_DOWNLOADER whatever
// the code was.
void CDownloadFileCenter::OnError(CKwHttpDownload* /*download*/, DWORD code) {
  if (m_queue.empty()) return;
  CKwStringW codeText;
  codeText.Format(u"%lu", code);
  KW_LOG_FORMAT(u"CDownloadFileCenter::OnError", LogLevel::Error, LogTag::Tessel,
                u"[EXCEPTION] CDownloadFileCenter::OnError: %s", codeText);
  const std::unique_ptr<QueueItem> item = TakeFront();
  const DWORD waiting = static_cast<DWORD>(m_queue.size());
  Outcome failed;
  failed.failure = DOWNLOAD_FAIL_DOWNLOADER;
  if (!Notify(*item, failed, waiting)) return;
  CheckDownloadQueue();
}

// The caller must have checked that the queue is not empty. The item has to be alive for Remove,
// which reads its url and hash.
std::unique_ptr<CDownloadFileCenter::QueueItem> CDownloadFileCenter::TakeFront() {
  std::unique_ptr<QueueItem> item = std::move(m_queue.front());
  m_queue.pop_front();
  m_queued.Remove(item.get());
  return item;
}

// Linear probing from the hash's home slot. Masking works as a modulo because the table size is a
// power of two, and the walk ends because Add keeps some slots free. The zero-count test also
// covers a table not yet allocated, where size() - 1 would wrap. Hashes are compared before texts,
// so a text is mostly read just for a real match.
size_t CDownloadFileCenter::UrlIndex::SlotOf(std::u16string_view url, size_t hash, const QueueItem* self) const {
  if (m_count == 0) return kNone;
  const size_t mask = m_slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = m_slots[i];
    if (!slot.newest) return kNone;
    // A url queued once is its own newest item: found without reading the text.
    if (slot.newest == self || (slot.hash == hash && slot.newest->url.View() == url)) return i;
  }
}

CDownloadFileCenter::QueueItem* CDownloadFileCenter::UrlIndex::Find(std::u16string_view url, size_t hash) const {
  const size_t i = SlotOf(url, hash, nullptr);
  return i == kNone ? nullptr : m_slots[i].newest;
}

void CDownloadFileCenter::UrlIndex::Prefetch(size_t hash) const {
  if (!m_slots.empty()) __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

void CDownloadFileCenter::UrlIndex::Add(QueueItem* item) {
  if (const size_t i = SlotOf(item->url.View(), item->hash, nullptr); i != kNone) {
    // The count moves on to the new newest item: the second request for a url carries 2, the third
    // 3.
    item->sameQueued = m_slots[i].newest->sameQueued + 1;
    m_slots[i].newest = item;
    return;
  }
  // At most three slots in four used, so that a probe ends soon.
  if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
  // Comes after any growth, since a larger table changes the home slots.
  Place(Slot{item->hash, item});
  item->sameQueued = 1;
  ++m_count;
}

// Compares nothing: the caller must know that the url is absent and that a free slot exists, or
// the loop would not end.
void CDownloadFileCenter::UrlIndex::Place(const Slot& slot) {
  const size_t mask = m_slots.size() - 1;
  size_t i = slot.hash & mask;
  while (m_slots[i].newest) i = (i + 1) & mask;
  m_slots[i] = slot;
}

void CDownloadFileCenter::UrlIndex::Grow() {
  std::vector<Slot> old = std::move(m_slots);
  // The first Add finds no slots (4 > 0) and gets 16. Twelve urls fit, as 48 > 48 is false; the
  // thirteenth gives 52 > 48 and doubles the table to 32. Doubling keeps the size a power of two,
  // and the old entries are placed anew because the mask has changed.
  m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  for (const Slot& slot : old)
    if (slot.newest) Place(slot);
}

void CDownloadFileCenter::UrlIndex::Remove(const QueueItem* item) {
  const size_t i = SlotOf(item->url.View(), item->hash, item);
  if (i == kNone) return;
  // The count is kept on the newest item, not on the one leaving. With two items of a url, the
  // first removal takes it from 2 to 1 and keeps the slot, the second reaches 0 and frees it.
  if (--m_slots[i].newest->sameQueued > 0) return;
  --m_count;
  const size_t mask = m_slots.size() - 1;
  // Later slots of the run move back into the hole unless that would put them before their home:
  // no probe meets a hole on its way.
  size_t hole = i;
  for (size_t j = (hole + 1) & mask; m_slots[j].newest; j = (j + 1) & mask) {
    const size_t home = m_slots[j].hash & mask;
    // Compares distances walked from home and from the hole, modulo the size. With 16 slots, an
    // entry at 1 whose home is 15 has walked 2; a hole at 0 is 1 away, so it moves. An entry
    // sitting in its home has walked 0 and stays.
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      m_slots[hole] = m_slots[j];
      hole = j;
    }
  }
  m_slots[hole] = Slot{};
}

// Frees no items: they belong to m_queue.
void CDownloadFileCenter::UrlIndex::Clear() {
  m_slots.clear();
  m_count = 0;
}

CDownloadFileCenter::Outcome CDownloadFileCenter::SaveDownload(const QueueItem& item) {
  Outcome outcome;
  const CKwStringW path = GetCacheFilePath(item.url);
  if (!m_download.MoveDownloadFile(path, TRUE)) {
    KW_LOG_FORMAT(u"CDownloadFileCenter::OnDownloadComplete", LogLevel::Error, LogTag::Tessel,
                  u"[EXCEPTION] file fail save at: %s", path);
    outcome.failure = DOWNLOAD_FAIL_MOVE;
    return outcome;
  }
  KW_LOG_FORMAT(u"CDownloadFileCenter::OnDownloadComplete", LogLevel::Info, LogTag::Tessel, u"file save at: %s",
                path);
  // Despite its name, convertImage converts nothing here; it asks for the decode check below.
  // Without it the file is accepted as it came and imageChecked stays FALSE.
  if (!item.convertImage) {
    outcome.path = path;
    return outcome;
  }
  if (IsValidImageFile(path)) {
    KW_LOG_TEXT(u"CDownloadFileCenter::OnDownloadComplete", LogLevel::Info, LogTag::Tessel,
                u"download image file format correct");
    outcome.path = path;
    outcome.imageChecked = TRUE;
    return outcome;
  }
  KW_LOG_TEXT(u"CDownloadFileCenter::OnDownloadComplete", LogLevel::Error, LogTag::Tessel,
              u"[EXCEPTION] download image file format incorrect!! delete it!");
  // The file already lies at its cache path, where IsFileCached would go on reporting it, so a
  // file that does not decode is removed.
  FS::DeleteFileW(path);
  outcome.failure = DOWNLOAD_FAIL_NOT_IMAGE;
  return outcome;
}

bool CDownloadFileCenter::IsValidImageFile(const CKwStringW& path) {
  // Read through the files layer, which enters no link planted in the cache.
  CxImage image(0);
  const bool valid = DecodeImageFile(path, 0, image);
  image.Destroy();
  return valid;
}

bool CDownloadFileCenter::Notify(const QueueItem& item, const Outcome& outcome, DWORD waiting) {
  if (!item.sink) return true;
  // A weak copy on the stack can still be asked after the center is destroyed, which a member
  // could not.
  const std::weak_ptr<bool> alive = m_alive;
  CKwBSTR url(item.url);
  // A count rather than a flag, so that a sink call ending inside another one does not let the
  // queue start too early.
  ++m_notifying;
  if (outcome.failure == 0) {
    CKwBSTR path(outcome.path);
    item.sink->OnFileDownloadSucc(url, path, outcome.imageChecked, waiting, item.context.get());
  } else {
    item.sink->OnFileDownloadFailed(url, outcome.failure, waiting, item.context.get());
  }
  // Tested before m_notifying is touched, since the counter is gone with the center.
  if (alive.expired()) return false;
  --m_notifying;
  return true;
}
