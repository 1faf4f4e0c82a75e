/*
 * Carries the imaging kit's file calls over to an IKwFile of the platform. Reads and writes pass
 * through a temporary IKwBuffer, since the platform's file takes buffer objects and the kit passes
 * raw memory. m_spFile is set only after a successful open and is emptied by Close, so it alone
 * tells whether the object is usable. On a closed object the calls answer with their failure
 * values and do not touch a file.
 */
#include "CustomGroupHead/CxKwFile.h"

#include <cstring>
#include <limits>

#include "Frame/KwLog.h"
#include "Frame/PathKeys.h"
#include "Frame/PerfScope.h"
#include "kw/plinth/KwData.h"

namespace {

CKwStringW RecordName(const char16_t* prefix, const CKwStringW& path) {
  return CKwStringW(prefix) + WrapInAngleBrackets(path);
}

}  // namespace

// A constructor cannot report a failed open, so callers have to ask IsOpen before using the
// object. A null or empty path leaves it closed.
CxKwFile::CxKwFile(const char16_t* path, DWORD flags) {
  const CKwStringW text(path ? path : u"");
  CPerfRecordScope perf(KW_LOG_FILE, __LINE__, 2, u"CxKwFile::CxKwFile", RecordName(u"*.FS-KwFileInit", text));
  if (!text.IsEmpty()) Open(text, flags);
}

CxKwFile::~CxKwFile() { Close(); }

bool CxKwFile::Open(const char16_t* path, DWORD flags) {
  if (m_spFile) return false;
  // Kept even when the open fails, because the log line below and the performance records name the
  // file by it.
  m_strPath = path ? path : u"";
  const CKwStringW target = FS::IsFileSystemFile(m_strPath) ? m_strPath : PathKeyOSRoot() + m_strPath;
  kw::ComPtr<IKwFile> file;
  if (SUCCEEDED(FS::CreateFileW(target, flags, file.put())) && file) {
    m_spFile = file;
    return true;
  }
  KW_LOG_FORMAT(u"CxKwFile::Open", 2, u"Assert", u"里个文件打不开： %s flag=%08X", m_strPath, flags);
  return false;
}

// May be called repeatedly, and the destructor relies on that. Afterwards Open accepts a new path.
bool CxKwFile::Close() {
  if (m_spFile) m_spFile->Close();
  m_spFile = nullptr;
  m_strPath = u"";
  return true;
}

size_t CxKwFile::Read(void* buffer, size_t size, size_t count) {
  CPerfRecordScope perf(KW_LOG_FILE, __LINE__, 1, u"CxKwFile::Read", RecordName(u"*.FS-xFileRead", m_strPath));
  if (!m_spFile || !buffer || size == 0 || count == 0) return 0;
  // Guards the product against DWORD overflow. With size 4 and count 0x40000000 the limit is
  // 0x3FFFFFFF, so the read is refused; the product would otherwise be cut to 0.
  if (count > std::numeric_limits<DWORD>::max() / size) return 0;
  const DWORD wanted = static_cast<DWORD>(size * count);
  kw::ComPtr<IKwBuffer> bytes;
  if (!Util::Data::CreateKwBuffer(bytes.put()) || FAILED(bytes->SetData(nullptr, wanted))) return 0;
  DWORD got = 0;
  if (FAILED(m_spFile->Read(bytes.get(), &got))) return 0;
  // The caller's memory holds only wanted bytes, so the copy must never be longer.
  if (got > wanted) got = wanted;
  BYTE* data = nullptr;
  if (got && SUCCEEDED(bytes->GetData(&data)) && data) std::memcpy(buffer, data, got);
  // With size 4 and count 3, 12 bytes give 3 items, but 10 bytes give 0, although those 10 were
  // already copied to the buffer.
  return got % size == 0 ? got / size : 0;
}

size_t CxKwFile::Write(const void* buffer, size_t size, size_t count) {
  CPerfRecordScope perf(KW_LOG_FILE, __LINE__, 1, u"CxKwFile::Write", RecordName(u"*.FS-xFileWrite", m_strPath));
  if (!m_spFile || !buffer || size == 0 || count == 0) return 0;
  if (count > std::numeric_limits<DWORD>::max() / size) return 0;
  const DWORD length = static_cast<DWORD>(size * count);
  kw::ComPtr<IKwBuffer> bytes;
  if (!Util::Data::CreateKwBuffer(bytes.put()) ||
      FAILED(bytes->SetData(static_cast<const BYTE*>(buffer), length)))
    return 0;
  // All or nothing, in bytes: size 4 and count 3 give 12. PutC can compare with 1 only because it
  // writes a single one-byte item.
  return SUCCEEDED(m_spFile->Write(bytes.get(), nullptr)) ? length : 0;
}

bool CxKwFile::Seek(long offset, int origin) {
  CPerfRecordScope perf(KW_LOG_FILE, __LINE__, 1, u"CxKwFile::Seek", RecordName(u"*.FS-xFileSeek", m_strPath));
  if (!m_spFile) return false;
  DWORD result = 0;
  m_spFile->Seek(offset, static_cast<DWORD>(origin), &result);
  return result == 0;
}

long CxKwFile::Tell() {
  CPerfRecordScope perf(KW_LOG_FILE, __LINE__, 1, u"CxKwFile::Tell", RecordName(u"*.FS-xFileTell", m_strPath));
  if (!m_spFile) return 0;
  INT64 position = 0;
  if (FAILED(m_spFile->Tell(&position))) return 0;
  return static_cast<long>(position);
}

// A closed file gives -1, while a failed size query gives 0, the same as an empty file.
long CxKwFile::Size() {
  if (!m_spFile) return -1;
  INT64 size = 0;
  if (FAILED(m_spFile->GetSize(&size))) return 0;
  return static_cast<long>(size);
}

bool CxKwFile::PutC(unsigned char c) { return Write(&c, 1, 1) == 1; }

// The byte is unsigned, so 0xFF comes back as 255 and stays distinct from the -1 of a failed read
// or the end of the file.
long CxKwFile::GetC() {
  unsigned char c = 0;
  return Read(&c, 1, 1) == 1 ? static_cast<long>(c) : -1;
}
