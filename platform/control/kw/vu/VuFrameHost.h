// The host's and the tests' side of windows: the window of a handle, and the windows a module made.
#pragma once

#include <string_view>

#include "kw/com/ComPtr.h"
#include "kw/com/Types.h"
#include "kw/vu/VuElement.h"

namespace kw::vu {
class ElementCore;
// The element of a handle; null for a handle of no living element.
ElementCore* CoreOfHwnd(HWND hwnd);
// The window named name that was made last and is not closed; null when there is none (the host
// and tests hold no reference to the windows a module made).
ComPtr<IVuElement> FindOpenFrame(std::u16string_view name);
// The user asks the window to close: 0x100 with {bExitProgram:0}; unless a listener set
// "bCancelClose", the window then closes (CloseFrame). 1 closed, 0 kept, -1 no open window.
int RequestClose(IUnknown* window);
}  // namespace kw::vu
