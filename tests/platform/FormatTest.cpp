/*
 * Checks the printf-style formatter in its wide and narrow forms, against Windows rules for text
 * widths, integer sizes and pointers and against the C library for floating point. FormatW and
 * FormatA take the arguments directly, while FormatInto and FormatArgs take a span of arguments
 * already tagged by TagArgs. Because the formatter can tell what kind of argument it was given, a
 * mismatch yields a visible marker instead of a misread value. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <limits>
#include <string>

#include "kw/plinth/Format.h"

namespace {

// The result is computed while the table is being built, so the formatting of every row is done
// before the first comparison; the text in what names the row that failed.
struct Case {
  const char* what;
  CKwStringW got;
  const char16_t* want;
};

// A mismatched argument is still consumed, which keeps later conversions in step: "%d %d" with a
// text and 2 gives "(?) 2". An unknown or unfinished conversion is copied as it stands, while one
// that lacks its argument writes "(missing)".
TEST(Format, WindowsWideSemantics) {
  const CKwStringW wide(u"wide");
  const CKwStringA narrow("narrow");
  const std::string stdNarrow = "std";
  const std::u16string stdWide = u"u16";
  CKwBSTR bs(u"bstr");
  const char16_t* nullWide = nullptr;
  // Above the signed 32-bit maximum on purpose: read by %d it becomes 4000000000 - 4294967296 =
  // -294967296, while %lu shows it unchanged.
  const DWORD dw = 4000000000u;
  const LONG negative = -5;
  const long long big = -9000000000LL;
  // Larger than a signed 64-bit integer can hold, so %I64u must read it as unsigned.
  const unsigned long long ubig = 18000000000000000000ULL;
  // Only the address is formatted and nothing is read through it. Its six hex digits make both the
  // zero padding and the upper case of %p visible, next to the unpadded lower case of %x.
  const int* ptr = reinterpret_cast<const int*>(uintptr_t{0xABCDEF});

  // Short sizes cut the value: %hd of 70000 gives 70000 - 65536 = 4464, %hhu of 257 gives 1, and
  // %d of 0x100000005 keeps the low 32 bits, 5. A precision counts UTF-16 units, so %.1s before a
  // surrogate pair has room for half of it and writes nothing. A negative star width means left
  // alignment with the positive width. 2.25 is exact in binary, so %.1f meets a true tie and
  // rounds to the even digit, 2.2.
  const Case cases[] = {
      // Text: %s is wide in a wide format, %S narrow; h and l force the width.
      {"%s CKwStringW", kw::FormatW(u"[%s]", wide), u"[wide]"},
      {"%s literal", kw::FormatW(u"[%s]", u"lit"), u"[lit]"},
      {"%s BSTR", kw::FormatW(u"[%s]", static_cast<BSTR>(bs)), u"[bstr]"},
      {"%s CKwBSTR", kw::FormatW(u"[%s]", bs), u"[bstr]"},
      {"%s u16string", kw::FormatW(u"[%s]", stdWide), u"[u16]"},
      {"%S const char*", kw::FormatW(u"[%S]", "abc"), u"[abc]"},
      {"%S CKwStringA", kw::FormatW(u"[%S]", narrow), u"[narrow]"},
      {"%S std::string", kw::FormatW(u"[%S]", stdNarrow), u"[std]"},
      {"%hs narrow", kw::FormatW(u"[%hs]", "h"), u"[h]"},
      {"%ls wide", kw::FormatW(u"[%ls]", wide), u"[wide]"},
      {"%S UTF-8 decoded", kw::FormatW(u"%S", "\xE4\xB8\xAD"), u"\u4E2D"},
      {"%s null pointer", kw::FormatW(u"%s", nullWide), u"(null)"},
      {"%s nullptr", kw::FormatW(u"%s", nullptr), u"(null)"},
      {"%s null CKwBSTR is empty", kw::FormatW(u"[%s]", CKwBSTR()), u"[]"},
      {"%10s", kw::FormatW(u"[%10s]", wide), u"[      wide]"},
      {"%-10s", kw::FormatW(u"[%-10s]", wide), u"[wide      ]"},
      {"%.2s", kw::FormatW(u"[%.2s]", wide), u"[wi]"},
      {"%*.*s", kw::FormatW(u"[%*.*s]", 6, 3, wide), u"[   wid]"},
      {"%-*s negative star width", kw::FormatW(u"[%*s]", -6, wide), u"[wide  ]"},
      {"%.1s keeps a surrogate pair whole", kw::FormatW(u"[%.1s]", u"\U0001F600x"), u"[]"},
      // Integers: no modifier and l are 32 bits, ll and I64 64 bits.
      {"%lu DWORD", kw::FormatW(u"%lu", dw), u"4000000000"},
      {"%d of a DWORD reads 32 signed bits", kw::FormatW(u"%d", dw), u"-294967296"},
      {"%ld LONG", kw::FormatW(u"%ld", negative), u"-5"},
      {"%u of -1", kw::FormatW(u"%u", -1), u"4294967295"},
      {"%I64d", kw::FormatW(u"%I64d", big), u"-9000000000"},
      {"%lld", kw::FormatW(u"%lld", big), u"-9000000000"},
      {"%I64u", kw::FormatW(u"%I64u", ubig), u"18000000000000000000"},
      {"%d of a 64-bit value keeps 32 bits", kw::FormatW(u"%d", 0x100000005LL), u"5"},
      {"%I64d of an int sign-extends", kw::FormatW(u"%I64d", -7), u"-7"},
      {"%hd", kw::FormatW(u"%hd", 70000), u"4464"},
      {"%hhu", kw::FormatW(u"%hhu", 257), u"1"},
      {"%i", kw::FormatW(u"%i", 42), u"42"},
      {"INT_MIN", kw::FormatW(u"%d", INT_MIN), u"-2147483648"},
      {"%x", kw::FormatW(u"%x", 255u), u"ff"},
      {"%X", kw::FormatW(u"%X", 255u), u"FF"},
      {"%#x", kw::FormatW(u"%#x", 255u), u"0xff"},
      {"%#x of 0", kw::FormatW(u"%#x", 0u), u"0"},
      {"%#X", kw::FormatW(u"%#X", 255u), u"0XFF"},
      {"%o", kw::FormatW(u"%o", 8), u"10"},
      {"%#o", kw::FormatW(u"%#o", 8), u"010"},
      {"%08lx", kw::FormatW(u"%08lx", 0xBEEFu), u"0000beef"},
      {"%02X byte", kw::FormatW(u" %02X", BYTE{0x0A}), u" 0A"},
      {"%5d", kw::FormatW(u"[%5d]", 42), u"[   42]"},
      {"%-5d", kw::FormatW(u"[%-5d]", 42), u"[42   ]"},
      {"%05d negative", kw::FormatW(u"[%05d]", -42), u"[-0042]"},
      {"%+d", kw::FormatW(u"%+d", 42), u"+42"},
      {"% d", kw::FormatW(u"% d", 42), u" 42"},
      {"%+u ignores sign flags", kw::FormatW(u"%+u", 42u), u"42"},
      {"%.5d precision", kw::FormatW(u"%.5d", 42), u"00042"},
      {"%08.3d zero flag ignored with precision", kw::FormatW(u"[%08.3d]", 42), u"[     042]"},
      {"%.0d of 0", kw::FormatW(u"[%.0d]", 0), u"[]"},
      {"%*d", kw::FormatW(u"[%*d]", 4, 7), u"[   7]"},
      {"bool as %d", kw::FormatW(u"%d", true), u"1"},
      {"%x of a pointer keeps its width", kw::FormatW(u"%x", ptr), u"abcdef"},
      // Characters.
      {"%c wide", kw::FormatW(u"%c", u'\u4E2D'), u"\u4E2D"},
      {"%c int", kw::FormatW(u"%c", 65), u"A"},
      {"%C narrow", kw::FormatW(u"%C", 'b'), u"b"},
      {"%3c", kw::FormatW(u"[%3c]", u'x'), u"[  x]"},
      // Pointers: upper-case hex, pointer-width digits.
      {"%p", kw::FormatW(u"%p", ptr), sizeof(void*) == 8 ? u"0000000000ABCDEF" : u"00ABCDEF"},
      {"%p null", kw::FormatW(u"%p", nullptr), sizeof(void*) == 8 ? u"0000000000000000" : u"00000000"},
      // Floating point.
      {"%f", kw::FormatW(u"%f", 1.5), u"1.500000"},
      {"%.2f", kw::FormatW(u"%.2f", 3.14159), u"3.14"},
      {"%8.3f", kw::FormatW(u"[%8.3f]", -2.5), u"[  -2.500]"},
      {"%e", kw::FormatW(u"%e", 12345.678), u"1.234568e+04"},
      {"%g", kw::FormatW(u"%g", 0.0001), u"0.0001"},
      {"%G", kw::FormatW(u"%G", 1e20), u"1E+20"},
      {"%f of float", kw::FormatW(u"%.1f", 2.25f), u"2.2"},
      // Percent, unknown and unfinished conversions.
      {"%%", kw::FormatW(u"100%%"), u"100%"},
      {"%% between", kw::FormatW(u"%d%%%d", 1, 2), u"1%2"},
      {"unknown conversion stays", kw::FormatW(u"a%kb", 1), u"a%kb"},
      {"trailing %", kw::FormatW(u"50%"), u"50%"},
      {"unfinished conversion", kw::FormatW(u"x%-5", 1), u"x%-5"},
      // Kind mismatch and missing arguments: a visible marker, never a wrong read.
      {"%d given text", kw::FormatW(u"[%d]", wide), u"[(?)]"},
      {"%s given a number", kw::FormatW(u"[%s]", 5), u"[(?)]"},
      {"%s given narrow text", kw::FormatW(u"[%s]", "narrow"), u"[(?)]"},
      {"%S given wide text", kw::FormatW(u"[%S]", wide), u"[(?)]"},
      {"%f given an int", kw::FormatW(u"[%f]", 1), u"[(?)]"},
      {"%d given a double", kw::FormatW(u"[%d]", 1.0), u"[(?)]"},
      {"%c given text", kw::FormatW(u"[%c]", wide), u"[(?)]"},
      {"* given text", kw::FormatW(u"[%*d]", wide, 1), u"[(?)]"},
      {"%n never stores", kw::FormatW(u"[%n]", ptr), u"[(?)]"},
      {"missing argument", kw::FormatW(u"[%d][%s]", 1), u"[1][(missing)]"},
      {"missing star argument", kw::FormatW(u"[%*d]"), u"[(missing)]"},
      {"no arguments at all", kw::FormatW(u"%s and %lu"), u"(missing) and (missing)"},
      {"extra arguments ignored", kw::FormatW(u"%d", 1, 2, 3), u"1"},
      {"mismatch consumes its argument", kw::FormatW(u"%d %d", u"x", 2), u"(?) 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// In a narrow format %s takes narrow text and %S wide, the reverse of the wide format; %ls and %hs
// mean the same in both. Wide text is written as UTF-8, so U+4E2D becomes three bytes.
TEST(Format, NarrowTwinSwapsTextWidths) {
  const CKwStringW wide(u"\u4E2Dw");
  EXPECT_EQ(kw::FormatA("[%s|%S|%ls|%hs]", "n", wide, wide, "h"), "[n|\xE4\xB8\xADw|\xE4\xB8\xADw|h]");
  // Wide text under a narrow %s is a mismatch and is not quietly converted.
  EXPECT_EQ(kw::FormatA("%s", wide), "(?)");
  EXPECT_EQ(kw::FormatA("%lu %I64d %5.1f %c", DWORD{7}, -1LL, 2.0, 'z'), "7 -1   2.0 z");
}

TEST(Format, HugeWidthIsBounded) {
  const CKwStringW s = kw::FormatW(u"%999999999d", 1);
  // The exact cap is left open: the test asks only that a width of almost a billion does not
  // produce that many characters and that the number still stands at the end.
  EXPECT_LE(s.GetLength(), 70000);
  EXPECT_EQ(s.Right(1), u"1");
}

TEST(Format, ArgumentMayViewTheTarget) {
  CKwStringW s(u"abc");
  // The string is both target and source, so its old text must be read in full before it is
  // overwritten. The append below likewise reads seven characters from the string it is extending.
  s.Format(u"%s-%s", s, s);
  EXPECT_EQ(s, u"abc-abc");
  s.AppendFormat(u"+%s", s);
  EXPECT_EQ(s, u"abc-abc+abc-abc");
}

TEST(Format, NulInsideAViewIsNotAConversion) {
  std::u16string out;
  const auto args = kw::TagArgs(1);
  // The length is given because a plain pointer would end the format at the NUL. The NUL after the
  // percent sign is treated as an unknown conversion, so both are copied, and so is the b that
  // follows.
  kw::FormatInto(out, std::u16string_view(u"a%\0b", 4), kw::FmtArgs(args.data(), args.size()));
  EXPECT_EQ(out, std::u16string(u"a%\0b", 4));
}

TEST(Format, FormatArgsTakesATaggedSpan) {
  // The span is made from a pointer and a count, so the tagged array is kept in a local for as
  // long as the span is used.
  const auto args = kw::TagArgs(DWORD{3}, u"x");
  EXPECT_EQ(kw::FormatArgs(u"%lu%s", kw::FmtArgs(args.data(), args.size())), u"3x");
  // A null format gives an empty string, just as an empty span of arguments is allowed.
  EXPECT_EQ(kw::FormatArgs(nullptr, {}), u"");
}

}  // namespace

namespace {

// A conversion after a literal run of every length, and runs of every length after it.
TEST(Format, ConversionsAreFoundAfterLiteralRunsOfEveryLength) {
  for (size_t before = 0; before <= 40; ++before) {
    // A scan that reads several characters at a time tends to fail at the edges of a block, so the
    // lengths include 7, 8 and 9 as well as nothing at all.
    for (size_t after : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{23}}) {
      const std::u16string head(before, u'a'), tail(after, u'b');
      // The head is used again at the end of the format, so the literal text after the last
      // conversion varies in length too.
      const std::u16string format = head + u"%s" + tail + u"%lu" + head;
      const std::u16string want = head + u"X" + tail + u"42" + head;
      EXPECT_EQ(kw::FormatW(format.c_str(), u"X", DWORD{42}).View(), want) << before << " " << after;
    }
  }
}

}  // namespace

namespace {

// Floating-point conversions write what the C library writes for the same conversion: rounding
// (ties included), exponents, signs, flags, widths and precisions.
TEST(Format, FloatsAreWrittenAsTheCLibraryWritesThem) {
  // The values cover signed zeros, exact binary ties such as 0.125 and 2.5, carries such as 9.9995
  // to 10.000, the smallest subnormal, numbers near the largest double, and infinities and NaN,
  // for which zero padding and precision behave differently.
  const double values[] = {0.0,
                           -0.0,
                           0.25,
                           2.5,
                           0.125,
                           1.5,
                           -2.5,
                           0.0005,
                           0.00015,
                           9.9995,
                           999999.5,
                           123456789.0,
                           1e-300,
                           4.9e-324,
                           1e22,
                           1.7e308,
                           -1.7e308,
                           0.1,
                           1.0 / 3,
                           2.0 / 3,
                           5e-5,
                           1e15,
                           1e16,
                           123.456,
                           -0.000001,
                           1e100,
                           6.02e23,
                           0.999999999,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  // With 8 flag sets, 4 widths, 7 precisions and 6 conversions there are 1344 formats for each
  // value.
  const char* flags[] = {"", "-", "+", " ", "0", "+0", "-+", "#"};
  const char* widths[] = {"", "1", "12", "40"};
  const char* precisions[] = {"", ".0", ".1", ".3", ".6", ".17", ".40"};
  const char conversions[] = {'f', 'F', 'e', 'E', 'g', 'G'};
  for (const double v : values)
    for (const char* flag : flags)
      for (const char* width : widths)
        for (const char* precision : precisions)
          for (const char conv : conversions) {
            // The parts are joined in the order printf requires: "+0", "12", ".3" and f make
            // %+012.3f.
            const std::string spec = std::string("%") + flag + width + precision + conv;
            // The longest result is -1.7e308 under %.40f: a sign, 309 digits, a point and 40
            // decimals, 351 characters, which fits with the terminator.
            char want[512];
            std::snprintf(want, sizeof want, spec.c_str(), v);
            // The format is plain ASCII, so copying it character by character into UTF-16 is
            // exact; the expected text is widened in the same way.
            const std::u16string wideSpec(spec.begin(), spec.end());
            const std::string wantText(want);
            EXPECT_EQ(kw::FormatW(wideSpec.c_str(), v).View(), std::u16string(wantText.begin(), wantText.end()))
                << spec << " of " << want;
            EXPECT_EQ(kw::FormatA(spec.c_str(), v).View(), wantText) << spec;
          }
}

}  // namespace
