/*
 * Unpacks a zip archive into a folder with libzip, looking over all of it before the first entry
 * is written. Control runs from the entry count stated in the file's tail, to opening the archive,
 * to a pass that turns its members into checked records, to preparing the target folder, and then
 * to writing the records in archive order. Helpers store a reason in a per-thread string and
 * return false, so the reason must be fetched on the thread that made the call.
 */
#include "kw/plinth/UnZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "kw/plinth/TextConvert.h"

namespace {

thread_local std::string t_lastError;

bool Fail(std::string why) {
  t_lastError = std::move(why);
  return false;
}

BOOL Refuse(std::string why) {
  Fail(std::move(why));
  return FALSE;
}

// zip_discard closes the archive without writing changes back, which suits one opened read-only.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// One archive member as CheckEntries accepted it. index is its libzip position; size is the
// declared uncompressed length, which WriteEntry enforces.
struct Entry {
  zip_uint64_t index = 0;
  std::vector<std::string> comps;  // the safe components of its name
  bool folder = false;
  zip_uint64_t size = 0;
};

// The name's components; false for a name that could leave the target folder.
bool SplitName(std::string_view name, std::vector<std::string>* comps, bool* folder) {
  if (name.empty()) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == ':') return false;  // ":" also covers drive letters
  *folder = name.back() == '/' || name.back() == '\\';
  // Both slashes split, and empty or "." parts are dropped: "a//./b/" gives {"a", "b"} with folder
  // set. At the last part end equals name.size(), so start becomes size + 1 and ends the loop.
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;
    comps->emplace_back(part);
  }
  // A name such as "./" leaves no component and is refused, so WriteEntry can rely on at least
  // one.
  return !comps->empty();
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes each missing folder on the way (0700); an existing step must be a real folder, not a link.
bool MakeFolders(const std::string& base, const std::vector<std::string>& comps, size_t count) {
  std::string path = base;
  for (size_t i = 0; i < count; ++i) {
    path += "/" + comps[i];
    // EEXIST is let through although a file or a link can cause it too; the IsFolder test that
    // follows sorts those out.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (!IsFolder(path)) return false;
  }
  return true;
}

// Little-endian, taken from the highest byte down: 0x34 0x12 gives 0x12, then 0x1234.
uint64_t Le(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool ReadAt(int fd, uint64_t offset, unsigned char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, buffer + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The largest entry count that any end-of-directory record in the archive's tail states (the
// zip64 record's when the classic one points to it), read before the directory itself is: an
// archive that says it holds too many entries is refused without reading them.
uint64_t StatedCount(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a named pipe, which the S_ISREG test then rejects. A
  // path that cannot be opened yields 0, leaving the error to zip_open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  uint64_t most = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 22) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The classic record (22 bytes) ends the file, followed at most by a 65535-byte comment.
    const uint64_t tail = size < 22 + 65535 ? size : 22 + 65535;
    std::vector<unsigned char> bytes(static_cast<size_t>(tail));
    if (ReadAt(fd, size - tail, bytes.data(), bytes.size())) {
      // Tries every offset where 22 bytes still fit, down to 0. It does not stop at the first
      // signature, since a comment can hold those bytes too; the largest count wins.
      for (size_t at = bytes.size() - 22 + 1; at-- > 0;) {
        const unsigned char* e = &bytes[at];
        if (Le(e, 4) != 0x06054b50) continue;
        uint64_t count = std::max(Le(e + 8, 2), Le(e + 10, 2));
        // The zip64 locator sits right before the classic record and names the zip64 record.
        const uint64_t where = size - tail + at;
        unsigned char locator[20];
        unsigned char record[56];
        if (where >= 20 && ReadAt(fd, where - 20, locator, sizeof locator) && Le(locator, 4) == 0x07064b50 &&
            ReadAt(fd, Le(locator + 8, 8), record, sizeof record) && Le(record, 4) == 0x06064b50) {
          // 0xFFFF in the classic record only says "see the zip64 record".
          const uint64_t wide = std::max(Le(record + 24, 8), Le(record + 32, 8));
          count = count == 0xFFFF ? wide : std::max(count, wide);
        }
        most = std::max(most, count);
      }
    }
  }
  ::close(fd);
  return most;
}

bool CheckEntries(zip_t* archive, std::vector<Entry>* entries) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return Fail("no entry list");
  if (static_cast<uint64_t>(count) > CUnZipFile::kMaxEntries) return Fail("too many entries");
  uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
      return Fail("unreadable entry");
    Entry entry;
    entry.index = i;
    entry.size = st.size;
    if (!SplitName(st.name, &entry.comps, &entry.folder)) return Fail(std::string("unsafe name: ") + st.name);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, i, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
      // The upper 16 bits hold the Unix mode: 0xA1FF0000 gives 0xA1FF, whose type bits 0xA000 mean
      // a symbolic link, so it is refused. Type 0 means that none was recorded and is accepted.
      const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
      if (type != 0 && type != S_IFREG && type != S_IFDIR) return Fail(std::string("not a plain file: ") + st.name);
      if (type == S_IFDIR) entry.folder = true;
    }
    if (entry.folder && entry.size != 0) return Fail(std::string("folder with data: ") + st.name);
    total += entry.size;
    // The entry's size is tested by itself as well, so that a size large enough to wrap the sum
    // cannot pass with a small total.
    if (entry.size > CUnZipFile::kMaxTotalBytes || total > CUnZipFile::kMaxTotalBytes) return Fail("too large");
    entries->push_back(std::move(entry));
  }
  return true;
}

bool WriteEntry(zip_t* archive, const std::string& base, const Entry& entry, uint64_t* written) {
  // For a file the last component is its own name, so just the ones before it are made as folders.
  if (!MakeFolders(base, entry.comps, entry.folder ? entry.comps.size() : entry.comps.size() - 1))
    return Fail("cannot make a folder");
  if (entry.folder) return true;
  std::string path = base;
  for (const std::string& c : entry.comps) path += "/" + c;
  std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(archive, entry.index, 0));
  if (!in) return Fail("cannot read an entry");
  // O_NOFOLLOW refuses a link at the last step, which MakeFolders has not looked at. An existing
  // plain file is truncated, so of two entries with the same name the later one wins.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("cannot write " + path);
  bool ok = true;
  uint64_t mine = 0;
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      ok = Fail("damaged entry");
      break;
    }
    if (n == 0) break;
    // Counted before the block is written, so a block that goes over a limit does not reach the
    // file.
    mine += static_cast<uint64_t>(n);
    *written += static_cast<uint64_t>(n);
    // The sizes were checked up front; an entry that inflates past its own is refused too.
    if (mine > entry.size || *written > CUnZipFile::kMaxTotalBytes) {
      ok = Fail("entry larger than it says");
      break;
    }
    const char* p = buffer;
    zip_int64_t left = n;
    while (left > 0) {
      const ssize_t w = ::write(fd, p, static_cast<size_t>(left));
      if (w <= 0) break;
      p += w;
      left -= w;
    }
    if (left > 0) {
      ok = Fail("write failed");
      break;
    }
  }
  // Closing can report a late write error; testing ok keeps an earlier reason from being replaced.
  if (::close(fd) != 0 && ok) ok = Fail("write failed");
  // release() gives up ownership, so that EntryCloser does not close the file a second time.
  if (zip_fclose(in.release()) != 0 && ok) ok = Fail("damaged entry");
  return ok;
}

}  // namespace

// Returns TRUE only when all entries were written. If writing fails midway, what was already
// written stays in the target.
BOOL CUnZipFile::UnZipFile(LPCWSTR zipFile, LPCWSTR folder) {
  t_lastError.clear();
  if (!zipFile || !*zipFile || !folder || !*folder) return Refuse("no path");
  const std::string source = Util::Convert::WSToUtf8(zipFile);
  std::string target = Util::Convert::WSToUtf8(folder);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  if (StatedCount(source) > kMaxEntries) return Refuse("too many entries");
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(source.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return Refuse("not a readable zip archive");
  std::vector<Entry> entries;
  if (!CheckEntries(archive.get(), &entries)) return FALSE;

  // The target itself may be new, but never a link.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return Refuse("target is not a folder");
  } else {
    // A missing target needs a parent folder in its path: a bare "out" and a top-level "/out" are
    // both refused.
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos || slash == 0) return Refuse("bad target");
    if (::mkdir(target.c_str(), 0700) != 0) {
      // Missing parents: made the same careful way from the deepest existing folder.
      std::string parent = target.substr(0, slash);
      std::vector<std::string> missing;
      // For "/a/b/c/d" where just "/a" exists, parent shrinks from "/a/b/c" to "/a" while missing
      // becomes {"b", "c"}; "d" is added after the loop.
      while (!parent.empty() && !IsFolder(parent)) {
        struct stat pst {};
        if (::lstat(parent.c_str(), &pst) == 0) return Refuse("target parent is not a folder");
        const size_t cut = parent.rfind('/');
        if (cut == std::string::npos || cut == 0) return Refuse("bad target");
        missing.insert(missing.begin(), parent.substr(cut + 1));
        parent.resize(cut);
      }
      missing.push_back(target.substr(slash + 1));
      if (!MakeFolders(parent, missing, missing.size())) return Refuse("cannot make the target");
    }
  }
  uint64_t written = 0;
  for (const Entry& entry : entries)
    if (!WriteEntry(archive.get(), target, entry, &written)) return FALSE;
  return TRUE;
}

uint64_t CUnZipFile::StatedEntryCount(LPCWSTR zipFile) {
  return zipFile && *zipFile ? StatedCount(Util::Convert::WSToUtf8(zipFile)) : 0;
}

std::string CUnZipFile::LastError() { return t_lastError; }
