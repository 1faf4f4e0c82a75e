/*
 * Keeps one process-wide switch, off at start and after a reset, and reports it as a BOOL.
 */
#include "kw/rbutil/FontSetting.h"

#include "kw/plinth/Platform.h"

namespace {

bool& YaHei() {
  static bool on = false;
  return on;
}
const bool resetHook = (kw::RegisterResetHook([] { YaHei() = false; }), true);

}  // namespace

namespace Util::Misc {
BOOL IsEnableYaHei() { return YaHei() ? TRUE : FALSE; }
}  // namespace Util::Misc

namespace kw {
void SetEnableYaHei(bool on) { YaHei() = on; }
}  // namespace kw
