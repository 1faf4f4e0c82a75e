/*
 * Reads a status from the current world, and changes the account's own by installing an altered
 * copy of that world before telling the extensions.
 */
#include <string>

#include "kw/basalt/Contact.h"
#include "kw/basalt/ContactStatusEvt.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"

namespace Util::Contact {

WORD GetStatus(DWORD uin) {
  const kw::World& world = kw::CurrentWorld();
  // Zero is excluded so that it does not match an account whose uin is 0.
  if (uin != 0 && uin == world.account.uin) return static_cast<WORD>(world.account.status);
  if (const kw::WorldContact* contact = kw::FindWorldContact(uin)) return static_cast<WORD>(contact->status);
  return 0;
}

BOOL IsOnline(DWORD uin) {
  // GetStatus gives 0 for an unknown uin, which therefore counts as not online.
  const WORD status = GetStatus(uin);
  return status != 0 && status != kw::kStatusOffline;
}

}  // namespace Util::Contact

namespace kw {

void SetOwnStatus(DWORD status) {
  World world = CurrentWorld();
  const DWORD self = world.account.uin;
  if (self == 0) return;
  world.account.status = status;
  // A refused world ends the call here, so neither the journal nor the extensions report a status
  // that was not installed.
  if (!InstallWorld(std::move(world))) return;
  JournalAppend("contact.status", std::to_string(self) + " " + std::to_string(status));
  for (const auto& ext : CollectExtensionsOf<IKwContactIMStatusEvt>(GetHostCore(), IKwContactIMStatusEvt::iid))
    ext->OnContactIMStatusEvt(1, self, nullptr);
}

}  // namespace kw
