/*
 * Keeps one process-wide seconds value that starts at the clock's start time, changes only when
 * set, and returns to that start on a reset.
 */
#include "kw/plinth/LoginServerTime.h"

#include "kw/plinth/Clock.h"
#include "kw/plinth/Platform.h"

namespace {

DWORD& LoginTime() {
  static DWORD seconds = static_cast<DWORD>(kw::Clock::kStartUtcSeconds);
  return seconds;
}

const bool registered =
    (kw::RegisterResetHook([] { LoginTime() = static_cast<DWORD>(kw::Clock::kStartUtcSeconds); }), true);

}  // namespace

namespace Util::Time {

DWORD GetLoginServerTime() { return LoginTime(); }

}  // namespace Util::Time

namespace kw {

void SetLoginServerTime(DWORD seconds) { LoginTime() = seconds; }

}  // namespace kw
