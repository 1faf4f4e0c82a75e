// Links clicked in a web element, one table row each: whether the element's events sink heard the
// click, whether the navigation was cancelled, and what the client's browser opened (nothing when
// `opened` is null), at the modify level the element's road gives it.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuHost.h"

namespace testsupport {

struct LinkCase {
  const char* name;
  std::u16string address;
  bool fromFrame;
  bool cancelled;
  const char* opened;  // null: nothing opened
};

inline void ExpectLinkClicks(IUnknown* web, std::span<const LinkCase> cases, DWORD modifyLevel) {
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = kw::OpenedUrls().size();
    const auto click = kw::vu::ClickWebLink(web, c.address, c.fromFrame);
    EXPECT_EQ(click.sinks, 1);
    EXPECT_EQ(click.cancelled, c.cancelled);
    const auto opened = kw::OpenedUrls();
    if (!c.opened) {
      EXPECT_EQ(opened.size(), before);
      continue;
    }
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(Util::Convert::WSToUtf8(opened.back().url), c.opened);
    EXPECT_EQ(opened.back().modifyLevel, modifyLevel);
    EXPECT_TRUE(opened.back().target.empty());
  }
}

}  // namespace testsupport
