/*
 * Records single points and begin/end pairs in one bounded store, and lets callers list, search
 * and clear them. A recording call in Util::Perf checks the recording flag, builds a Slot stamped
 * with the current clocks and hands it to Store, which gives out or closes the handle and appends
 * the record under the store's mutex. A Slot holds either a pointer to a site or its own texts;
 * ToEntry turns it into the full PerfEntry that readers and the stderr printer use. The handle a
 * Begin returns must be passed to its End, and a platform reset restarts the handles at 1.
 */
#include "kw/plinth/Perf.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <tuple>

#include "BoundedStore.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/SysTime.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace detail {
namespace {
// Only the exact text "off" turns recording off; an unset variable or another value, "OFF"
// included, leaves it on.
bool RecordingByDefault() {
  const char* env = std::getenv("TESSEL_PERF");
  return !(env && std::strcmp(env, "off") == 0);
}
}  // namespace
std::atomic<bool> g_perfRecording{RecordingByDefault()};
}  // namespace detail
namespace {

// A stored record: the texts of a site by pointer, or its own texts for a record made from loose
// strings.
struct Slot {
  PerfKind kind = PerfKind::Point;
  // Not owned: the site must outlive the record, because its texts are read only when the record
  // is printed, searched or listed.
  const PerfSite* site = nullptr;
  std::unique_ptr<PerfEntry> own;  // name, file and function when there is no site
  int line = 0;
  int level = 0;
  // Stays 0 for a Point made by Record; Store numbers from 1, so 0 never names a transaction.
  INT64 handle = 0;
  int threshold = 0;
  DWORD tick = 0;
  INT64 perfCounter = 0;
};

// The records, and the transactions begun and not yet ended (few at a time: nested calls).
struct State {
  detail::BoundedStore<Slot> records{PerfStore::kDefaultCapacity};
  INT64 lastHandle = 0;           // guarded by the records' mutex
  std::vector<INT64> open;        // likewise
  // -1 means not read yet, 0 no printing, 1 printing.
  std::atomic<int> printMode{-1};  // TESSEL_PERF=stderr: read at the first record after a reset
};

// Built on first use, so the reset hook and calls made during static initialisation find it ready.
State& S() {
  static State state;
  return state;
}

// The comma expression exists to run the registration during static initialisation; the value true
// is only there to initialise the constant.
const bool registered = (RegisterResetHook([] {
                           S().records.Reset();
                           std::lock_guard lock(S().records.Mutex());
                           S().lastHandle = 0;
                           S().open.clear();
                           S().printMode = -1;
                           detail::g_perfRecording.store(detail::RecordingByDefault(), std::memory_order_relaxed);
                         }),
                         true);

const char* KindName(PerfKind k) {
  switch (k) {
    case PerfKind::Point: return "Point";
    case PerfKind::Begin: return "Begin";
    case PerfKind::End: return "End";
  }
  return "?";
}

bool Printing() {
  int mode = S().printMode.load(std::memory_order_relaxed);
  // Threads that arrive here together each read the variable and store the same answer, so no lock
  // is needed.
  if (mode < 0) {
    const char* env = std::getenv("TESSEL_PERF");
    mode = env && std::strcmp(env, "stderr") == 0 ? 1 : 0;
    S().printMode.store(mode, std::memory_order_relaxed);
  }
  return mode == 1;
}

// The slot's own fields are written last and win over those inside `own`. This matters for
// MakeSlot, which stamps the clocks on the slot after `own` has been filled.
PerfEntry ToEntry(const Slot& s) {
  PerfEntry e;
  if (s.own) {
    e = *s.own;
  } else if (s.site) {
    e.name = s.kind == PerfKind::End ? s.site->end : s.site->begin;
    e.file = s.site->file;
    e.function = s.site->function;
  }
  e.kind = s.kind;
  e.line = s.line;
  e.level = s.level;
  e.handle = s.handle;
  e.threshold = s.threshold;
  e.tick = s.tick;
  e.perfCounter = s.perfCounter;
  return e;
}

void PrintToStderr(const Slot& slot) {
  if (!Printing()) return;
  const PerfEntry e = ToEntry(slot);
  // The temporary UTF-8 strings live until the call ends, so their c_str() pointers hold. The cast
  // makes the handle match %lld whatever type INT64 is.
  std::fprintf(stderr, "[perf] %s #%lld %s level=%d threshold=%d %s (%s:%d)\n", KindName(e.kind),
               static_cast<long long>(e.handle), Util::Convert::WSToUtf8(e.name.View()).c_str(), e.level, e.threshold,
               Util::Convert::WSToUtf8(e.function.View()).c_str(), Util::Convert::WSToUtf8(e.file.View()).c_str(),
               e.line);
}

Slot FromEntry(PerfEntry entry) {
  Slot s;
  s.kind = entry.kind;
  s.line = entry.line;
  s.level = entry.level;
  s.handle = entry.handle;
  s.threshold = entry.threshold;
  s.tick = entry.tick;
  s.perfCounter = entry.perfCounter;
  // The move comes last because it empties the entry that the lines above read from.
  s.own = std::make_unique<PerfEntry>(std::move(entry));
  return s;
}

Slot MakeSlot(PerfKind kind, LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name) {
  PerfEntry e;
  e.kind = kind;
  e.name = CKwStringW(name);
  e.file = CKwStringW(file);
  e.line = line;
  e.level = level;
  e.function = CKwStringW(function);
  Slot s = FromEntry(std::move(e));
  s.tick = GetTickCount();
  s.perfCounter = QueryPerfCounter();
  return s;
}

// Copies no text, only the site's address, which makes it the cheaper path next to MakeSlot.
Slot SiteSlot(PerfKind kind, const PerfSite& site) {
  Slot s;
  s.kind = kind;
  s.site = &site;
  s.line = site.line;
  s.level = site.level;
  s.tick = GetTickCount();
  s.perfCounter = QueryPerfCounter();
  return s;
}

// Gives the record its handle (a Begin) or closes its handle (an End) and stores it, under one lock.
// Returns the handle for a Begin; for an End whether the handle was open.
INT64 Store(Slot slot) {
  State& st = S();
  INT64 result = 0;
  {
    // One lock covers numbering and appending, so Begin records are stored in the order of their
    // handles: #5 can't land after #6.
    std::lock_guard lock(st.records.Mutex());
    if (slot.kind == PerfKind::Begin) {
      slot.handle = ++st.lastHandle;
      st.open.push_back(slot.handle);
      result = slot.handle;
    } else if (slot.kind == PerfKind::End) {
      // Searched from the back, since with nested calls the newest transaction usually ends first.
      auto it = std::find(st.open.rbegin(), st.open.rend(), slot.handle);
      if (it != st.open.rend()) {
        // A reverse iterator's base() is one element further on, so it must be advanced first.
        // With open = {1, 2, 3} and handle 2, it.base() points at 3 and std::next(it).base() at 2.
        st.open.erase(std::next(it).base());
        result = 1;
      }
    }
    if (Printing()) PrintToStderr(slot);
    // An End whose handle isn't open is stored as well; only the result 0 tells the caller.
    st.records.AppendLocked(std::move(slot));
  }
  return result;
}

}  // namespace

std::vector<PerfEntry> PerfStore::Entries() const { return S().records.EntriesAs<PerfEntry>(ToEntry); }
size_t PerfStore::Size() const { return S().records.Size(); }
// Unlike the reset hook, this leaves lastHandle and the open handles alone, so a transaction begun
// before the call can still be ended and new handles go on counting.
void PerfStore::Clear() { S().records.Clear(); }
void PerfStore::SetCapacity(size_t capacity) { S().records.SetCapacity(capacity); }
size_t PerfStore::Capacity() const { return S().records.Capacity(); }
void PerfStore::SetRecording(bool on) { detail::g_perfRecording.store(on, std::memory_order_relaxed); }
bool PerfStore::Recording() const { return Util::Perf::Recording(); }

namespace {
// Chooses the name by the same rule as ToEntry but without building an entry. The view points into
// the slot or its site, so it must not be kept beyond the comparison.
std::u16string_view NameOf(const Slot& s) {
  if (s.own) return s.own->name.View();
  if (s.site) return (s.kind == PerfKind::End ? s.site->end : s.site->begin).View();
  return {};
}
}  // namespace

// The whole name must match. A site interned as "Load" is found as "Load.Begin" or "Load.End", not
// as "Load".
std::optional<PerfEntry> PerfStore::Find(std::u16string_view name) const {
  return S().records.FindFirst([&](const Slot& s) { return NameOf(s) == name; }, ToEntry);
}

std::vector<PerfEntry> PerfStore::FindAll(std::u16string_view name) const {
  return S().records.FindAllAs<PerfEntry>([&](const Slot& s) { return NameOf(s) == name; }, ToEntry);
}

// Stores the entry with the handle and clock values it came with; it neither takes a new handle
// nor closes an open one.
void PerfStore::Append(PerfEntry entry) {
  if (!Util::Perf::Recording()) return;
  Slot s = FromEntry(std::move(entry));
  if (Printing()) PrintToStderr(s);
  S().records.Append(std::move(s));
}

PerfStore& Perfs() {
  static PerfStore store;
  return store;
}

// Returns the same pointer for the same five values. All five form the key, so one name used on
// two lines gives two sites.
const PerfSite* InternPerfSite(std::u16string_view file, int line, int level, std::u16string_view function,
                               std::u16string_view name) {
  using Key = std::tuple<std::u16string, int, int, std::u16string, std::u16string>;
  static std::mutex mutex;
  // Never destroyed: adapters keep pointers to their sites until the process ends.
  static auto* sites = new std::map<Key, std::unique_ptr<PerfSite>>;
  std::lock_guard lock(mutex);
  Key key{std::u16string(file), line, level, std::u16string(function), std::u16string(name)};
  // A new key gets a null pointer here, which is how the test below knows that the site must be
  // filled in. The map holds pointers, so a site stays put as others are added.
  auto& site = (*sites)[std::move(key)];
  if (!site) {
    site = std::make_unique<PerfSite>();
    site->begin = CKwStringW(std::u16string(name) + u".Begin");
    site->end = CKwStringW(std::u16string(name) + u".End");
    site->file = CKwStringW(file);
    site->function = CKwStringW(function);
    site->line = line;
    site->level = level;
  }
  return site.get();
}

}  // namespace kw

namespace Util::Perf {

long Record(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name) {
  if (!Recording()) return 0;
  kw::Store(kw::MakeSlot(kw::PerfKind::Point, file, line, level, function, name));
  return 0;
}

INT64 RecordTransBegin(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name) {
  if (!Recording()) return 0;
  return kw::Store(kw::MakeSlot(kw::PerfKind::Begin, file, line, level, function, name));
}

// Returns 0 when the handle was open or recording is off, and -1 when the handle is unknown or
// already closed. After a Begin that gave 7, the first End(7) returns 0 and a second one -1.
long RecordTransEnd(INT64 handle, LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name, int threshold) {
  if (!Recording()) return 0;
  kw::Slot s = kw::MakeSlot(kw::PerfKind::End, file, line, level, function, name);
  s.handle = handle;
  s.threshold = threshold;
  s.own->handle = handle;
  s.own->threshold = threshold;
  return kw::Store(std::move(s)) ? 0 : -1;
}

INT64 RecordTransBegin(const kw::PerfSite& site) {
  if (!Recording()) return 0;
  return kw::Store(kw::SiteSlot(kw::PerfKind::Begin, site));
}

long RecordTransEnd(INT64 handle, const kw::PerfSite& site, int threshold) {
  if (!Recording()) return 0;
  kw::Slot s = kw::SiteSlot(kw::PerfKind::End, site);
  s.handle = handle;
  s.threshold = threshold;
  return kw::Store(std::move(s)) ? 0 : -1;
}

}  // namespace Util::Perf

void kw::PrintTo(PerfKind kind, std::ostream* os) { *os << KindName(kind); }
