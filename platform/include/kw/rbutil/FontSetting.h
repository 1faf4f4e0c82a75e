// The client's user-interface font setting: whether it shows its windows in the YaHei font, which
// needs larger text boxes. FALSE until a test or the host turns it on; back to FALSE on reset.
#pragma once

#include "kw/com/Types.h"

namespace Util::Misc {
BOOL IsEnableYaHei();
}  // namespace Util::Misc

namespace kw {
void SetEnableYaHei(bool on);
}  // namespace kw
