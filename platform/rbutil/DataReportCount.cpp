/*
 * Collects counter steps: an accepted IncHelper call is journaled and appended to one process-wide
 * list, which CounterSteps returns as a copy and a reset empties.
 */
#include "kw/rbutil/DataReportCount.h"

#include <cstdio>

#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

std::vector<kw::CounterStep>& Steps() {
  static auto* steps = new std::vector<kw::CounterStep>();
  return *steps;
}

const bool registered = (kw::RegisterResetHook([] { Steps().clear(); }), true);

}  // namespace

namespace Util::DataReport {

BOOL IncHelper(DWORD reportId, LPCWSTR name, DWORD step) {
  // A null or empty name is refused before anything is recorded; a step of 0 is still taken.
  if (!name || !*name) return FALSE;
  kw::CounterStep entry{reportId, name, step};
  char id[16];
  std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(reportId));
  kw::JournalAppend("datareport.inc", std::string(id) + " " + Util::Convert::WSToUtf8(entry.name) + " " +
                                          std::to_string(step));
  // Moved last, because the journal line above still reads entry.name.
  Steps().push_back(std::move(entry));
  return TRUE;
}

}  // namespace Util::DataReport

namespace kw {

std::vector<CounterStep> CounterSteps() { return Steps(); }

}  // namespace kw
