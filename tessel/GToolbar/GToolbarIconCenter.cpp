/*
 * Finds an icon file for a record on disk and fetches the current version when it is missing.
 * CheckIcon looks in the folders and passes a missing icon to Add2DownloadQueue, which starts the
 * transfer if none is running. OnDownloadComplete or OnError then takes the head off the queue and
 * starts the next. m_queue owns the items and m_queued points into it by key, so both must change
 * together. m_lists is a passing snapshot of the folders that the lookups use while it is held.
 */
#include "GToolbar/GToolbarIconCenter.h"

#include <utility>

#include "Frame/CollectExtensions.h"
#include "Frame/ImageFile.h"
#include "Frame/KwLog.h"
#include "Frame/PathKeys.h"
#include "Frame/ServerAddress.h"
#include "GToolbar/GToolbarText.h"
#include "Include/IGToolbarIconEvt.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/TimeLocale.h"

namespace {

std::vector<kw::ComPtr<IGToolbarIconEvt>> CollectGToolbarIconEvtExtensions(IUnknown* filter) {
  return CollectExtensions<IGToolbarIconEvt>(IGToolbarIconEvt::iid, filter);
}

// Button 12, menu item 3, version 5 gives "b12m3_5.png"; the button's own icon has menu item 0,
// "b12m0_5.png". SaveIcon writes the same pattern, so the two must be changed together.
CKwStringW IconFileName(WORD wBtnId, WORD wMenuId, DWORD dwVerId) {
  CKwStringW name;
  name.Format(u"b%um%u_%u.png", static_cast<UINT>(wBtnId), static_cast<UINT>(wMenuId), dwVerId);
  return name;
}

CKwStringW JoinPath(const CKwStringW& folder, const CKwStringW& name) {
  CKwStringW path;
  path.Format(u"%s\\%s", folder, name);
  return path;
}

// A file counts as valid when it decodes as a PNG; the decoded image is thrown away.
bool IsValidPng(const CKwStringW& path) {
  CxImage image(0);
  const bool valid = DecodeImageFile(path, CXIMAGE_FORMAT_PNG, image);
  image.Destroy();
  return valid;
}

}  // namespace

CGToolbarIconCenter::CGToolbarIconCenter() { m_download.SetUIInterface(this); }

// The transfer is cancelled before the queue is emptied, because this object is its sink and the
// handlers work on the queue.
CGToolbarIconCenter::~CGToolbarIconCenter() {
  m_download.CancelDownload();
  m_queue.clear();
  m_queued.clear();
}

// The button takes the top 16 bits, the menu item the next 16 and the version the low 32, so
// different icons cannot share a key: 1, 2 and 3 give 0x0001000200000003. The casts come before
// the shifts because a WORD would otherwise be shifted as an int, which is too narrow for 48.
unsigned long long CGToolbarIconCenter::QueueKey(WORD wBtnId, WORD wMenuId, DWORD dwVerId) {
  return (static_cast<unsigned long long>(wBtnId) << 48) | (static_cast<unsigned long long>(wMenuId) << 32) | dwVerId;
}

// The queue must not be empty. The key is erased first, since it is read from the head that
// pop_front destroys.
void CGToolbarIconCenter::PopFront() {
  const GToolbarIconDownloadInfo& head = *m_queue.front();
  m_queued.erase(QueueKey(head.wBtnId, head.wMenuId, head.dwVerId));
  m_queue.pop_front();
}

CKwStringW CGToolbarIconCenter::GetIconPath(int kind) {
  switch (kind) {
    case kDefaultIcon:
      return PathKeyPlatformRes() + u"\\ChatFrame\\Group\\Icons\\TopToolbar\\default_btn.png";
    // Downloads are kept per language, in a folder named by the decimal locale id, so locale 1033
    // uses "GTB_Icons\1033". A change of language therefore looks in another folder and may fetch
    // the icons again.
    case kDownloadFolder: {
      CFmtString format;
      format.PropertyStr(u"PATH", PathKeyGlobalSysMisc().GetString());
      CKwStringW lang;
      lang.Format(u"%lu", static_cast<DWORD>(NLS::GetLCID()));
      format.PropertyStr(u"LANG", lang.GetString());
      return format.DoFormat(u"$PATH$\\GTB_Icons\\$LANG$");
    }
    case kBuiltinFolder:
      return PathKeyPlatformRes() + u"\\ChatFrame\\Group\\Icons\\TopToolbar";
    default:
      return CKwStringW();
  }
}

void CGToolbarIconCenter::BeginFolderLists() {
  FolderLists lists;
  for (auto [kind, list] : {std::pair{kBuiltinFolder, &lists.builtin}, std::pair{kDownloadFolder, &lists.download}}) {
    list->folder = GetIconPath(kind);
    kw::ComPtr<IKwFileEnum> entries;
    if (FS::EnumDirectory(list->folder.GetString(), entries.put()) && entries) {
      list->listed = true;
      for (;;) {
        CKwBSTR name;
        BOOL isFolder = FALSE;
        if (entries->Next(name.put(), &isFolder) != S_OK) break;
        if (!isFolder) list->files.emplace(name.View());
      }
      continue;
    }
    // A folder that is not there holds no icon; one that is there but cannot be listed is asked per file.
    tagKwFileStatus status{};
    list->listed = !FS::GetStatus(list->folder.GetString(), status);
  }
  // Both lists are built in a local and put in place together, replacing any snapshot still held.
  m_lists = std::move(lists);
}

// Without lists the disk is asked. With a listed folder the set decides alone, so a missing name
// costs no disk access. With lists whose folder could not be read, the disk is asked again but the
// folder path is reused. *pPath is left untouched when the answer is false.
bool CGToolbarIconCenter::IconFileExists(int kind, const CKwStringW& name, CKwStringW* pPath) const {
  const FolderList* list = !m_lists ? nullptr : kind == kBuiltinFolder ? &m_lists->builtin : &m_lists->download;
  if (list && list->listed) {
    if (!list->files.contains(name.View())) return false;
    if (pPath) *pPath = JoinPath(list->folder, name);
    return true;
  }
  const CKwStringW path = JoinPath(list ? list->folder : GetIconPath(kind), name);
  if (!FS::IsFileExist(path.GetString())) return false;
  if (pPath) *pPath = path;
  return true;
}

// The built-in folder is tried first, so a built-in file wins over a downloaded one of the same
// version.
BOOL CGToolbarIconCenter::FindLocalIcon(WORD wBtnId, WORD wMenuId, DWORD dwVerId, CKwStringW* pPath) const {
  if (wBtnId == 0) return FALSE;
  const CKwStringW name = IconFileName(wBtnId, wMenuId, dwVerId);
  for (int kind : {kBuiltinFolder, kDownloadFolder})
    if (IconFileExists(kind, name, pPath)) return TRUE;
  return FALSE;
}

BOOL CGToolbarIconCenter::FindBuiltinIconV0(WORD wBtnId, WORD wMenuId, CKwStringW* pPath) const {
  if (wBtnId == 0) return FALSE;
  return IconFileExists(kBuiltinFolder, IconFileName(wBtnId, wMenuId, 0), pPath) ? TRUE : FALSE;
}

BOOL CGToolbarIconCenter::CheckIcon(WORD wBtnId, WORD wMenuId, IKwData* pData) {
  if (wBtnId == 0 || !pData) return FALSE;
  const DWORD ver = static_cast<DWORD>(DecimalValue(RecordText(pData, u"iconver").View()));
  KW_LOG_FORMAT(u"CGToolbarIconCenter::CheckIcon", LogLevel::Info, LogTag::GToolbar,
                u"CheckIcon(BtnId[%lu] MenuId[%lu] VerId[%lu])", static_cast<DWORD>(wBtnId),
                static_cast<DWORD>(wMenuId), ver);
  CKwStringW path;
  if (FindLocalIcon(wBtnId, wMenuId, ver, &path)) {
    pData->SetStr(u"iconFile", path.GetString());
    return TRUE;
  }
  const CKwStringW url = RecordText(pData, u"icon");
  // The download is queued before the fallback is chosen, so the record shows version 0 or the
  // default until the new file arrives. The result is not needed: a refused address just leaves
  // the fallback in place.
  if (!url.IsEmpty()) Add2DownloadQueue(wBtnId, wMenuId, ver, url, pData);
  if (FindBuiltinIconV0(wBtnId, wMenuId, &path)) {
    pData->SetStr(u"iconFile", path.GetString());
    return TRUE;
  }
  // "iconFile" is written in this case too, so that a path from an earlier check does not stay in
  // the record. Menu item 0 means the button itself.
  pData->SetStr(u"iconFile", wMenuId == 0 ? GetIconPath(kDefaultIcon).GetString() : u"");
  return FALSE;
}

BOOL CGToolbarIconCenter::Add2DownloadQueue(WORD wBtnId, WORD wMenuId, DWORD dwVerId, const CKwStringW& url,
                                            IKwData* pData) {
  if (url.IsEmpty() || !pData) return FALSE;
  if (!IsServerAddressAllowed(url.View())) {
    KW_LOG_FORMAT(u"CGToolbarIconCenter::Add2DownloadQueue", LogLevel::Error, LogTag::GToolbar,
                  u"[EXCEPTION] icon url is not http or https, not downloaded.(BtnId[%u] MenuId[%u])",
                  static_cast<UINT>(wBtnId), static_cast<UINT>(wMenuId));
    return FALSE;
  }
  const unsigned long long key = QueueKey(wBtnId, wMenuId, dwVerId);
  // This also reaches the item being downloaded: OnDownloadComplete reads pData at the end, so the
  // file goes to the newer record.
  if (const auto queued = m_queued.find(key); queued != m_queued.end()) {
    queued->second->strUrl = url;
    queued->second->pData = pData;
    return TRUE;
  }
  auto item = std::make_unique<GToolbarIconDownloadInfo>();
  item->strUrl = url;
  item->wBtnId = wBtnId;
  item->wMenuId = wMenuId;
  item->dwVerId = dwVerId;
  item->pData = pData;
  // The raw pointer must be taken before the move below, which leaves item null. It stays valid
  // afterwards because moving a unique_ptr does not move the object it owns.
  m_queued.emplace(key, item.get());
  m_queue.push_back(std::move(item));
  KW_LOG_FORMAT(u"CGToolbarIconCenter::Add2DownloadQueue", LogLevel::Info, LogTag::GToolbar,
                u"Add to icon download queue.(BtnId[%u] MenuId[%u] VerId[%u] Url[%s])", static_cast<UINT>(wBtnId),
                static_cast<UINT>(wMenuId), dwVerId, url);
  CheckDownloadQueue();
  return TRUE;
}

// The item being downloaded stays at the head until it ends, so a busy m_download means there is
// nothing to start. An item whose transfer cannot be started is dropped and the next one tried, so
// one bad address does not hold up the rest.
void CGToolbarIconCenter::CheckDownloadQueue() {
  if (m_download.IsRunning()) return;
  for (;;) {
    if (m_queue.empty()) {
      KW_LOG_TEXT(u"CGToolbarIconCenter::CheckDownloadQueue", LogLevel::Info, LogTag::GToolbar,
                  u"\tDownload queue is empty");
      return;
    }
    const GToolbarIconDownloadInfo& head = *m_queue.front();
    if (StartServerDownload(m_download, head.strUrl)) {
      KW_LOG_FORMAT(u"CGToolbarIconCenter::CheckDownloadQueue", LogLevel::Info, LogTag::GToolbar,
                    u"\tStart download icon.URL[%s]", head.strUrl);
      return;
    }
    PopFront();
    if (m_download.IsRunning()) return;
  }
}

bool CGToolbarIconCenter::SaveIcon(const GToolbarIconDownloadInfo& item, CKwStringW* target) {
  CKwStringW path;
  // This must be the name that IconFileName builds, or FindLocalIcon would not find the saved
  // file. The temporary name ends in ".png.part", which no lookup asks for, so an unchecked file
  // is not shown.
  path.Format(u"%s\\b%um%u_%u.png", GetIconPath(kDownloadFolder), static_cast<UINT>(item.wBtnId),
              static_cast<UINT>(item.wMenuId), item.dwVerId);
  // The file is checked beside the target first: an icon already in place stays until a valid one
  // replaces it.
  const CKwStringW temp = path + u".part";
  if (!m_download.MoveDownloadFile(temp.GetString(), 1)) {
    KW_LOG_FORMAT(u"CGToolbarIconCenter::OnDownloadComplete", LogLevel::Error, LogTag::GToolbar,
                  u"[EXCEPTION] icon file fail save at: %s", path);
    return false;
  }
  if (!IsValidPng(temp)) {
    KW_LOG_TEXT(u"CGToolbarIconCenter::OnDownloadComplete", LogLevel::Error, LogTag::GToolbar,
                u"[EXCEPTION] icon file format incorrect!!");
    FS::DeleteFileW(temp.GetString());
    return false;
  }
  // Replacing is needed because a file of the same button, menu item and version may already be
  // there.
  if (!FS::MoveFileW(temp.GetString(), path.GetString(), KWMOVEFILE_REPLACE_EXISTING)) {
    KW_LOG_FORMAT(u"CGToolbarIconCenter::OnDownloadComplete", LogLevel::Error, LogTag::GToolbar,
                  u"[EXCEPTION] icon file fail save at: %s", path);
    FS::DeleteFileW(temp.GetString());
    return false;
  }
  KW_LOG_FORMAT(u"CGToolbarIconCenter::OnDownloadComplete", LogLevel::Info, LogTag::GToolbar,
                u"icon file save at: %s", path);
  *target = path;
  return true;
}

void CGToolbarIconCenter::OnDownloadComplete(CKwHttpDownload* pDownload, DWORD dwErrCode) {
  if (!pDownload) return;
  m_lists.reset();
  const DWORD status = m_download.GetStatusCode();
  KW_LOG_FORMAT(u"CGToolbarIconCenter::OnDownloadComplete", LogLevel::Info, LogTag::GToolbar,
                u"\tGroup toolbar icon download complete. status=%lu ; errcode=%lu", status, dwErrCode);
  // The code below reads the front item, which an empty deque does not have.
  if (m_queue.empty()) return;
  // The item leaves the queue before the listeners run, so one that asks for icons again neither
  // restarts this item nor loses its own.
  m_queued.erase(QueueKey(m_queue.front()->wBtnId, m_queue.front()->wMenuId, m_queue.front()->dwVerId));
  // The local owner keeps the item alive while the listeners run. Its key had to be erased first,
  // as the move leaves a null pointer at the front.
  const std::unique_ptr<GToolbarIconDownloadInfo> item = std::move(m_queue.front());
  m_queue.pop_front();
  CKwStringW target;
  // The order matters: the file is saved just for status 200, and the listeners hear of it once it
  // is in place. Any other outcome drops the item without a retry; a later CheckIcon can queue it
  // again.
  if (status == 200 && SaveIcon(*item, &target) && item->pData) {
    item->pData->SetStr(u"iconFile", target.GetString());
    const WORD wBtnId = item->wBtnId;
    KW_CALL_EXTENSIONS(u"CGToolbarIconCenter::OnDownloadComplete", u"OnButtonIconUpdated(pDI->wBtnId)",
                       CollectGToolbarIconEvtExtensions, nullptr,
                       [&](IGToolbarIconEvt* ext) { ext->OnButtonIconUpdated(wBtnId); });
  }
  // Runs after the listeners; it returns at once if a request from one of them has already started
  // a transfer.
  CheckDownloadQueue();
}

void CGToolbarIconCenter::OnError(CKwHttpDownload* pDownload, DWORD dwErrCode) {
  // A transfer that failed below HTTP ends here instead of in OnDownloadComplete; without this the
  // item would stay at the head and every later icon would wait behind it.
  if (!pDownload) return;
  m_lists.reset();
  if (m_queue.empty()) return;
  KW_LOG_FORMAT(u"CGToolbarIconCenter::OnError", LogLevel::Error, LogTag::GToolbar,
                u"[EXCEPTION] Group toolbar icon download failed. errcode=%lu", dwErrCode);
  // No listener runs on this path, so the item can be destroyed right away.
  PopFront();
  CheckDownloadQueue();
}
