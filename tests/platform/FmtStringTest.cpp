#include <gtest/gtest.h>

#include "kw/plinth/FmtString.h"

namespace {

TEST(FmtString, FillsNamedPlaceholders) {
  CFmtString f;
  f.PropertyDWord(u"UIN", 4000000000u);
  f.PropertyStr(u"KEY", u"k&y");
  f.PropertyLong(u"N", -3);
  // The optional third argument is the number's format, so 255 with %x comes out as ff.
  f.PropertyDWord(u"HEX", 255, u"%x");
  f.PropertyLong(u"NUM", 7, u"%d");
  f.PropertyStr(u"clientkey=", u"clientkey=abc");
  f.PropertyStr(u"E", u"");
  const struct {
    const char16_t* templ;
    const char16_t* want;
  } cases[] = {
      {u"u=$UIN$&k=$KEY$", u"u=4000000000&k=k&y"},           // values verbatim, not encoded
      {u"$UIN$/$UIN$", u"4000000000/4000000000"},             // repeated placeholder
      {u"$uin$", u"$uin$"},                                   // exact case
      {u"$GCODE$ stays", u"$GCODE$ stays"},                   // unknown placeholder kept
      {u"a$b$UIN$", u"a$b4000000000"},                        // unknown's closing $ may open a known one
      {u"$N$ $HEX$ $NUM$", u"-3 ff 7"},
      {u"?$clientkey=$", u"?clientkey=abc"},
      {u"[$E$]", u"[]"},
      {u"$", u"$"},
      {u"$$", u"$$"},
      {u"$UIN", u"$UIN"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(f.DoFormat(c.templ), c.want) << CKwStringW(c.templ);
  EXPECT_EQ(f.DoFormat(nullptr), u"");
}

TEST(FmtString, ValuesAreNotScannedAgain) {
  CFmtString f;
  // The value looks like the placeholder for B, set next; a second pass over the output would give
  // b.
  f.PropertyStr(u"A", u"$B$");
  f.PropertyStr(u"B", u"b");
  EXPECT_EQ(f.DoFormat(u"$A$"), u"$B$");
}

TEST(FmtString, SettingANameAgainReplacesIt) {
  CFmtString f;
  f.PropertyStr(u"X", u"1");
  f.PropertyDWord(u"X", 2);
  EXPECT_EQ(f.DoFormat(u"$X$"), u"2");
  EXPECT_TRUE(f.HasProperty(u"X"));
  f.Clear();
  // With the value cleared, X counts as unknown and its placeholder stays.
  EXPECT_EQ(f.DoFormat(u"$X$"), u"$X$");
}

}  // namespace
