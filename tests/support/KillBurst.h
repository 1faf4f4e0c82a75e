// Kill tests of the stores: a burst of updates in a child process, killed with SIGKILL at a random
// point, so that the parent can open the store again and see what a crash leaves.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "kw/plinth/FS.h"

namespace killtest {

// Tells the parent that update n (1, 2, ...) is acknowledged: its write returned.
using Ack = std::function<void(int n)>;

// Forks; the child runs burst(ack) and then waits to be killed. The parent kills it with SIGKILL a
// random time (up to maxDelayUs) after the first acknowledgment, so that an older update is always
// there to be torn or lost, and answers the last update acknowledged (-1 when the child could not
// be run or acknowledged nothing). Nothing of the store may be open in the parent when this is
// called: a database connection must not cross a fork.
inline int KillDuringBurst(const std::function<void(const Ack&)>& burst, std::mt19937& random, int maxDelayUs) {
  // The private file root is made at its first use: made here, the child's files are the parent's.
  (void)kw::FileRoot();
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(fds[0]);
    const Ack ack = [&](int n) {
      if (::write(fds[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(3);
    };
    burst(ack);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  int n = -1, last = -1;
  if (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) last = n;
  ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, maxDelayUs)(random)));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) last = n;
  ::close(fds[0]);
  return last;
}

// A kill leaves the page cache as it was, so the rounds' files need no disk: while one of these
// lives, new private roots and Scratch() folders are made in memory (/dev/shm) when it is there.
class MemoryFiles {
 public:
  MemoryFiles() {
    if (const char* old = std::getenv("TMPDIR")) m_old = old, m_had = true;
    if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
  }
  ~MemoryFiles() {
    if (m_had) ::setenv("TMPDIR", m_old.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  MemoryFiles(const MemoryFiles&) = delete;
  MemoryFiles& operator=(const MemoryFiles&) = delete;

  // A new empty folder for a test's own root.
  static std::string Scratch(const char* name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
  }

 private:
  std::string m_old;
  bool m_had = false;
};

// What the rounds of a kill test found.
struct Tally {
  int rounds = 0;
  int torn = 0;  // the store held parts of two updates
  int lost = 0;  // the store held an update older than the last acknowledged one
  int updates = 0;  // acknowledged updates, over all rounds
};

inline void PrintTally(const char* kind, const Tally& t) {
  std::printf("[ kill     ] %s: %d rounds, %d acknowledged updates, %d torn, %d lost\n", kind, t.rounds, t.updates,
              t.torn, t.lost);
}

}  // namespace killtest
