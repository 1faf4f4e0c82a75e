// The window calls of the system that the module makes on frames' window handles
// (IVuFrame::GetHwnd). A handle is valid while its frame is open; any other handle is refused.
//
// PostMessageW queues the message; only WM_SYSCOMMAND (0x112) with SC_CLOSE (0xF060) means
// something here: when the loop runs it, the frame raises its close request 0x100 with the record
// {bExitProgram:0, bCancelClose:0} and, unless a listener set "bCancelClose", is destroyed
// (IVuFrame::Destroy: event 0x1002, then closed).
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Types.h"
#include "kw/vu/VuKinds.h"

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The show command is kept as the frame's "showCommand"; a minimise command (2, 6, 7) sets its
// "minimized" and a restoring one (1, 3, 4, 9) clears it (IVuFrame::ShowWindow does the same).
BOOL ShowWindow(HWND window, int command);
// Negative while the key is down (kw::vu::SetKeyDown); no key is down at start or after a reset.
SHORT GetKeyState(int virtualKey);
// Type 2 (virtual key to character): letters and digits (also of the number pad) and the space bar
// give their character, every other key 0; other types give 0.
UINT MapVirtualKeyW(UINT code, UINT mapType);

namespace kw::vu {
// The open frames, oldest first (host and tests).
std::vector<ComPtr<IVuFrame>> OpenFrames();
// Holds a key down or lets it go (host and tests).
void SetKeyDown(int virtualKey, bool down);
}  // namespace kw::vu
