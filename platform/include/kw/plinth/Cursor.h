// The mouse cursor of the user services: where it is (set by the host and by tests), and the system
// cursors by id.
#pragma once

#include <cstdint>

#include "kw/com/Types.h"

// The cursor position in screen coordinates; (0, 0) until set. FALSE for a null out.
BOOL GetCursorPos(POINT* point);
// Whether the point lies in the rectangle (right and bottom edges outside); FALSE for a null rect.
BOOL PtInRect(const RECT* rect, POINT point);

inline const LPCWSTR IDC_ARROW = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32512));

// A system cursor's handle (its id here); the instance must be null.
void* LoadCursorW(void* instance, LPCWSTR id);

namespace kw {

void SetCursorPos(LONG x, LONG y);

}  // namespace kw
