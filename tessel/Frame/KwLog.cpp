#include "Frame/KwLog.h"

#include "kw/plinth/SysTime.h"

void LogWriteV(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, LPCWSTR format, kw::FmtArgs args) {
  tagLogObj record;
  record.level = level;
  record.line = line;
  record.threadId = kw::GetCurrentThreadId();
  record.tickCount = kw::GetTickCount();
  record.time64 = kw::GetTime64();
  // Only verbose levels pay for the counter read; the module's own lines (2 and 3) never do.
  record.perfCounter = level >= 4 ? kw::QueryPerfCounter() : 0;
  record.file = file;
  record.function = function;
  KwLog_DoKwLogVW(&record, tag, format, args);
}

void LogWriteText(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, LPCWSTR text) {
  const kw::FmtArg arg = kw::ToFmtArg(text);
  LogWriteV(file, line, function, level, tag, u"%s", kw::FmtArgs(&arg, 1));
}
