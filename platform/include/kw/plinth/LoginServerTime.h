// The server's time at the moment the account logged in. Messages stamped before it reached the
// server while the user was away.
#pragma once

#include "kw/com/Types.h"

namespace Util::Time {

// Seconds since 1970 UTC, as the server gave them at login.
DWORD GetLoginServerTime();

}  // namespace Util::Time

namespace kw {

// The stand-in logs in when the platform starts: the login time is the clock's start time
// (Clock::kStartUtcSeconds) until a test or scenario sets another; ResetPlatform() restores it.
void SetLoginServerTime(DWORD seconds);

}  // namespace kw
