/*
 * Answers questions about a contact from the current world, and keeps a separate set of lit flags
 * per uin that a reset hook empties.
 */
#include "kw/basalt/Contact.h"

#include <set>
#include <utility>

#include "kw/basalt/World.h"
#include "kw/plinth/Platform.h"

namespace Util::Contact {

DWORD GetSelfUin() { return kw::CurrentWorld().account.uin; }

// An unknown contact and one with an empty nick both give the number as text, so 10002 without a
// nick shows as "10002".
CKwStringW GetPublicName(DWORD uin) {
  if (const kw::WorldContact* contact = kw::FindWorldContact(uin); contact && !contact->nick.empty())
    return CKwStringW(contact->nick);
  CKwStringW text;
  text.Format(u"%lu", uin);
  return text;
}

BYTE GetPublicGender(DWORD) { return 0; }

CKwStringW GetPublicHeadFile(DWORD uin) {
  CKwStringW file;
  file.Format(u"sysres:Head\\%lu.png", uin);
  return file;
}

DWORD GetRTypeByUin(DWORD uin) { return kw::FindWorldContact(uin) ? 1 : 0; }

}  // namespace Util::Contact

namespace {

// Built on first use, so it does not depend on the order in which static initializers run.
std::set<std::pair<DWORD, BYTE>>& VasFlags() {
  static std::set<std::pair<DWORD, BYTE>> flags;
  return flags;
}
// The comma expression registers the hook, then yields true for the constant.
const bool vasFlagsRegistered = (kw::RegisterResetHook([] { VasFlags().clear(); }), true);

}  // namespace

namespace Util::Contact {

BOOL IsVASFlagValid(DWORD uin, BYTE flag) { return VasFlags().count({uin, flag}) ? TRUE : FALSE; }

}  // namespace Util::Contact

namespace kw {

void SetVASFlag(DWORD uin, BYTE flag, bool lit) {
  if (lit)
    VasFlags().insert({uin, flag});
  else
    VasFlags().erase({uin, flag});
}

}  // namespace kw
