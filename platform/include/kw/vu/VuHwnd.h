// Windows calls on the handles of elements (IVuElement::GetHwnd).
#pragma once

#include "kw/com/Types.h"

// Journaled as "user.showwindow \"<name>\" <command>"; FALSE for a handle of no living element.
BOOL ShowWindow(HWND hwnd, int command);
