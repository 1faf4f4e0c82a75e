/*
 * Checks the clock, the conversion between UTC seconds and local date fields, date formatting, and
 * the locale and version settings. Tests set the clock, its zone offset or the locale first and
 * then read through the public calls, so results do not depend on the machine's own zone. All of
 * these settings are shared state, which is why the fixture resets the platform around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kw/plinth/Clock.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"

namespace {

class TimeLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

// The result of the conversion is ignored on purpose of the callers below: a time that cannot be
// converted leaves zero fields, which format as 0000-00-00.
CKwStringW DateOf(INT64 utc, const char16_t* format) {
  SYSTEMTIME local;
  kw::UtcToLocalTime(utc, &local);
  CKwStringW text;
  NLS::GetDate(text, &local, 0, format);
  return text;
}

TEST_F(TimeLocaleTest, RegulatedTimeIsTheServerCorrectedClock) {
  kw::Clock::SetUtcSeconds(1710000000);
  // The offset is added to the clock: 1710000000 - 30 = 1709999970.
  kw::Clock::SetRegulatedOffset(-30);
  INT64 t = 0;
  EXPECT_TRUE(Util::Time::GetRegulatedTime(&t));
  EXPECT_EQ(t, 1709999970);
  EXPECT_FALSE(Util::Time::GetRegulatedTime(nullptr));
}

TEST_F(TimeLocaleTest, LocalDateFollowsTheClockTimeZoneAcrossMidnight) {
  const INT64 instant = 1704139200;  // 2024-01-01 20:00:00 UTC
  struct Row {
    LONG offset;
    const char16_t* dashed;
    const char16_t* plain;
  };
  // From 20:00 UTC, +8 hours gives 04:00 on the 2nd, +4 hours gives exactly midnight and so
  // already the 2nd, and -5 hours gives 15:00 on the 1st.
  for (const Row& row : std::vector<Row>{{8 * 3600, u"2024-01-02", u"20240102"},
                                         {0, u"2024-01-01", u"20240101"},
                                         {-5 * 3600, u"2024-01-01", u"20240101"},
                                         {4 * 3600, u"2024-01-02", u"20240102"}}) {
    kw::Clock::SetTimeZoneOffset(row.offset);
    EXPECT_EQ(DateOf(instant, u"yyyy-MM-dd"), row.dashed) << row.offset;
    EXPECT_EQ(DateOf(instant, u"yyyyMMdd"), row.plain) << row.offset;
  }
  kw::Clock::SetTimeZoneOffset(8 * 3600);
  SYSTEMTIME local;
  ASSERT_TRUE(kw::UtcToLocalTime(instant, &local));
  EXPECT_EQ(local.wHour, 4);
  EXPECT_EQ(local.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(DateOf(1709164800, u"yyyy-MM-dd"), u"2024-02-29");  // 2024-02-29 00:00 UTC
}

TEST_F(TimeLocaleTest, UnconvertibleTimeLeavesZeroFields) {
  kw::Clock::SetTimeZoneOffset(8 * 3600);
  // The limits hold for local time, after the offset is added. The first value gives local second
  // -1, the second one second past the upper limit, and the third lies far below the range.
  for (INT64 t : {INT64{-8 * 3600 - 1}, INT64{32535215999 - 8 * 3600 + 1}, INT64{-1} << 62}) {
    SYSTEMTIME local;
    // A leftover year shows that a failed conversion clears the fields.
    local.wYear = 99;
    EXPECT_FALSE(kw::UtcToLocalTime(t, &local)) << t;
    EXPECT_EQ(local.wYear, 0);
    EXPECT_EQ(local.wMonth, 0);
    EXPECT_EQ(local.wDay, 0);
    EXPECT_EQ(DateOf(t, u"yyyy-MM-dd"), u"0000-00-00");
    EXPECT_EQ(DateOf(t, u"yyyyMMdd"), u"00000000");
  }
  SYSTEMTIME edge;
  // Both limits are themselves valid: local second 0 is in 1970 and local second 32535215999 in
  // 3000.
  EXPECT_TRUE(kw::UtcToLocalTime(-8 * 3600, &edge));
  EXPECT_EQ(edge.wYear, 1970);
  EXPECT_TRUE(kw::UtcToLocalTime(32535215999 - 8 * 3600, &edge));
  EXPECT_EQ(edge.wYear, 3000);
}

TEST_F(TimeLocaleTest, GetDateFormats) {
  SYSTEMTIME d;
  d.wYear = 2024;
  d.wMonth = 3;
  d.wDay = 7;
  struct Row {
    const char16_t* format;
    const char16_t* expected;
  };
  // A single M or d drops the leading zero. Quoted text is copied as it stands, and two quotes in
  // a row give one quote.
  for (const Row& row : std::vector<Row>{{u"yyyy-MM-dd", u"2024-03-07"},
                                         {u"yyyyMMdd", u"20240307"},
                                         {u"yyyy/M/d", u"2024/3/7"},
                                         {u"yy.MM.dd", u"24.03.07"},
                                         {u"'Day' d 'of' M", u"Day 7 of 3"},
                                         {u"d''M", u"7'3"}}) {
    CKwStringW text;
    // The returned length leaves out the terminator.
    const int length = NLS::GetDate(text, &d, 0, row.format);
    EXPECT_EQ(length, text.GetLength());
    EXPECT_EQ(text, row.expected) << Util::Convert::WSToUtf8(row.format);
  }
  CKwStringW text;
  EXPECT_EQ(NLS::GetDate(text, &d, 0, nullptr), 8);
  EXPECT_EQ(text, u"2024/3/7");  // the default locale's short date
  // An empty format picks the locale's short date just as null does; under 1033 the month comes
  // first.
  kw::SetLCID(1033);
  NLS::GetDate(text, &d, 0, u"");
  EXPECT_EQ(text, u"3/7/2024");
  // A null date clears the old text and returns 0.
  text = u"old";
  EXPECT_EQ(NLS::GetDate(text, nullptr, 0, u"yyyy"), 0);
  EXPECT_EQ(text, u"");
}

TEST_F(TimeLocaleTest, LocalFieldsReadBackToUtc) {
  kw::Clock::SetTimeZoneOffset(8 * 3600);
  SYSTEMTIME local;
  ASSERT_TRUE(kw::UtcToLocalTime(1704139200, &local));
  INT64 utc = 0;
  ASSERT_TRUE(kw::LocalTimeToUtc(local, &utc));
  EXPECT_EQ(utc, 1704139200);
  // February 30 is refused, not carried over into March, and utc keeps its 5.
  local.wMonth = 2;
  local.wDay = 30;
  utc = 5;
  EXPECT_FALSE(kw::LocalTimeToUtc(local, &utc));
  EXPECT_EQ(utc, 5);
}

TEST_F(TimeLocaleTest, LocaleAndVersionHaveDefaultsAndSetters) {
  EXPECT_EQ(NLS::GetLCID(), 2052u);
  EXPECT_EQ(Version::GetMajorVer(), kw::kDefaultMajorVersion);
  EXPECT_EQ(Version::GetMinorVer(), kw::kDefaultMinorVersion);
  kw::SetLCID(1033);
  kw::SetClientVersion(3, 1);
  EXPECT_EQ(NLS::GetLCID(), 1033u);
  EXPECT_EQ(Version::GetMajorVer() * 100 + Version::GetMinorVer(), 301);
  kw::ResetPlatform();
  EXPECT_EQ(NLS::GetLCID(), 2052u);
  EXPECT_EQ(Version::GetMajorVer(), kw::kDefaultMajorVersion);
}

}  // namespace
