// CDownloadFileCenter: URL-to-file downloads into one cache folder, one at a time, first in first
// out, each announced to its requester's IFileDownloadSink (an adapter of the CFileDownloadSink
// family, Frame/SinkAdapters.h, held by the requester's CSinkHolder).
//
//   class CMyCtrl : public CModuleObject<...> {
//     CDownloadFileCenter m_pictures{u"GlobalSysTemp:\\GA_Pic"};
//     CSinkHolder<CFileDownloadSink<CMyCtrl>> m_downloadSink{this};
//     ...
//     m_pictures.SetExpireDays(30);
//     m_downloadSink->SetOnFileDownloadSucc(&CMyCtrl::OnPictureReady);
//     CKwStringW path = m_pictures.GetFile(url, TRUE, TRUE, m_downloadSink.GetInterface(), context);
//     if (path.IsEmpty()) ...   // not cached yet: the download is queued, OnPictureReady follows
//   };
//
// A cached file is named by the first 31 upper-case hexadecimal digits of the URL's string hash,
// with no extension. A cached file older than the expiry is still returned, and fetched again in the
// background. Failure codes given to OnFileDownloadFailed: DownloadFailure below.
//
// A finished item leaves the queue before its sink is called, and the next item starts only after
// the sink has returned: a sink may ask for the same URL again or for another one from inside its
// callback, and may destroy the center there. All calls come on the platform's one thread.
#pragma once

#include <deque>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Include/IFileDownloadSink.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/KwString.h"

// The codes of IFileDownloadSink::OnFileDownloadFailed.
enum DownloadFailure : DWORD {
  DOWNLOAD_FAIL_NOT_IMAGE = 1,   // an image was asked for and the file is none (it has been deleted)
  DOWNLOAD_FAIL_MOVE = 2,        // the finished download could not be moved to its cache path
  DOWNLOAD_FAIL_DOWNLOADER = 3,  // the download ended without an HTTP status
  DOWNLOAD_FAIL_STATUS = 4,      // the server answered a status other than 200
  DOWNLOAD_FAIL_START = 5,       // the download could not be started
};

class CDownloadFileCenter : public CKwHttpDownloadSink {
 public:
  // cacheFolder: a path-key folder ("GlobalSysTemp:\\FSI"); nothing is created until a file arrives.
  explicit CDownloadFileCenter(LPCWSTR cacheFolder);
  // Cancels a running download and drops every queued item (sinks and contexts released) without
  // calling any sink.
  ~CDownloadFileCenter() override;
  CDownloadFileCenter(const CDownloadFileCenter&) = delete;
  CDownloadFileCenter& operator=(const CDownloadFileCenter&) = delete;

  // 0 (the start value): cached files never expire.
  void SetExpireDays(DWORD days);

  CKwStringW GetCacheFilePath(LPCWSTR url) const;
  // The file name a URL is cached under: the first 31 upper-case hex digits of its string hash.
  static CKwStringW CacheFileName(LPCWSTR url);
  BOOL IsFileCached(LPCWSTR url) const;
  // TRUE when the file's last write lies more than days x 86400 seconds before the regulated time;
  // a file whose status cannot be read is not expired.
  static BOOL IsFileExpired(LPCWSTR path, DWORD days);
  // The image check of a downloaded file (a keyed path): its bytes decode as an image.
  static bool IsValidImageFile(const CKwStringW& path);

  // FALSE for an empty url. TRUE otherwise: a cached file (unless forced) and a url already queued
  // give no download and no callback; else the url is queued.
  BOOL DownloadFile(LPCWSTR url, BOOL force, BOOL convertImage, IFileDownloadSink* sink, IUnknown* context);
  // The cache path when the file is cached (an expired one is also fetched again, announced later
  // with the same path); else an empty text, and with downloadIfMissing the url is queued.
  CKwStringW GetFile(LPCWSTR url, BOOL downloadIfMissing, BOOL convertImage, IFileDownloadSink* sink,
                     IUnknown* context);
  BOOL IsInDownloadQueue(LPCWSTR url) const;
  // Appends an item (sink and context referenced; either may be null) and starts the queue when it
  // is idle. An empty url adds nothing.
  void Add2DownloadQueue(LPCWSTR url, BOOL convertImage, IFileDownloadSink* sink, IUnknown* context);
  // Starts the front item unless a download runs; an item that cannot start is reported (code 5)
  // and the next one is tried.
  void CheckDownloadQueue();
  // Drops the front item without a callback (its download is cancelled when it runs) and starts
  // the next one.
  void PopDownloadQueue();
  // Queued items behind the front one.
  DWORD GetWaitingCount() const;
  // Deletes the files of the cache folder that are expired for days; returns how many were deleted.
  int CleanExpiredFiles(DWORD days);

  // The downloader's end callbacks.
  void OnDownloadComplete(CKwHttpDownload* download, DWORD code) override;
  void OnError(CKwHttpDownload* download, DWORD code) override;

 private:
  struct QueueItem {
    CKwStringW url;
    size_t hash = 0;                // of url, taken once
    size_t sameQueued = 0;          // on the newest item of a url: how many items of it are queued
    BOOL convertImage = FALSE;
    kw::ComPtr<IFileDownloadSink> sink;  // may be null
    kw::ComPtr<IUnknown> context;        // may be null; handed back unchanged
  };
  // What a finished item is told: success with its path, or a failure code.
  struct Outcome {
    DWORD failure = 0;  // 0: success
    CKwStringW path;
    BOOL imageChecked = FALSE;
  };

  // Takes the front item out of the queue (and out of the membership count).
  std::unique_ptr<QueueItem> TakeFront();
  // Calls the item's sink, if any, with the center marked busy so that a request made inside the
  // callback is only queued. False when the center was destroyed inside the callback.
  bool Notify(const QueueItem& item, const Outcome& outcome, DWORD waiting);
  Outcome SaveDownload(const QueueItem& item);

  CKwHttpDownload m_download;
  std::deque<std::unique_ptr<QueueItem>> m_queue;  // the front item is the one downloading
  // The newest queued item of each url, so that membership costs the same however long the queue
  // is (a url's items leave in order, so its newest is the last to go). Open addressing over the hash and the item, the url read only from the item: a url not
  // queued costs one probe of one line, and the index holds no copy of any url.
  class UrlIndex {
   public:
    static size_t Hash(std::u16string_view url) { return std::hash<std::u16string_view>{}(url); }
    QueueItem* Find(std::u16string_view url, size_t hash) const;
    // Brings the url's first probe into the cache ahead of a look-up a little later.
    void Prefetch(size_t hash) const;
    void Add(QueueItem* item);
    // Counts out an item that leaves the queue; its url leaves the index with its last item.
    void Remove(const QueueItem* item);
    void Clear();

   private:
    struct Slot {
      size_t hash = 0;
      QueueItem* newest = nullptr;  // null: free
    };
    static constexpr size_t kNone = ~size_t{0};
    // The slot of url, or of self when it is queued; kNone when there is none.
    size_t SlotOf(std::u16string_view url, size_t hash, const QueueItem* self) const;
    void Place(const Slot& slot);
    void Grow();
    std::vector<Slot> m_slots;
    size_t m_count = 0;
  };

  QueueItem* FindQueued(std::u16string_view url, size_t hash) const;
  void Enqueue(CKwStringW address, size_t hash, BOOL convertImage, IFileDownloadSink* sink, IUnknown* context);

  UrlIndex m_queued;
  CKwStringW m_cacheFolder;
  DWORD m_expireDays = 0;
  int m_notifying = 0;                                    // sink calls in progress
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // expires with the center
};
