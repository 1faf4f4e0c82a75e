#include "kw/plinth/InternetCookie.h"

#include <string_view>

#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

struct Jar {
  std::vector<kw::inet::Cookie> cookies;
  int failures = 0;
};

Jar& TheJar() {
  static Jar jar;
  return jar;
}

const bool kResetRegistered = [] {
  kw::RegisterResetHook([] { TheJar() = Jar{}; });
  return true;
}();

std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace

BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR name, LPCWSTR value) {
  Jar& jar = TheJar();
  if (jar.failures > 0) {
    --jar.failures;
    return FALSE;
  }
  if (View(url).empty() || View(name).empty()) return FALSE;
  kw::JournalAppend("inet.cookie", Util::Convert::WSToUtf8(View(url)) + " " + Util::Convert::WSToUtf8(View(name)) +
                                       "=" + Util::Convert::WSToUtf8(View(value)));
  for (auto& c : jar.cookies) {
    if (c.url == View(url) && c.name == View(name)) {
      c.value = std::u16string(View(value));
      return TRUE;
    }
  }
  jar.cookies.push_back({std::u16string(View(url)), std::u16string(View(name)), std::u16string(View(value))});
  return TRUE;
}

namespace kw::inet {

std::vector<Cookie> Cookies() { return TheJar().cookies; }
void FailNextSetCookies(int n) { TheJar().failures = n < 0 ? 0 : n; }

}  // namespace kw::inet
