// Group page addresses of the IM libraries.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Group::URL {

// The address template with the group's numbers put in: "$GROUPUIN$" becomes the group uin and
// "$GROUPCODE$" the group code (0 for a group the world does not know), as decimal text; other
// text stays as written. No secret is ever put in. Journal: "url.format <group uin> <result>".
CKwStringW GetFormatedURL(DWORD dwGroupUin, CKwStringW templ);
// Opens one of the group's web pages by page type (8 shift the group, 9 dismiss it). Journal:
// "url.jump GROUP TYPE".
HRESULT JumpGroupUrl(DWORD dwGroupUin, DWORD pageType);

// The page types of a campus member's pages; what each shows is the client's.
enum CampusGroupURLType : DWORD {};
// Opens a page of a campus group member by page type, with an extra text for the page. Journal:
// "url.jump-campus-member GROUP UIN TYPE \"EXTRA\"".
HRESULT JumpCampusGroupMemberUrl(DWORD dwGroupUin, DWORD dwUin, CampusGroupURLType type, CKwStringW extra);

}  // namespace Util::Group::URL
