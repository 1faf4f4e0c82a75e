/*
 * Takes the time functions from Clock and gives each thread its Linux thread id, asked for once
 * per thread.
 */
#include "kw/plinth/SysTime.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "kw/plinth/Clock.h"

namespace kw {

DWORD GetTickCount() { return Clock::TickCount(); }
INT64 GetTime64() { return Clock::UtcSeconds(); }
INT64 QueryPerfCounter() { return Clock::PerfCounter(); }

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

}  // namespace kw
