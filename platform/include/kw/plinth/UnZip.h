// Zip extraction of the base library.
//
//   CUnZipFile::UnZipFile(u"/root/GlobalSys/Misc/GMF/2052.dat", u"/root/GlobalSys/Temp/gm/2052");
//
// Both arguments are plain file-system paths (FS::ConvertToPureFile). Every entry is written into
// the folder (made when missing), replacing files already there. The whole archive is checked
// before anything is written, and refused as a whole when an entry's name is absolute, carries a
// drive letter or any ":", has a ".." component or a control character, or the entry is a link or
// any other non-regular file; when it holds more than kMaxEntries entries (the count its end record
// states is checked before the directory is read); or when its entries add
// up to more than kMaxTotalBytes. Files are created 0600 and folders 0700 without following links.
// A damaged or truncated archive fails; files written before the damage was met stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kw/com/Types.h"

class CUnZipFile {
 public:
  static constexpr uint64_t kMaxTotalBytes = uint64_t{64} << 20;
  static constexpr size_t kMaxEntries = 4096;

  // TRUE when every entry was written.
  static BOOL UnZipFile(LPCWSTR zipFile, LPCWSTR folder);
  // The largest entry count the end records of the archive (a plain file-system path) state, read
  // from its tail without reading the directory; 0 when it has none or cannot be read.
  static uint64_t StatedEntryCount(LPCWSTR zipFile);
  // Why the last call on this thread failed (empty after a success): for tests and logs.
  static std::string LastError();
};
