/*
 * Answers key state queries from a set of keys marked as down, which a reset empties.
 */
#include "kw/plinth/Keyboard.h"

#include <set>

#include "kw/plinth/Platform.h"

namespace {

std::set<int>& DownKeys() {
  static std::set<int>* keys = new std::set<int>();
  return *keys;
}

const bool registered = (kw::RegisterResetHook([] { DownKeys().clear(); }), true);

}  // namespace

int16_t GetKeyState(int virtualKey) {
  // 0x8000 sets the sign bit, so a held key reads as negative.
  return DownKeys().count(virtualKey) ? static_cast<int16_t>(0x8000) : static_cast<int16_t>(0);
}

namespace kw {

void SetKeyDown(int virtualKey, bool down) {
  if (down) DownKeys().insert(virtualKey);
  else DownKeys().erase(virtualKey);
}

}  // namespace kw
