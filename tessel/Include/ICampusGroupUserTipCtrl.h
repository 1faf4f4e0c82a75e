// The campus section of a campus group member's contact tip (or of the campus member card): an
// element that shows the member's campus lines and album photos. Callers create it with
// CreatePlatformObject(its id, its id), name the member with SetMember and then call
// IVuElement::Create(parent, 0).
#pragma once

#include "kw/vu/VuElement.h"

// SetMember(group uin, member uin): only stored; the lines follow at the next rebuild. Answers 0.
#define KW_METHODS_ICampusGroupUserTipCtrl(M, D) \
  M(D, 173, SetMember, (DWORD dwGroupID, DWORD dwUin), (dwGroupID, dwUin))

struct ICampusGroupUserTipCtrl : IVuElement {
  KW_INTERFACE(IVuElement, "{4F671E07-59DA-469C-9824-75E9D41C72E3}");
  KW_DECLARE_METHODS(ICampusGroupUserTipCtrl)
};

inline constexpr CLSID CLSID_KwCampusGroupUserTipCtrl = "{588994D5-B71F-4361-87FA-11DB088FA48F}"_guid;
