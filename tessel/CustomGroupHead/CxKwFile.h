// The imaging kit's file over the platform's file system, so that the kit decodes and encodes
// through keyed paths ("GlobalSysTemp:...") as well as plain ones.
#pragma once

#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/KwString.h"

class CxKwFile : public CxFile {
 public:
  // Opens path with flags (an open-mode word of FS::CreateFileW) when it is not empty.
  CxKwFile(const char16_t* path, DWORD flags);
  ~CxKwFile() override;
  CxKwFile(const CxKwFile&) = delete;
  CxKwFile& operator=(const CxKwFile&) = delete;

  // A path without a path key is opened under "OSRoot:". false when already open or not opened.
  bool Open(const char16_t* path, DWORD flags);
  bool IsOpen() const { return static_cast<bool>(m_spFile); }

  bool Close() override;
  // Items read; a partly read item makes the whole read count as nothing.
  size_t Read(void* buffer, size_t size, size_t count) override;
  // Bytes written (not items), 0 on failure.
  size_t Write(const void* buffer, size_t size, size_t count) override;
  bool Seek(long offset, int origin) override;
  long Tell() override;
  long Size() override;
  bool Flush() override { return false; }
  bool Eof() override { return false; }
  long Error() override { return 0; }
  bool PutC(unsigned char c) override;
  long GetC() override;

 private:
  kw::ComPtr<IKwFile> m_spFile;
  CKwStringW m_strPath;
};
