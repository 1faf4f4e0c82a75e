#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kw/plinth/TextConvert.h"
#include "support/OutsideTestData.h"

namespace {

using namespace Util::Convert;

// Ill-formed UTF-8 of every kind the decoder must replace, each inside a JSON text as the JSON
// suite's "i_string_*" documents hold it; `file` names the suite's document of the same bytes.
struct BadUtf8 {
  const char* file;
  std::string bytes;
  const char16_t* want;
};
const std::vector<BadUtf8>& BadUtf8Cases() {
  static const std::vector<BadUtf8> cases = {
      {"i_string_UTF-8_invalid_sequence.json", "[\"\xE6\x97\xA5\xD1\x88\xFA\"]", u"[\"\u65E5\u0448\uFFFD\"]"},
      {"i_string_UTF8_surrogate_U+D800.json", "[\"\xED\xA0\x80\"]", u"[\"\uFFFD\uFFFD\uFFFD\"]"},
      {"i_string_invalid_utf-8.json", "[\"\xFF\"]", u"[\"\uFFFD\"]"},
      {"i_string_iso_latin_1.json", "[\"\xE9\"]", u"[\"\uFFFD\"]"},
      {"i_string_lone_utf8_continuation_byte.json", "[\"\x81\"]", u"[\"\uFFFD\"]"},
      {"i_string_not_in_unicode_range.json", "[\"\xF4\xBF\xBF\xBF\"]", u"[\"\uFFFD\uFFFD\uFFFD\uFFFD\"]"},
      {"i_string_overlong_sequence_2_bytes.json", "[\"\xC0\xAF\"]", u"[\"\uFFFD\uFFFD\"]"},
      {"i_string_overlong_sequence_6_bytes.json", "[\"\xFC\x83\xBF\xBF\xBF\xBF\"]",
       u"[\"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\"]"},
      {"i_string_overlong_sequence_6_bytes_null.json", "[\"\xFC\x80\x80\x80\x80\x80\"]",
       u"[\"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\"]"},
      {"i_string_truncated-utf-8.json", "[\"\xE0\xFF\"]", u"[\"\uFFFD\uFFFD\"]"},
      {"n_string_invalid_utf8_after_escape.json", "[\"\\\xE5\"]", u"[\"\\\uFFFD\"]"},
  };
  return cases;
}

void ExpectReplaced(const std::string& bytes, const char16_t* want) {
  const CKwStringW text = Utf8ToWS(std::string_view(bytes));
  EXPECT_EQ(text, want);
  // What comes out is valid: it survives a round trip unchanged.
  EXPECT_EQ(Utf8ToWS(WSToUtf8(text.View())), text);
}

// Every ill-formed subsequence becomes one U+FFFD; decoding goes on after it.
TEST(Utf8ToWS, ReplacesInvalidInput) {
  for (const auto& c : BadUtf8Cases()) {
    SCOPED_TRACE(c.file);
    ExpectReplaced(c.bytes, c.want);
  }
}

// The same documents as the JSON suite ships them, when the suite is at hand.
TEST(Utf8ToWS, ReplacesInvalidInputFromTheJsonSuite) {
  TESSEL_OUTSIDE_SET_OR_SKIP(dir, "json/test_parsing");
  for (const auto& c : BadUtf8Cases()) {
    SCOPED_TRACE(c.file);
    const std::string bytes = testdata::ReadFixture(dir / c.file);
    EXPECT_EQ(bytes, c.bytes);
    ExpectReplaced(bytes, c.want);
  }
}

TEST(Utf8ToWS, DecodesValidTextIncludingPairs) {
  EXPECT_EQ(Utf8ToWS("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), u"a\u00E9\u4E2D\U0001F600");
  EXPECT_EQ(Utf8ToWS("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
  EXPECT_EQ(Utf8ToWS(static_cast<const char*>(nullptr)), u"");
  EXPECT_EQ(Utf8ToWS("ab\0cd", 5).GetLength(), 5);  // a length keeps embedded NULs
  EXPECT_EQ(Utf8ToWS("ab\0cd"), u"ab");              // a plain pointer stops at the first
  EXPECT_EQ(Utf8ToWS("\xE4\xB8"), u"\uFFFD");        // truncated at the end
}

TEST(WSToUtf8, EncodesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(WSToUtf8(u"a\u00E9\u4E2D\U0001F600"), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
  EXPECT_EQ(WSToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  const char16_t reversed[] = {0xDC00, 0xD800, 0};
  EXPECT_EQ(WSToUtf8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(WSToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

// One character of each width at every place of ASCII texts of many lengths, both ways; and a
// terminated text read from every starting place in a buffer.
TEST(WSToUtf8, EachCharacterAtEveryPlaceOfATextConvertsBothWays) {
  struct Piece {
    std::u16string wide;
    std::string utf8;
  };
  const Piece pieces[] = {{u"\u00E9", "\xC3\xA9"}, {u"\u4E2D", "\xE4\xB8\xAD"}, {u"\U0001F600", "\xF0\x9F\x98\x80"}};
  for (size_t length = 0; length <= 40; ++length)
    for (size_t at = 0; at <= length; ++at)
      for (const Piece& piece : pieces) {
        SCOPED_TRACE(std::to_string(length) + " " + std::to_string(at));
        std::u16string wide;
        std::string utf8;
        for (size_t i = 0; i < length; ++i) {
          if (i == at) wide += piece.wide, utf8 += piece.utf8;
          wide += char16_t(u'a' + i % 26);
          utf8 += char('a' + i % 26);
        }
        if (at == length) wide += piece.wide, utf8 += piece.utf8;
        EXPECT_EQ(WSToUtf8(std::u16string_view(wide)), utf8);
        EXPECT_EQ(Utf8ToWS(std::string_view(utf8)), wide);
        // A lone surrogate and a stray byte in the same place.
        std::u16string lone = wide;
        lone.insert(at, 1, char16_t(0xD800));
        std::string replaced = utf8;
        replaced.insert(at, "\xEF\xBF\xBD");
        EXPECT_EQ(WSToUtf8(std::u16string_view(lone)), replaced);
        std::string stray = utf8;
        stray.insert(at, 1, '\xFF');
        std::u16string strayWide = wide;
        strayWide.insert(at, 1, char16_t(0xFFFD));
        EXPECT_EQ(Utf8ToWS(std::string_view(stray)), strayWide);
      }
  std::u16string buffer(64, u'x');
  buffer += u'\u00E9';
  buffer += u'\0';
  for (size_t from = 0; from < 40; ++from) {
    EXPECT_EQ(WSToUtf8(buffer.c_str() + from), std::string(64 - from, 'x') + "\xC3\xA9") << from;
  }
}

TEST(DecimalText, ParsesLikeThePlatform) {
  const struct {
    const char16_t* text;
    DWORD dw;
    int i;
    int64_t i64;
  } cases[] = {
      {u"123", 123, 123, 123},
      {u"  42abc", 42, 42, 42},
      {u"+7", 7, 7, 7},
      {u"-1", 4294967295u, -1, -1},
      {u"", 0, 0, 0},
      {u"abc", 0, 0, 0},
      {u"-", 0, 0, 0},
      {u"4294967295", 4294967295u, INT_MAX, 4294967295LL},
      {u"4294967296", 4294967295u, INT_MAX, 4294967296LL},
      {u"-2147483648", 2147483648u, INT_MIN, -2147483648LL},
      {u"-2147483649", 2147483647u, INT_MIN, -2147483649LL},
      {u"99999999999999999999999", 4294967295u, INT_MAX, INT64_MAX},
      {u"-99999999999999999999999", 4294967295u, INT_MIN, INT64_MIN},
      {u"\uFF11", 0, 0, 0},  // only ASCII digits count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToDWord(c.text), c.dw) << CKwStringW(c.text);
    EXPECT_EQ(StrToInt(c.text), c.i) << CKwStringW(c.text);
    EXPECT_EQ(StrToInt64(c.text), c.i64) << CKwStringW(c.text);
  }
  EXPECT_EQ(StrToDWord(static_cast<const char16_t*>(nullptr)), 0u);
  EXPECT_EQ(StrToUInt64(u"18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(StrToDWord(CKwStringW(u"17")), 17u);
}

TEST(DecimalText, OutParameterFormsLeaveTheTargetWithoutANumber) {
  int n = 5;
  EXPECT_FALSE(StrToInt(u"x1", n));
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(StrToInt(u"-12", n));
  EXPECT_EQ(n, -12);
  DWORD d = 9;
  EXPECT_FALSE(StrToDWord(u"", d));
  EXPECT_EQ(d, 9u);
  EXPECT_TRUE(StrToDWord(u"10", d));
  EXPECT_EQ(d, 10u);
  int64_t q = 1;
  EXPECT_TRUE(StrToInt64(u"-9000000000", q));
  EXPECT_EQ(q, -9000000000LL);
}

TEST(DecimalText, WritesPlainDecimal) {
  EXPECT_EQ(DWordToStr(0), u"0");
  EXPECT_EQ(DWordToStr(4294967295u), u"4294967295");
  EXPECT_EQ(IntToStr(-420), u"-420");
  EXPECT_EQ(IntToStr(INT_MIN), u"-2147483648");
  EXPECT_EQ(Int64ToStr(1023), u"1023");  // no digit grouping
  EXPECT_EQ(Int64ToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(UInt64ToStr(UINT64_MAX), u"18446744073709551615");
}

}  // namespace
