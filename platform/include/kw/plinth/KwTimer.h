// Platform timers, idle callbacks and posted completions, run by one scheduler on the one thread.
//
// Nothing runs inside the call that arranges it: a timer fires when the scheduler is advanced past its
// due time, an idle callback when the loop goes idle, a posted task when the loop runs its queue. The
// host's loop and tests drive the scheduler through kw::Scheduler below; nothing sleeps.
//
// A timer or idle callback is keyed by (COM identity of the callback, id). Setting a pair that is
// already pending replaces it (one entry, new due time). While pending, the scheduler holds a reference
// on the callback; it is released when the entry is erased, replaced, or (one-shot) has fired. Erasing
// or re-setting an entry from inside its own callback is allowed.
#pragma once

#include <cstddef>
#include <functional>

#include "kw/com/Unknown.h"

struct IKwTimerCallback : IUnknown {
  KW_INTERFACE(IUnknown, "{0AB2C872-5004-4948-83F6-B1D965D446F4}");
  virtual HRESULT OnTimer(DWORD id) = 0;  // slot 3
};

struct IKwIdleCallback : IUnknown {
  KW_INTERFACE(IUnknown, "{B1B07711-24AE-4439-A4DB-7544DAE85936}");
  virtual HRESULT OnIdle(DWORD id) = 0;  // slot 3
};

namespace KwTimer {

// A one-shot timer: OnTimer(id) once, ms milliseconds from now. E_POINTER for a null callback.
HRESULT SetTimeout(DWORD ms, IKwTimerCallback* callback, DWORD id);
// A repeating timer: OnTimer(id) every ms milliseconds (an interval of 0 counts as 1 ms) until erased.
HRESULT SetInterval(DWORD ms, IKwTimerCallback* callback, DWORD id);
// S_OK when a pending timer was erased, S_FALSE when there was none.
HRESULT EraseTimerCallback(IKwTimerCallback* callback, DWORD id);

// OnIdle(id) once, the next time the loop is idle.
HRESULT SetIdleCallback(IKwIdleCallback* callback, DWORD id);
// S_OK when a pending idle callback was erased, S_FALSE when there was none.
HRESULT EraseIdleCallback(IKwIdleCallback* callback, DWORD id);

}  // namespace KwTimer

namespace kw {

// Queues a platform completion (a download's end, a reply); it runs from the loop, after the current
// call has returned.
void PostTask(std::function<void()> task);

// Driving the loop (host and tests).
namespace Scheduler {

// Moves the clock (Clock.h) forward by ms, firing every timer that falls due on the way in order of
// due time, then of creation; the clock reads each timer's due time while it fires. A repeating
// timer is rescheduled from its due time after its callback returns, unless the callback erased or
// replaced it. Timers the clock had already passed fire first. Runs no posted task or idle callback.
// Returns the number of timer calls.
size_t Advance(DWORD ms);
// Fires the timers that are due now without moving the clock. Returns the number of calls.
size_t RunDueTimers();
// Runs the tasks that were queued when it was called (tasks they post wait for the next call).
// Returns the number run.
size_t RunPending();
// Runs the idle callbacks that were pending when it was called. Returns the number run.
size_t RunIdle();
// Runs posted tasks, due timers and idle callbacks (idle only when no task is queued) until none is
// left or maxSteps calls have been made. Does not move the clock. Returns the number of calls.
size_t RunUntilQuiet(size_t maxSteps = 10000);
// True when no task is queued, no idle callback is pending and no timer is due now.
bool IsQuiet();

// Pending timers (or idle callbacks) of one callback object, any id; of every callback with null.
size_t PendingTimers(IUnknown* callback = nullptr);
size_t PendingIdle(IUnknown* callback = nullptr);
size_t PendingTasks();
bool HasTimer(IUnknown* callback, DWORD id);
// Milliseconds until the next timer is due (0 when one is due now), or -1 when none is pending.
INT64 NextDueIn();

// Drops every timer, idle callback and task, releasing their references. ResetPlatform() calls it.
void Reset();

}  // namespace Scheduler
}  // namespace kw
