/*
 * Fills group address templates and journals jumps to campus member pages. GetFormatedURL offers
 * the template the group's uin and the code looked up from it, then journals the finished address
 * before returning it.
 */
#include "kw/rbutil/GroupUrl.h"

#include <string>

#include "kw/basalt/Group.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/TextConvert.h"

namespace Util::Group::URL {

CKwStringW GetFormatedURL(DWORD dwGroupUin, CKwStringW templ) {
  CFmtString format;
  format.PropertyDWord(u"GROUPUIN", dwGroupUin);
  format.PropertyDWord(u"GROUPCODE", Util::Group::GetCodeByUin(dwGroupUin));
  // Both properties must be set before this call, which reads them while expanding the template.
  CKwStringW url = format.DoFormat(templ.GetString());
  kw::JournalAppend("url.format", std::to_string(dwGroupUin) + " " + Util::Convert::WSToUtf8(url.View()));
  return url;
}

HRESULT JumpCampusGroupMemberUrl(DWORD dwGroupUin, DWORD dwUin, CampusGroupURLType type, CKwStringW extra) {
  // The extra text is put in quotes so that an empty one still shows in the line.
  kw::JournalAppend("url.jump-campus-member", std::to_string(dwGroupUin) + " " + std::to_string(dwUin) + " " +
                                                  std::to_string(static_cast<DWORD>(type)) + " \"" +
                                                  Util::Convert::WSToUtf8(extra.View()) + "\"");
  return S_OK;
}

}  // namespace Util::Group::URL
