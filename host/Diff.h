// A unified-style line diff for `tessel-host check`.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Empty when the texts are equal; otherwise "--- expectedName", "+++ actualName" and hunks of
// "-"/"+"/" " lines with three lines of context.
std::string UnifiedDiff(std::string_view expected, std::string_view actual, std::string_view expectedName,
                        std::string_view actualName);

}  // namespace host
