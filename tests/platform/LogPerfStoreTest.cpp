/*
 * Checks the log store, the performance store and the time functions. Log lines go in through
 * KwLog_DoKwLogVW or the store's Append, performance records through the Util::Perf calls, and
 * both are read back from kw::Logs() and kw::Perfs(). Those stores are shared by the whole
 * process, so the fixture resets the platform around each test, which also restarts handles, entry
 * numbers and capacities. Much of the checking is about reuse: full stores, cleared stores and
 * callers' buffers that change between lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/PageEnd.h"

#include "kw/plinth/Clock.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"
#include "kw/plinth/SysTime.h"

namespace {

class LogPerfStore : public testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  // The variables go first, because the reset reads TESSEL_PERF: with the value off still set, it
  // would leave recording turned off.
  void TearDown() override {
    unsetenv("TESSEL_LOG");
    unsetenv("TESSEL_PERF");
    kw::ResetPlatform();
  }

  // Fills every record field with a fixed value that the first test compares with the stored
  // entry. Only tag, text and level vary.
  static void Write(LPCWSTR tag, LPCWSTR format, kw::FmtArgs args, int level = 3) {
    tagLogObj record;
    record.level = level;
    record.line = 12;
    record.threadId = 77;
    record.tickCount = 5000;
    record.time64 = 1700000000;
    record.perfCounter = 99;
    record.file = u"Frame/x.cpp";
    record.function = u"CX::Y";
    KwLog_DoKwLogVW(&record, tag, format, args);
  }
};

TEST_F(LogPerfStore, StoresTheRecordAndTheFormattedText) {
  const CKwStringW a(u"a");
  // Kept in a named variable because FmtArgs is given just a pointer and a count, so the array
  // must live until the call returns. 4000000000 is above the largest signed 32-bit number and
  // would print as negative if taken as signed.
  const auto args = kw::TagArgs(a, DWORD{4000000000u});
  Write(u"Tessel", u"[%s] %lu", kw::FmtArgs(args.data(), args.size()));
  const auto e = kw::Logs().Find(3, u"Tessel", u"[a]");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, u"[a] 4000000000");
  EXPECT_EQ(e->line, 12);
  EXPECT_EQ(e->file, u"Frame/x.cpp");
  EXPECT_EQ(e->function, u"CX::Y");
  EXPECT_EQ(e->threadId, 77u);
  EXPECT_EQ(e->tick, 5000u);
  EXPECT_EQ(e->time64, 1700000000);
  EXPECT_EQ(e->perfCounter, 99);
  // Level, tag and text must all fit: the same line is not found under level 2, nor is any line
  // under another tag.
  EXPECT_FALSE(kw::Logs().Find(2, u"Tessel", u"[a]"));
  EXPECT_FALSE(kw::Logs().Find(3, u"GToolbar", u""));
}

TEST_F(LogPerfStore, NullRecordOrFormatWritesNothing) {
  KwLog_DoKwLogVW(nullptr, u"Tessel", u"x", {});
  Write(u"Tessel", nullptr, {});
  EXPECT_EQ(kw::Logs().Size(), 0u);
}

// A log file keeps what it is given: masking is the writer's, so a writer that forgets it shows.
TEST_F(LogPerfStore, StoresTheTextAsWrittenWithoutMasking) {
  // Registered before the write, so the store would have had the chance to mask the text if that
  // were its task.
  kw::RegisterSecret(std::u16string_view(u"S3cretSignKey"));
  const auto args = kw::TagArgs(u"S3cretSignKey");
  Write(u"Tessel", u"sign=%s&clientkey=abcdef", kw::FmtArgs(args.data(), args.size()));
  const auto entries = kw::Logs().Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, u"sign=S3cretSignKey&clientkey=abcdef");
}

// A store keeps a long text whole: cutting is the writer's.
TEST_F(LogPerfStore, KeepsALongTextWhole) {
  // 64 << 10 is 65536 characters, one more than a 16-bit length can count.
  const std::u16string long_text(size_t{64} << 10, u'x');
  const CKwStringW text(long_text.c_str());
  const auto args = kw::TagArgs(text);
  Write(u"Tessel", u"%s", kw::FmtArgs(args.data(), args.size()));
  const auto entries = kw::Logs().Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text.View(), std::u16string_view(long_text));
}

TEST_F(LogPerfStore, KeepsTheNewestEntriesUpToItsCapacity) {
  // Three lines, 0, 1 and 2, go into two places, so 0 is dropped and the rest are read oldest
  // first.
  kw::Logs().SetCapacity(2);
  for (int i = 0; i < 3; ++i) {
    const auto args = kw::TagArgs(i);
    Write(u"Tessel", u"%d", kw::FmtArgs(args.data(), args.size()));
  }
  const auto entries = kw::Logs().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, u"1");
  EXPECT_EQ(entries[1].text, u"2");
  // A reset empties the store and also restores the capacity changed above.
  kw::ResetPlatform();
  EXPECT_EQ(kw::Logs().Size(), 0u);
  EXPECT_EQ(kw::Logs().Capacity(), kw::LogStore::kDefaultCapacity);
}

// Once full, each new line takes the place of the oldest one: nothing of the line it replaces stays.
TEST_F(LogPerfStore, ALineWrittenOverTheOldestKeepsNothingOfIt) {
  kw::Logs().SetCapacity(2);
  struct Row {
    const char16_t* file;
    const char16_t* function;
    const char16_t* tag;
    int level, line;
    DWORD thread, tick;
    INT64 time, counter;
    std::u16string text;
  };
  // With two places, the third row replaces the first and the fourth replaces the second. The
  // texts shrink from 600 characters to five, and from six to none, so leftovers of a longer text
  // would show.
  const Row rows[] = {
      {u"a/one.cpp", u"COne::Do", u"Tessel", 3, 10, 1, 100, 1000, 7, std::u16string(600, u'x')},
      {u"b/two.cpp", u"CTwo::Do", u"GToolbar", 2, 20, 2, 200, 2000, 8, u"second"},
      {u"c/three.cpp", u"CThree::Do", u"GroupSpace", 3, 30, 3, 300, 3000, 0, u"third"},
      {u"d/four.cpp", u"CFour::Do", u"GroupDync", 2, 40, 4, 400, 4000, 9, u""},
  };
  for (const Row& r : rows) {
    tagLogObj record;
    record.level = r.level;
    record.line = r.line;
    record.threadId = r.thread;
    record.tickCount = r.tick;
    record.time64 = r.time;
    record.perfCounter = r.counter;
    record.file = r.file;
    record.function = r.function;
    const auto args = kw::TagArgs(r.text.c_str());
    KwLog_DoKwLogVW(&record, r.tag, u"%s", kw::FmtArgs(args.data(), args.size()));
  }
  // Through the store's own entry point as well, whose texts are copied, not pointed at.
  kw::LogEntry added;
  // Thread, tick, time and counter are left at their defaults. This entry replaces the third row,
  // whose thread was 3, so the 0 expected below shows that the old number is gone.
  added.level = 3;
  added.line = 50;
  added.file = u"e/five.cpp";
  added.function = u"CFive::Do";
  added.tag = u"Assert";
  added.text = u"fifth";
  kw::Logs().Append(added);
  const auto entries = kw::Logs().Entries();
  ASSERT_EQ(entries.size(), 2u);
  const Row& four = rows[3];
  EXPECT_EQ(entries[0].file, four.file);
  EXPECT_EQ(entries[0].function, four.function);
  EXPECT_EQ(entries[0].tag, four.tag);
  EXPECT_EQ(entries[0].level, four.level);
  EXPECT_EQ(entries[0].line, four.line);
  EXPECT_EQ(entries[0].threadId, four.thread);
  EXPECT_EQ(entries[0].tick, four.tick);
  EXPECT_EQ(entries[0].time64, four.time);
  EXPECT_EQ(entries[0].perfCounter, four.counter);
  EXPECT_EQ(entries[0].text, u"");
  EXPECT_EQ(entries[1].file, u"e/five.cpp");
  EXPECT_EQ(entries[1].tag, u"Assert");
  EXPECT_EQ(entries[1].text, u"fifth");
  EXPECT_EQ(entries[1].threadId, 0u);
  EXPECT_EQ(entries[1].perfCounter, 0);
}

// Lines written after the store was cleared, emptied by a reset or cut down to a smaller capacity
// hold only what they were written with, and the store holds only them.
TEST_F(LogPerfStore, LinesAfterAClearOrAResetKeepNothingOfTheLinesBefore) {
  // Line, thread, tick and time are all worked out from the level, so the check below can compute
  // them again: level 4 gives 40, 4, 400 and 4000.
  const auto write = [](const char16_t* function, int level, INT64 counter, const std::u16string& text) {
    tagLogObj record;
    record.level = level;
    record.line = level * 10;
    record.threadId = static_cast<DWORD>(level);
    record.tickCount = static_cast<DWORD>(level * 100);
    record.time64 = level * 1000;
    record.perfCounter = counter;
    record.file = u"a/one.cpp";
    record.function = function;
    const auto args = kw::TagArgs(text.c_str());
    KwLog_DoKwLogVW(&record, u"Tessel", u"%s", kw::FmtArgs(args.data(), args.size()));
  };
  // Compares every stored line with the one expected. An entry left from an earlier group would
  // differ in level and function, or make the count wrong.
  const auto check = [](size_t count, const char16_t* function, int level, INT64 counter, const std::u16string& text) {
    const auto entries = kw::Logs().Entries();
    ASSERT_EQ(entries.size(), count);
    for (const kw::LogEntry& e : entries) {
      EXPECT_EQ(e.function, function);
      EXPECT_EQ(e.level, level);
      EXPECT_EQ(e.line, level * 10);
      EXPECT_EQ(e.threadId, static_cast<DWORD>(level));
      EXPECT_EQ(e.tick, static_cast<DWORD>(level * 100));
      EXPECT_EQ(e.time64, level * 1000);
      EXPECT_EQ(e.perfCounter, counter);
      EXPECT_EQ(e.text.View(), text);
    }
  };
  const std::u16string longText(700, u'x');
  // Long texts with a nonzero counter come first, then short ones with a counter of 0, so a field
  // that is not rewritten keeps a visible old value.
  for (int i = 0; i < 5; ++i) write(u"COld::Do", 4, 77, longText);
  kw::Logs().Clear();
  EXPECT_EQ(kw::Logs().Size(), 0u);
  for (int i = 0; i < 3; ++i) write(u"CNew::Do", 3, 0, u"short");
  check(3, u"CNew::Do", 3, 0, u"short");

  kw::ResetPlatform();
  EXPECT_EQ(kw::Logs().Size(), 0u);
  // After the reset the new lines have empty texts, the case where an old text would be easiest to
  // leave behind.
  for (int i = 0; i < 2; ++i) write(u"CAfter::Reset", 2, 0, u"");
  check(2, u"CAfter::Reset", 2, 0, u"");

  for (int i = 0; i < 4; ++i) write(u"CMore::Do", 5, 9, longText);
  kw::Logs().Clear();
  // The capacity shrinks after four lines had been stored and cleared. Six writes into two places
  // then leave t4 and t5.
  kw::Logs().SetCapacity(2);
  for (int i = 0; i < 6; ++i) write(u"CSmall::Do", 3, 0, u"t" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
  const auto entries = kw::Logs().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text.View(), u"t4");
  EXPECT_EQ(entries[1].text.View(), u"t5");
  EXPECT_EQ(entries[1].function, u"CSmall::Do");
  EXPECT_EQ(entries[1].perfCounter, 0);
}

TEST_F(LogPerfStore, PerfRecordsAreBoundedToo) {
  kw::Perfs().SetCapacity(2);
  for (const char16_t* name : {u"A", u"B", u"C"}) Util::Perf::Record(u"f", 1, 1, u"fn", name);
  const auto entries = kw::Perfs().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"B");
  EXPECT_EQ(entries[1].name, u"C");
  // A capacity of 0 drops what is stored and keeps nothing new, in both stores.
  kw::Perfs().SetCapacity(0);
  Util::Perf::Record(u"f", 1, 1, u"fn", u"D");
  kw::Logs().SetCapacity(0);
  Write(u"Tessel", u"dropped", {});
  EXPECT_EQ(kw::Perfs().Size(), 0u);
  EXPECT_EQ(kw::Logs().Size(), 0u);
  kw::ResetPlatform();
  EXPECT_EQ(kw::Perfs().Capacity(), kw::PerfStore::kDefaultCapacity);
}

TEST_F(LogPerfStore, AReaderGetsEveryEntryAfterItsLastOneAndLearnsWhatTheCapacityDropped) {
  auto write = [](int i) {
    const auto args = kw::TagArgs(i);
    Write(u"Tessel", u"%d", kw::FmtArgs(args.data(), args.size()));
  };
  // Starts at 9 so that the 0 expected below must have been written by the call.
  size_t dropped = 9, next = 0;
  EXPECT_TRUE(kw::Logs().EntriesSince(0, &dropped, &next).empty());
  EXPECT_EQ(dropped, 0u);
  EXPECT_EQ(next, 0u);
  kw::Logs().SetCapacity(3);
  for (int i = 0; i < 2; ++i) write(i);
  // The position from the last read is passed in and replaced by the next one. It counts entries
  // written since the reset, not places in the store, so it stays usable after old entries are
  // pushed out.
  auto got = kw::Logs().EntriesSince(next, &dropped, &next);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].text, u"1");
  EXPECT_EQ(dropped, 0u);
  EXPECT_EQ(next, 2u);
  for (int i = 2; i < 7; ++i) write(i);  // 2 and 3 are pushed out before they are read
  // Reading goes on from 2 with seven entries written. Only 4, 5 and 6 still fit in three places,
  // so two are reported as dropped and the next position is 7.
  got = kw::Logs().EntriesSince(next, &dropped, &next);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, u"4");
  EXPECT_EQ(got[2].text, u"6");
  EXPECT_EQ(dropped, 2u);
  EXPECT_EQ(next, 7u);
  kw::Logs().Clear();  // emptied on purpose: not a loss
  write(7);
  // Asks from 5 although entries 5 and 6 were cleared. They are not counted as dropped, and the
  // line written after the clear still has number 7, so clearing doesn't restart the numbering.
  got = kw::Logs().EntriesSince(5, &dropped, &next);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, u"7");
  EXPECT_EQ(dropped, 0u);
  EXPECT_EQ(next, 8u);
  kw::ResetPlatform();
  EXPECT_EQ(kw::Logs().Size(), 0u);
  // A reset does restart it, unlike a clear.
  kw::Logs().EntriesSince(0, &dropped, &next);
  EXPECT_EQ(next, 0u);
}

TEST_F(LogPerfStore, PrintsOneLinePerEntryOnStderrWhenAsked) {
  // Takes effect on the next write, with no reset in between.
  setenv("TESSEL_LOG", "stderr", 1);
  testing::internal::CaptureStderr();
  Write(u"GroupTips", u"two\nlines", {});
  const std::string printed = testing::internal::GetCapturedStderr();
  // The line break in the text is printed as a backslash and an n, so one entry stays on one line.
  // The fields before it are time, tag, level and function.
  EXPECT_EQ(printed, "[log] 1700000000 GroupTips 3 CX::Y: two\\nlines\n");
}

TEST_F(LogPerfStore, TransactionsGetIncreasingHandles) {
  // Handles count up from 1, which leaves 0 for records that belong to no transaction, such as the
  // point below.
  const INT64 h1 = Util::Perf::RecordTransBegin(u"f", 1, 2, u"fn", u"A.Begin");
  const INT64 h2 = Util::Perf::RecordTransBegin(u"f", 2, 2, u"fn", u"B.Begin");
  EXPECT_EQ(h1, 1);
  EXPECT_EQ(h2, 2);
  // Ending a transaction closes its handle, so the second end with the same handle returns -1.
  EXPECT_EQ(Util::Perf::RecordTransEnd(h1, u"f", 3, 2, u"fn", u"A.End", 50), 0);
  EXPECT_EQ(Util::Perf::RecordTransEnd(h1, u"f", 3, 2, u"fn", u"A.End", 50), -1);  // already closed
  EXPECT_EQ(Util::Perf::Record(u"f", 4, 1, u"fn", u"P"), 0);
  const auto end = kw::Perfs().Find(u"A.End");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, kw::PerfKind::End);
  EXPECT_EQ(end->handle, 1);
  EXPECT_EQ(end->threshold, 50);
  const auto point = kw::Perfs().Find(u"P");
  ASSERT_TRUE(point);
  EXPECT_EQ(point->kind, kw::PerfKind::Point);
  EXPECT_EQ(point->handle, 0);
  EXPECT_EQ(point->line, 4);
  EXPECT_EQ(point->level, 1);
  kw::ResetPlatform();
  EXPECT_EQ(kw::Perfs().Size(), 0u);
  // The reset starts the handles at 1 again.
  EXPECT_EQ(Util::Perf::RecordTransBegin(u"f", 1, 2, u"fn", u"C.Begin"), 1);
}

TEST_F(LogPerfStore, PrintsPerfRecordsOnStderrWhenAsked) {
  setenv("TESSEL_PERF", "stderr", 1);
  testing::internal::CaptureStderr();
  // No threshold is passed, and a point has no handle, so both print as 0.
  Util::Perf::Record(u"a.cpp", 9, 1, u"C::M", u"*.C::M.Begin");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[perf] Point #0 *.C::M.Begin level=1 threshold=0 C::M (a.cpp:9)\n");
}

TEST_F(LogPerfStore, PerfRecordsOffKeepNothingUntilTheyAreOnAgain) {
  EXPECT_TRUE(kw::Perfs().Recording());
  // While recording is off the calls return 0, not an error, so callers need no special case. An
  // end with handle 0, which is what the begin gave, is accepted as well.
  kw::Perfs().SetRecording(false);
  EXPECT_FALSE(Util::Perf::Recording());
  EXPECT_EQ(Util::Perf::Record(u"f.cpp", 1, 2, u"F", u"*.point"), 0);
  EXPECT_EQ(Util::Perf::RecordTransBegin(u"f.cpp", 1, 2, u"F", u"*.t.Begin"), 0);
  EXPECT_EQ(Util::Perf::RecordTransEnd(0, u"f.cpp", 1, 2, u"F", u"*.t.End", 50), 0);
  kw::PerfEntry entry;
  entry.name = u"*.appended";
  // Goes straight to the store, past the Util::Perf calls, and is dropped too: the switch is
  // checked by the store's own way in.
  kw::Perfs().Append(entry);
  EXPECT_EQ(kw::Perfs().Size(), 0u);
  kw::Perfs().SetRecording(true);
  EXPECT_EQ(Util::Perf::RecordTransBegin(u"f.cpp", 1, 2, u"F", u"*.t.Begin"), 1);  // no handle was used up
  EXPECT_EQ(kw::Perfs().Size(), 1u);
  // A reset turns them on again, unless TESSEL_PERF=off.
  kw::Perfs().SetRecording(false);
  kw::ResetPlatform();
  EXPECT_TRUE(kw::Perfs().Recording());
  // The value off is applied by the reset that follows. Once the variable is removed, another
  // reset turns recording on again.
  setenv("TESSEL_PERF", "off", 1);
  kw::ResetPlatform();
  EXPECT_FALSE(kw::Perfs().Recording());
  unsetenv("TESSEL_PERF");
  kw::ResetPlatform();
  EXPECT_TRUE(kw::Perfs().Recording());
}

TEST_F(LogPerfStore, EachLineKeepsTheFileFunctionAndTagItWasWrittenWith) {
  // The same buffers with other texts in them, and more distinct texts than are shared between
  // lines: every line still reads back what it was written with.
  char16_t function[32];
  // Both buffers keep their address while their contents change on each line, so the store can't
  // tell texts apart by pointer.
  char16_t tag[16];
  tagLogObj record;
  record.level = 3;
  record.file = u"Frame/x.cpp";
  record.function = function;
  const kw::FmtArg arg = kw::FmtArg::Wide(u"t", 1);
  constexpr int kLines = 5000;
  // Gives 5000 different function names but only three tags, so some texts repeat often and others
  // not at all. All lines must fit in the default capacity.
  for (int i = 0; i < kLines; ++i) {
    const std::string f = "CX::F" + std::to_string(i), t = "T" + std::to_string(i % 3);
    std::copy(f.begin(), f.end(), function);
    // The copy writes no terminator, so it is set by hand; without it the text would run on into
    // whatever the buffer held.
    function[f.size()] = 0;
    std::copy(t.begin(), t.end(), tag);
    tag[t.size()] = 0;
    record.line = i;
    KwLog_DoKwLogVW(&record, tag, u"%s", kw::FmtArgs(&arg, 1));
  }
  const auto entries = kw::Logs().Entries();
  ASSERT_EQ(entries.size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    const std::string f = "CX::F" + std::to_string(i), t = "T" + std::to_string(i % 3);
    ASSERT_EQ(entries[i].function.View(), std::u16string(f.begin(), f.end())) << i;
    ASSERT_EQ(entries[i].tag.View(), std::u16string(t.begin(), t.end())) << i;
    ASSERT_EQ(entries[i].file.View(), u"Frame/x.cpp") << i;
    ASSERT_EQ(entries[i].line, i);
  }
  EXPECT_EQ(kw::Logs().FindAll(-1, u"T1", u"t").size(), static_cast<size_t>((kLines + 1) / 3));
}

// One buffer written again and again with texts that differ from the one before at any place, are
// shorter or longer, and one text that ends at the last unit before a page that cannot be read.
TEST_F(LogPerfStore, AFunctionTextWrittenAgainInTheSameBufferIsReadAnew) {
  const std::u16string base = u"CSomeLongerClassName::SomeMethodNameHere";  // 40 units
  // Five texts for each of the 40 places make 200. The base text stands between the variants, so
  // each write differs from the one before it by one character, by a cut or by one added
  // character.
  std::vector<std::u16string> texts;
  for (size_t at = 0; at < base.size(); ++at) {
    std::u16string changed = base;
    changed[at] = u'#';
    texts.push_back(changed);
    texts.push_back(base);
    texts.push_back(base.substr(0, at));
    texts.push_back(base);
    texts.push_back(base + u"X");
  }
  char16_t function[64];
  tagLogObj record;
  record.level = 3;
  record.file = u"Frame/x.cpp";
  record.function = function;
  const kw::FmtArg arg = kw::FmtArg::Wide(u"t", 1);
  for (const std::u16string& text : texts) {
    std::copy(text.begin(), text.end(), function);
    function[text.size()] = 0;
    KwLog_DoKwLogVW(&record, u"Tessel", u"%s", kw::FmtArgs(&arg, 1));
  }
  PageEndText page;
  ASSERT_TRUE(page.ok());
  // Reading even one unit past this text's terminator would touch the unreadable page and crash
  // the test.
  const std::u16string last = u"CAtThePageEnd::Method";
  record.function = page.Place(last);
  KwLog_DoKwLogVW(&record, u"Tessel", u"%s", kw::FmtArgs(&arg, 1));
  // The second write repeats the same text at the same address, so comparing it with the earlier
  // one must also stop at the end.
  KwLog_DoKwLogVW(&record, u"Tessel", u"%s", kw::FmtArgs(&arg, 1));

  const auto entries = kw::Logs().Entries();
  // The 200 texts and the two lines from the page end.
  ASSERT_EQ(entries.size(), texts.size() + 2);
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(entries[i].function.View(), texts[i]) << i;
  EXPECT_EQ(entries[texts.size()].function.View(), last);
  EXPECT_EQ(entries[texts.size() + 1].function.View(), last);
}

TEST_F(LogPerfStore, TimeReadingsFollowTheVirtualClock) {
  // The counter is set before the clock moves, and the check below compares with the clock's own
  // reading, not with this number.
  kw::Clock::SetPerfCounter(123456);
  kw::Clock::Advance(250);
  // Relies on the fixture's reset having put the clock back to its start. The 250 added are
  // milliseconds of tick count, less than a whole second, so the time in seconds stays at its
  // start value.
  EXPECT_EQ(kw::GetTickCount(), kw::Clock::kStartTickCount + 250);
  EXPECT_EQ(kw::GetTime64(), kw::Clock::kStartUtcSeconds);
  EXPECT_EQ(kw::QueryPerfCounter(), kw::Clock::PerfCounter());
  // The thread number has to be the same on each call and not 0; its actual value is left open.
  EXPECT_EQ(kw::GetCurrentThreadId(), kw::GetCurrentThreadId());
  EXPECT_NE(kw::GetCurrentThreadId(), 0u);
}

}  // namespace
