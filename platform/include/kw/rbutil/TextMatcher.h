// The host's text matcher service (in the core's manifest from the start and after every reset).
// The stand-in's rule: text matches when it is a prefix of the candidate, letters compared without
// case (ASCII). The same service, under the same id, is the group member search
// (kw/basalt/GroupMemberSearch.h): one object answers both.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"

struct IKwTextMatcher : IUnknown {
  KW_INTERFACE(IUnknown, "{7B62C6B4-7341-4A5C-822A-3DEB725C5729}");
  virtual HRESULT Match(BSTR candidate, BSTR text, BOOL* match) = 0;  // slot 3
};
