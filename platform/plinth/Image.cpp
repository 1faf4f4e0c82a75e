// The imaging kit's files, format detection and image object; the icon container is read here and
// its entries handed to the PNG and bitmap decoders.
#include "kw/plinth/Image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "ImageDecoders.h"
#include "kw/plinth/TextConvert.h"

// ---- Files ------------------------------------------------------------------------------------

CxFile::~CxFile() = default;

bool CxFile::PutC(unsigned char c) { return Write(&c, 1, 1) == 1; }

// The byte is read as unsigned and widened, so 0xFF comes back as 255 and stays distinct from the
// -1 that means nothing was read.
long CxFile::GetC() {
  unsigned char c = 0;
  return Read(&c, 1, 1) == 1 ? static_cast<long>(c) : -1;
}

// A stream handed in stays the caller's: with m_owned false, Close and the destructor let go of it
// without closing it.
CxIOFile::CxIOFile(FILE* fp) : m_fp(fp), m_owned(false) {}

CxIOFile::~CxIOFile() { Close(); }

bool CxIOFile::Open(const char16_t* path, const char* mode) {
  // Refusing while a stream is held keeps that stream from being overwritten and leaked; call
  // Close before opening again.
  if (m_fp || !path || !mode) return false;
  const std::string native = Util::Convert::WSToUtf8(path);
  m_fp = std::fopen(native.c_str(), mode);
  m_owned = m_fp != nullptr;
  return m_fp != nullptr;
}

// Forgets the stream even when fclose fails, since it may not be used after that call. A second
// Close finds nothing to do and returns true.
bool CxIOFile::Close() {
  bool ok = true;
  if (m_fp && m_owned) ok = std::fclose(m_fp) == 0;
  m_fp = nullptr;
  m_owned = false;
  return ok;
}

size_t CxIOFile::Read(void* buffer, size_t size, size_t count) {
  if (!m_fp || !buffer) return 0;
  return std::fread(buffer, size, count, m_fp);
}

size_t CxIOFile::Write(const void* buffer, size_t size, size_t count) {
  if (!m_fp || !buffer) return 0;
  return std::fwrite(buffer, size, count, m_fp);
}

bool CxIOFile::Seek(long offset, int origin) { return m_fp && std::fseek(m_fp, offset, origin) == 0; }

long CxIOFile::Tell() { return m_fp ? std::ftell(m_fp) : 0; }

// Measures by seeking to the end and then putting the old position back, so a caller in the middle
// of reading carries on where it was. Returns -1 without a stream or when the stream cannot seek.
long CxIOFile::Size() {
  if (!m_fp) return -1;
  const long pos = std::ftell(m_fp);
  if (pos < 0 || std::fseek(m_fp, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(m_fp);
  std::fseek(m_fp, pos, SEEK_SET);
  return size;
}

bool CxIOFile::Flush() { return m_fp && std::fflush(m_fp) == 0; }

bool CxIOFile::Eof() { return !m_fp || std::feof(m_fp) != 0; }

long CxIOFile::Error() { return m_fp ? std::ferror(m_fp) : 1; }

CxMemFile::CxMemFile(const BYTE* data, size_t size) {
  if (data && size) m_bytes.assign(data, data + size);
}

// Rewinds and keeps the bytes, so the content can be read again after closing.
bool CxMemFile::Close() {
  m_pos = 0;
  return true;
}

size_t CxMemFile::Read(void* buffer, size_t size, size_t count) {
  if (!buffer || size == 0 || count == 0 || m_pos >= m_bytes.size()) return 0;
  // Counts whole items that still fit. With 10 bytes left, size 4 and count 5, this gives min(5,
  // 2) = 2: 8 bytes are copied and the last 2 stay unread. Dividing first also keeps items * size
  // within the buffer.
  const size_t items = std::min(count, (m_bytes.size() - m_pos) / size);
  std::memcpy(buffer, m_bytes.data() + m_pos, items * size);
  m_pos += items * size;
  return items;
}

size_t CxMemFile::Write(const void* buffer, size_t size, size_t count) {
  if (!buffer || size == 0 || count == 0) return 0;
  // Tests by division because size * count could wrap to a small number and pass for a short
  // write.
  if (count > std::numeric_limits<size_t>::max() / size) return 0;
  const size_t n = size * count;
  try {
    // The buffer grows but is never cut, so a write in the middle overwrites in place. After a
    // seek past the end, the gap is filled with zeros: 10 bytes, position 20 and a 4-byte write
    // give 24 bytes, with 10 to 19 zero. A failed allocation leaves content and position as they
    // were.
    if (m_pos + n > m_bytes.size()) m_bytes.resize(m_pos + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::memcpy(m_bytes.data() + m_pos, buffer, n);
  m_pos += n;
  return count;
}

bool CxMemFile::Seek(long offset, int origin) {
  long base = 0;
  if (origin == SEEK_CUR) base = static_cast<long>(m_pos);
  else if (origin == SEEK_END) base = static_cast<long>(m_bytes.size());
  else if (origin != SEEK_SET) return false;
  const long target = base + offset;
  // A target before the start is refused and the position kept. One past the end is accepted: Read
  // then returns 0, and Write fills the gap.
  if (target < 0) return false;
  m_pos = static_cast<size_t>(target);
  return true;
}

long CxMemFile::Tell() { return static_cast<long>(m_pos); }

long CxMemFile::Size() { return static_cast<long>(m_bytes.size()); }

// ---- Format detection -------------------------------------------------------------------------

DWORD CxImageHelper::FindFormat(const BYTE* d, size_t n) {
  if (!d) return CXIMAGE_FORMAT_UNKNOWN;
  static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Each test checks the length before it touches the bytes, so a short buffer falls through to
  // the next format and finally to unknown.
  if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return CXIMAGE_FORMAT_PNG;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return CXIMAGE_FORMAT_GIF;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return CXIMAGE_FORMAT_JPG;
  if (n >= 14 && d[0] == 'B' && d[1] == 'M') return CXIMAGE_FORMAT_BMP;
  // Icons: reserved 0, type 1, at least one entry whose reserved byte is 0.
  if (n >= 22 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && (d[4] | d[5]) != 0 && d[9] == 0)
    return CXIMAGE_FORMAT_ICO;
  return CXIMAGE_FORMAT_UNKNOWN;
}

// Peeks at up to 32 bytes and seeks back, so that a following Decode, which reads from the current
// position, still sees the signature. A short file passes its real length on, and the zero padding
// is not examined.
DWORD CxImageHelper::FindFormat(CxFile* file) {
  if (!file) return CXIMAGE_FORMAT_UNKNOWN;
  const long pos = file->Tell();
  BYTE head[32] = {};
  const size_t n = file->Read(head, 1, sizeof head);
  if (pos >= 0) file->Seek(pos, SEEK_SET);
  return FindFormat(head, n);
}

// ---- Icons ------------------------------------------------------------------------------------

namespace kw::image {
namespace {

// Each byte is widened to unsigned before the shift; a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int. The bytes 28 00 00 00 give 40.
uint32_t Le32(const BYTE* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// An icon's bitmap entry is a bitmap without its file header whose height counts the colour rows
// and the mask rows: give it a file header and half the height, and the bitmap decoder reads the
// colour rows.
bool DecodeIconBitmap(const BYTE* dib, size_t size, Decoded* out) {
  // The fixed offsets read below (8, 14, 16, 32) all lie within the 40 bytes of the basic bitmap
  // header.
  if (size < 40) return false;
  const uint32_t headerSize = Le32(dib);
  if (headerSize < 40 || headerSize > size) return false;
  const int32_t height = static_cast<int32_t>(Le32(dib + 8));
  const uint16_t bits = Le16(dib + 14);
  const uint32_t compression = Le32(dib + 16);
  uint32_t colours = Le32(dib + 32);
  // A zero count means a full colour table for the bit depth: 16 entries at 4 bits, 256 at 8 bits.
  // Deeper bitmaps with a zero count have no table.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > 256) return false;
  // Compression 3 stores three 4-byte channel masks. Behind a 40-byte header they are separate and
  // move the pixels by 12 bytes; longer headers already include them in headerSize.
  const uint32_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
  // Where the pixels start in the rebuilt file. An 8-bit entry with a 40-byte header and a full
  // table gives 14 + 40 + 0 + 256 * 4 = 1078. The sum is 64-bit, so a huge headerSize could not
  // wrap it past the check below.
  const uint64_t pixelOffset = 14ull + headerSize + masks + uint64_t(colours) * 4;
  if (height <= 0 || pixelOffset > 14ull + size) return false;
  std::vector<BYTE> file;
  try {
    file.resize(14 + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  file[0] = 'B';
  file[1] = 'M';
  Put32(&file[2], static_cast<uint32_t>(file.size()));
  Put32(&file[10], static_cast<uint32_t>(pixelOffset));
  std::memcpy(&file[14], dib, size);
  // Must follow the memcpy, which would otherwise bring the doubled height back. A stored height
  // of 64 becomes 32, and a height of 1 stays 1 instead of dropping to 0.
  Put32(&file[14 + 8], static_cast<uint32_t>(height / 2 > 0 ? height / 2 : 1));
  return DecodeBmp(file.data(), file.size(), out);
}

}  // namespace

// Walks the directory for the entry with the largest area whose data lies inside the file, then
// decodes that one alone. If its decoding fails, no smaller entry is tried.
bool DecodeIco(const BYTE* data, size_t size, Decoded* out) {
  if (size < 6 || Le16(data) != 0 || Le16(data + 2) != 1) {
    out->error = "not an icon";
    return false;
  }
  const size_t count = Le16(data + 4);
  // The header takes 6 bytes and each directory entry 16, so two entries need at least 38 bytes.
  if (count == 0 || 6 + count * 16 > size) {
    out->error = "truncated icon";
    return false;
  }
  // The largest entry.
  size_t best = count;
  uint64_t bestArea = 0;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* e = data + 6 + i * 16;
    // Width and height are single bytes in which 0 stands for 256, so a 0 by 0 entry has the
    // largest possible area, 65536.
    const uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    const uint64_t length = Le32(e + 8), offset = Le32(e + 12);
    // Data must begin behind the directory and end within the file. The values are 64-bit, so
    // offset + length cannot wrap. The decoders below rely on this check and do not repeat it for
    // the entry's position.
    if (length == 0 || offset < 6 + count * 16 || offset + length > size) continue;
    // best == count means nothing has been chosen yet. The strict comparison keeps the first of
    // several entries of equal area.
    if (best == count || w * h > bestArea) {
      best = i;
      bestArea = w * h;
    }
  }
  if (best == count) {
    out->error = "icon without a readable entry";
    return false;
  }
  const BYTE* e = data + 6 + best * 16;
  const BYTE* entry = data + Le32(e + 12);
  const size_t length = Le32(e + 8);
  if (CxImageHelper::FindFormat(entry, length) == CXIMAGE_FORMAT_PNG) return DecodePng(entry, length, out);
  if (!DecodeIconBitmap(entry, length, out)) {
    // DecodeIconBitmap returns false without a reason when its own checks fail; a reason given by
    // DecodeBmp is kept.
    if (out->error.empty()) out->error = "corrupt icon bitmap";
    return false;
  }
  return true;
}

}  // namespace kw::image

// ---- The image --------------------------------------------------------------------------------

CxImage::CxImage(DWORD imagetype) : m_requestedType(imagetype) {}

CxImage::~CxImage() = default;

// The sides are limited before they are multiplied, and a zero side is refused, so an accepted
// size has at least one pixel.
bool CxImage::SizeAllowed(size_t width, size_t height) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  return width * height <= kMaxPixels;
}

// Empties the image before recording the reason, so a failed load never leaves the previous
// picture behind.
bool CxImage::Fail(const char* why) {
  Destroy();
  m_lastError = why ? why : "";
  return false;
}

// Clears the picture but not the chosen frame, the requested type or the last error. Decode starts
// with this call and still needs the frame and type set beforehand.
bool CxImage::Destroy() {
  m_pixels.clear();
  m_pixels.shrink_to_fit();
  m_width = m_height = 0;
  m_type = CXIMAGE_FORMAT_UNKNOWN;
  m_numFrames = 0;
  m_transIndex = -1;
  m_palette.clear();
  return true;
}

bool CxImage::Load(const char16_t* filename, DWORD imagetype) {
  if (!filename || !*filename) return Fail("no file name");
  const std::string native = Util::Convert::WSToUtf8(filename);
  // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; such files are then
  // turned away by the regular-file test.
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail("cannot open the file");
  std::vector<BYTE> bytes;
  struct stat st {};
  // Examines the open descriptor rather than the path, so the type and size belong to the very
  // file that is read. The size limit comes before the allocation it governs.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxFileBytes;
  if (ok) {
    try {
      bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  size_t got = 0;
  while (ok && got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    // A read interrupted by a signal is repeated; end of file or another error ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) return Fail("not a readable file of a decodable size");
  // The file may have shrunk since fstat, so the buffer is cut to what arrived and the decoder
  // sees no zero padding.
  bytes.resize(got);
  return Decode(bytes.data(), bytes.size(), imagetype);
}

// Reads from the file's current position until Read returns 0, without rewinding first. The file
// stays open and its position stays at the end of what was read.
bool CxImage::Decode(CxFile* file, DWORD imagetype) {
  if (!file) return Fail("no file");
  std::vector<BYTE> bytes;
  BYTE chunk[65536];
  for (;;) {
    const size_t n = file->Read(chunk, 1, sizeof chunk);
    if (n == 0) break;
    // Checked before the chunk is added, so the collected bytes never exceed the limit.
    if (bytes.size() + n > kMaxFileBytes) return Fail("file too large");
    try {
      bytes.insert(bytes.end(), chunk, chunk + n);
    } catch (const std::bad_alloc&) {
      return Fail("out of memory");
    }
  }
  return Decode(bytes.data(), bytes.size(), imagetype);
}

// The other loading paths end here. The bytes themselves decide the format; a requested type can
// refuse a mismatch but does not choose the decoder.
bool CxImage::Decode(const BYTE* data, size_t size, DWORD imagetype) {
  Destroy();
  m_lastError.clear();
  if (!data || size == 0) return Fail("no data");
  if (size > kMaxFileBytes) return Fail("file too large");
  // A non-zero argument wins over the type given to the constructor. If neither names a format,
  // whatever is found is accepted.
  const DWORD wanted = imagetype ? imagetype : m_requestedType;
  const DWORD found = CxImageHelper::FindFormat(data, size);
  if (found == CXIMAGE_FORMAT_UNKNOWN) return Fail("unknown image format");
  if (wanted != CXIMAGE_FORMAT_UNKNOWN && wanted != found) return Fail("the content is of another format");

  kw::image::Decoded d;
  d.frame = m_frame;
  // An escape value of -1 asks for size and frame count alone, and GIF is the one format that
  // honours it; the others are decoded in full.
  d.infoOnly = m_escape == -1 && found == CXIMAGE_FORMAT_GIF;
  if (m_frame > 0 && found != CXIMAGE_FORMAT_GIF) return Fail("no such frame");
  bool ok = false;
  switch (found) {
    case CXIMAGE_FORMAT_PNG: ok = kw::image::DecodePng(data, size, &d); break;
    case CXIMAGE_FORMAT_JPG: ok = kw::image::DecodeJpeg(data, size, &d); break;
    case CXIMAGE_FORMAT_GIF: ok = kw::image::DecodeGif(data, size, &d); break;
    case CXIMAGE_FORMAT_BMP: ok = kw::image::DecodeBmp(data, size, &d); break;
    case CXIMAGE_FORMAT_ICO: ok = kw::image::DecodeIco(data, size, &d); break;
    default: break;
  }
  // Has to come before the pixel check below, because an information-only decode returns no pixels
  // and would fail it. m_pixels stays empty.
  if (ok && d.infoOnly) {
    m_type = found;
    m_width = d.width;
    m_height = d.height;
    m_numFrames = d.frames > 0 ? d.frames : 1;
    return true;
  }
  // Confirms that the decoder delivered exactly four bytes per pixel, which the editing calls
  // index by without further checks. The size_t factor keeps the product out of 32-bit arithmetic,
  // and the empty test catches 0 by 0, where both sides would be equal.
  if (!ok || d.rgba.size() != size_t{d.width} * d.height * 4 || d.rgba.empty())
    return Fail(d.error.empty() ? "corrupt image" : d.error.c_str());
  m_type = found;
  m_width = d.width;
  m_height = d.height;
  m_numFrames = d.frames > 0 ? d.frames : 1;
  m_transIndex = d.transIndex;
  m_palette = std::move(d.palette);
  m_pixels = std::move(d.rgba);
  return true;
}
