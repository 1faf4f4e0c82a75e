// What the host checks and arranges before it plays a scenario: the folders the platform writes
// in, the removal of its private folder when the run is interrupted, and the nearest of a list of
// names for a word that is not one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// "" when the platform can keep its files: $TESSEL_HOME (when set) is a folder the host can write
// in, or one it can make; otherwise $TMPDIR (or /tmp) is such a folder, for the private folder
// tessel-XXXXXX of each scenario. Else why not, naming the variable and the path.
std::string CheckDataFolders();

// On SIGINT and SIGTERM the private folder of the running scenario is removed, then the host ends
// of the signal as it would have without the handler.
void RemovePrivateFolderOnSignals();

// The name of `names` nearest to `word` when it is near enough to be a slip (a letter or two off),
// else "".
std::string NearestName(std::string_view word, const std::vector<std::string>& names);

}  // namespace host
