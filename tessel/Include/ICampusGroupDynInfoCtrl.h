// The campus dynamic-information element: the content of a campus group's side-bar tab, showing
// the group's dynamic-information page. Callers create it with CreatePlatformObject(its id, its id),
// give it the group with SetGroupUin and then Create it under its parent.
#pragma once

#include "kw/vu/VuElement.h"

// SetGroupUin(group): the campus group whose page the element shows; S_OK.
#define KW_METHODS_ICampusGroupDynInfoCtrl(M, D) M(D, 173, SetGroupUin, (DWORD dwGroupUin), (dwGroupUin))

struct ICampusGroupDynInfoCtrl : IVuElement {
  KW_INTERFACE(IVuElement, "{6A6E38B1-6526-495B-8F47-856E7D2038F0}");
  KW_DECLARE_METHODS(ICampusGroupDynInfoCtrl)
};

inline constexpr CLSID CLSID_KwCampusGroupDynInfoCtrl = "{E8C0B72C-1F4D-432B-BFE6-1511485032B1}"_guid;
