// The platform's sign properties of a URL template: what every address that carries the logged-in
// user's sign is filled with.
#pragma once

#include "kw/plinth/FmtString.h"

namespace Util::URL {

// Adds "LANG" (the locale id), "UIN" (the logged-in account) and "KEY" (the value-added sign, a
// secret: log and journal lines mask it), each replacing a property of that name.
void GetSignFmt(CFmtString& fmt);

}  // namespace Util::URL
