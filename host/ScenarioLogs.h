// New log lines for the scenario commands that print them. A cursor walks the platform's log store
// by entry number, so printing never copies the whole store, and lines the bounded store dropped
// before they were printed are counted instead of silently missing from the transcript.
#pragma once

#include <functional>

#include "Scenario.h"
#include "kw/plinth/Log.h"

namespace host {

class LogCursor {
 public:
  // Calls print for each entry written since the last call (or Skip), oldest first, and says in the
  // transcript how many lines the store dropped in between. The store numbers from 0 again after a
  // platform reset; the cursor follows.
  void PrintNew(ScenarioContext& ctx, const std::function<void(const kw::LogEntry&)>& print);
  // The entries written so far are not printed.
  void Skip();

 private:
  size_t next_ = 0;
};

}  // namespace host
