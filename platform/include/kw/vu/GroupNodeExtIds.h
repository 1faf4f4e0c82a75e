// The ids the main panel's group list asks a group's node extensions with, and its update-flag item.
#pragma once

#include "kw/com/Guid.h"

inline constexpr GUID GroupNodeExtId = "{8F1D4132-6A1F-4888-83BE-F792380EDB42}"_guid;
inline constexpr GUID GroupNodeEventExtId = "{871BDB0C-0196-4A34-B8CD-1C36676597C7}"_guid;
inline constexpr GUID GroupNodeUpdateFlagItemId = "{FF1D86BB-5DE3-4E4C-A802-3A2823976281}"_guid;
