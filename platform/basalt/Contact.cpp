#include "kw/basalt/Contact.h"

#include "kw/basalt/World.h"

namespace Util::Contact {

DWORD GetSelfUin() { return kw::CurrentWorld().account.uin; }

}  // namespace Util::Contact
