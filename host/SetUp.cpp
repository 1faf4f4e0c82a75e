#include "SetUp.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kw/plinth/FS.h"

namespace host {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a folder can be made inside `folder`: tried, not guessed from the mode bits, which say
// nothing for root or a read-only file system.
bool CanWriteIn(const std::string& folder) {
  std::string probe = folder + "/.tessel-check-XXXXXX";
  if (!::mkdtemp(probe.data())) return false;
  ::rmdir(probe.c_str());
  return true;
}

// `named` says where the path comes from ("TESSEL_HOME=/x"); a folder that may be made is checked
// at its nearest existing parent.
std::string CheckFolder(const std::string& named, const std::string& path, const std::string& purpose, bool mayBeMade) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (!IsFolder(path)) return named + " is not a folder (" + purpose + ")";
    if (!CanWriteIn(path)) return named + " is a folder the host cannot write in (" + purpose + ")";
    return "";
  }
  if (!mayBeMade) return named + ": no such folder (" + purpose + ")";
  std::filesystem::path parent = std::filesystem::absolute(path, ec).parent_path();
  while (!parent.empty() && !std::filesystem::exists(parent, ec) && parent != parent.root_path())
    parent = parent.parent_path();
  if (!IsFolder(parent.string())) return named + " cannot be made: " + parent.string() + " is not a folder";
  if (!CanWriteIn(parent.string()))
    return named + " cannot be made: the host cannot write in " + parent.string();
  return "";
}

// Removes the tree under the open folder `dir` with system calls only, as a signal handler may.
void RemoveInside(int dir, int depth) {
  alignas(8) char buf[4096];
  bool removed = true;
  while (removed) {
    removed = false;
    ::lseek(dir, 0, SEEK_SET);
    long n;
    while ((n = ::syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0) {
      for (long at = 0; at < n;) {
        struct Entry {
          uint64_t ino;
          int64_t off;
          unsigned short reclen;
          unsigned char type;
          char name[1];
        };
        const auto* e = reinterpret_cast<const Entry*>(buf + at);
        at += e->reclen;
        if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) continue;
        if (::unlinkat(dir, e->name, 0) == 0) {
          removed = true;
          continue;
        }
        if (depth >= 64) continue;
        const int sub = ::openat(dir, e->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        RemoveInside(sub, depth + 1);
        ::close(sub);
        if (::unlinkat(dir, e->name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
  }
}

void OnSignal(int sig) {
  const int saved = errno;
  const char* root = kw::OwnedRoot();
  if (root[0]) {
    const int dir = ::open(root, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
      RemoveInside(dir, 0);
      ::close(dir);
      ::rmdir(root);
    }
  }
  errno = saved;
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered when the handler returns
}

size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string CheckDataFolders() {
  // A missing TESSEL_HOME is made on first use.
  if (const char* home = std::getenv("TESSEL_HOME"); home && *home)
    return CheckFolder(std::string("TESSEL_HOME=") + home, home, "the platform keeps its files there", true);
  const std::string purpose = "each scenario's private folder tessel-XXXXXX is made there when TESSEL_HOME is not set";
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
    return CheckFolder(std::string("TMPDIR=") + tmp, tmp, purpose, false);
  return CheckFolder("/tmp (TMPDIR is not set)", "/tmp", purpose, false);
}

void RemovePrivateFolderOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

std::string NearestName(std::string_view word, const std::vector<std::string>& names) {
  std::string best;
  size_t bestDistance = SIZE_MAX;
  for (const std::string& name : names) {
    const size_t d = Distance(word, name);
    if (d < bestDistance) {
      bestDistance = d;
      best = name;
    }
  }
  // Two edits at most, and fewer than half the word, so that a different word is not taken for a slip.
  if (best.empty() || bestDistance > 2 || bestDistance * 2 >= std::max<size_t>(word.size(), 2)) return "";
  return best;
}

}  // namespace host
