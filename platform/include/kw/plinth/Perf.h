// The platform's perf recorder. Point records, and transactions whose End carries the handle its
// Begin returned, are stored in the perf store, where tests read them. With TESSEL_PERF=stderr each
// record is also printed as one line on stderr; with TESSEL_PERF=off (or PerfStore::SetRecording)
// the recorder keeps nothing and every record call returns at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace kw {

// The fixed texts of one place that records transactions (a sink adapter's handler): made once and
// kept for the life of the process, so that a record of it stores a pointer, not copies.
struct PerfSite {
  CKwStringW begin;  // name + ".Begin"
  CKwStringW end;    // name + ".End"
  CKwStringW file;
  CKwStringW function;
  int line = 0;
  int level = 0;
};

// The one site with these texts (name without its ".Begin"/".End"); the same pointer every time.
const PerfSite* InternPerfSite(std::u16string_view file, int line, int level, std::u16string_view function,
                               std::u16string_view name);

}  // namespace kw

namespace kw::detail {
extern std::atomic<bool> g_perfRecording;
}  // namespace kw::detail

namespace Util::Perf {

// Whether records are kept. When not, the record calls return at once (a Begin gives handle 0), so a
// caller may leave out what it would do only to make a record.
inline bool Recording() { return kw::detail::g_perfRecording.load(std::memory_order_relaxed); }

// One point record; returns 0.
long Record(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name);
// Opens a transaction; handles are 1, 2, 3, ... from the last reset.
INT64 RecordTransBegin(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name);
// Closes a transaction; returns 0, or -1 when the handle was never handed out or is already closed
// (the record is stored either way, so a caller's mistake is visible).
long RecordTransEnd(INT64 handle, LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name, int threshold);
// The same records, with the texts of a site.
INT64 RecordTransBegin(const kw::PerfSite& site);
long RecordTransEnd(INT64 handle, const kw::PerfSite& site, int threshold);

}  // namespace Util::Perf

namespace kw {

enum class PerfKind { Point, Begin, End };

struct PerfEntry {
  PerfKind kind = PerfKind::Point;
  CKwStringW name;
  CKwStringW file;
  int line = 0;
  int level = 0;
  CKwStringW function;
  INT64 handle = 0;    // Begin and End; 0 for points
  int threshold = 0;   // End only
  DWORD tick = 0;
  INT64 perfCounter = 0;
};

// The records written since the last reset, oldest first. Keeps at most Capacity() records and drops
// the oldest beyond that, so a long run cannot grow without bound.
class PerfStore {
 public:
  static constexpr size_t kDefaultCapacity = 10000;

  std::vector<PerfEntry> Entries() const;
  size_t Size() const;
  void Clear();
  // The first entry with this exact name; nothing when none.
  std::optional<PerfEntry> Find(std::u16string_view name) const;
  std::vector<PerfEntry> FindAll(std::u16string_view name) const;

  void SetCapacity(size_t capacity);  // also restored to the default by ResetPlatform()
  size_t Capacity() const;
  // Records off: nothing is kept or printed until they are on again. ResetPlatform() goes back to
  // the default: on, unless TESSEL_PERF=off.
  void SetRecording(bool on);
  bool Recording() const;

  void Append(PerfEntry entry);
};

PerfStore& Perfs();

void PrintTo(PerfKind kind, std::ostream* os);

}  // namespace kw
