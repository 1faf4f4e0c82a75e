// Small zip archives made on the spot with the library the platform reads them with.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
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

// A stored zip64 archive of count empty files, written by hand; the central headers from
// brokenFrom on carry a wrong signature.
inline std::string ManyEntryZip64(size_t count, size_t brokenFrom) {
  std::string out;
  auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::vector<uint64_t> offsets;
  offsets.reserve(count);
  char name[32];
  for (size_t i = 0; i < count; ++i) {
    offsets.push_back(out.size());
    std::snprintf(name, sizeof name, "f%07zu", i);
    put(0x04034b50, 4), put(20, 2), put(0, 2), put(0, 2), put(0, 2), put(0x21, 2), put(0, 4), put(0, 4), put(0, 4);
    put(8, 2), put(0, 2);
    out += name;
  }
  const uint64_t directory = out.size();
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "f%07zu", i);
    put(i >= brokenFrom ? 0x02014b51 : 0x02014b50, 4), put(20, 2), put(20, 2), put(0, 2), put(0, 2), put(0, 2);
    put(0x21, 2), put(0, 4), put(0, 4), put(0, 4), put(8, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 4);
    put(offsets[i], 4);
    out += name;
  }
  const uint64_t directorySize = out.size() - directory;
  const uint64_t record = out.size();
  put(0x06064b50, 4), put(44, 8), put(45, 2), put(45, 2), put(0, 4), put(0, 4), put(count, 8), put(count, 8);
  put(directorySize, 8), put(directory, 8);
  put(0x07064b50, 4), put(0, 4), put(record, 8), put(1, 4);
  put(0x06054b50, 4), put(0, 2), put(0, 2), put(0xFFFF, 2), put(0xFFFF, 2), put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4);
  put(0, 2);
  return out;
}

}  // namespace testzip
