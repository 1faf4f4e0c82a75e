// The account-number check of the IM library.
#pragma once

#include "kw/com/Types.h"

namespace Util::Misc {

// TRUE for a decimal account number from 10000 to 4294967295 (digits only, no sign or blank).
BOOL IsValidAccount(LPCWSTR text);

}  // namespace Util::Misc
