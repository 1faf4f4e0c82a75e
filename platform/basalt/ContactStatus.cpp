#include "kw/basalt/Contact.h"
#include "kw/basalt/World.h"

namespace Util::Contact {

WORD GetStatus(DWORD uin) {
  const kw::World& world = kw::CurrentWorld();
  if (uin != 0 && uin == world.account.uin) return static_cast<WORD>(world.account.status);
  if (const kw::WorldContact* contact = kw::FindWorldContact(uin)) return static_cast<WORD>(contact->status);
  return 0;
}

}  // namespace Util::Contact
