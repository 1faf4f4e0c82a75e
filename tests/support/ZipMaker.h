// Small zip archives made on the spot with the library the platform reads them with.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <string>
#include <vector>

#include "kw/plinth/FS.h"
#include "kw/plinth/TextConvert.h"

namespace testzip {

struct ZipEntry {
  std::string name;
  std::string data;
  bool link = false;  // stored as a symbolic link to data
};

// A zip archive of the entries, made with the same library the platform reads with.
inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
  const std::string path = kw::FileRoot() + "/made.zip";
  ::unlink(path.c_str());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return {};
  for (const ZipEntry& e : entries) {
    zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    if (e.link)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return {};
  }
  std::string bytes;
  kw::ReadFileBytes(u"OSRoot:" + Util::Convert::Utf8ToWS(path.c_str()).str(), &bytes);
  ::unlink(path.c_str());
  return bytes;
}

}  // namespace testzip
