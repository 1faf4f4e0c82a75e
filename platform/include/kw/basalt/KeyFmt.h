// The client key for URLs: the key formatter puts the logged-in account's client key in a
// CFmtString as "$KEY$", so that the caller's DoFormat("clientkey=$KEY$") makes the query item. The
// key is a secret (masked in every journal line; log lines are masked by their writer).
#pragma once

#include "kw/plinth/FmtString.h"

namespace Util::URL {

// Sets the property "KEY" of fmt to the client key (empty when nobody is logged in).
void GetKeyFmt(CFmtString& fmt);

}  // namespace Util::URL
