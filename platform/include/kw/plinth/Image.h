// The imaging kit: format detection by content, decoding into 32-bit RGBA pixels, and the validity
// check callers make after loading.
//
//   CxImage image(0);                                  // 0: detect the format from the content
//   if (image.Load(FS::ConvertToPureFile(path), 0) && image.IsValid()) ...
//   image.Destroy();
//
//   CxIOFile file(fp);                                 // an open FILE*, not closed by the CxFile
//   DWORD format = CxImageHelper::FindFormat(&file);   // CXIMAGE_FORMAT_PNG, ... or 0
//
// Decoders: libpng (PNG, also PNG entries of an icon), libjpeg-turbo (JPEG), giflib (GIF; the first
// frame is decoded, the frames are counted), stb_image (BMP, and the bitmap entries of an icon).
// Every decoder reads the image's width and height first and refuses the image before allocating
// anything for it when a side exceeds kMaxSide or the area exceeds kMaxPixels. A corrupt or
// truncated image fails to load; nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "kw/com/Types.h"

// The kit's format numbers.
enum ENUM_CXIMAGE_FORMATS : DWORD {
  CXIMAGE_FORMAT_UNKNOWN = 0,  // as an argument: detect the format
  CXIMAGE_FORMAT_BMP = 1,
  CXIMAGE_FORMAT_GIF = 2,
  CXIMAGE_FORMAT_JPG = 3,
  CXIMAGE_FORMAT_PNG = 4,
  CXIMAGE_FORMAT_ICO = 5,
};

// The kit's abstract file, in the kit's operation order.
class CxFile {
 public:
  virtual ~CxFile();
  virtual bool Close() = 0;
  virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
  virtual bool Seek(long offset, int origin) = 0;  // origin: SEEK_SET, SEEK_CUR, SEEK_END
  virtual long Tell() = 0;
  virtual long Size() = 0;
  virtual bool Flush() = 0;
  virtual bool Eof() = 0;
  virtual long Error() = 0;
  virtual bool PutC(unsigned char c);
  virtual long GetC();  // the next byte, or -1
};

// A CxFile over a C stream. Constructed with a stream it only borrows it (Close and the destructor
// leave it open); Open makes one of its own, which Close closes.
class CxIOFile : public CxFile {
 public:
  explicit CxIOFile(FILE* fp = nullptr);
  ~CxIOFile() override;
  CxIOFile(const CxIOFile&) = delete;
  CxIOFile& operator=(const CxIOFile&) = delete;

  // A plain file-system path (UTF-16), C mode text ("rb", "wb").
  bool Open(const char16_t* path, const char* mode);
  FILE* GetFP() const { return m_fp; }

  bool Close() override;
  size_t Read(void* buffer, size_t size, size_t count) override;
  size_t Write(const void* buffer, size_t size, size_t count) override;
  bool Seek(long offset, int origin) override;
  long Tell() override;
  long Size() override;
  bool Flush() override;
  bool Eof() override;
  long Error() override;

 private:
  FILE* m_fp = nullptr;
  bool m_owned = false;
};

// A CxFile over bytes in memory (a copy for reading, or what was written).
class CxMemFile : public CxFile {
 public:
  CxMemFile() = default;
  CxMemFile(const BYTE* data, size_t size);

  const std::vector<BYTE>& GetBuffer() const { return m_bytes; }

  bool Close() override;
  size_t Read(void* buffer, size_t size, size_t count) override;
  size_t Write(const void* buffer, size_t size, size_t count) override;
  bool Seek(long offset, int origin) override;
  long Tell() override;
  long Size() override;
  bool Flush() override { return true; }
  bool Eof() override { return m_pos >= m_bytes.size(); }
  long Error() override { return 0; }

 private:
  std::vector<BYTE> m_bytes;
  size_t m_pos = 0;
};

class CxImageHelper {
 public:
  // The format of the bytes at the file's current position (the position is put back); 0 when the
  // content is none of the kit's formats or the file is null.
  static DWORD FindFormat(CxFile* file);
  static DWORD FindFormat(const BYTE* data, size_t size);
};

class CxImage {
 public:
  static constexpr DWORD kMaxSide = 16384;
  static constexpr size_t kMaxPixels = size_t{1} << 24;  // 16.7 million: 64 MiB of RGBA
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;

  // imagetype: the format Load and Decode expect when they are given 0.
  explicit CxImage(DWORD imagetype = 0);
  virtual ~CxImage();
  CxImage(const CxImage&) = default;
  CxImage& operator=(const CxImage&) = default;
  CxImage(CxImage&&) noexcept = default;
  CxImage& operator=(CxImage&&) noexcept = default;

  // Decodes a file (a plain file-system path) of the given format; 0 detects it from the content. A
  // format that does not match the content fails. On failure the image is empty and GetLastError
  // tells why.
  bool Load(const char16_t* filename, DWORD imagetype = 0);
  bool Decode(CxFile* file, DWORD imagetype = 0);
  bool Decode(const BYTE* data, size_t size, DWORD imagetype = 0);

  bool IsValid() const { return !m_pixels.empty(); }
  // Frees the pixels; the image is empty (not valid) afterwards. TRUE.
  bool Destroy();

  DWORD GetWidth() const { return m_width; }
  DWORD GetHeight() const { return m_height; }
  // The format of the loaded image (0 when empty).
  DWORD GetType() const { return m_type; }
  // Frames in the file (GIF: the count of images; other formats 1; 0 when empty).
  long GetNumFrames() const { return m_numFrames; }
  // The frame the next Decode or Load draws (GIF: that image alone on the logical screen, without
  // the earlier frames under it; other formats have frame 0 only). A frame past the last fails.
  void SetFrame(long frame) { m_frame = frame < 0 ? 0 : frame; }
  long GetFrame() const { return m_frame; }
  // -1: the next Decode or Load of a GIF only reads its header and counts its frames (format,
  // logical screen size and frame count are set; no pixels, so IsValid stays false), for a caller
  // that checks an image's size before paying for it. Other formats decode as usual. 0: decode.
  void SetEscape(long escape) { m_escape = escape; }
  long GetEscape() const { return m_escape; }
  // GIF: the palette index the decoded frame draws transparent (alpha 0), -1 when none.
  long GetTransIndex() const { return m_transIndex; }
  // -1 removes the transparency: the transparent pixels take the palette colour of the former
  // index, opaque. Another index is only noted.
  void SetTransIndex(long index);
  // A palette entry of the decoded GIF frame (colour 0x00BBGGRR); ignored past the palette's end.
  void SetPaletteColor(BYTE index, DWORD colour);
  // Copies the rectangle [left, right) x [top, bottom), clipped to the image, into dst (this image
  // itself when dst is null). false, dst untouched, when nothing of it lies inside the image.
  bool Crop(long left, long top, long right, long bottom, CxImage* dst = nullptr);
  // Resamples to newx by newy with stb_image_resize (mode is accepted and not used) into out, or in
  // place when out is null.
  bool Resample(long newx, long newy, int mode = 1, CxImage* out = nullptr);
  // Writes the image in the format given; BMP (24 bits, alpha dropped) is the one encoder. false when
  // the image is empty, the format has no encoder or a write of the file fails.
  bool Encode(CxFile* file, DWORD imagetype);
  // Top-down rows of 4 bytes per pixel (R, G, B, A).
  const std::vector<BYTE>& GetPixels() const { return m_pixels; }
  const char* GetLastError() const { return m_lastError.c_str(); }

  // Whether an image of this size may be decoded at all (both sides above 0, within the caps).
  static bool SizeAllowed(size_t width, size_t height);

 protected:
  bool Fail(const char* why);
  // Everything of source but its pixels.
  void CopyInfo(const CxImage& source);

  DWORD m_requestedType = 0;
  DWORD m_type = 0;
  DWORD m_width = 0;
  DWORD m_height = 0;
  long m_numFrames = 0;
  long m_frame = 0;
  long m_escape = 0;
  long m_transIndex = -1;
  std::vector<BYTE> m_palette;  // GIF: 3 bytes per entry (R, G, B)
  std::vector<BYTE> m_pixels;
  std::string m_lastError;
};

namespace Util::GIF {

// The UI framework's GIF scaler: every frame of the GIF file source (a plain file-system path) is
// resampled to width by height and written, with its own palette, to the GIF file destination.
// 0 on success, negative on failure (unreadable or over the decoders' caps: -1; encoding: -2).
int GIFScale(const char16_t* source, const char16_t* destination, int width, int height, int flags);

}  // namespace Util::GIF
