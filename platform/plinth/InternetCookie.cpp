/*
 * Keeps cookies in one in-memory jar that the setter, the query and the reset hook share. A
 * successful set is written to the journal and then either replaces the value stored under the
 * same URL and name or adds an entry. A counter in the jar can make the next sets fail, and a
 * reset empties both.
 */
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
  // A forced failure uses up one count before the arguments are looked at, and leaves no journal
  // line or cookie.
  if (jar.failures > 0) {
    --jar.failures;
    return FALSE;
  }
  // With no name the data is "name=value" (blanks around "=" are not part of either).
  std::u16string splitName, splitValue;
  if (!name && value) {
    const std::u16string_view data = View(value);
    // Only the first "=" splits: "id = a=b" gives the name "id" and the value "a=b".
    const size_t eq = data.find(u'=');
    if (eq == std::u16string_view::npos) return FALSE;
    auto trim = [](std::u16string_view t) {
      while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
      while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
      return std::u16string(t);
    };
    splitName = trim(data.substr(0, eq));
    splitValue = trim(data.substr(eq + 1));
    // These point into the two strings declared outside this block, which must outlive every later
    // use.
    name = splitName.c_str();
    value = splitValue.c_str();
  }
  if (View(url).empty() || View(name).empty()) return FALSE;
  kw::JournalAppend("inet.cookie", Util::Convert::WSToUtf8(View(url)) + " " + Util::Convert::WSToUtf8(View(name)) +
                                       "=" + Util::Convert::WSToUtf8(View(value)));
  for (auto& c : jar.cookies) {
    // URL and name are compared exactly, case included.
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
