// Arbitrary bytes as a home-page package through the platform's zip extraction: nothing may crash,
// and nothing may be written anywhere but inside the target folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kw/plinth/FS.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/UnZip.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = kw::FileRoot();
  static const std::string package = root + "/package.dat";
  static const std::string target = root + "/page/2052";
  {
    std::ofstream out(package, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const BOOL ok = CUnZipFile::UnZipFile(Util::Convert::Utf8ToWS(package.c_str()), Util::Convert::Utf8ToWS(target.c_str()));
  std::error_code ec;
  uint64_t total = 0;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    if (it->is_symlink()) __builtin_trap();  // extraction never makes links
    if (!it->is_regular_file()) continue;
    if (p == package) continue;
    const std::string s = p.string();
    if (s.compare(0, target.size() + 1, target + "/") != 0) __builtin_trap();  // escaped the folder
    total += it->file_size();
  }
  if (total > CUnZipFile::kMaxTotalBytes) __builtin_trap();
  if (ok && !fs::is_directory(target)) __builtin_trap();
  fs::remove_all(root + "/page", ec);
  return 0;
}
