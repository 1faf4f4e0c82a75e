// The time and thread readings the log and perf recorders stamp on each record. They read the
// platform's virtual clock (kw::Clock), so records made in tests are deterministic.
#pragma once

#include "kw/com/Types.h"

namespace kw {

DWORD GetTickCount();        // milliseconds, 32 bits (wraps)
INT64 GetTime64();           // seconds since 1970-01-01 UTC
INT64 QueryPerfCounter();    // counts of kw::Clock::PerfFrequency() per second
DWORD GetCurrentThreadId();  // the calling thread's id

}  // namespace kw
