// Full-width and half-width forms of text.
#include <gtest/gtest.h>

#include "kw/plinth/TextConvert.h"
#include "kw/plinth/WidthConvert.h"

namespace {

TEST(WidthConvertTest, EachDirectionTurnsItsOwnRangeAndSaysWhetherItDid) {
  struct Case {
    const char16_t* text;
    const char16_t* half;
    BOOL halfChanged;
    const char16_t* full;
    BOOL fullChanged;
  };
  // In the mixed row both calls report a change: narrowing alters only the wide b, while widening
  // turns a into U+FF41 and the space into U+3000, which does not follow the 0xFEE0 offset of the
  // other characters.
  const Case cases[] = {
      {u"ab", u"ab", FALSE, u"ａｂ", TRUE},
      {u"ａｂ", u"ab", TRUE, u"ａｂ", FALSE},
      {u"a ｂ", u"a b", TRUE, u"ａ　ｂ", TRUE},
      {u"\u4e2d", u"\u4e2d", FALSE, u"\u4e2d", FALSE},
      {u"", u"", FALSE, u"", FALSE},
      {u"~!", u"~!", FALSE, u"～！", TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(c.text));
    // Both calls rewrite their argument, so each gets a fresh copy.
    CKwStringW half(c.text);
    EXPECT_EQ(Util::Convert::SBCToDBC(half), c.halfChanged);
    EXPECT_EQ(half.View(), std::u16string_view(c.half));
    CKwStringW full(c.text);
    EXPECT_EQ(Util::Convert::DBCToSBC(full), c.fullChanged);
    EXPECT_EQ(full.View(), std::u16string_view(c.full));
  }
}

}  // namespace
