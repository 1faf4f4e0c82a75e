#include "kw/plinth/Perf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <set>

#include "BoundedStore.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/SysTime.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

// The records, and the transactions begun and not yet ended.
struct State {
  detail::BoundedStore<PerfEntry> records{PerfStore::kDefaultCapacity};
  std::mutex mutex;  // guards the handles
  INT64 lastHandle = 0;
  std::set<INT64> open;
};

State& S() {
  static State state;
  return state;
}

const bool registered = (RegisterResetHook([] {
                           S().records.Reset();
                           std::lock_guard lock(S().mutex);
                           S().lastHandle = 0;
                           S().open.clear();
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

void PrintToStderr(const PerfEntry& e) {
  const char* mode = std::getenv("TESSEL_PERF");
  if (!mode || std::strcmp(mode, "stderr") != 0) return;
  std::fprintf(stderr, "[perf] %s #%lld %s level=%d threshold=%d %s (%s:%d)\n", KindName(e.kind),
               static_cast<long long>(e.handle), Util::Convert::WSToUtf8(e.name.View()).c_str(), e.level, e.threshold,
               Util::Convert::WSToUtf8(e.function.View()).c_str(), Util::Convert::WSToUtf8(e.file.View()).c_str(),
               e.line);
}

PerfEntry Make(PerfKind kind, LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name) {
  PerfEntry e;
  e.kind = kind;
  e.name = CKwStringW(name);
  e.file = CKwStringW(file);
  e.line = line;
  e.level = level;
  e.function = CKwStringW(function);
  e.tick = GetTickCount();
  e.perfCounter = QueryPerfCounter();
  return e;
}

}  // namespace

std::vector<PerfEntry> PerfStore::Entries() const { return S().records.Entries(); }
size_t PerfStore::Size() const { return S().records.Size(); }
void PerfStore::Clear() { S().records.Clear(); }
void PerfStore::SetCapacity(size_t capacity) { S().records.SetCapacity(capacity); }
size_t PerfStore::Capacity() const { return S().records.Capacity(); }

std::optional<PerfEntry> PerfStore::Find(std::u16string_view name) const {
  return S().records.FindFirst([&](const PerfEntry& e) { return e.name.View() == name; });
}

std::vector<PerfEntry> PerfStore::FindAll(std::u16string_view name) const {
  return S().records.FindAll([&](const PerfEntry& e) { return e.name.View() == name; });
}

void PerfStore::Append(PerfEntry entry) {
  PrintToStderr(entry);
  S().records.Append(std::move(entry));
}

PerfStore& Perfs() {
  static PerfStore store;
  return store;
}

}  // namespace kw

namespace Util::Perf {

long Record(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name) {
  kw::Perfs().Append(kw::Make(kw::PerfKind::Point, file, line, level, function, name));
  return 0;
}

INT64 RecordTransBegin(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name) {
  kw::PerfEntry e = kw::Make(kw::PerfKind::Begin, file, line, level, function, name);
  {
    std::lock_guard lock(kw::S().mutex);
    e.handle = ++kw::S().lastHandle;
    kw::S().open.insert(e.handle);
  }
  const INT64 handle = e.handle;
  kw::Perfs().Append(std::move(e));
  return handle;
}

long RecordTransEnd(INT64 handle, LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name, int threshold) {
  kw::PerfEntry e = kw::Make(kw::PerfKind::End, file, line, level, function, name);
  e.handle = handle;
  e.threshold = threshold;
  bool known = false;
  {
    std::lock_guard lock(kw::S().mutex);
    known = kw::S().open.erase(handle) == 1;
  }
  kw::Perfs().Append(std::move(e));
  return known ? 0 : -1;
}

}  // namespace Util::Perf

void kw::PrintTo(PerfKind kind, std::ostream* os) { *os << KindName(kind); }
