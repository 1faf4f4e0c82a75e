/*
 * Keeps a simulated clock that stands still until told to move: setters overwrite single values,
 * while Advance moves tick count, UTC, performance counter and elapsed time on together by the
 * same milliseconds. Local and regulated time are derived on each read from whole UTC seconds plus
 * an offset in seconds, so setting UTC shifts both.
 */
#include "kw/plinth/Clock.h"

#include "kw/plinth/Platform.h"

namespace kw {
namespace {

struct State {
  DWORD tickMs = Clock::kStartTickCount;
  INT64 utcMs = Clock::kStartUtcSeconds * 1000;
  INT64 regulatedOffset = 0;
  LONG tzOffset = Clock::kStartTimeZoneOffset;
  INT64 perfCounter = 0;
  UINT64 elapsedMs = 0;
};

State& S() {
  static State state;
  return state;
}

// Rounds toward minus infinity, so that times before 1970 still count whole seconds down.
INT64 FloorDiv(INT64 a, INT64 b) {
  // Division truncates toward zero, so -1 ms would give second 0; the remainder and sign test make
  // it -1, and -1500 ms gives -2.
  INT64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

const bool registered = (RegisterResetHook([] { Clock::Reset(); }), true);

}  // namespace

DWORD Clock::TickCount() { return S().tickMs; }
INT64 Clock::UtcSeconds() { return FloorDiv(S().utcMs, 1000); }
INT64 Clock::UtcMilliseconds() { return S().utcMs; }
INT64 Clock::RegulatedOffset() { return S().regulatedOffset; }
INT64 Clock::RegulatedSeconds() { return UtcSeconds() + S().regulatedOffset; }
LONG Clock::TimeZoneOffset() { return S().tzOffset; }
INT64 Clock::LocalSeconds() { return UtcSeconds() + S().tzOffset; }
INT64 Clock::PerfCounter() { return S().perfCounter; }
UINT64 Clock::ElapsedMilliseconds() { return S().elapsedMs; }

void Clock::SetTickCount(DWORD tickMs) { S().tickMs = tickMs; }
void Clock::SetUtcSeconds(INT64 seconds) { S().utcMs = seconds * 1000; }
void Clock::SetUtcMilliseconds(INT64 milliseconds) { S().utcMs = milliseconds; }
void Clock::SetRegulatedOffset(INT64 seconds) { S().regulatedOffset = seconds; }
void Clock::SetTimeZoneOffset(LONG secondsEastOfUtc) { S().tzOffset = secondsEastOfUtc; }
void Clock::SetPerfCounter(INT64 counts) { S().perfCounter = counts; }

void Clock::Advance(DWORD ms) {
  State& s = S();
  s.tickMs += ms;  // unsigned: wraps like the real tick count
  s.utcMs += ms;
  // The frequency is divided first, which gives whole counts per millisecond.
  s.perfCounter += INT64(ms) * (kPerfFrequency / 1000);
  s.elapsedMs += ms;
}

void Clock::Reset() { S() = State{}; }

}  // namespace kw
