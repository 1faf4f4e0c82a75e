// Element paths in scenarios: a held tree's name, then child names, "GroupProfileFirst/imgGroupLevel".
#pragma once

#include <string>

#include "Scenario.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuElement.h"

namespace host {

// The element at path; a ScenarioError names what is missing.
kw::ComPtr<IVuElement> ResolveElementPath(ScenarioContext& ctx, const std::string& path);

// The element kind names, for the help of the commands that make elements by kind.
std::string ElementKindsHelp();

}  // namespace host
