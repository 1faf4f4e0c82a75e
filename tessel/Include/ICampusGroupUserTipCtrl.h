// The campus member tip section: the campus rows and album strips of a campus group member inside
// the member's contact tip. Callers create it with CreatePlatformObject(its id, its id), give it the
// member with SetMember and then Create it under the tip's panel.
#pragma once

#include "kw/vu/VuElement.h"

// SetMember(group, member): the member whose campus items the section shows.
#define KW_METHODS_ICampusGroupUserTipCtrl(M, D) \
  M(D, 173, SetMember, (DWORD dwGroupID, DWORD dwUin), (dwGroupID, dwUin))

struct ICampusGroupUserTipCtrl : IVuElement {
  KW_INTERFACE(IVuElement, "{4F671E07-59DA-469C-9824-75E9D41C72E3}");
  KW_DECLARE_METHODS(ICampusGroupUserTipCtrl)
};

inline constexpr CLSID CLSID_KwCampusGroupUserTipCtrl = "{588994D5-B71F-4361-87FA-11DB088FA48F}"_guid;
