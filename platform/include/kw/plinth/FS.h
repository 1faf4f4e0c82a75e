// Files and path keys of the base library.
//
// A path is a path key followed by a relative remainder: "GlobalSysTemp:\gm\2052\index.html". Keys
// match without regard to ASCII case; "\" and "/" both separate the remainder's components, and
// empty and "." components are skipped. Everything lives under one private root (mode 0700):
// $TESSEL_HOME when it is set, otherwise a fresh temporary folder made on first use and removed
// again by kw::ResetPlatform() and at exit. Read-only keys resolve under the resources folder.
//
//   key               folder                                   access
//   GlobalSysTemp:    <root>/GlobalSys/Temp                    read-write
//   GlobalSysMisc:    <root>/GlobalSys/Misc                    read-write
//   UserDataRoot:     <root>/UserData                          read-write
//   UserDataImage:    <root>/UserData/Image                    read-write
//   UserDataMisc:     <root>/UserData/Misc                     read-write
//   UserSysMisc:      <root>/UserSys/Misc                      read-write
//   platformduml:     <resources>/duml                         read-only
//   platformres:      <resources>/res                          read-only
//   platformlocale:   <built>/locale                           read-only (the build's own resources,
//                     holding the default home-page package; <resources>/locale when a test
//                     moved the resources folder)
//   sysduml:          <resources>/sysduml                      read-only
//   sysres:           <resources>/sysres                       read-only
//   OSRoot:           a plain absolute path ("OSRoot:" + ConvertToPureFile(x) names x again); it
//                     resolves only inside the private root (read-write) or the resources folder
//                     (read-only), "\" or "/" separated
//
// A remainder does not resolve when it holds a ".." component, a ":" (a drive, a stream or another
// key), a NUL, a lone UTF-16 surrogate, or when it is absolute (begins with "/" or "\\"; for "OSRoot:" it must be absolute).
// Below the key's folder no symbolic link is followed: a link is neither read, written, listed nor
// entered. Writers create missing folders (mode 0700) and files (mode 0600). A file written through
// these calls gets the platform clock's UTC time (Clock.h) as its last write time, so that ages
// compare with the regulated time; a copy keeps its source's time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

struct tagKwFileStatus {
  INT64 llSize = 0;         // bytes; 0 for a folder
  INT64 tmLastWrite = 0;    // last write, UTC seconds since 1970: compare with the regulated time as is
  FILETIME ftLastWrite;     // the same instant as a file time
  BOOL bDirectory = FALSE;
};
using KwFileStatus = tagKwFileStatus;

// An open file. Positions and sizes are 64-bit byte counts.
struct IKwFile : IUnknown {
  KW_INTERFACE(IUnknown, "{230D0090-8F78-493F-B8B5-0144313F3246}");  // stand-in id
  // Reads at most the buffer's current length from the current position into the buffer's own bytes
  // (from its start; the length is left as it was) and reports how many bytes came.
  virtual HRESULT Read(IKwBuffer* buffer, DWORD* bytesRead) = 0;
  // Writes the whole buffer at the current position; bytesWritten may be null.
  virtual HRESULT Write(IKwBuffer* buffer, DWORD* bytesWritten) = 0;
  // origin: 0 from the start, 1 from the current position, 2 from the end. *result is left as it was
  // (callers set it to 0) on success and set to a non-zero error number on failure.
  virtual HRESULT Seek(INT64 offset, DWORD origin, DWORD* result) = 0;
  virtual HRESULT Tell(INT64* position) = 0;
  virtual HRESULT GetSize(INT64* size) = 0;
  // Closes early; the last Release closes too. Every call after Close fails with E_HANDLE.
  virtual HRESULT Close() = 0;
};

// The entries of one folder, taken when the enumerator is made, in name order. Only files and
// folders are listed (no links, no devices).
struct IKwFileEnum : IUnknown {
  KW_INTERFACE(IUnknown, "{87FDFC8B-AF17-47DE-8548-C70CEFA4CB54}");  // stand-in id
  // S_OK with the next entry's name (a new BSTR) and folder flag; S_FALSE, outs untouched, at the end.
  virtual HRESULT Next(BSTR* name, BOOL* isFolder) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT GetCount(long* count) = 0;
};

// Open-mode words of FS::CreateFileW. The access is one of the first three values; the others are
// flags. Any other bit is refused.
constexpr DWORD KWFILE_READ = 0x0000;          // read an existing file
constexpr DWORD KWFILE_WRITE = 0x0001;         // write
constexpr DWORD KWFILE_READWRITE = 0x0002;     // read and write
constexpr DWORD KWFILE_CREATE_ALWAYS = 0x1000; // create the file, or empty an existing one (needs write access)
constexpr DWORD KWFILE_SHARE_READ = 0x8000;    // others may read meanwhile; no effect here

// Flags of FS::MoveFileW.
constexpr DWORD KWMOVEFILE_REPLACE_EXISTING = 0x0001;  // without it an existing target makes the move fail

namespace FS {

// TRUE when the path names an existing file (not a folder, not a link).
BOOL IsFileExist(LPCWSTR path);
// TRUE when the path begins with a known path key.
BOOL IsFileSystemFile(LPCWSTR path);
// Status of a file or folder; FALSE, status untouched, when it does not exist or does not resolve.
BOOL GetStatus(LPCWSTR path, tagKwFileStatus& status);
BOOL DeleteFileW(LPCWSTR path);
// An enumerator of the folder's entries; FALSE and *out null when the folder does not exist.
BOOL EnumDirectory(LPCWSTR folder, IKwFileEnum** out);
// The copy goes through a temporary file beside the target, so a failed copy leaves an existing
// target as it was. Missing target folders are created.
BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists);
// Moves a file (flags: KWMOVEFILE_*); missing target folders are created.
BOOL MoveFileW(LPCWSTR source, LPCWSTR target, DWORD flags);
// A move that never replaces an existing target.
BOOL RenameFile(LPCWSTR source, LPCWSTR target);
// Renames a folder (not a link) with everything in it; FALSE when the target exists. Missing target
// parents are created.
BOOL RenameDirectory(LPCWSTR source, LPCWSTR target);
// S_OK with the open file; E_INVALIDARG for a bad mode word or a path that does not resolve,
// E_ACCESSDENIED for a write to a read-only key, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the
// file is missing, E_FAIL otherwise. *out is null on failure. Opening for writing refuses with
// E_ACCESSDENIED a file that has more than one link (another name may lie outside the root). With
// KWFILE_CREATE_ALWAYS the writes go to a new file that replaces the old one when it is closed.
HRESULT CreateFileW(LPCWSTR path, DWORD flags, IKwFile** out);
// Removes a folder and everything in it, however deep (links are removed, never followed). The key's own folder
// (an empty remainder) is not removed.
BOOL DeleteDirectory(LPCWSTR folder);
// The plain file-system path of a keyed path; the path unchanged when it does not resolve.
CKwStringW ConvertToPureFile(LPCWSTR path);
// Splits a keyed path into its key (with the colon, as written) and its remainder; FALSE, key empty
// and remainder = path, when the path has no known key.
BOOL SplitQNC(LPCWSTR path, CKwStringW& key, CKwStringW& remainder);
// key + remainder.
CKwStringW CombineQNC(LPCWSTR key, LPCWSTR remainder);

}  // namespace FS

namespace Util::FS {

// folder + "\" + name (no separator doubled; an empty side gives the other).
CKwStringW CombinePath(LPCWSTR folder, LPCWSTR name);
// MD5 over the file's bytes into digest; the digest's byte count (16), or 0 with digest emptied when
// the file cannot be read.
DWORD GetFileHash(LPCWSTR path, CKwBuffer& digest);
CKwBuffer GetFileHash(LPCWSTR path);

}  // namespace Util::FS

namespace kw {

enum class PathUse { Read, Write };

// The file-system path (UTF-8) of a keyed path; false when it does not resolve, or when use is Write
// and the key is read-only.
bool ResolvePath(std::u16string_view path, std::string* native, PathUse use = PathUse::Read);

// Whole-file helpers for the stand-in pieces (downloads, archives, tests).
// Reads the file; false when it is missing, not a plain file, or larger than maxBytes.
bool ReadFileBytes(std::u16string_view path, std::string* bytes, size_t maxBytes = size_t{64} << 20);
// Replaces the file with bytes through a temporary file and a rename; creates missing folders.
bool WriteFileBytes(std::u16string_view path, std::string_view bytes);

// A file written in pieces: the bytes go to a temporary file beside path, which replaces path whole
// on Commit. Dropped without a Commit, it leaves path as it was. Missing folders are created.
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Checks that path may be written; the folder and the temporary file are made by the first
  // Write or Commit, so a writer that gets nothing and is dropped touches no file.
  // A fresh target (a private temporary name nobody else uses) is written in place when no file
  // has that name yet, without a temporary file beside it.
  bool Open(std::u16string_view path, bool freshTarget = false);
  // false once any write failed (a full disk, say); later writes fail too.
  bool Write(std::string_view bytes);
  bool Commit();
  // Whether the temporary file was made.
  bool Started() const { return m_started; }

 private:
  bool Start();
  void Drop();
  int m_dir = -1;                        // the folder's descriptor, owned by m_folder
  std::shared_ptr<const void> m_folder;  // keeps the folder open while the file is written
  int m_fd = -1;
  bool m_failed = false;
  bool m_started = false;
  bool m_fresh = false;
  std::u16string m_path;
  std::string m_temp;
  std::string m_name;
};

// The private root in use (made on first call) and the resources folder.
std::string FileRoot();
// The private temporary root the platform made and will remove, or "" (TESSEL_HOME in use, or no
// root made yet). A fixed buffer, so that a signal handler may read it.
const char* OwnedRoot();
std::string ResourceRoot();
// The folder "platformlocale:" lives in (its "locale" subfolder).
std::string LocaleResourceRoot();
// The files directly in <resources>/<subfolder> whose name ends with extension, sorted by name.
std::vector<std::string> ResourceFiles(const std::string& subfolder, const std::string& extension);
// Tests: use root (made when missing) instead of the default; an empty text goes back to the default.
// ResetPlatform() also goes back to the default.
void SetFileRoot(const std::string& root);
void SetResourceRoot(const std::string& root);
// Tests: "platformlocale:" resolves under root + "/locale" until ResetPlatform().
void SetLocaleResourceRoot(const std::string& root);

namespace test {
// Sets a file's last write time (UTC seconds) without following a link.
bool SetMTime(std::u16string_view path, INT64 unixSeconds);
}  // namespace test

}  // namespace kw
