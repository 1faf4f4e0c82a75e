/*
 * Keeps one cursor position in memory, set by SetCursorPos, copied out by GetCursorPos and cleared
 * by the reset hook.
 */
#include "kw/plinth/Cursor.h"

#include <cstdint>

#include "kw/plinth/Platform.h"

namespace {

POINT& Cursor() {
  static POINT point;
  return point;
}
const bool reset = (kw::RegisterResetHook([] { Cursor() = POINT{}; }), true);

}  // namespace

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = Cursor();
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  if (!rect) return FALSE;
  // Right and bottom edges are outside: with left 0 and right 10, x = 9 is in, 10 is not.
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

void* LoadCursorW(void* instance, LPCWSTR id) {
  if (instance) return nullptr;
  return const_cast<char16_t*>(id);
}

namespace kw {

void SetCursorPos(LONG x, LONG y) { Cursor() = POINT{x, y}; }

}  // namespace kw
