/*
 * Reads the log store from a remembered entry number onward, hands the new entries to the caller's
 * print function and moves that number to the store's end.
 */
#include "ScenarioLogs.h"

#include <string>

namespace host {

void LogCursor::PrintNew(ScenarioContext& ctx, const std::function<void(const kw::LogEntry&)>& print) {
  size_t dropped = 0, next = 0;
  auto entries = kw::Logs().EntriesSince(next_, &dropped, &next);
  // An end below the cursor means the numbering restarted: with the cursor at 120 and the store
  // now ending at 8, entries are read again from 0.
  if (next < next_) entries = kw::Logs().EntriesSince(0, &dropped, &next);
  next_ = next;
  if (dropped) ctx.Print("log: " + std::to_string(dropped) + " lines were dropped by the log store before they could be printed");
  for (const kw::LogEntry& e : entries) print(e);
}

void LogCursor::Skip() {
  size_t dropped = 0;
  kw::Logs().EntriesSince(SIZE_MAX, &dropped, &next_);
}

}  // namespace host
