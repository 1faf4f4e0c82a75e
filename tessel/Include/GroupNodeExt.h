// The group node extension: the update flag on a group's node in the main panel's group list.
#pragma once

#include "kw/com/Guid.h"

inline constexpr CLSID CLSID_GroupNodeExt = "{676725CA-4D1A-4E98-BF6A-5DEA636F9A9E}"_guid;
