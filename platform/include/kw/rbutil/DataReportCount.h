// Usage counters of the client: a named counter of a report is raised by a step and sent with the
// report's next batch. Here a count is recorded: journal line
// "datareport.inc 0xBC005000 dwCountofModifyDiscussName 1", the details in kw::CounterSteps().
#pragma once

#include <string>
#include <vector>

#include "kw/com/Types.h"

namespace Util::DataReport {

// Raises counter name of report reportId by step. false for a null or empty name.
BOOL IncHelper(DWORD reportId, LPCWSTR name, DWORD step);

}  // namespace Util::DataReport

namespace kw {

struct CounterStep {
  DWORD reportId = 0;
  std::u16string name;
  DWORD step = 0;
};

// Every count since the last reset, in order.
std::vector<CounterStep> CounterSteps();

}  // namespace kw
