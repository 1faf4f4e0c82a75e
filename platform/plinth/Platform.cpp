/*
 * Keeps the reset hooks in a function-local static, ready for registrations during static
 * initialisation, and runs them in registration order.
 */
#include "kw/plinth/Platform.h"

#include <vector>

namespace kw {
namespace {
std::vector<std::function<void()>>& Hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}
}  // namespace

void RegisterResetHook(std::function<void()> hook) { Hooks().push_back(std::move(hook)); }

void ResetPlatform() {
  for (auto& h : Hooks()) h();
}

}  // namespace kw
