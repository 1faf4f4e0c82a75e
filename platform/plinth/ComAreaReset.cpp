// The COM basics library sits below the one that keeps the reset hooks, so its state is reset from
// here: the registry hive is emptied and injected resources are dropped (a module's own resources
// stay registered while it is loaded).
#include "kw/com/Registry.h"
#include "kw/com/Resources.h"
#include "kw/plinth/Platform.h"

namespace {
const bool registered = (kw::RegisterResetHook([] {
                           kw::Registry::Clear();
                           kw::RemoveInjectedResources();
                         }),
                         true);
}  // namespace
