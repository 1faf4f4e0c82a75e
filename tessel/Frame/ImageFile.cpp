/*
 * Reads a whole file into one memory buffer through the platform's file layer and decodes it from
 * there, giving up at the first step that fails.
 */
#include "Frame/ImageFile.h"

#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwBuffer.h"

bool DecodeImageFile(const CKwStringW& path, DWORD type, CxImage& image) {
  image.Destroy();
  kw::ComPtr<IKwFile> file;
  if (FAILED(FS::CreateFileW(path.GetString(), KWFILE_READ | KWFILE_SHARE_READ, file.put())) || !file) return false;
  INT64 size = 0;
  // An empty file is refused here, before a buffer is made.
  if (FAILED(file->GetSize(&size)) || size <= 0 || static_cast<UINT64>(size) > CxImage::kMaxFileBytes) return false;
  kw::ComPtr<IKwBuffer> bytes;
  if (!Util::Data::CreateKwBuffer(bytes.put()) || FAILED(bytes->SetData(nullptr, static_cast<DWORD>(size))))
    return false;
  DWORD read = 0;
  BYTE* data = nullptr;
  if (FAILED(file->Read(bytes.get(), &read)) || FAILED(bytes->GetData(&data)) || !data) return false;
  file->Close();
  // Read's own count is passed, not size, so a short read decodes only the bytes that arrived.
  return image.Decode(data, read, type) && image.IsValid();
}
