/*
 * Decides from a zip archive's directory alone, without extracting anything, whether its entry
 * names, file types and declared total size are acceptable; the first entry that fails, or cannot
 * be read, rejects the whole archive.
 */
#include "Frame/ZipListing.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <string>
#include <string_view>

#include "kw/plinth/TextConvert.h"

namespace {

// zip_discard closes without writing anything back, which suits an archive opened only for
// reading.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

bool IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  // Taken as unsigned char so that UTF-8 bytes from 0x80 up are not negative and do not count as
  // control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == ':') return false;  // ":" also covers drive letters
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    // Using the size instead of npos makes start end up past the size, which ends the loop; npos +
    // 1 would wrap to 0 and start over.
    if (end == std::string_view::npos) end = name.size();
    // Only a whole component counts: "a/../b" is refused at its second part, while "a..b" passes.
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool IsZipListingSafe(LPCWSTR plainZipPath, uint64_t maxTotalBytes) {
  if (!plainZipPath || !*plainZipPath) return false;
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(
      zip_open(Util::Convert::WSToUtf8(plainZipPath).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return false;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return false;
  uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
      return false;
    if (!IsSafeName(st.name)) return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) != 0) return false;
    if (system == ZIP_OPSYS_UNIX) {
      // Unix archives keep the file mode in the upper 16 bits. A symbolic link (0xA000 after the
      // mask) is refused; type 0, where no file type was recorded, is accepted.
      const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
      if (type != 0 && type != S_IFREG && type != S_IFDIR) return false;
    }
    // With a limit of 100 and 60 already counted, an entry of 40 passes and one of 41 fails.
    if (st.size > maxTotalBytes || total + st.size > maxTotalBytes) return false;
    total += st.size;
  }
  return true;
}
