#include "kw/basalt/Contact.h"

#include "kw/basalt/World.h"

namespace Util::Contact {

DWORD GetSelfUin() { return kw::CurrentWorld().account.uin; }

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
