// The process's cookie store of the system's internet library: every browser element of the
// process reads it. Journal line per cookie set: "inet.cookie URL NAME=VALUE" (values pass the
// secret mask).
#pragma once

#include <string>
#include <vector>

#include "kw/com/Types.h"

// Sets cookie name = value for url; a null name takes "name = value" from value. FALSE (nothing stored) for a null or empty url or name, or while
// a test makes the calls fail.
BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR name, LPCWSTR value);

namespace kw::inet {

struct Cookie {
  std::u16string url;
  std::u16string name;
  std::u16string value;
};
// Every cookie in the jar in the order first set (a cookie set again for the same url and name
// replaces its value in place). Emptied by kw::ResetPlatform().
std::vector<Cookie> Cookies();
// Tests: the next n calls fail (n = 0 ends that); reset by kw::ResetPlatform().
void FailNextSetCookies(int n);

}  // namespace kw::inet
