#include "kw/plinth/FS.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <openssl/evp.h>

#include "kw/com/ComObject.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

#ifndef TESSEL_RESOURCES
#define TESSEL_RESOURCES "resources"
#endif
// Resources the build makes (the default home-page package); without it the locale key lives in
// the resources folder like the others.
#ifndef TESSEL_BUILT_RESOURCES
#define TESSEL_BUILT_RESOURCES ""
#endif

namespace kw {
namespace {

// ---------------------------------------------------------------------------------------------
// Roots

// The open base folders (root, resources) that walks start from; forgotten whenever a base folder
// may change, so a walk never starts from a folder that is no longer ours.
void ForgetBaseDirs();

// The private temporary root's path while there is one, for a signal handler to read (OwnedRoot).
char g_ownedRoot[PATH_MAX];

struct RootState {
  std::string root;          // in use; empty until first needed
  bool ownsRoot = false;     // a temporary folder we made and must remove
  std::string chosenRoot;    // set by a test
  std::string resources;     // resolved resources folder; empty until first needed
  std::string chosenResources;
  std::string chosenLocale;  // the folder holding "locale", set by a test

  ~RootState() { DropRoot(); }

  void DropRoot() {
    ForgetBaseDirs();
    g_ownedRoot[0] = '\0';
    if (ownsRoot && !root.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);  // removes links, never follows them
    }
    root.clear();
    ownsRoot = false;
  }
};

RootState& Roots() {
  static RootState state;
  return state;
}

std::string RealOr(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return path;
}

const std::string& CurrentRoot() {
  RootState& s = Roots();
  if (!s.root.empty()) return s.root;
  std::string wanted = s.chosenRoot;
  if (wanted.empty()) {
    if (const char* home = std::getenv("TESSEL_HOME"); home && *home) wanted = home;
  }
  if (!wanted.empty()) {
    std::error_code ec;
    // Only a folder made here is made private: an existing one (the user's home, say) keeps its mode.
    if (std::filesystem::create_directories(wanted, ec)) ::chmod(wanted.c_str(), 0700);
    s.root = RealOr(wanted);
    s.ownsRoot = false;
    return s.root;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessel-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data())) {  // mkdtemp makes it 0700
    s.root = RealOr(buf.data());
    s.ownsRoot = true;
    if (s.root.size() < sizeof g_ownedRoot) std::memcpy(g_ownedRoot, s.root.c_str(), s.root.size() + 1);
  }
  return s.root;
}

const std::string& CurrentResources() {
  RootState& s = Roots();
  if (s.resources.empty()) s.resources = RealOr(s.chosenResources.empty() ? TESSEL_RESOURCES : s.chosenResources);
  return s.resources;
}

const bool kResetRegistered = [] {
  RegisterResetHook([] {
    RootState& s = Roots();
    s.DropRoot();
    s.chosenRoot.clear();
    s.chosenResources.clear();
    s.chosenLocale.clear();
    s.resources.clear();
    ForgetBaseDirs();
  });
  return true;
}();

// ---------------------------------------------------------------------------------------------
// Path keys

enum class Base { Root, Resources, Locale, OSRoot };

// The folder under which "platformlocale:" lives: a test's choice; else the resources folder when
// a test moved it; else the build's own resources when there are any.
std::string CurrentLocaleBase() {
  RootState& s = Roots();
  if (!s.chosenLocale.empty()) return RealOr(s.chosenLocale);
  if (s.chosenResources.empty() && *TESSEL_BUILT_RESOURCES) return RealOr(TESSEL_BUILT_RESOURCES);
  return CurrentResources();
}

struct KeyInfo {
  std::u16string_view key;
  Base base;
  std::vector<std::string> folder;  // components under the base
};

const std::vector<KeyInfo>& Keys() {
  static const std::vector<KeyInfo> keys = {
      {u"GlobalSysTemp:", Base::Root, {"GlobalSys", "Temp"}},
      {u"GlobalSysMisc:", Base::Root, {"GlobalSys", "Misc"}},
      {u"UserDataRoot:", Base::Root, {"UserData"}},
      {u"UserDataImage:", Base::Root, {"UserData", "Image"}},
      {u"UserDataMisc:", Base::Root, {"UserData", "Misc"}},
      {u"UserSysMisc:", Base::Root, {"UserSys", "Misc"}},
      {u"platformduml:", Base::Resources, {"duml"}},
      {u"platformres:", Base::Resources, {"res"}},
      {u"platformlocale:", Base::Locale, {"locale"}},
      {u"sysduml:", Base::Resources, {"sysduml"}},
      {u"sysres:", Base::Resources, {"sysres"}},
      {u"OSRoot:", Base::OSRoot, {}},
  };
  return keys;
}

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// The key of path (with its colon) and its table row, or null.
const KeyInfo* FindKey(std::u16string_view path, size_t* keyLength) {
  const size_t colon = path.find(u':');
  if (colon == std::u16string_view::npos) return nullptr;
  const std::u16string_view key = path.substr(0, colon + 1);
  for (const KeyInfo& k : Keys()) {
    if (EqualNoCase(k.key, key)) {
      if (keyLength) *keyLength = key.size();
      return &k;
    }
  }
  return nullptr;
}

std::vector<std::string> SplitNative(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The remainder's components; false for anything that could leave the key's folder. One pass
// over the text; a plain ASCII name is copied as it is. Without out only *count is given (the
// names are checked the same way but not made).
bool SplitRemainder(std::u16string_view rest, bool mustBeAbsolute, std::vector<std::string>* out,
                    size_t* count = nullptr) {
  if (count) *count = 0;
  if (mustBeAbsolute) {
    if (rest.empty() || (rest[0] != u'/' && rest[0] != u'\\')) return false;
  } else {
    // A "\" after the key is the usual separator; a "/" starts a plain absolute path, "\\" a share.
    if (!rest.empty() && rest[0] == u'/') return false;
    if (rest.size() >= 2 && rest[0] == u'\\' && rest[1] == u'\\') return false;
  }
  const size_t n = rest.size();
  size_t start = 0;
  while (start <= n) {
    size_t end = start;
    bool ascii = true;
    for (; end < n; ++end) {
      const char16_t c = rest[end];
      if (c == u'\\' || c == u'/') break;
      if (c == 0 || c == u':') return false;
      if (c >= 0x80) ascii = false;
    }
    const std::u16string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") return false;
    if (ascii) {
      if (part.size() > NAME_MAX) return false;
      if (count) ++*count;
      if (!out) continue;
      std::string& name = out->emplace_back(part.size(), '\0');
      for (size_t i = 0; i < part.size(); ++i) name[i] = static_cast<char>(part[i]);
      continue;
    }
    // A lone surrogate would become U+FFFD, and different names would meet in one file.
    for (size_t i = 0; i < part.size(); ++i) {
      const char16_t c = part[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < part.size() && part[i + 1] >= 0xDC00 && part[i + 1] <= 0xDFFF) {
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        return false;
      }
    }
    std::string utf8 = Util::Convert::WSToUtf8(part);
    if (utf8.size() > NAME_MAX) return false;
    if (count) ++*count;
    if (out) out->push_back(std::move(utf8));
  }
  return true;
}

struct Target {
  std::string base;               // an existing folder (the root or the resources folder)
  std::vector<std::string> comps; // key folder components, then the remainder's
  size_t keyDepth = 0;            // how many of comps are the key's own folder
  bool readOnly = false;

  bool HasLeaf() const { return comps.size() > keyDepth; }
  const std::string& Leaf() const { return comps.back(); }
  std::string Native() const {
    std::string s = base;
    for (const std::string& c : comps) s += "/" + c;
    return s;
  }
};

bool StartsWith(const std::vector<std::string>& all, const std::vector<std::string>& prefix) {
  return all.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), all.begin());
}

bool Resolve(std::u16string_view path, Target* t) {
  size_t keyLength = 0;
  const KeyInfo* key = FindKey(path, &keyLength);
  if (!key) return false;
  if (key->base != Base::OSRoot) {
    // The key's folders, then the remainder's, split straight into place.
    t->comps.clear();
    t->comps.reserve(key->folder.size() + 4);
    t->comps.assign(key->folder.begin(), key->folder.end());
    if (!SplitRemainder(path.substr(keyLength), false, &t->comps)) return false;
    t->base = key->base == Base::Root     ? CurrentRoot()
              : key->base == Base::Locale ? CurrentLocaleBase()
                                          : CurrentResources();
    if (t->base.empty()) return false;
    t->keyDepth = key->folder.size();
    t->readOnly = key->base != Base::Root;
    return true;
  }
  std::vector<std::string> rest;
  if (!SplitRemainder(path.substr(keyLength), true, &rest)) return false;
  // A plain path: accepted only inside one of our two folders; the longer match decides.
  const std::string& root = CurrentRoot();
  const std::string& res = CurrentResources();
  const std::vector<std::string> rootParts = SplitNative(root);
  const std::vector<std::string> resParts = SplitNative(res);
  const bool inRoot = !root.empty() && StartsWith(rest, rootParts);
  const bool inRes = !res.empty() && StartsWith(rest, resParts);
  if (!inRoot && !inRes) return false;
  const bool useRes = inRes && (!inRoot || resParts.size() >= rootParts.size());
  const std::vector<std::string>& baseParts = useRes ? resParts : rootParts;
  t->base = useRes ? res : root;
  t->comps.assign(rest.begin() + static_cast<long>(baseParts.size()), rest.end());
  t->keyDepth = 0;
  t->readOnly = useRes;
  return true;
}

// Whether path resolves to a file that may be written (Resolve, then not read-only and with a
// leaf), without making its components.
bool MayWriteFile(std::u16string_view path) {
  size_t keyLength = 0;
  const KeyInfo* key = FindKey(path, &keyLength);
  if (!key) return false;
  if (key->base == Base::OSRoot) {
    Target t;
    return Resolve(path, &t) && !t.readOnly && t.HasLeaf();
  }
  size_t names = 0;
  if (!SplitRemainder(path.substr(keyLength), false, nullptr, &names)) return false;
  // Only the root's keys may be written.
  return key->base == Base::Root && !CurrentRoot().empty() && names > 0;
}

bool ResolveFor(LPCWSTR path, PathUse use, Target* t) {
  if (!path) return false;
  if (!Resolve(std::u16string_view(path), t)) return false;
  return !(use == PathUse::Write && t->readOnly);
}

// ---------------------------------------------------------------------------------------------
// Descriptor walks that never follow a link below the base folder

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct BaseDirCache {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::shared_ptr<const Fd>>> dirs;  // two at most
};

BaseDirCache& BaseDirs() {
  // Never destroyed: the root's own destructor still forgets its folder at exit.
  static auto* cache = new BaseDirCache;
  return *cache;
}

void ForgetCheckedFolders();

void ForgetBaseDirs() {
  ForgetCheckedFolders();
  std::vector<std::pair<std::string, std::shared_ptr<const Fd>>> old;
  {
    std::lock_guard lock(BaseDirs().mutex);
    old.swap(BaseDirs().dirs);
  }
  // Closed once the last walk that started from them ends.
}

// The base folder held open, so that a walk does not open it again every time; null when it
// cannot be opened.
std::shared_ptr<const Fd> BaseDir(const std::string& base) {
  BaseDirCache& cache = BaseDirs();
  std::lock_guard lock(cache.mutex);
  for (const auto& [path, fd] : cache.dirs)
    if (path == base) return fd;
  auto fd = std::make_shared<const Fd>(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd->ok()) return nullptr;
  cache.dirs.emplace_back(base, fd);
  return fd;
}

// The first count components of t as one relative path.
std::string RelativeOf(const Target& t, size_t count) {
  std::string relative;
  size_t size = 0;
  for (size_t i = 0; i < count; ++i) size += t.comps[i].size() + 1;
  relative.reserve(size);
  for (size_t i = 0; i < count; ++i) {
    if (i) relative += '/';
    relative += t.comps[i];
  }
  return relative;
}

// Opens the folder made of the first count components of t below the open base folder; creates
// missing ones when asked. relative: those components joined, when the caller has them already.
Fd OpenDirFrom(const Fd& base, const Target& t, size_t count, bool create, const std::string* relative = nullptr) {
  if (count == 0) return Fd(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0));
#ifdef SYS_openat2
  {
    // One call for the whole walk, with the same rule: no link anywhere below the base. The walk
    // below remains for a kernel without it, a retry it asks for and folders still to be made.
    std::string own;
    if (!relative) {
      own = RelativeOf(t, count);
      relative = &own;
    }
    struct open_how how {};
    how.flags = static_cast<__u64>(kDirFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, base.get(), relative->c_str(), &how, sizeof how);
    if (fd >= 0) return Fd(static_cast<int>(fd));
    const int error = errno;
    if (error != ENOSYS && error != EPERM && error != EAGAIN && error != EINVAL && !(error == ENOENT && create))
      return Fd();
  }
#endif
  Fd dir;
  for (size_t i = 0; i < count; ++i) {
    const int from = i == 0 ? base.get() : dir.get();
    const char* name = t.comps[i].c_str();
    int fd = ::openat(from, name, kDirFlags);
    if (fd < 0 && errno == ENOENT && create) {
      if (::mkdirat(from, name, 0700) == 0 || errno == EEXIST) fd = ::openat(from, name, kDirFlags);
    }
    dir = Fd(fd);
    if (!dir.ok()) break;
  }
  return dir;
}

Fd OpenDir(const Target& t, size_t count, bool create) {
  const std::shared_ptr<const Fd> base = BaseDir(t.base);
  if (!base) return Fd();
  return OpenDirFrom(*base, t, count, create);
}

Fd OpenParent(const Target& t, bool create) { return OpenDir(t, t.comps.size() - 1, create); }

// Opens a plain file below dir without following a link and without blocking on a pipe.
Fd OpenFileAt(int dir, const std::string& name, int flags, mode_t mode = 0600) {
  Fd fd(::openat(dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode));
  if (!fd.ok()) return fd;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return Fd();
  }
  const int fl = ::fcntl(fd.get(), F_GETFL);
  if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// Folders that file checks were made in, held open (a few, the latest first), so that checking
// many files of one folder does not walk to it again each time. An entry serves only while the
// folder's path still names the same folder.
struct CheckedFolder {
  std::string base;
  std::string relative;
  std::shared_ptr<const Fd> fd;
  dev_t dev = 0;
  ino_t ino = 0;
};
struct CheckedFolderCache {
  std::mutex mutex;
  std::vector<CheckedFolder> folders;
};
constexpr size_t kCheckedFolders = 8;

CheckedFolderCache& CheckedFolders() {
  static auto* cache = new CheckedFolderCache;  // never destroyed, like the base folders
  return *cache;
}

void ForgetCheckedFolders() {
  std::vector<CheckedFolder> old;
  std::lock_guard lock(CheckedFolders().mutex);
  old.swap(CheckedFolders().folders);
}

// The open parent folder of t, from the cache when its path still leads to it. With leafMustExist,
// a folder not in the cache is opened only when t's leaf is there: a file that is not there (the
// usual answer of a cache check) then costs one status call instead of a walk that opens the folder.
std::shared_ptr<const Fd> CheckedParent(const Target& t, bool leafMustExist = false) {
  std::string relative = RelativeOf(t, t.comps.size() - 1);
  const std::shared_ptr<const Fd> base = BaseDir(t.base);
  if (!base) return nullptr;
  CheckedFolderCache& cache = CheckedFolders();
  {
    std::unique_lock lock(cache.mutex);
    for (size_t i = 0; i < cache.folders.size(); ++i) {
      CheckedFolder& f = cache.folders[i];
      if (f.base != t.base || f.relative != relative) continue;
      CheckedFolder found = std::move(f);
      cache.folders.erase(cache.folders.begin() + static_cast<std::ptrdiff_t>(i));
      lock.unlock();
      struct stat now {};
      if (::fstatat(base->get(), relative.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(now.st_mode) ||
          now.st_dev != found.dev || now.st_ino != found.ino)
        break;  // moved or replaced: walked again below
      std::shared_ptr<const Fd> fd = found.fd;
      lock.lock();
      cache.folders.insert(cache.folders.begin(), std::move(found));
      return fd;
    }
  }
  if (leafMustExist) {
    // This status call may pass a link and so can only ever answer no: whether the leaf is really
    // there is decided by the link-free walk below.
    std::string whole;
    whole.reserve(relative.size() + 1 + t.Leaf().size());
    whole.append(relative).append(1, '/').append(t.Leaf());
    struct stat probe {};
    if (::fstatat(base->get(), whole.c_str(), &probe, AT_SYMLINK_NOFOLLOW) != 0) return nullptr;
  }
  Fd opened = OpenDirFrom(*base, t, t.comps.size() - 1, false, &relative);
  struct stat own {};
  if (!opened.ok() || ::fstat(opened.get(), &own) != 0) return nullptr;
  auto fd = std::make_shared<const Fd>(std::move(opened));
  std::lock_guard lock(cache.mutex);
  cache.folders.insert(cache.folders.begin(), CheckedFolder{t.base, std::move(relative), fd, own.st_dev, own.st_ino});
  if (cache.folders.size() > kCheckedFolders) cache.folders.pop_back();
  return fd;
}

// The open parent folder of t (which has a leaf): the base itself, a checked folder, or, when
// asked to, one made now.
std::shared_ptr<const Fd> ParentOf(const Target& t, bool create) {
  if (t.comps.size() == 1) return BaseDir(t.base);
  std::shared_ptr<const Fd> parent = CheckedParent(t);
  if (!parent && create) {
    parent = std::make_shared<const Fd>(OpenParent(t, true));
    if (!parent->ok()) return nullptr;
  }
  return parent;
}

bool StatTarget(const Target& t, struct stat* st) {
  if (!t.HasLeaf()) {
    Fd dir = OpenDir(t, t.comps.size(), false);
    return dir.ok() && ::fstat(dir.get(), st) == 0;
  }
  if (t.comps.size() == 1) {
    const std::shared_ptr<const Fd> base = BaseDir(t.base);
    return base && ::fstatat(base->get(), t.Leaf().c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  const std::shared_ptr<const Fd> parent = CheckedParent(t, true);
  return parent && ::fstatat(parent->get(), t.Leaf().c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

void StampNow(int fd) {
  const struct timespec times[2] = {{static_cast<time_t>(Clock::UtcSeconds()), 0},
                                    {static_cast<time_t>(Clock::UtcSeconds()), 0}};
  ::futimens(fd, times);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string TempName() {
  static std::atomic<unsigned> counter{0};
  return ".tessel-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// A new temporary file in dir, for a write that must replace its target whole or not at all.
Fd CreateTempAt(int dir, std::string* name, int access = O_WRONLY) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    *name = TempName();
    Fd fd(::openat(dir, name->c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.ok() || errno != EEXIST) return fd;
  }
  return Fd();
}

// Moves from (fromDir, fromName) to (toDir, toName); replace decides what an existing target does.
bool RenameAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName, bool replace) {
  if (replace) return ::renameat(fromDir, fromName.c_str(), toDir, toName.c_str()) == 0;
  if (::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: link then unlink never replaces either.
  if (::linkat(fromDir, fromName.c_str(), toDir, toName.c_str(), 0) != 0) return false;
  ::unlinkat(fromDir, fromName.c_str(), 0);
  return true;
}

bool CopyFd(int from, int to) {
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buf, static_cast<size_t>(n))) return false;
  }
}

// Copies a file into (toDir, toName) through a temporary file; keeps the source's times.
bool CopyInto(int fromDir, const std::string& fromName, int toDir, const std::string& toName, bool replace) {
  Fd src = OpenFileAt(fromDir, fromName, O_RDONLY);
  if (!src.ok()) return false;
  std::string temp;
  Fd dst = CreateTempAt(toDir, &temp);
  if (!dst.ok()) return false;
  struct stat st {};
  bool ok = CopyFd(src.get(), dst.get()) && ::fstat(src.get(), &st) == 0;
  if (ok) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(dst.get(), times);
  }
  dst.reset();
  ok = ok && RenameAt(toDir, temp, toDir, toName, replace);
  if (!ok) ::unlinkat(toDir, temp.c_str(), 0);
  return ok;
}

// Empties the folder dir (not dir itself) however deep it goes, without recursion: only the folder
// being emptied is held open, and the way back up through ".." is checked against the folder it
// came from, so a tree moved meanwhile is left alone. Links are removed, never followed.
bool RemoveTree(int dir) {
  struct Level {
    std::string name;  // in its parent; empty for dir itself
    dev_t parentDev = 0;
    ino_t parentIno = 0;
    std::vector<std::string> failed;  // sub-folders that could not be removed
  };
  std::vector<Level> levels(1);
  Fd current(::dup(dir));
  if (!current.ok()) return false;
  bool ok = true;
  for (;;) {
    Level& here = levels.back();
    std::string sub;
    {
      Fd listFd(::dup(current.get()));
      DIR* d = listFd.ok() ? ::fdopendir(listFd.get()) : nullptr;
      if (!d) return false;
      listFd.release();
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
          ok = ::unlinkat(current.get(), name.c_str(), 0) == 0 && ok;
        } else if (sub.empty() && std::find(here.failed.begin(), here.failed.end(), name) == here.failed.end()) {
          sub = name;
        }
      }
      ::closedir(d);
    }
    if (!sub.empty()) {
      struct stat st {};
      Fd child(::openat(current.get(), sub.c_str(), kDirFlags));
      if (!child.ok() || ::fstat(current.get(), &st) != 0) {
        here.failed.push_back(sub);
        ok = false;
        continue;
      }
      Level next;
      next.name = sub;
      next.parentDev = st.st_dev;
      next.parentIno = st.st_ino;
      levels.push_back(std::move(next));
      current = std::move(child);
      continue;
    }
    if (levels.size() == 1) return ok;
    const Level done = std::move(levels.back());
    levels.pop_back();
    Fd parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!parent.ok() || ::fstat(parent.get(), &st) != 0 || st.st_dev != done.parentDev || st.st_ino != done.parentIno)
      return false;
    current = std::move(parent);
    if (::unlinkat(current.get(), done.name.c_str(), AT_REMOVEDIR) != 0) {
      levels.back().failed.push_back(done.name);
      ok = false;
    }
  }
}

FILETIME ToFileTime(INT64 unixSeconds) {
  constexpr INT64 kEpochDelta = 11644473600;  // 1601-01-01 to 1970-01-01, in seconds
  FILETIME ft;
  if (unixSeconds < -kEpochDelta) return ft;
  const UINT64 v = static_cast<UINT64>(unixSeconds + kEpochDelta) * 10000000ull;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

// ---------------------------------------------------------------------------------------------
// Objects

class CKwFile final : public HostObject<IKwFile> {
 public:
  CKwFile(int fd, bool stampOnClose) : fd_(fd), stamp_(stampOnClose) {}
  // A file written as a temporary file in dir that replaces name when it is closed.
  CKwFile(int fd, int dir, std::string temp, std::string name)
      : fd_(fd), stamp_(true), dir_(dir), temp_(std::move(temp)), name_(std::move(name)) {}
  ~CKwFile() override { Close(); }

  HRESULT Read(IKwBuffer* buffer, DWORD* bytesRead) override {
    if (!buffer || !bytesRead) return E_POINTER;
    *bytesRead = 0;
    if (!fd_.ok()) return E_HANDLE;
    BYTE* data = nullptr;
    DWORD length = 0;
    KW_RETURN_IF_FAILED(buffer->GetData(&data));
    KW_RETURN_IF_FAILED(buffer->GetLength(&length));
    if (!data) length = 0;
    DWORD done = 0;
    while (done < length) {
      const ssize_t n = ::read(fd_.get(), data + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return E_FAIL;
      if (n == 0) break;
      done += static_cast<DWORD>(n);
    }
    *bytesRead = done;
    return S_OK;
  }

  HRESULT Write(IKwBuffer* buffer, DWORD* bytesWritten) override {
    if (bytesWritten) *bytesWritten = 0;
    if (!buffer) return E_POINTER;
    if (!fd_.ok()) return E_HANDLE;
    BYTE* data = nullptr;
    DWORD length = 0;
    KW_RETURN_IF_FAILED(buffer->GetData(&data));
    KW_RETURN_IF_FAILED(buffer->GetLength(&length));
    if (length && (!data || !WriteAll(fd_.get(), data, length))) return E_FAIL;
    written_ = true;
    if (bytesWritten) *bytesWritten = length;
    return S_OK;
  }

  HRESULT Seek(INT64 offset, DWORD origin, DWORD* result) override {
    if (!fd_.ok()) {
      if (result) *result = EBADF;
      return E_HANDLE;
    }
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin > 2 || ::lseek(fd_.get(), static_cast<off_t>(offset), kWhence[origin]) < 0) {
      if (result) *result = origin > 2 ? EINVAL : static_cast<DWORD>(errno);
      return E_FAIL;
    }
    return S_OK;
  }

  HRESULT Tell(INT64* position) override {
    if (!position) return E_POINTER;
    if (!fd_.ok()) return E_HANDLE;
    const off_t pos = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (pos < 0) return E_FAIL;
    *position = pos;
    return S_OK;
  }

  HRESULT GetSize(INT64* size) override {
    if (!size) return E_POINTER;
    if (!fd_.ok()) return E_HANDLE;
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return E_FAIL;
    *size = st.st_size;
    return S_OK;
  }

  HRESULT Close() override {
    if (!fd_.ok()) return E_HANDLE;
    if (stamp_ && (written_ || dir_.ok())) StampNow(fd_.get());  // files carry the platform clock's time
    fd_.reset();
    if (!dir_.ok()) return S_OK;
    const bool moved = RenameAt(dir_.get(), temp_, dir_.get(), name_, true);
    if (!moved) ::unlinkat(dir_.get(), temp_.c_str(), 0);
    dir_.reset();
    return moved ? S_OK : E_FAIL;
  }

 private:
  Fd fd_;
  bool stamp_;
  bool written_ = false;
  Fd dir_;
  std::string temp_;
  std::string name_;
};

class CKwFileEnum final : public HostObject<IKwFileEnum> {
 public:
  explicit CKwFileEnum(std::vector<std::pair<std::u16string, bool>> entries) : entries_(std::move(entries)) {}

  HRESULT Next(BSTR* name, BOOL* isFolder) override {
    if (!name) return E_POINTER;
    if (pos_ >= entries_.size()) return S_FALSE;
    const auto& [text, folder] = entries_[pos_++];
    *name = AllocBstr(text);
    if (!*name) return E_OUTOFMEMORY;
    if (isFolder) *isFolder = folder ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT GetCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(entries_.size());
    return S_OK;
  }

 private:
  std::vector<std::pair<std::u16string, bool>> entries_;
  size_t pos_ = 0;
};

// Same folder, same name: a move onto itself.
bool SameTarget(const Target& a, const Target& b) { return a.base == b.base && a.comps == b.comps; }

bool MoveImpl(LPCWSTR source, LPCWSTR target, bool replace) {
  Target from, to;
  if (!ResolveFor(source, PathUse::Write, &from) || !ResolveFor(target, PathUse::Write, &to)) return false;
  if (!from.HasLeaf() || !to.HasLeaf()) return false;
  const std::shared_ptr<const Fd> fromDir = ParentOf(from, false);
  if (!fromDir) return false;
  struct stat st {};
  if (::fstatat(fromDir->get(), from.Leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return false;
  if (SameTarget(from, to)) return replace;
  const std::shared_ptr<const Fd> toDir = ParentOf(to, true);
  if (!toDir) return false;
  if (RenameAt(fromDir->get(), from.Leaf(), toDir->get(), to.Leaf(), replace)) return true;
  if (errno != EXDEV) return false;
  // Another file system: copy, then remove the source.
  if (!CopyInto(fromDir->get(), from.Leaf(), toDir->get(), to.Leaf(), replace)) return false;
  ::unlinkat(fromDir->get(), from.Leaf().c_str(), 0);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// kw helpers

bool ResolvePath(std::u16string_view path, std::string* native, PathUse use) {
  Target t;
  if (!Resolve(path, &t) || (use == PathUse::Write && t.readOnly)) return false;
  if (native) *native = t.Native();
  return true;
}

bool ReadFileBytes(std::u16string_view path, std::string* bytes, size_t maxBytes) {
  if (!bytes) return false;
  Target t;
  if (!Resolve(path, &t) || !t.HasLeaf()) return false;
  Fd dir = OpenParent(t, false);
  if (!dir.ok()) return false;
  Fd fd = OpenFileAt(dir.get(), t.Leaf(), O_RDONLY);
  struct stat st {};
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) return false;
  std::string out;
  // Room for the whole file at once: a large file is not copied again each time the text grows.
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxBytes) return false;  // grew while read
    out.append(buf, static_cast<size_t>(n));
  }
  *bytes = std::move(out);
  return true;
}

bool WriteFileBytes(std::u16string_view path, std::string_view bytes) {
  Target t;
  if (!Resolve(path, &t) || t.readOnly || !t.HasLeaf()) return false;
  Fd dir = OpenParent(t, true);
  if (!dir.ok()) return false;
  std::string temp;
  Fd fd = CreateTempAt(dir.get(), &temp);
  if (!fd.ok()) return false;
  bool ok = WriteAll(fd.get(), bytes.data(), bytes.size());
  if (ok) StampNow(fd.get());
  fd.reset();
  ok = ok && RenameAt(dir.get(), temp, dir.get(), t.Leaf(), true);
  if (!ok) ::unlinkat(dir.get(), temp.c_str(), 0);
  return ok;
}

FileWriter::~FileWriter() { Drop(); }

void FileWriter::Drop() {
  if (m_fd >= 0) ::close(m_fd);
  if (m_dir >= 0) ::unlinkat(m_dir, m_temp.c_str(), 0);
  m_folder.reset();
  m_fd = m_dir = -1;
}

bool FileWriter::Open(std::u16string_view path, bool freshTarget) {
  Drop();
  m_failed = false;
  m_started = false;
  m_fresh = freshTarget;
  if (!MayWriteFile(path)) return false;
  m_path = path;
  return true;
}

bool FileWriter::Start() {
  if (m_started) return m_fd >= 0;
  m_started = true;
  Target t;
  if (m_path.empty() || !Resolve(m_path, &t) || t.readOnly || !t.HasLeaf()) return false;
  // The folder as file checks find it (held open while it is still the same folder), made when
  // missing: one download after another does not walk to it again.
  const std::shared_ptr<const Fd> dir = ParentOf(t, true);
  if (!dir) return false;
  m_name = t.Leaf();
  Fd fd;
  if (m_fresh) {
    // Nobody reads a fresh target before it is complete: no temporary file is needed. An old file
    // of that name is replaced through one as usual.
    fd = Fd(::openat(dir->get(), m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.ok()) m_temp = m_name;
  }
  if (!fd.ok()) fd = CreateTempAt(dir->get(), &m_temp);
  if (!fd.ok()) return false;
  m_fd = fd.release();
  m_dir = dir->get();
  m_folder = dir;
  return true;
}

bool FileWriter::Write(std::string_view bytes) {
  if (m_failed) return false;
  if (!m_started && !Start()) m_failed = true;
  if (m_fd < 0 || m_failed) return false;
  m_failed = !WriteAll(m_fd, bytes.data(), bytes.size());
  return !m_failed;
}

bool FileWriter::Commit() {
  if (!m_started && !Start()) m_failed = true;
  if (m_fd < 0 || m_failed) return false;
  StampNow(m_fd);
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  if (!closed || (m_temp != m_name && !RenameAt(m_dir, m_temp, m_dir, m_name, true)))
    return false;  // Drop removes the temp
  m_folder.reset();
  m_dir = -1;
  return true;
}

std::string FileRoot() { return CurrentRoot(); }

const char* OwnedRoot() { return g_ownedRoot; }
std::string ResourceRoot() { return CurrentResources(); }
std::string LocaleResourceRoot() { return CurrentLocaleBase(); }

void SetFileRoot(const std::string& root) {
  RootState& s = Roots();
  s.DropRoot();
  s.chosenRoot = root;
}

void SetResourceRoot(const std::string& root) {
  ForgetBaseDirs();
  RootState& s = Roots();
  s.chosenResources = root;
  s.resources.clear();
}

void SetLocaleResourceRoot(const std::string& root) { Roots().chosenLocale = root; }

namespace test {
bool SetMTime(std::u16string_view path, INT64 unixSeconds) {
  Target t;
  if (!Resolve(path, &t) || !t.HasLeaf()) return false;
  Fd dir = OpenParent(t, false);
  if (!dir.ok()) return false;
  const struct timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
  return ::utimensat(dir.get(), t.Leaf().c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
}  // namespace test

std::vector<std::string> ResourceFiles(const std::string& subfolder, const std::string& extension) {
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(ResourceRoot() + "/" + subfolder, ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == extension) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace kw

// ---------------------------------------------------------------------------------------------
// FS

namespace FS {

using kw::Fd;
using kw::PathUse;
using kw::Target;

BOOL IsFileExist(LPCWSTR path) {
  Target t;
  struct stat st {};
  return kw::ResolveFor(path, PathUse::Read, &t) && t.HasLeaf() && kw::StatTarget(t, &st) && S_ISREG(st.st_mode);
}

BOOL IsFileSystemFile(LPCWSTR path) { return path && kw::FindKey(path, nullptr) ? TRUE : FALSE; }

BOOL GetStatus(LPCWSTR path, tagKwFileStatus& status) {
  Target t;
  struct stat st {};
  if (!kw::ResolveFor(path, PathUse::Read, &t) || !kw::StatTarget(t, &st)) return FALSE;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return FALSE;
  status.bDirectory = S_ISDIR(st.st_mode) ? TRUE : FALSE;
  status.llSize = status.bDirectory ? 0 : st.st_size;
  status.tmLastWrite = st.st_mtim.tv_sec;
  status.ftLastWrite = kw::ToFileTime(st.st_mtim.tv_sec);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  Target t;
  if (!kw::ResolveFor(path, PathUse::Write, &t) || !t.HasLeaf()) return FALSE;
  Fd dir = kw::OpenParent(t, false);
  return dir.ok() && ::unlinkat(dir.get(), t.Leaf().c_str(), 0) == 0;
}

BOOL EnumDirectory(LPCWSTR folder, IKwFileEnum** out) {
  if (!out) return FALSE;
  *out = nullptr;
  Target t;
  if (!kw::ResolveFor(folder, PathUse::Read, &t)) return FALSE;
  Fd dir = kw::OpenDir(t, t.comps.size(), false);
  if (!dir.ok()) return FALSE;
  Fd listFd(::dup(dir.get()));
  DIR* d = listFd.ok() ? ::fdopendir(listFd.get()) : nullptr;
  if (!d) return FALSE;
  listFd.release();
  std::vector<std::pair<std::string, bool>> found;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name.rfind(".tessel-tmp-", 0) == 0) continue;
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) found.emplace_back(name, S_ISDIR(st.st_mode));
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  std::vector<std::pair<std::u16string, bool>> entries;
  entries.reserve(found.size());
  for (auto& [name, isDir] : found) entries.emplace_back(Util::Convert::Utf8ToWS(name).str(), isDir);
  auto e = kw::MakeObject<kw::CKwFileEnum>(std::move(entries));
  if (!e) return FALSE;
  *out = e.Detach();
  return TRUE;
}

BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists) {
  Target from, to;
  if (!kw::ResolveFor(source, PathUse::Read, &from) || !kw::ResolveFor(target, PathUse::Write, &to)) return FALSE;
  if (!from.HasLeaf() || !to.HasLeaf()) return FALSE;
  Fd fromDir = kw::OpenParent(from, false);
  if (!fromDir.ok()) return FALSE;
  Fd toDir = kw::OpenParent(to, true);
  if (!toDir.ok()) return FALSE;
  return kw::CopyInto(fromDir.get(), from.Leaf(), toDir.get(), to.Leaf(), !failIfExists);
}

BOOL MoveFileW(LPCWSTR source, LPCWSTR target, DWORD flags) {
  return kw::MoveImpl(source, target, (flags & KWMOVEFILE_REPLACE_EXISTING) != 0);
}

BOOL RenameFile(LPCWSTR source, LPCWSTR target) { return kw::MoveImpl(source, target, false); }

BOOL RenameDirectory(LPCWSTR source, LPCWSTR target) {
  kw::Target from, to;
  if (!kw::ResolveFor(source, kw::PathUse::Write, &from) || !kw::ResolveFor(target, kw::PathUse::Write, &to))
    return FALSE;
  if (!from.HasLeaf() || !to.HasLeaf()) return FALSE;
  kw::Fd fromDir = kw::OpenParent(from, false);
  if (!fromDir.ok()) return FALSE;
  struct stat st {};
  if (::fstatat(fromDir.get(), from.Leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
    return FALSE;
  kw::Fd toDir = kw::OpenParent(to, true);
  if (!toDir.ok()) return FALSE;
  return ::renameat2(fromDir.get(), from.Leaf().c_str(), toDir.get(), to.Leaf().c_str(), RENAME_NOREPLACE) == 0;
}

HRESULT CreateFileW(LPCWSTR path, DWORD flags, IKwFile** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  constexpr DWORD kKnown = 0x0003 | KWFILE_CREATE_ALWAYS | KWFILE_SHARE_READ;
  const DWORD access = flags & 0x0003;
  const bool create = (flags & KWFILE_CREATE_ALWAYS) != 0;
  if ((flags & ~kKnown) || access == 0x0003 || (create && access == KWFILE_READ)) return E_INVALIDARG;
  const bool writes = access != KWFILE_READ;
  Target t;
  if (!path || !kw::Resolve(path, &t) || !t.HasLeaf()) return E_INVALIDARG;
  if (writes && t.readOnly) return E_ACCESSDENIED;
  Fd dir = kw::OpenParent(t, create);
  if (!dir.ok()) return HRESULT_FROM_WIN32(create ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
  const int oflags = access == KWFILE_READ ? O_RDONLY : access == KWFILE_WRITE ? O_WRONLY : O_RDWR;
  if (writes) {
    // A file with another name somewhere (a hard link, perhaps to a file outside the root) is not
    // ours to change; neither is anything that is not a plain file.
    struct stat st {};
    if (::fstatat(dir.get(), t.Leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(st.st_mode)) return E_FAIL;
      if (st.st_nlink > 1) return E_ACCESSDENIED;
    }
  }
  kw::ComPtr<kw::CKwFile> file;
  if (create) {
    // A new file replaces the old one whole when it is closed: a failed write leaves the old one.
    std::string temp;
    Fd fd = kw::CreateTempAt(dir.get(), &temp, oflags);
    if (!fd.ok()) return E_FAIL;
    kw::StampNow(fd.get());
    file = kw::MakeObject<kw::CKwFile>(fd.release(), dir.release(), std::move(temp), t.Leaf());
  } else {
    Fd fd = kw::OpenFileAt(dir.get(), t.Leaf(), oflags);
    if (!fd.ok()) return errno == ENOENT ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : E_FAIL;
    struct stat st {};
    if (writes && (::fstat(fd.get(), &st) != 0 || st.st_nlink > 1)) return E_ACCESSDENIED;
    file = kw::MakeObject<kw::CKwFile>(fd.release(), writes);
  }
  if (!file) return E_OUTOFMEMORY;
  *out = file.Detach();
  return S_OK;
}

BOOL DeleteDirectory(LPCWSTR folder) {
  Target t;
  if (!kw::ResolveFor(folder, PathUse::Write, &t) || !t.HasLeaf()) return FALSE;
  Fd parent = kw::OpenParent(t, false);
  if (!parent.ok()) return FALSE;
  Fd dir(::openat(parent.get(), t.Leaf().c_str(), kw::kDirFlags));
  if (!dir.ok()) return FALSE;
  const bool emptied = kw::RemoveTree(dir.get());
  dir.reset();
  return emptied && ::unlinkat(parent.get(), t.Leaf().c_str(), AT_REMOVEDIR) == 0;
}

CKwStringW ConvertToPureFile(LPCWSTR path) {
  std::string native;
  if (!path || !kw::ResolvePath(path, &native)) return CKwStringW(path);
  return Util::Convert::Utf8ToWS(native);
}

BOOL SplitQNC(LPCWSTR path, CKwStringW& key, CKwStringW& remainder) {
  const std::u16string_view p = CKwStringW::ViewOf(path);
  size_t keyLength = 0;
  if (!kw::FindKey(p, &keyLength)) {
    key.Empty();
    remainder = p;
    return FALSE;
  }
  key = p.substr(0, keyLength);
  remainder = p.substr(keyLength);
  return TRUE;
}

CKwStringW CombineQNC(LPCWSTR key, LPCWSTR remainder) { return CKwStringW(key) + remainder; }

}  // namespace FS

// ---------------------------------------------------------------------------------------------
// Util::FS

namespace Util::FS {

namespace {
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
}  // namespace

CKwStringW CombinePath(LPCWSTR folder, LPCWSTR name) {
  std::u16string_view f = CKwStringW::ViewOf(folder);
  std::u16string_view n = CKwStringW::ViewOf(name);
  while (!n.empty() && IsSeparator(n.front())) n.remove_prefix(1);
  if (f.empty()) return CKwStringW(n);
  if (n.empty()) return CKwStringW(f);
  const bool separator = !IsSeparator(f.back());
  std::u16string out;
  out.reserve(f.size() + (separator ? 1 : 0) + n.size());
  out.append(f);
  if (separator) out += u'\\';
  out.append(n);
  return CKwStringW(std::move(out));
}

DWORD GetFileHash(LPCWSTR path, CKwBuffer& digest) {
  digest.Empty();
  kw::Target t;
  if (!kw::ResolveFor(path, kw::PathUse::Read, &t) || !t.HasLeaf()) return 0;
  kw::Fd dir = kw::OpenParent(t, false);
  if (!dir.ok()) return 0;
  kw::Fd fd = kw::OpenFileAt(dir.get(), t.Leaf(), O_RDONLY);
  if (!fd.ok()) return 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return 0;
  bool ok = EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1;
  char buf[64 * 1024];
  while (ok) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = EVP_DigestUpdate(ctx, buf, static_cast<size_t>(n)) == 1;
  }
  BYTE md[EVP_MAX_MD_SIZE];
  unsigned int mdLength = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, md, &mdLength) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) return 0;
  digest.SetData(md, mdLength);
  return mdLength;
}

CKwBuffer GetFileHash(LPCWSTR path) {
  CKwBuffer digest;
  GetFileHash(path, digest);
  return digest;
}

}  // namespace Util::FS
