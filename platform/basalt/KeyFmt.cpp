/*
 * Fills the KEY property with the account's client key, or with empty text while the account
 * number is 0.
 */
#include "kw/basalt/KeyFmt.h"

#include "kw/basalt/World.h"

namespace Util::URL {

void GetKeyFmt(CFmtString& fmt) {
  const kw::World& world = kw::CurrentWorld();
  fmt.PropertyStr(u"KEY", world.account.uin ? world.account.clientKey.c_str() : u"");
}

}  // namespace Util::URL
