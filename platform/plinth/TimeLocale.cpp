/*
 * Converts between UTC seconds and local calendar time, formats dates, and holds the process's
 * locale id and client version. Both conversions go through day counts since 1970-01-01 and shift
 * by Clock's time zone offset; they accept local years 1970 to 3000 only. GetDate falls back on a
 * pattern chosen by the current locale id. The locale and version live in one shared state, which
 * the platform reset puts back to its defaults.
 */
#include "kw/plinth/TimeLocale.h"

#include <string>

#include "kw/plinth/Clock.h"
#include "kw/plinth/Platform.h"

namespace kw {
namespace {

struct LocaleState {
  LCID lcid = kDefaultLcid;
  BYTE major = kDefaultMajorVersion;
  BYTE minor = kDefaultMinorVersion;
};

LocaleState& State() {
  static LocaleState state;
  return state;
}

const bool kResetRegistered = [] {
  RegisterResetHook([] { State() = LocaleState(); });
  return true;
}();


// m must be 1 to 12, as it indexes the table. Years divisible by 100 need 400 as well: February
// has 28 days in 1900 and 29 in 2000.
unsigned DaysInMonth(INT64 y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

constexpr INT64 kFirstYear = 1970;
constexpr INT64 kLastYear = 3000;

// Pads with zeros but never cuts: with minDigits 2, 7 gives "07" and 123 stays "123". The do loop
// makes 0 give one digit.
void AppendNumber(std::u16string& out, unsigned value, int minDigits) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value);
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), u'0');
  out += digits;
}

const char16_t* DefaultDateFormat(LCID lcid) {
  switch (lcid) {
    case 2052:
      return u"yyyy/M/d";
    case 1033:
      return u"M/d/yyyy";
    default:
      return u"yyyy-MM-dd";
  }
}

}  // namespace

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
INT64 DaysFromCivil(INT64 y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const INT64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468
  // gives 0.
  return era * 146097 + static_cast<INT64>(doe) - 719468;
}

void CivilFromDays(INT64 z, INT64* y, unsigned* m, unsigned* d) {
  z += 719468;
  const INT64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March as 0: doy 306 gives 1532 / 153 = 10, which is January.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<INT64>(yoe) + era * 400 + (*m <= 2);
}

bool UtcToLocalTime(INT64 utcSeconds, SYSTEMTIME* local) {
  if (!local) return false;
  *local = SYSTEMTIME();
  // The range check applies to the local time, after the shift. A refused time leaves *local
  // zeroed.
  const INT64 s = utcSeconds + Clock::TimeZoneOffset();
  const INT64 last = DaysFromCivil(kLastYear + 1, 1, 1) * 86400 - 1;
  if (s < 0 || s > last) return false;
  const INT64 days = s / 86400;
  const INT64 rest = s % 86400;
  INT64 y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days, &y, &m, &d);
  local->wYear = static_cast<WORD>(y);
  local->wMonth = static_cast<WORD>(m);
  local->wDay = static_cast<WORD>(d);
  // Sunday is 0, so day 0 gives 4.
  local->wDayOfWeek = static_cast<WORD>((days + 4) % 7);  // 1970-01-01 was a Thursday
  local->wHour = static_cast<WORD>(rest / 3600);
  local->wMinute = static_cast<WORD>(rest % 3600 / 60);
  local->wSecond = static_cast<WORD>(rest % 60);
  return true;
}

bool LocalTimeToUtc(const SYSTEMTIME& local, INT64* utcSeconds) {
  if (!utcSeconds) return false;
  // The month is checked before DaysInMonth uses it as an index. A refused date leaves *utcSeconds
  // untouched, and wDayOfWeek is not looked at.
  if (local.wYear < kFirstYear || local.wYear > kLastYear || local.wMonth < 1 || local.wMonth > 12) return false;
  if (local.wDay < 1 || local.wDay > DaysInMonth(local.wYear, local.wMonth)) return false;
  if (local.wHour > 23 || local.wMinute > 59 || local.wSecond > 59) return false;
  const INT64 s = DaysFromCivil(local.wYear, local.wMonth, local.wDay) * 86400 + local.wHour * 3600 +
                  local.wMinute * 60 + local.wSecond;
  *utcSeconds = s - Clock::TimeZoneOffset();
  return true;
}

void SetLCID(LCID lcid) { State().lcid = lcid; }

void SetClientVersion(BYTE major, BYTE minor) {
  State().major = major;
  State().minor = minor;
}

}  // namespace kw

namespace Util::Time {

BOOL GetRegulatedTime(INT64* t) {
  if (!t) return FALSE;
  *t = kw::Clock::RegulatedSeconds();
  return TRUE;
}

}  // namespace Util::Time

namespace NLS {

LCID GetLCID() { return kw::State().lcid; }

// Returns the length of the text, or 0 with an empty text when there is no date. Only d, M and y
// are replaced, always by numbers: 5 March 2024 as "yy/M/dd" gives "24/3/05", and "MMM" gives
// "03". The date's fields are not checked.
int GetDate(CKwStringW& text, const SYSTEMTIME* date, DWORD /*flags*/, LPCWSTR format) {
  text.Empty();
  if (!date) return 0;
  std::u16string_view f = CKwStringW::ViewOf(format);
  if (f.empty()) f = kw::DefaultDateFormat(GetLCID());
  std::u16string out;
  for (size_t i = 0; i < f.size();) {
    const char16_t c = f[i];
    if (c == u'\'') {
      const size_t close = f.find(u'\'', i + 1);
      // An unclosed quote makes the rest of the pattern literal text.
      const size_t end = close == std::u16string_view::npos ? f.size() : close;
      if (end == i + 1 && close != std::u16string_view::npos) out += u'\'';  // '' is a quote
      out += f.substr(i + 1, end - i - 1);
      i = close == std::u16string_view::npos ? f.size() : close + 1;
      continue;
    }
    if (c != u'd' && c != u'M' && c != u'y') {
      out += c;
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < f.size() && f[i + run] == c) ++run;
    i += run;
    if (c == u'd') {
      kw::AppendNumber(out, date->wDay, run >= 2 ? 2 : 1);
    } else if (c == u'M') {
      kw::AppendNumber(out, date->wMonth, run >= 2 ? 2 : 1);
    } else if (run <= 2) {
      // For 2005, "y" gives "5" and "yy" gives "05"; three or more give the whole year.
      kw::AppendNumber(out, date->wYear % 100u, static_cast<int>(run));
    } else {
      kw::AppendNumber(out, date->wYear, 4);
    }
  }
  text = CKwStringW(std::move(out));
  return text.GetLength();
}

}  // namespace NLS

namespace Version {

BYTE GetMajorVer() { return kw::State().major; }
BYTE GetMinorVer() { return kw::State().minor; }

}  // namespace Version
