// The sign properties of a URL template.
#include <gtest/gtest.h>

#include "kw/basalt/World.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/SignFmt.h"

namespace {

TEST(SignFmt, FillsLanguageAccountAndSign) {
  kw::ResetPlatform();
  ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Lin").Keys(u"sign-key-1", u"client-key-1").Install());
  CFmtString fmt;
  // The old KEY shows that GetSignFmt overwrites a property already set: the result holds
  // key=sign-key-1. Nothing sets GCODE, so DoFormat must leave $GCODE$ in the text for a later
  // fill.
  fmt.PropertyStr(u"KEY", u"old");
  Util::URL::GetSignFmt(fmt);
  CKwStringW expected;
  expected.Format(u"lang=%lu&uin=10001&key=sign-key-1&$GCODE$", static_cast<DWORD>(NLS::GetLCID()));
  EXPECT_EQ(fmt.DoFormat(u"lang=$LANG$&uin=$UIN$&key=$KEY$&$GCODE$").str(), expected.str());
  kw::ResetPlatform();
}

}  // namespace
