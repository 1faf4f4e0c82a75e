// Windows calls on the handles of elements (IVuElement::GetHwnd).
#pragma once

#include "kw/com/Types.h"

namespace kw::vu {
class ElementCore;
// The element of a handle; null for a handle of no living element.
ElementCore* CoreOfHwnd(HWND hwnd);
}  // namespace kw::vu

// Journaled as "user.showwindow \"<name>\" <command>"; FALSE for a handle of no living element.
BOOL ShowWindow(HWND hwnd, int command);
