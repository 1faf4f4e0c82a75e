// The platform's log recorder. The module fills a tagLogObj and calls KwLog_DoKwLogVW, which
// formats the text with the typed formatter and stores one entry in the log store, where tests read
// it. The text is stored as it was written, as a real log file keeps it: a line that must not show
// a secret is masked by whoever writes it. With TESSEL_LOG=stderr each entry is also printed as one
// line on stderr.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/FmtArg.h"
#include "kw/plinth/KwString.h"

// The log record the module hands to the recorder, fields in their exchange order. Pointers keep
// their native width.
struct tagLogObj {
  DWORD reserved = 0;     // not written by the module
  LONG level = 0;         // 2 error, 3 information
  LONG line = 0;          // source line of the call
  DWORD zero12 = 0;
  DWORD threadId = 0;     // GetCurrentThreadId at the call
  DWORD tickCount = 0;    // GetTickCount at the call
  DWORD zero24 = 0;
  DWORD unused28 = 0;     // not written by the module
  INT64 time64 = 0;       // UTC seconds at the call
  INT64 perfCounter = 0;  // read only for level >= 4, else 0
  DWORD zero48 = 0;
  LPCWSTR file = nullptr;      // source file path
  LPCWSTR function = nullptr;  // "Class::Method"
  DWORD zero60 = 0;
};

// Formats `format` with `args` (Windows wide printf semantics) and writes one entry. A null record
// or format writes nothing.
void KwLog_DoKwLogVW(const tagLogObj* record, LPCWSTR tag, LPCWSTR format, kw::FmtArgs args);

namespace kw {

struct LogEntry {
  int level = 0;
  int line = 0;
  CKwStringW file;
  CKwStringW function;
  CKwStringW tag;
  CKwStringW text;  // formatted and masked
  DWORD threadId = 0;
  DWORD tick = 0;
  INT64 time64 = 0;
  INT64 perfCounter = 0;
};

// The entries written since the last reset, oldest first. Keeps at most Capacity() entries and
// drops the oldest beyond that.
class LogStore {
 public:
  static constexpr size_t kDefaultCapacity = 10000;

  std::vector<LogEntry> Entries() const;
  size_t Size() const;
  void Clear();
  void SetCapacity(size_t capacity);  // also restored to the default by ResetPlatform()
  size_t Capacity() const;

  // The first entry with this level (any level when < 0), this tag (any when empty) and whose text
  // contains `substring`; nothing when none.
  std::optional<LogEntry> Find(int level, std::u16string_view tag, std::u16string_view substring) const;
  std::vector<LogEntry> FindAll(int level, std::u16string_view tag, std::u16string_view substring) const;
  bool Contains(std::u16string_view substring) const { return Find(-1, {}, substring).has_value(); }

  // Entries are numbered 0, 1, 2, ... in the order they were written since the last reset. The held
  // entries numbered `from` and later, oldest first; *dropped (when given) gets how many entries
  // with those numbers the capacity dropped before they were read, *next the number of the next
  // entry to come. A reader that passes its last *next as `from` sees every entry once.
  std::vector<LogEntry> EntriesSince(size_t from, size_t* dropped, size_t* next) const;

  void Append(LogEntry entry);
};

LogStore& Logs();

}  // namespace kw
