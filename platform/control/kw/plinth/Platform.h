// One platform instance per process. Each stand-in area keeps its own state and registers a reset
// hook; ResetPlatform() puts every area back to its start state (tests call it between cases).
#pragma once

#include <functional>

namespace kw {

// Hooks run in registration order; areas register from a static initialiser.
void RegisterResetHook(std::function<void()> hook);
void ResetPlatform();

}  // namespace kw
