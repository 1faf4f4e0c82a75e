// Time, locale and version answers of the base library. All times come from the platform clock
// (Clock.h); local time is the clock's UTC time shifted by its time-zone offset.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Time {

// The server-corrected current time, seconds since 1970 UTC; always TRUE (t null: FALSE).
BOOL GetRegulatedTime(INT64* t);

}  // namespace Util::Time

namespace NLS {

// The user-interface locale id; 2052 (zh-CN) unless a test or the host world sets another.
LCID GetLCID();
// Writes date's calendar fields into text with format and answers the text's length (0, text
// empty, for a null date). Format letters: "d" day, "dd" two-digit day, "M" month, "MM" two-digit
// month, "y" year without century, "yy" two digits, "yyyy" four digits; text in single quotes and
// every other character is copied. A null or empty format takes the locale's short date ("yyyy/M/d"
// for 2052, "M/d/yyyy" for 1033, "yyyy-MM-dd" otherwise). Fields are written as they are, without
// checking that they make a date, so all-zero fields give "0000-00-00". flags are not used.
int GetDate(CKwStringW& text, const SYSTEMTIME* date, DWORD flags, LPCWSTR format);

}  // namespace NLS

namespace Version {

BYTE GetMajorVer();
BYTE GetMinorVer();

}  // namespace Version

namespace kw {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
INT64 DaysFromCivil(INT64 year, unsigned month, unsigned day);
void CivilFromDays(INT64 days, INT64* year, unsigned* month, unsigned* day);

// UTC seconds to local calendar time in the clock's time zone (milliseconds 0, day of week set).
// A time whose local form lies before 1970-01-01 or after 3000-12-31 23:59:59 cannot be converted:
// false and every field zero.
bool UtcToLocalTime(INT64 utcSeconds, SYSTEMTIME* local);
// Local calendar fields (year, month, day, hour, minute, second) read in the clock's time zone to UTC
// seconds; false, *utcSeconds untouched, for fields out of range.
bool LocalTimeToUtc(const SYSTEMTIME& local, INT64* utcSeconds);

// Stand-in settings, back to their defaults on ResetPlatform().
constexpr LCID kDefaultLcid = 2052;
constexpr BYTE kDefaultMajorVersion = 2;
constexpr BYTE kDefaultMinorVersion = 5;
void SetLCID(LCID lcid);
void SetClientVersion(BYTE major, BYTE minor);

}  // namespace kw
