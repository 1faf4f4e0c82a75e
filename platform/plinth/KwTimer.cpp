#include "kw/plinth/KwTimer.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/Platform.h"

namespace kw {
namespace {

struct Timer {
  ComPtr<IKwTimerCallback> callback;
  IUnknown* identity = nullptr;  // kept alive by callback
  DWORD id = 0;
  UINT64 due = 0;                // Clock::ElapsedMilliseconds() time
  DWORD interval = 0;            // 0: one-shot
  UINT64 seq = 0;                // creation order; a replaced entry gets a new one
};

struct Idle {
  ComPtr<IKwIdleCallback> callback;
  IUnknown* identity = nullptr;
  DWORD id = 0;
  UINT64 seq = 0;
};

struct State {
  std::vector<Timer> timers;
  std::vector<Idle> idles;
  std::deque<std::function<void()>> tasks;
  UINT64 nextSeq = 1;
};

// Never destroyed: entries hold module objects whose code may be unloaded before static destructors
// run at exit.
State& S() {
  static State* state = new State;
  return *state;
}

IUnknown* IdentityOf(IUnknown* p) {
  if (!p) return nullptr;
  IUnknown* unk = nullptr;
  if (SUCCEEDED(p->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&unk))) && unk) {
    unk->Release();  // the entry's own reference keeps the object, and so its identity, alive
    return unk;
  }
  return p;
}

template <class Entry>
typename std::vector<Entry>::iterator Find(std::vector<Entry>& v, IUnknown* identity, DWORD id) {
  return std::find_if(v.begin(), v.end(), [&](const Entry& e) { return e.identity == identity && e.id == id; });
}

// Takes the entry out before its reference goes, so that a destructor run by the release may call
// back into the scheduler.
template <class Entry>
bool EraseEntry(std::vector<Entry>& v, IUnknown* identity, DWORD id) {
  auto it = Find(v, identity, id);
  if (it == v.end()) return false;
  Entry gone = std::move(*it);
  v.erase(it);
  return true;
}

HRESULT AddTimer(DWORD ms, IKwTimerCallback* callback, DWORD id, DWORD interval) {
  if (!callback) return E_POINTER;
  State& s = S();
  Timer t;
  t.callback = callback;
  t.identity = IdentityOf(callback);
  t.id = id;
  t.due = Clock::ElapsedMilliseconds() + ms;
  t.interval = interval;
  t.seq = s.nextSeq++;
  EraseEntry(s.timers, t.identity, id);
  s.timers.push_back(std::move(t));
  return S_OK;
}

// The pending timer that fires first: earliest due time, then earliest creation.
std::vector<Timer>::iterator NextTimer() {
  auto& v = S().timers;
  return std::min_element(v.begin(), v.end(), [](const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
}

// Fires the next timer if it is due at or before limit; the clock is moved to its due time first.
bool FireNext(UINT64 limit) {
  State& s = S();
  auto it = NextTimer();
  if (it == s.timers.end() || it->due > limit) return false;
  const UINT64 now = Clock::ElapsedMilliseconds();
  if (it->due > now) Clock::Advance(static_cast<DWORD>(it->due - now));

  ComPtr<IKwTimerCallback> callback = it->callback;  // alive through the call, whatever it erases
  const DWORD id = it->id;
  const UINT64 seq = it->seq;
  const DWORD interval = it->interval;
  const UINT64 due = it->due;
  if (interval == 0) {
    Timer gone = std::move(*it);
    s.timers.erase(it);
  }
  callback->OnTimer(id);
  if (interval != 0) {
    // Rescheduled only when the callback neither erased nor replaced it.
    auto same = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.seq == seq; });
    if (same != s.timers.end()) same->due = due + interval;
  }
  return true;
}

bool RunOneIdle(UINT64 seq) {
  auto& v = S().idles;
  auto it = std::find_if(v.begin(), v.end(), [&](const Idle& e) { return e.seq == seq; });
  if (it == v.end()) return false;  // erased by an earlier callback of the same round
  Idle entry = std::move(*it);
  v.erase(it);
  entry.callback->OnIdle(entry.id);
  return true;
}

bool RunOneTask() {
  auto& q = S().tasks;
  if (q.empty()) return false;
  std::function<void()> task = std::move(q.front());
  q.pop_front();
  if (task) task();
  return true;
}

const bool registered = (RegisterResetHook([] { Scheduler::Reset(); }), true);

}  // namespace

void PostTask(std::function<void()> task) {
  if (task) S().tasks.push_back(std::move(task));
}

namespace Scheduler {

size_t Advance(DWORD ms) {
  const UINT64 target = Clock::ElapsedMilliseconds() + ms;
  size_t calls = 0;
  while (FireNext(target)) ++calls;
  const UINT64 now = Clock::ElapsedMilliseconds();
  if (target > now) Clock::Advance(static_cast<DWORD>(target - now));
  return calls;
}

size_t RunDueTimers() {
  size_t calls = 0;
  while (FireNext(Clock::ElapsedMilliseconds())) ++calls;
  return calls;
}

size_t RunPending() {
  size_t n = S().tasks.size();
  size_t ran = 0;
  while (n-- > 0 && RunOneTask()) ++ran;
  return ran;
}

size_t RunIdle() {
  std::vector<UINT64> round;
  for (const Idle& e : S().idles) round.push_back(e.seq);
  size_t ran = 0;
  for (UINT64 seq : round)
    if (RunOneIdle(seq)) ++ran;
  return ran;
}

size_t RunUntilQuiet(size_t maxSteps) {
  size_t steps = 0;
  while (steps < maxSteps) {
    if (RunOneTask() || FireNext(Clock::ElapsedMilliseconds())) {
      ++steps;
      continue;
    }
    auto& idles = S().idles;
    if (idles.empty()) break;
    auto first = std::min_element(idles.begin(), idles.end(),
                                  [](const Idle& a, const Idle& b) { return a.seq < b.seq; });
    if (RunOneIdle(first->seq)) ++steps;
  }
  return steps;
}

bool IsQuiet() {
  State& s = S();
  if (!s.tasks.empty() || !s.idles.empty()) return false;
  auto it = NextTimer();
  return it == s.timers.end() || it->due > Clock::ElapsedMilliseconds();
}

size_t PendingTimers(IUnknown* callback) {
  IUnknown* identity = IdentityOf(callback);
  const auto& v = S().timers;
  if (!identity) return v.size();
  return static_cast<size_t>(std::count_if(v.begin(), v.end(), [&](const Timer& t) { return t.identity == identity; }));
}

size_t PendingIdle(IUnknown* callback) {
  IUnknown* identity = IdentityOf(callback);
  const auto& v = S().idles;
  if (!identity) return v.size();
  return static_cast<size_t>(std::count_if(v.begin(), v.end(), [&](const Idle& e) { return e.identity == identity; }));
}

size_t PendingTasks() { return S().tasks.size(); }

bool HasTimer(IUnknown* callback, DWORD id) {
  auto& v = S().timers;
  return callback && Find(v, IdentityOf(callback), id) != v.end();
}

INT64 NextDueIn() {
  State& s = S();
  auto it = NextTimer();
  if (it == s.timers.end()) return -1;
  const UINT64 now = Clock::ElapsedMilliseconds();
  return it->due <= now ? 0 : static_cast<INT64>(it->due - now);
}

void Reset() {
  State& s = S();
  // Moved out first: releasing an entry may run a destructor that calls back in.
  std::vector<Timer> timers = std::move(s.timers);
  std::vector<Idle> idles = std::move(s.idles);
  std::deque<std::function<void()>> tasks = std::move(s.tasks);
  s.timers.clear();
  s.idles.clear();
  s.tasks.clear();
  s.nextSeq = 1;
}

}  // namespace Scheduler
}  // namespace kw

namespace KwTimer {

HRESULT SetTimeout(DWORD ms, IKwTimerCallback* callback, DWORD id) { return kw::AddTimer(ms, callback, id, 0); }

HRESULT SetInterval(DWORD ms, IKwTimerCallback* callback, DWORD id) {
  return kw::AddTimer(ms, callback, id, ms == 0 ? 1 : ms);
}

HRESULT EraseTimerCallback(IKwTimerCallback* callback, DWORD id) {
  if (!callback) return E_POINTER;
  return kw::EraseEntry(kw::S().timers, kw::IdentityOf(callback), id) ? S_OK : S_FALSE;
}

HRESULT SetIdleCallback(IKwIdleCallback* callback, DWORD id) {
  if (!callback) return E_POINTER;
  kw::State& s = kw::S();
  kw::Idle e;
  e.callback = callback;
  e.identity = kw::IdentityOf(callback);
  e.id = id;
  e.seq = s.nextSeq++;
  kw::EraseEntry(s.idles, e.identity, id);
  s.idles.push_back(std::move(e));
  return S_OK;
}

HRESULT EraseIdleCallback(IKwIdleCallback* callback, DWORD id) {
  if (!callback) return E_POINTER;
  return kw::EraseEntry(kw::S().idles, kw::IdentityOf(callback), id) ? S_OK : S_FALSE;
}

}  // namespace KwTimer
