/*
 * Builds the address that leads from a tip to a group's web page, signed for the current user.
 */
#include "GroupTips/GroupTipsJumpUrl.h"

#include "Frame/BundleString.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/SignAndUrl.h"

CKwStringW BuildJumpFromTipsUrl(DWORD groupUin, const CKwStringW& target) {
  CFmtString fmt;
  fmt.PropertyDWord(u"LANG", NLS::GetLCID());
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin());
  fmt.PropertyStr(u"KEY", Util::Misc::Get32ByteValueAddedSign().GetString());
  // Callers pass the group's uin, but the address wants its code, so it is converted here and
  // callers must not convert it beforehand.
  fmt.PropertyDWord(u"GCODE", Util::Group::GetCodeByUin(groupUin));
  fmt.PropertyStr(u"TARGET", Util::Encode::EncodeUrl(target.GetString(), TRUE, TRUE).GetString());
  return fmt.DoFormat(LoadBundleString(u"IDS_GROUP_JUMP_FROM_TIPS"));
}
