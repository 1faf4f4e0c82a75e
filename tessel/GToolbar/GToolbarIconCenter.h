// CGToolbarIconCenter: which local file each tool bar button and menu item shows, and the downloads
// that bring the current version of an icon. A member object of CGToolbarInfoMgr.
//
// A record shows, in this order of preference: "b<button>m<menu>_<version>.png" of its current
// "iconver" in the built-in folder or the download folder; else the built-in version 0; else the
// default button icon (buttons) or nothing (menu items). When the current version is missing, its
// "icon" address is queued; downloads run one at a time, first in first out. A downloaded file is
// checked as a PNG before it replaces anything, so a broken download never destroys a good icon;
// then the record names it in "iconFile" and every IGToolbarIconEvt extension hears the button id.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "kw/com/ComPtr.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

struct GToolbarIconDownloadInfo {
  CKwStringW strUrl;
  WORD wBtnId = 0;
  WORD wMenuId = 0;
  DWORD dwVerId = 0;
  kw::ComPtr<IKwData> pData;
};

class CGToolbarIconCenter : public CKwHttpDownloadSink {
 public:
  // Kinds of GetIconPath.
  static constexpr int kDefaultIcon = 0;
  static constexpr int kDownloadFolder = 1;
  static constexpr int kBuiltinFolder = 2;

  CGToolbarIconCenter();
  // Cancels a running download and drops every queued item.
  ~CGToolbarIconCenter() override;
  CGToolbarIconCenter(const CGToolbarIconCenter&) = delete;
  CGToolbarIconCenter& operator=(const CGToolbarIconCenter&) = delete;

  static CKwStringW GetIconPath(int kind);

  // Sets "iconFile" of pData (see above). TRUE when the current version or the built-in version 0
  // was found; FALSE for button id 0, a null record, or when only the default (or nothing) is left.
  BOOL CheckIcon(WORD wBtnId, WORD wMenuId, IKwData* pData);
  // Queues a download. FALSE for an empty or non-web url or a null record. An icon of the same
  // button, menu item and version already queued is not queued again; the newer record takes its
  // place, so the record the configuration hands out is the one that gets the file.
  BOOL Add2DownloadQueue(WORD wBtnId, WORD wMenuId, DWORD dwVerId, const CKwStringW& url, IKwData* pData);
  void CheckDownloadQueue();
  void OnDownloadComplete(CKwHttpDownload* pDownload, DWORD dwErrCode) override;
  // A transfer that failed without an HTTP status: the item is dropped as a non-200 one is.
  void OnError(CKwHttpDownload* pDownload, DWORD dwErrCode) override;

  BOOL FindLocalIcon(WORD wBtnId, WORD wMenuId, DWORD dwVerId, CKwStringW* pPath) const;
  BOOL FindBuiltinIconV0(WORD wBtnId, WORD wMenuId, CKwStringW* pPath) const;

  // While a whole configuration is checked, the two icon folders are listed once and every icon is
  // looked up in the lists instead of asking the file system per icon. A finished or failed download
  // drops the lists (it may have written a file), and so does EndFolderLists.
  void BeginFolderLists();
  void EndFolderLists() { m_lists.reset(); }

  // Items waiting, the running one included.
  size_t GetQueueLength() const { return m_queue.size(); }

 private:
  // Moves the finished download into place through a checked temporary file; the target on success.
  bool SaveIcon(const GToolbarIconDownloadInfo& item, CKwStringW* target);
  static unsigned long long QueueKey(WORD wBtnId, WORD wMenuId, DWORD dwVerId);
  void PopFront();
  // The icon file of that name in the folder of kind (built-in or download), from the lists when
  // they are held; its path in *pPath when it is there.
  bool IconFileExists(int kind, const CKwStringW& name, CKwStringW* pPath) const;

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
  };
  struct FolderList {
    CKwStringW folder;
    bool listed = false;  // false: the folder could not be read whole, so each file is checked
    std::unordered_set<std::u16string, NameHash, std::equal_to<>> files;
  };
  struct FolderLists {
    FolderList builtin, download;
  };

  CKwHttpDownload m_download;
  std::deque<std::unique_ptr<GToolbarIconDownloadInfo>> m_queue;
  // The queued items by button, menu item and version, so a long configuration is not scanned again
  // for every icon it asks for.
  std::unordered_map<unsigned long long, GToolbarIconDownloadInfo*> m_queued;
  std::optional<FolderLists> m_lists;
};
