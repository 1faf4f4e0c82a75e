/*
 * Gives a format object the LANG, UIN and KEY properties, taken from the locale, the user's own
 * uin and the account's sign.
 */
#include "kw/rbutil/SignFmt.h"

#include "kw/basalt/Contact.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/SignAndUrl.h"

namespace Util::URL {

void GetSignFmt(CFmtString& fmt) {
  fmt.PropertyDWord(u"LANG", NLS::GetLCID());
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin());
  fmt.PropertyStr(u"KEY", Util::Misc::Get32ByteValueAddedSign().GetString());
}

}  // namespace Util::URL
