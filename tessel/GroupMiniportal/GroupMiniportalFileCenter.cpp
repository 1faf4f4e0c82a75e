/*
 * Keeps a local copy of a web page up to date and hands out its path. UpdateMiniportalFile asks
 * the server with the stored hash, and OnDownloadComplete later checks the reply, unpacks it and
 * tells the extensions to refresh. GetValidWebFilePath works on demand instead: it takes the page
 * already unpacked, then the downloaded package, then the default one. Both ways meet in
 * UnzipPackage, which swaps a finished folder into place. The state they share lies outside the
 * object, in the package file, the page folder and the hash in user storage, where "0" means that
 * no downloaded package counts.
 */
#include "GroupMiniportal/GroupMiniportalFileCenter.h"

#include "Frame/BundleString.h"
#include "Frame/CollectExtensions.h"
#include "Frame/KwLog.h"
#include "Frame/LogMask.h"
#include "Frame/PlatformServices.h"
#include "GroupMiniportal/MiniportalLog.h"
#include "Frame/PathKeys.h"
#include "Frame/PerfScope.h"
#include "Frame/PlatformCore.h"
#include "Frame/ServerAddress.h"
#include "Frame/ZipListing.h"
#include "Include/IGroupMiniportalEvt.h"
#include "kw/basalt/Contact.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/plinth/UnZip.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/services/KwUserStorage.h"

namespace {

using kw::ComPtr;

// Stands for "no downloaded package" on every path: GetStoredHash starts from it,
// GetValidWebFilePath skips the downloaded package on it, and OnDownloadComplete refuses it as a
// new hash.
constexpr LPCWSTR kNoHash = u"0";
constexpr LPCWSTR kHashNode = u"Tessel";

// Puts the locale number in place of $LANG$ as decimal text: with locale 2052, "RegGMHash_$LANG$"
// becomes "RegGMHash_2052". Hash, downloaded package and folders all use it, so each language has
// its own set.
CKwStringW FillLang(LPCWSTR templ) {
  CFmtString fmt;
  fmt.PropertyDWord(u"LANG", NLS::GetLCID(), u"%lu");
  return fmt.DoFormat(templ);
}

// The key carries the language because the downloaded package does too; one shared key would test
// one language's file against another's hash.
CKwStringW HashKey() { return FillLang(u"RegGMHash_$LANG$"); }

// Where a package is unpacked before it replaces the page folder.
CKwStringW StagingFolder() { return FillLang((PathKeyGlobalSysTemp() + u"\\gm\\$LANG$.new").GetString()); }

// Gives null both without the storage service and when the node can't be opened, so the caller
// must test the result before using it.
ComPtr<IKwStorageNode> OpenHashNode() {
  ComPtr<IKwUserStorage> storage = GetService<IKwUserStorage>();
  if (!storage) return nullptr;
  ComPtr<IKwStorageNode> node;
  if (FAILED(storage->OpenNode(kHashNode, 0, 1, node.put()))) return nullptr;
  return node;
}

}  // namespace

CGroupMiniportalFileCenter::CGroupMiniportalFileCenter() {
  m_download.SetUIInterface(this);
  // A page left behind by an earlier run is never served: the first request unpacks afresh.
  FS::DeleteDirectory(GetMiniportalFilePath(kPageFolder));
  // An unpack cut short by the end of an earlier run can leave a half-filled staging folder
  // behind.
  FS::DeleteDirectory(StagingFolder());
}

CGroupMiniportalFileCenter::~CGroupMiniportalFileCenter() {
  // The download stops before the folders go, since a completion after that would unpack into them
  // again.
  m_download.CancelDownload();
  FS::DeleteDirectory(GetMiniportalFilePath(kPageFolder));
  FS::DeleteDirectory(StagingFolder());
}

// The page file must stay "index.html" directly inside the page folder: UnzipPackage looks for
// that name in staging, and its rename is what makes the page path exist. Staging differs from the
// page folder only by ".new", so both sit in the same parent.
CKwStringW CGroupMiniportalFileCenter::GetMiniportalFilePath(int kind) {
  switch (kind) {
    case kDefaultPackage:
      return PathKeyPlatformLocale() + u"\\DGM.dat";
    case kDownloadedPackage:
      return FillLang((PathKeyGlobalSysMisc() + u"\\GMF\\$LANG$.dat").GetString());
    case kPageFile:
      return FillLang((PathKeyGlobalSysTemp() + u"\\gm\\$LANG$\\index.html").GetString());
    case kPageFolder:
      return FillLang((PathKeyGlobalSysTemp() + u"\\gm\\$LANG$").GetString());
    default:
      return CKwStringW();
  }
}

// Compares the file's digest as base 16 text, ignoring case. A missing file and a digest that
// can't be computed both count as a mismatch.
BOOL CGroupMiniportalFileCenter::ValidateFileHash(const CKwStringW& path, const CKwStringW& hash) {
  CPerfRecordScope scope(KW_LOG_FILE, __LINE__, 1, u"CGroupMiniportalFileCenter::ValidateFileHash",
                         u"*.CGroupMiniportalFileCenter::ValidateFileHash");
  if (!FS::IsFileExist(path)) return FALSE;
  CKwBuffer digest;
  if (Util::FS::GetFileHash(path, digest) == 0) return FALSE;
  return Util::Encode::Encode16(digest).CompareNoCase(hash.GetString()) == 0 ? TRUE : FALSE;
}

BOOL CGroupMiniportalFileCenter::GetStoredHash(CKwStringW& hash) {
  CPerfRecordScope scope(KW_LOG_FILE, __LINE__, 1, u"CGroupMiniportalFileCenter::GetStoredHash",
                         u"*.CGroupMiniportalFileCenter::GetStoredHash");
  // Set before anything can fail, because the callers here ignore the return value and rely on the
  // text alone.
  hash = kNoHash;
  ComPtr<IKwUserStorage> storage = GetService<IKwUserStorage>();
  if (!storage) return FALSE;
  ComPtr<IKwStorageNode> node;
  if (SUCCEEDED(storage->OpenNode(kHashNode, 0, 1, node.put())) && node) {
    // An empty stored value is treated like a missing one and leaves "0" in place.
    CKwBSTR value;
    if (SUCCEEDED(node->GetStr(HashKey(), value.put())) && !value.View().empty()) hash = value.View();
  }
  return TRUE;
}

// Also the way to forget a package: callers save "0" instead of removing the key. A missing
// storage service gives FALSE without a log entry.
BOOL CGroupMiniportalFileCenter::SaveHash2Storage(const CKwStringW& hash) {
  ComPtr<IKwUserStorage> storage = GetService<IKwUserStorage>();
  if (!storage) return FALSE;
  ComPtr<IKwStorageNode> node = OpenHashNode();
  if (node && SUCCEEDED(node->SetStr(HashKey(), hash))) {
    MINIPORT_LOG_INFO(u"CGroupMiniportalFileCenter::SaveHash2Storage", u"success to save hash: %s to storage!", hash);
    return TRUE;
  }
  MINIPORT_LOG_ERROR(u"CGroupMiniportalFileCenter::SaveHash2Storage", u"fail to save hash: %s to storage!", hash);
  return FALSE;
}

// Runs every check that can refuse a package before it touches the page folder. A null hash skips
// the hash test and is used for the default package, which has no stored hash. NoPage is kept
// apart from Failed so that callers can log a package that unpacked but lacks its page.
CGroupMiniportalFileCenter::Unpacked CGroupMiniportalFileCenter::UnzipPackage(int kind, const CKwStringW* hash) {
  const CKwStringW source = GetMiniportalFilePath(kind);
  if (hash && !ValidateFileHash(source, *hash)) return Unpacked::Failed;
  const CKwStringW staging = StagingFolder();
  const CKwStringW target = GetMiniportalFilePath(kPageFolder);
  // The listing is checked here, whatever the platform's unzip checks: nothing of a package with an
  // entry that could leave the folder, a link or too much data is written.
  const CKwStringW plainSource = FS::ConvertToPureFile(source);
  if (!IsZipListingSafe(plainSource, kMaxPackageBytes)) return Unpacked::Failed;
  // Files left in staging would mix with the new ones, and an old "index.html" could pass the test
  // below for a package that has none.
  FS::DeleteDirectory(staging);
  if (!Unzipper()(plainSource, FS::ConvertToPureFile(staging))) {
    FS::DeleteDirectory(staging);
    return Unpacked::Failed;
  }
  if (!FS::IsFileExist(Util::FS::CombinePath(staging, u"index.html"))) {
    FS::DeleteDirectory(staging);
    return Unpacked::NoPage;
  }
  // The old page goes only now that the staged folder is known to hold one; its name has to be
  // free for the rename.
  FS::DeleteDirectory(target);
  if (!FS::RenameDirectory(staging, target)) {
    FS::DeleteDirectory(staging);
    return Unpacked::Failed;
  }
  return Unpacked::Done;
}

// Returns a reference to one static pointer, so assigning through it changes the unzip for every
// center in the process, not for one object.
CGroupMiniportalFileCenter::UnzipFn& CGroupMiniportalFileCenter::Unzipper() {
  static UnzipFn unzip = &CUnZipFile::UnZipFile;
  return unzip;
}

// With nothing stored the hash is "0", and the downloaded package then fails its hash test. Unlike
// GetValidWebFilePath, a failure here leaves the stored hash as it is and doesn't turn to the
// default package.
BOOL CGroupMiniportalFileCenter::UnzipMiniportalFile(BOOL bDefault) {
  CPerfRecordScope scope(KW_LOG_FILE, __LINE__, 1, u"CGroupMiniportalFileCenter::UnzipMiniportalFile",
                         u"*.CGroupMiniportalFileCenter::UnzipMiniportalFile");
  if (bDefault) return UnzipPackage(kDefaultPackage, nullptr) == Unpacked::Done ? TRUE : FALSE;
  CKwStringW stored;
  GetStoredHash(stored);
  return UnzipPackage(kDownloadedPackage, &stored) == Unpacked::Done ? TRUE : FALSE;
}

BOOL CGroupMiniportalFileCenter::GetValidWebFilePath(CKwStringW& path) {
  static constexpr LPCWSTR kFunction = u"CGroupMiniportalFileCenter::GetValidWebFilePath";
  const CKwStringW page = GetMiniportalFilePath(kPageFile);
  // A page that is already there is returned without another hash test. The constructor removed
  // any older one, so it was unpacked during this run.
  if (FS::IsFileExist(page)) {
    path = page;
    return TRUE;
  }
  CKwStringW stored;
  GetStoredHash(stored);
  if (stored != kNoHash) {
    MINIPORT_LOG_INFO(kFunction, u"GetValidWebFilePath - unzip download file");
    Unpacked result;
    {
      CPerfRecordScope scope(KW_LOG_FILE, __LINE__, 1, u"CGroupMiniportalFileCenter::UnzipMiniportalFile",
                             u"*.CGroupMiniportalFileCenter::UnzipMiniportalFile");
      result = UnzipPackage(kDownloadedPackage, &stored);
    }
    if (result == Unpacked::Done && FS::IsFileExist(page)) {
      path = page;
      return TRUE;
    }
    if (result != Unpacked::Failed) MINIPORT_LOG_ERROR(kFunction, u"GetValidWebFilePath - no index.html file!");
    // Forgetting the hash keeps later calls from trying the same package again and makes the next
    // update request ask with "0".
    SaveHash2Storage(kNoHash);
  }
  MINIPORT_LOG_INFO(kFunction, u"GetValidWebFilePath - unzip default file");
  Unpacked result;
  {
    CPerfRecordScope scope(KW_LOG_FILE, __LINE__, 1, u"CGroupMiniportalFileCenter::UnzipMiniportalFile",
                           u"*.CGroupMiniportalFileCenter::UnzipMiniportalFile");
    result = UnzipPackage(kDefaultPackage, nullptr);
  }
  if (result == Unpacked::Done && FS::IsFileExist(page)) {
    path = page;
    return TRUE;
  }
  if (result != Unpacked::Failed) MINIPORT_LOG_ERROR(kFunction, u"GetValidWebFilePath - no index.html file!");
  MINIPORT_LOG_ERROR(kFunction, u"GetValidWebFilePath - [fatal exception!]can't success unzip miniportal, even default.");
  KW_LOG_TEXT(kFunction, LogLevel::Error, LogTag::Assert,
              u"[fatal exception!]can't unzip miniportal, even default. check file: default_group_miniportal.dat");
  return FALSE;
}

int CGroupMiniportalFileCenter::UpdateMiniportalFile() {
  static constexpr LPCWSTR kFunction = u"CGroupMiniportalFileCenter::UpdateMiniportalFile";
  CKwStringW stored;
  GetStoredHash(stored);
  MINIPORT_LOG_INFO(kFunction, u"stored hash value: %s", stored);
  const CKwStringW package = GetMiniportalFilePath(kDownloadedPackage);
  // The hash sent tells the server which package is already here, so it may go out only while the
  // file still matches it. Otherwise the file is deleted and "0" is sent, as if nothing had been
  // downloaded.
  if (!ValidateFileHash(package, stored)) {
    MINIPORT_LOG_ERROR(kFunction, u"ValidateFileHash: not equal!");
    FS::DeleteFileW(package);
    stored = kNoHash;
    SaveHash2Storage(kNoHash);
  }
  const CKwStringW sign = Util::Misc::Get32ByteValueAddedSign();
  CFmtString fmt;
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin(), u"%lu");
  fmt.PropertyStr(u"KEY", sign);
  fmt.PropertyDWord(u"LANG", NLS::GetLCID(), u"%lu");
  fmt.PropertyStr(u"HASH", stored);
  fmt.PropertyDWord(u"VER", MiniportalClientVersion(), u"%lu");
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"IDS_DOWNLOAD_GROUPMINIPORT_URL"));
  // The address contains the sign as KEY, so only a masked copy goes to the log.
  MINIPORT_LOG_INFO(kFunction, u"start download file: %s", MaskSecretsForLog(url));
  return StartServerDownload(m_download, url, nullptr, AddressCarries::Sign);
}

void CGroupMiniportalFileCenter::OnDownloadComplete(CKwHttpDownload* download, DWORD errorCode) {
  static constexpr LPCWSTR kFunction = u"CGroupMiniportalFileCenter::OnDownloadComplete";
  if (!download) return;
  MINIPORT_LOG_INFO(kFunction, u"CGroupMiniportalFileCenter::OnDownloadComplete");
  const DWORD status = download->GetStatusCode();
  // Status 304 means "not modified": package, stored hash and page all stay as they are.
  if (status == 304) {
    MINIPORT_LOG_INFO(kFunction, u"No new miniportal file needs update.");
    return;
  }
  if (status != 200) {
    MINIPORT_LOG_ERROR(kFunction, u"Donwload miniportal file failed! status=%lu ; error code=%lu", status, errorCode);
    return;
  }
  CKwStringW newHash;
  download->QueryInfo(u"ETag", newHash, 1);
  CKwStringW stored;
  GetStoredHash(stored);
  MINIPORT_LOG_INFO(kFunction, u"new update  file, new hash : %s\t stored hash: %s", newHash, stored);
  // An empty or "0" tag can't vouch for a file, and a tag equal to the stored hash brings nothing
  // new.
  if (newHash.IsEmpty() || newHash == kNoHash || newHash.CompareNoCase(stored.GetString()) == 0) return;

  CKwStringW file;
  download->GetDownloadedFilePath(file);
  // Tested before the move, so a damaged download never overwrites the package in use.
  if (!ValidateFileHash(file, newHash)) {
    MINIPORT_LOG_ERROR(kFunction, u"ValidateFileHash: new file hash != new hash!");
    return;
  }
  const CKwStringW package = GetMiniportalFilePath(kDownloadedPackage);
  if (!download->MoveDownloadFile(package, TRUE)) {
    MINIPORT_LOG_ERROR(kFunction, u"fail to move download file to: %s", package);
    return;
  }
  MINIPORT_LOG_INFO(kFunction, u"success move download file to: %s", package);

  // The new hash is kept only once its page is in place; until then the old page serves.
  Unpacked result;
  {
    CPerfRecordScope scope(KW_LOG_FILE, __LINE__, 1, u"CGroupMiniportalFileCenter::UnzipMiniportalFile",
                           u"*.CGroupMiniportalFileCenter::UnzipMiniportalFile");
    // Takes the new hash directly, as storage still holds the old one. If the run ends between the
    // move and the save, the next UpdateMiniportalFile finds that file and hash differ and starts
    // over from "0".
    result = UnzipPackage(kDownloadedPackage, &newHash);
  }
  if (result == Unpacked::Done && FS::IsFileExist(GetMiniportalFilePath(kPageFile))) {
    SaveHash2Storage(newHash);
    // Group 0 and no extra data, as a new page concerns every group; the push in
    // CGroupMiniportalMgr names a single one.
    KW_CALL_EXTENSIONS(kFunction, u"OnRefreshWebEvt(0, 0, 0)", CollectMiniportalEvtExtensions, nullptr,
                       [](IGroupMiniportalEvt* ext) { ext->OnRefreshWebEvt(0, 0, nullptr); });
    return;
  }
  MINIPORT_LOG_ERROR(kFunction, u"Unzip failed or no index.html file!");
  // The package file has already been replaced, so the old hash no longer describes it and can't
  // be kept.
  SaveHash2Storage(kNoHash);
}

// Only logs: package, stored hash and page are left alone, so the current page goes on being
// served.
void CGroupMiniportalFileCenter::OnError(CKwHttpDownload*, DWORD) {
  MINIPORT_LOG_ERROR(u"CGroupMiniportalFileCenter::OnError", u"Download miniportal file error!");
}
