// The platform's one clock. It is virtual: nothing reads the machine's time and nothing sleeps. Tests,
// scenarios and the host loop set it and move it forward; every time source of the platform (tick
// count, UTC time, the server-corrected time, local time, the performance counter) reads it.
//
//   kw::Clock::SetUtcSeconds(1704067200);   // 2024-01-01 00:00:00 UTC
//   kw::Clock::SetTimeZoneOffset(8 * 3600); // local time is UTC+8
//   kw::Clock::Advance(1500);               // every value moves by 1.5 s
//
// Clock::Advance fires no timer; kw::Scheduler::Advance (KwTimer.h) moves this clock and fires what
// falls due on the way. Timers that Clock::Advance made overdue fire at the scheduler's next step.
#pragma once

#include "kw/com/Types.h"

namespace kw {

class Clock {
 public:
  // Start state, also restored by ResetPlatform().
  static constexpr DWORD kStartTickCount = 1000;
  static constexpr INT64 kStartUtcSeconds = 1704067200;  // 2024-01-01 00:00:00 UTC
  static constexpr LONG kStartTimeZoneOffset = 8 * 3600; // UTC+8, the client's home zone
  static constexpr INT64 kPerfFrequency = 1000000;       // performance counter counts microseconds

  // Milliseconds since the (virtual) machine started; 32 bits, wraps after 49.7 days like the real one.
  static DWORD TickCount();
  // Seconds since 1970-01-01 UTC.
  static INT64 UtcSeconds();
  // Milliseconds since 1970-01-01 UTC (UtcSeconds() is this divided by 1000, rounded down).
  static INT64 UtcMilliseconds();
  // Difference between the server's clock and ours, in seconds, added to get the regulated time.
  static INT64 RegulatedOffset();
  // The server-corrected time in seconds: UtcSeconds() + RegulatedOffset().
  static INT64 RegulatedSeconds();
  // Seconds east of UTC of the local time zone (UTC+8 gives 28800).
  static LONG TimeZoneOffset();
  // UtcSeconds() + TimeZoneOffset().
  static INT64 LocalSeconds();
  // Monotone counter, kPerfFrequency counts per second.
  static INT64 PerfCounter();
  static INT64 PerfFrequency() { return kPerfFrequency; }
  // Milliseconds the clock has been advanced since the last reset; 64 bits, never set, never wraps.
  // The scheduler measures timers on it.
  static UINT64 ElapsedMilliseconds();

  static void SetTickCount(DWORD tickMs);
  static void SetUtcSeconds(INT64 seconds);
  static void SetUtcMilliseconds(INT64 milliseconds);
  static void SetRegulatedOffset(INT64 seconds);
  static void SetTimeZoneOffset(LONG secondsEastOfUtc);
  static void SetPerfCounter(INT64 counts);

  // Moves the tick count, UTC time (and with it the regulated and local times) and the performance
  // counter forward by ms.
  static void Advance(DWORD ms);

  // Back to the start state.
  static void Reset();
};

// Free readers of the current values, for code that wants a plain function.
inline DWORD ClockTickCount() { return Clock::TickCount(); }
inline INT64 ClockUtcSeconds() { return Clock::UtcSeconds(); }
inline INT64 ClockRegulatedSeconds() { return Clock::RegulatedSeconds(); }
inline LONG ClockTimeZoneOffset() { return Clock::TimeZoneOffset(); }
inline INT64 ClockLocalSeconds() { return Clock::LocalSeconds(); }
inline INT64 ClockPerfCounter() { return Clock::PerfCounter(); }

}  // namespace kw
