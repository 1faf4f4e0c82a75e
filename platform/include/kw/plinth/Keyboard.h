// The keyboard state of the user services: which keys are held down, set by the host and by tests.
#pragma once

#include <cstdint>

#include "kw/com/Types.h"

inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;

// The high bit (the value is negative) while the key is down; 0 otherwise.
int16_t GetKeyState(int virtualKey);

namespace kw {

// Holds the key down, or lets it go. Every key is up again after a reset.
void SetKeyDown(int virtualKey, bool down);

}  // namespace kw
