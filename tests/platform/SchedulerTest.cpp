/*
 * Checks the simulated clock and the scheduler that runs timers, idle callbacks and posted tasks
 * on it. Time moves only when a test moves it, so due times and call order can be compared
 * exactly. The sinks write each call into a Log and may then run an action that sets or erases
 * entries from inside the callback. Reference counts show when the scheduler lets go of a sink.
 * Clock and scheduler are process-wide, so every test has to begin and end with a reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"

namespace {

// Records each call as "<name>:<id>@<elapsed ms>" and runs an optional action inside it.
struct Log {
  std::vector<std::string> calls;
  std::string Joined() const {
    std::string s;
    // The calls are joined with single spaces, so one string comparison checks their order, number
    // and times together.
    for (const auto& c : calls) s += (s.empty() ? "" : " ") + c;
    return s;
  }
};

class TimerSink : public kw::HostObject<IKwTimerCallback> {
 public:
  TimerSink(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  HRESULT OnTimer(DWORD id) override {
    // The call is noted before the action runs, so it is in the log whatever the action does to
    // the timers. The time is the simulated time since the last reset.
    log_->calls.push_back(name_ + ":" + std::to_string(id) + "@" + std::to_string(kw::Clock::ElapsedMilliseconds()));
    if (action) action(id);
    return S_OK;
  }
  std::function<void(DWORD)> action;

 private:
  Log* log_;
  std::string name_;
};

class IdleSink : public kw::HostObject<IKwIdleCallback> {
 public:
  IdleSink(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  HRESULT OnIdle(DWORD id) override {
    // No time is noted here, so an entry reads "b:5".
    log_->calls.push_back(name_ + ":" + std::to_string(id));
    if (action) action(id);
    return S_OK;
  }
  std::function<void(DWORD)> action;

 private:
  Log* log_;
  std::string name_;
};

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
  // The sinks keep a plain pointer to this log. As a member it outlives the reset in TearDown,
  // which drops whatever callbacks are still pending.
  Log log;
};

TEST_F(SchedulerTest, OneShotFiresOnceWhenTheClockReachesItsDueTime) {
  auto sink = kw::MakeObject<TimerSink>(&log, "t");
  ASSERT_EQ(KwTimer::SetTimeout(1500, sink.get(), 0), S_OK);
  EXPECT_EQ(sink->RefCount(), 2u);  // the pending timer holds its callback
  EXPECT_EQ(kw::Scheduler::Advance(1499), 0u);
  EXPECT_TRUE(log.calls.empty());
  // 1499 of the 1500 milliseconds have passed, so one is left. Advance returns the number of
  // callbacks it ran, hence 0 before this point and 1 after it.
  EXPECT_EQ(kw::Scheduler::NextDueIn(), 1);
  EXPECT_EQ(kw::Scheduler::Advance(1), 1u);
  EXPECT_EQ(log.Joined(), "t:0@1500");
  EXPECT_EQ(kw::Scheduler::Advance(100000), 0u);
  EXPECT_EQ(kw::Scheduler::PendingTimers(sink.get()), 0u);
  EXPECT_EQ(sink->RefCount(), 1u);  // released after firing
}

TEST_F(SchedulerTest, DueTimersFireInDueTimeThenCreationOrderWithTheClockAtTheirDueTime) {
  auto a = kw::MakeObject<TimerSink>(&log, "a");
  auto b = kw::MakeObject<TimerSink>(&log, "b");
  std::vector<DWORD> ticks;
  // Only a notes the tick count, which is why five firings give three readings. They show that the
  // clock stands at the due time during the call and not yet at the end of the advance.
  a->action = [&](DWORD) { ticks.push_back(kw::Clock::TickCount()); };
  const DWORD start = kw::Clock::TickCount();
  KwTimer::SetTimeout(300, a.get(), 1);
  KwTimer::SetTimeout(100, b.get(), 1);
  KwTimer::SetTimeout(300, b.get(), 2);
  KwTimer::SetTimeout(100, a.get(), 2);
  KwTimer::SetTimeout(0, a.get(), 3);
  EXPECT_EQ(kw::Scheduler::PendingTimers(), 5u);
  EXPECT_EQ(kw::Scheduler::PendingTimers(a.get()), 3u);
  EXPECT_EQ(kw::Scheduler::Advance(1000), 5u);
  // a:3 is due at once. At 100 b comes before a, and at 300 a before b, in both cases because that
  // timer was created first.
  EXPECT_EQ(log.Joined(), "a:3@0 b:1@100 a:2@100 a:1@300 b:2@300");
  EXPECT_EQ(ticks, (std::vector<DWORD>{start, start + 100, start + 300}));
  // After the last timer at 300 the clock still goes on to the full 1000.
  EXPECT_EQ(kw::Clock::TickCount(), start + 1000);
}

TEST_F(SchedulerTest, IntervalIsRescheduledFromItsDueTime) {
  auto sink = kw::MakeObject<TimerSink>(&log, "i");
  KwTimer::SetInterval(100, sink.get(), 7);
  // 350 ms cover the firings at 100, 200 and 300. The next is due at 400, counted from the last
  // due time and not from the end of this advance, so 50 ms more are enough.
  EXPECT_EQ(kw::Scheduler::Advance(350), 3u);
  EXPECT_EQ(kw::Scheduler::Advance(50), 1u);
  EXPECT_EQ(log.Joined(), "i:7@100 i:7@200 i:7@300 i:7@400");
  EXPECT_TRUE(kw::Scheduler::HasTimer(sink.get(), 7));
  EXPECT_EQ(KwTimer::EraseTimerCallback(sink.get(), 7), S_OK);
  // Erasing something that is no longer there is not an error; it only answers S_FALSE.
  EXPECT_EQ(KwTimer::EraseTimerCallback(sink.get(), 7), S_FALSE);
  EXPECT_EQ(kw::Scheduler::Advance(1000), 0u);
  EXPECT_EQ(sink->RefCount(), 1u);
}

TEST_F(SchedulerTest, CallbacksMayEraseOrReplaceTheirOwnTimer) {
  struct Case {
    const char* what;
    std::function<void(TimerSink*, DWORD, int)> action;  // (sink, id, call number)
    const char* calls;
  };
  // An interval replaced at 100 by a one-shot of 250 fires next at 350, and the old interval must
  // not put itself back after the callback. A one-shot is already off the list when its callback
  // runs, so it may set itself again, while erasing itself finds nothing.
  const std::vector<Case> cases = {
      {"interval erased on its second call",
       [](TimerSink* s, DWORD id, int n) {
         if (n == 2) KwTimer::EraseTimerCallback(s, id);
       },
       "s:0@100 s:0@200"},
      {"interval replaced by a one-shot",
       [](TimerSink* s, DWORD id, int n) {
         if (n == 1) KwTimer::SetTimeout(250, s, id);
       },
       "s:0@100 s:0@350"},
      {"one-shot sets itself again",
       [](TimerSink* s, DWORD id, int n) {
         if (n < 3) KwTimer::SetTimeout(50, s, id);
       },
       "s:0@100 s:0@150 s:0@200"},
      {"one-shot erases itself (nothing pending any more)",
       [](TimerSink* s, DWORD id, int) { EXPECT_EQ(KwTimer::EraseTimerCallback(s, id), S_FALSE); }, "s:0@100"},
  };
  for (const Case& c : cases) {
    // Each case needs the clock back at zero, since the expected texts contain absolute times.
    kw::ResetPlatform();
    Log local;
    auto sink = kw::MakeObject<TimerSink>(&local, "s");
    int n = 0;
    TimerSink* raw = sink.get();
    sink->action = [&](DWORD id) { c.action(raw, id, ++n); };
    // The description also selects the timer kind: a case gets an interval only if its text begins
    // with "interval", and any other text gives a one-shot.
    if (std::string(c.what).rfind("interval", 0) == 0)
      KwTimer::SetInterval(100, sink.get(), 0);
    else
      KwTimer::SetTimeout(100, sink.get(), 0);
    kw::Scheduler::Advance(1000);
    EXPECT_EQ(local.Joined(), c.calls) << c.what;
    // Clears whatever the case left pending, so a count above 1 afterwards would mean a reference
    // was never released.
    KwTimer::EraseTimerCallback(sink.get(), 0);
    // The action refers to locals of this loop pass, so it is dropped before they go away.
    sink->action = nullptr;
    EXPECT_EQ(sink->RefCount(), 1u) << c.what;
  }
}

TEST_F(SchedulerTest, SettingAPendingPairReplacesIt) {
  auto sink = kw::MakeObject<TimerSink>(&log, "r");
  KwTimer::SetTimeout(100, sink.get(), 0);
  KwTimer::SetTimeout(500, sink.get(), 0);
  KwTimer::SetTimeout(200, sink.get(), 1);  // another id is another timer
  EXPECT_EQ(kw::Scheduler::PendingTimers(sink.get()), 2u);
  // One reference is held by the test and one by each of the two pending timers. The replaced
  // timer must have given its reference back.
  EXPECT_EQ(sink->RefCount(), 3u);
  kw::Scheduler::Advance(1000);
  EXPECT_EQ(log.Joined(), "r:1@200 r:0@500");
}

TEST_F(SchedulerTest, TimersAreKeyedByComIdentity) {
  // Two interface pointers of one object name the same timer.
  struct Both : kw::HostObject<IKwTimerCallback, IKwIdleCallback> {
    int timers = 0;
    HRESULT OnTimer(DWORD) override { return ++timers, S_OK; }
    HRESULT OnIdle(DWORD) override { return S_OK; }
  };
  auto both = kw::MakeObject<Both>();
  // The pair of callback and id is the key, and the callback is compared by object identity. The
  // second call with id 0 therefore moves the timer from 10 to 20 instead of adding one, and
  // OnTimer runs once.
  KwTimer::SetTimeout(10, both.get(), 0);
  kw::ComPtr<IKwTimerCallback> same;
  ASSERT_EQ(both->QueryInterface(same.put()), S_OK);
  KwTimer::SetTimeout(20, same.get(), 0);
  EXPECT_EQ(kw::Scheduler::PendingTimers(both->Identity()), 1u);
  kw::Scheduler::Advance(100);
  EXPECT_EQ(both->timers, 1);
}

TEST_F(SchedulerTest, TickCountWrapsWithoutStoppingTimers) {
  auto sink = kw::MakeObject<TimerSink>(&log, "w");
  // 0xFFFFFF00 plus 0x200 passes the 32-bit limit and leaves 0x100. The timer must neither fire
  // early nor get lost when its due tick is smaller than the current one.
  kw::Clock::SetTickCount(0xFFFFFF00u);
  KwTimer::SetTimeout(0x200, sink.get(), 0);
  EXPECT_EQ(kw::Scheduler::Advance(0x1FF), 0u);
  EXPECT_EQ(kw::Scheduler::Advance(1), 1u);
  EXPECT_EQ(kw::Clock::TickCount(), 0x100u);
}

TEST_F(SchedulerTest, IdleCallbacksRunOnceAtTheNextIdleRound) {
  auto a = kw::MakeObject<IdleSink>(&log, "a");
  auto b = kw::MakeObject<IdleSink>(&log, "b");
  KwTimer::SetIdleCallback(a.get(), 0);
  KwTimer::SetIdleCallback(b.get(), 0);
  // The replacement also goes to the back of the queue, behind b. If it kept its old place, a
  // would run before b could erase it, and the log would not be just "b:0".
  KwTimer::SetIdleCallback(a.get(), 0);  // replaces: still one entry
  KwTimer::SetIdleCallback(a.get(), 1);
  EXPECT_EQ(kw::Scheduler::PendingIdle(a.get()), 2u);
  EXPECT_EQ(KwTimer::EraseIdleCallback(a.get(), 1), S_OK);
  EXPECT_EQ(KwTimer::EraseIdleCallback(a.get(), 1), S_FALSE);
  // b erases a's pending entry and asks again for itself: a is skipped, b waits for the next round.
  b->action = [&](DWORD) {
    KwTimer::EraseIdleCallback(a.get(), 0);
    KwTimer::SetIdleCallback(b.get(), 5);
  };
  // An entry added during a round waits for the next one, so b's new request with id 5 is not run
  // here.
  EXPECT_EQ(kw::Scheduler::RunIdle(), 1u);
  EXPECT_EQ(log.Joined(), "b:0");
  b->action = nullptr;
  EXPECT_EQ(kw::Scheduler::RunIdle(), 1u);
  EXPECT_EQ(kw::Scheduler::RunIdle(), 0u);
  EXPECT_EQ(log.Joined(), "b:0 b:5");
  EXPECT_EQ(a->RefCount(), 1u);
  EXPECT_EQ(b->RefCount(), 1u);
}

TEST_F(SchedulerTest, PostedTasksRunFromTheLoopNeverInsideThePost) {
  std::vector<int> ran;
  kw::PostTask([&] {
    ran.push_back(1);
    // Posted while the first batch runs, so it is left for the next RunPending: the first call
    // runs two tasks and the second runs one.
    kw::PostTask([&] { ran.push_back(3); });
  });
  kw::PostTask([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(kw::Scheduler::PendingTasks(), 2u);
  EXPECT_EQ(kw::Scheduler::RunPending(), 2u);  // the task posted meanwhile waits
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(kw::Scheduler::RunPending(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(SchedulerTest, RunUntilQuietRunsTasksAndDueTimersBeforeIdleAndStopsAtItsCap) {
  auto t = kw::MakeObject<TimerSink>(&log, "t");
  auto i = kw::MakeObject<IdleSink>(&log, "i");
  KwTimer::SetIdleCallback(i.get(), 0);
  KwTimer::SetTimeout(0, t.get(), 0);
  KwTimer::SetTimeout(10, t.get(), 1);  // not due: the clock does not move
  kw::PostTask([&] { log.calls.push_back("task"); });
  EXPECT_FALSE(kw::Scheduler::IsQuiet());
  // The idle callback was set first but runs last, after the task and the timer that is already
  // due. Those are the three calls counted.
  EXPECT_EQ(kw::Scheduler::RunUntilQuiet(), 3u);
  EXPECT_EQ(log.Joined(), "task t:0@0 i:0");
  // A timer due in the future does not disturb the quiet: the one at 10 ms is still pending here.
  EXPECT_TRUE(kw::Scheduler::IsQuiet());
  EXPECT_EQ(kw::Scheduler::PendingTimers(t.get()), 1u);

  // A task that always posts again never gets quiet; the cap ends it.
  std::function<void()> again = [&] { kw::PostTask(again); };
  kw::PostTask(again);
  // Exactly 50 tasks run and the next is already posted. The leftover refers to a local of this
  // test, so it must be dropped without running, which the reset in TearDown does.
  EXPECT_EQ(kw::Scheduler::RunUntilQuiet(50), 50u);
  EXPECT_FALSE(kw::Scheduler::IsQuiet());
}

TEST_F(SchedulerTest, ResetReleasesEverythingPending) {
  auto t = kw::MakeObject<TimerSink>(&log, "t");
  auto i = kw::MakeObject<IdleSink>(&log, "i");
  KwTimer::SetInterval(10, t.get(), 0);
  KwTimer::SetIdleCallback(i.get(), 0);
  kw::PostTask([] {});
  kw::Clock::Advance(5000);
  // The reset has to release the callbacks as well as forget them, so both sinks return to the
  // test's single reference. It also puts the clock back to its start value.
  kw::ResetPlatform();
  EXPECT_EQ(t->RefCount(), 1u);
  EXPECT_EQ(i->RefCount(), 1u);
  EXPECT_EQ(kw::Scheduler::PendingTasks(), 0u);
  EXPECT_EQ(kw::Clock::TickCount(), kw::Clock::kStartTickCount);
  EXPECT_EQ(kw::Scheduler::Advance(1000), 0u);
}

TEST_F(SchedulerTest, NullCallbacksAreRefused) {
  // Null is an error in all five calls, erasing included, unlike the harmless S_FALSE for a valid
  // callback with nothing pending.
  EXPECT_EQ(KwTimer::SetTimeout(1, nullptr, 0), E_POINTER);
  EXPECT_EQ(KwTimer::SetInterval(1, nullptr, 0), E_POINTER);
  EXPECT_EQ(KwTimer::EraseTimerCallback(nullptr, 0), E_POINTER);
  EXPECT_EQ(KwTimer::SetIdleCallback(nullptr, 0), E_POINTER);
  EXPECT_EQ(KwTimer::EraseIdleCallback(nullptr, 0), E_POINTER);
  EXPECT_EQ(kw::Scheduler::PendingTimers(), 0u);
}

TEST(Clock, AdvanceMovesEveryReading) {
  // This test has no fixture, so it resets the platform itself at both ends.
  kw::ResetPlatform();
  kw::Clock::SetRegulatedOffset(-30);
  const INT64 utc = kw::Clock::UtcSeconds();
  const INT64 perf = kw::Clock::PerfCounter();
  kw::Clock::Advance(500);
  EXPECT_EQ(kw::Clock::UtcSeconds(), utc);  // half a second: same whole second
  kw::Clock::Advance(1500);
  EXPECT_EQ(kw::Clock::TickCount(), kw::Clock::kStartTickCount + 2000);
  EXPECT_EQ(kw::Clock::UtcSeconds(), utc + 2);
  // The readings are offsets from the same UTC time. In all 2000 ms have passed, so UTC gains 2
  // seconds and the regulated time stays 30 behind it.
  EXPECT_EQ(kw::ClockRegulatedSeconds(), utc + 2 - 30);
  EXPECT_EQ(kw::ClockLocalSeconds(), utc + 2 + kw::Clock::kStartTimeZoneOffset);
  // The performance counter moves 1000 steps per millisecond.
  EXPECT_EQ(kw::Clock::PerfCounter(), perf + 2000 * 1000);
  kw::Clock::SetUtcSeconds(0);
  kw::Clock::SetTimeZoneOffset(-5 * 3600);
  // Local time may go below zero: five hours west of UTC second 0 gives -18000.
  EXPECT_EQ(kw::ClockLocalSeconds(), -5 * 3600);
  kw::ResetPlatform();
  EXPECT_EQ(kw::Clock::UtcSeconds(), kw::Clock::kStartUtcSeconds);
  EXPECT_EQ(kw::Clock::RegulatedOffset(), 0);
}

}  // namespace
