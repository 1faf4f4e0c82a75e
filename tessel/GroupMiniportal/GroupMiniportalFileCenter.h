// CGroupMiniportalFileCenter: the group home-page package. It asks the server for a newer package
// (the stored hash goes with the request), keeps a downloaded package only when its hash equals the
// reply's "ETag", stores that hash per account, and unpacks the valid package (or else the default
// one installed with the client) into the page folder. A member of the home-page manager.
//
// Paths by kind: 0 the default package, 1 the downloaded package, 2 the page file, 3 the page
// folder; any other kind gives an empty text.
//
// A package is always unpacked into a new staging folder first and takes the page folder's place
// only when it holds "index.html", so a bad package never mixes with the page being served. The
// page folder is removed when the center is made and when it goes, so every run unpacks afresh.
// The center checks a package's listing itself (names, links, total size) before it is unpacked.
#pragma once

#include <cstdint>

#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/KwString.h"

class CGroupMiniportalFileCenter : public CKwHttpDownloadSink {
 public:
  enum PathKind { kDefaultPackage = 0, kDownloadedPackage = 1, kPageFile = 2, kPageFolder = 3 };
  // The most a package's entries may add up to once unpacked.
  static constexpr uint64_t kMaxPackageBytes = uint64_t{64} << 20;

  CGroupMiniportalFileCenter();
  ~CGroupMiniportalFileCenter() override;
  CGroupMiniportalFileCenter(const CGroupMiniportalFileCenter&) = delete;
  CGroupMiniportalFileCenter& operator=(const CGroupMiniportalFileCenter&) = delete;

  // Starts the package check; non-zero when the download started.
  int UpdateMiniportalFile();
  // The page file to show, unpacking first when there is none yet. FALSE when neither package
  // gives a page.
  BOOL GetValidWebFilePath(CKwStringW& path);

  void OnDownloadComplete(CKwHttpDownload* download, DWORD errorCode) override;
  void OnError(CKwHttpDownload* download, DWORD errorCode) override;

  static CKwStringW GetMiniportalFilePath(int kind);
  static BOOL ValidateFileHash(const CKwStringW& path, const CKwStringW& hash);
  static BOOL SaveHash2Storage(const CKwStringW& hash);
  // "0" when nothing (or nothing readable) is stored. FALSE without the storage service.
  static BOOL GetStoredHash(CKwStringW& hash);
  // Unpacks the default package, or the downloaded one when it matches the stored hash; TRUE when
  // the page folder now holds the package's page.
  BOOL UnzipMiniportalFile(BOOL bDefault);

  // The platform's unzip (CUnZipFile::UnZipFile) the center hands a checked package to; tests
  // replace it with one that checks nothing of its own.
  using UnzipFn = BOOL (*)(LPCWSTR zipFile, LPCWSTR folder);
  static UnzipFn& Unzipper();

 private:
  enum class Unpacked { Failed, NoPage, Done };
  // Unpacks the package of kind into the staging folder and swaps it in when it holds the page. A
  // downloaded package must first match hash.
  Unpacked UnzipPackage(int kind, const CKwStringW* hash);

  CKwHttpDownload m_download;
};
