#include <gtest/gtest.h>

#include "Frame/KwLog.h"
#include "support/PageEnd.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"
#include "kw/plinth/SysTime.h"

namespace {

class KwLog : public testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    kw::Clock::SetPerfCounter(0x123456789ALL);  // both 32-bit halves non-zero
    kw::Clock::SetTickCount(4242);
  }
  void TearDown() override { kw::ResetPlatform(); }

  static kw::LogEntry Only() {
    const auto entries = kw::Logs().Entries();
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? kw::LogEntry() : entries.front();
  }
};

TEST_F(KwLog, FillsTheRecordAtTheCall) {
  LogWriteText(u"Frame/Thing.cpp", 31, u"CThing::Do", LogLevel::Info, LogTag::Tessel, u"hello");
  const kw::LogEntry e = Only();
  EXPECT_EQ(e.level, 3);
  EXPECT_EQ(e.line, 31);
  EXPECT_EQ(e.file, u"Frame/Thing.cpp");
  EXPECT_EQ(e.function, u"CThing::Do");
  EXPECT_EQ(e.tag, u"Tessel");
  EXPECT_EQ(e.text, u"hello");
  EXPECT_EQ(e.threadId, kw::GetCurrentThreadId());
  EXPECT_EQ(e.tick, 4242u);
  EXPECT_EQ(e.time64, kw::Clock::UtcSeconds());
}

TEST_F(KwLog, ReadsThePerfCounterOnlyFromLevelFour) {
  const struct {
    int level;
    INT64 counter;
  } cases[] = {{2, 0}, {3, 0}, {4, 0x123456789ALL}, {5, 0x123456789ALL}};
  for (const auto& c : cases) {
    kw::Logs().Clear();
    LogWriteText(u"f", 1, u"C::M", c.level, LogTag::Tessel, u"x");
    EXPECT_EQ(Only().perfCounter, c.counter) << "level " << c.level;
  }
}

TEST_F(KwLog, TextIsWrittenVerbatim) {
  // "%s" with the text as its argument: percent signs in the text are not conversions.
  LogWriteText(u"f", 1, u"C::M", LogLevel::Error, LogTag::GroupSpace, u"100% %d %s");
  EXPECT_EQ(Only().text, u"100% %d %s");
}

TEST_F(KwLog, FormatKeepsArgumentTypes) {
  const CKwStringW url(u"http://h/a.png");
  LogWriteFormat(u"f", 1, u"CDownloadFileCenter::DownloadFile", LogLevel::Info, LogTag::Tessel,
                 u"CDownloadFileCenter::DownloadFile(%s) %lu %I64d", url, DWORD{4000000000u}, INT64{-1});
  EXPECT_EQ(Only().text, u"CDownloadFileCenter::DownloadFile(http://h/a.png) 4000000000 -1");
}

TEST_F(KwLog, FormatStrReadsItsStringFirst) {
  CKwStringW message(kLogExceptionPrefix);
  message += u"bad reply";
  LogWriteFormatStr(u"f", 1, u"C::M", LogLevel::Error, LogTag::GroupDync, u"%s (code %d)", message, 7);
  EXPECT_EQ(Only().text, u"[EXCEPTION] bad reply (code 7)");
  EXPECT_EQ(message, u"[EXCEPTION] bad reply");  // the helper had its own copy
}

TEST_F(KwLog, FormatStrWithAFormatThatIgnoresTheString) {
  LogWriteFormatStr(u"f", 1, u"C::M", LogLevel::Info, LogTag::Tessel, u"fixed text", CKwStringW(u"unused"));
  EXPECT_EQ(Only().text, u"fixed text");
}

TEST_F(KwLog, MacrosPassTheCallSite) {
  const int line = __LINE__ + 1;
  KW_LOG_FORMAT(u"C::M", LogLevel::Info, LogTag::GToolbar, u"n=%d", 3);
  const kw::LogEntry e = Only();
  EXPECT_EQ(e.line, line);
  EXPECT_NE(e.file.Find(u"KwLogTest.cpp"), -1);
  EXPECT_EQ(e.text, u"n=3");
  EXPECT_EQ(e.tag, u"GToolbar");
}

// The platform's log keeps what it is given: a line that may hold a secret is masked before it is
// written (Frame/LogMask.h).
TEST_F(KwLog, TheTextReachesTheStoreAsWritten) {
  kw::RegisterSecret(std::u16string_view(u"ABCDEF0123456789"));
  LogWriteFormat(u"f", 1, u"C::M", LogLevel::Info, LogTag::Tessel, u"url=%s", u"http://h/?k=ABCDEF0123456789&x=1");
  EXPECT_EQ(Only().text, u"url=http://h/?k=ABCDEF0123456789&x=1");
}

// The platform reads the text as a terminated one: a NUL inside the formatted line ends it there.
TEST_F(KwLog, ALineEndsAtItsFirstNul) {
  for (size_t at = 0; at < 11; ++at) {
    SCOPED_TRACE(at);
    std::u16string text = u"0123456789A";
    text[at] = 0;
    kw::Logs().Clear();
    LogWriteFormat(u"f", 1, u"C::M", LogLevel::Info, LogTag::Tessel, u"%s", std::u16string_view(text));
    EXPECT_EQ(Only().text.View(), std::u16string_view(text).substr(0, at));
  }
  kw::Logs().Clear();
  LogWriteFormat(u"f", 1, u"C::M", LogLevel::Info, LogTag::Tessel, u"ab%ccd", char16_t{0});
  EXPECT_EQ(Only().text, u"ab");
}

// A whole pushed document in one line is cut to the store's line length, with the count cut.
TEST_F(KwLog, ALongLineIsCutWithAMarker) {
  const CKwStringW document(std::u16string(64 * 1024, u'd').c_str());
  KW_LOG_FORMAT(u"C::M", LogLevel::Info, LogTag::GroupDync, u"Info XML buffer is:\r\n%s", document);
  const std::u16string text = Only().text.str();
  const std::u16string head = u"Info XML buffer is:\r\n";
  const size_t kept = kMaxLogTextLength;
  // 21 units of format text and 65536 of document: 57365 are cut.
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(head.size(), kept - head.size()), std::u16string(kept - head.size(), u'd'));
  EXPECT_EQ(text.substr(kept), u" [... 57365 characters cut]");
}

// A long text keeps its head and says how much was cut, never half of a surrogate pair.
TEST_F(KwLog, CutsLongTexts) {
  constexpr size_t kMax = kMaxLogTextLength;
  const std::u16string pairAtCut = std::u16string(kMax - 1, u'a') + u"\U0001F600" + u"z";
  struct Row {
    const char* name;
    std::u16string text;
    std::u16string stored;
  };
  const Row rows[] = {
      {"at the cap", std::u16string(kMax, u'x'), std::u16string(kMax, u'x')},
      {"one over", std::u16string(kMax + 1, u'x'), std::u16string(kMax, u'x') + u" [... 1 characters cut]"},
      {"14 MB", std::u16string(size_t{7} << 20, u'x'), std::u16string(kMax, u'x') + u" [... 7331840 characters cut]"},
      {"surrogate pair across the cut", pairAtCut, std::u16string(kMax - 1, u'a') + u" [... 3 characters cut]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kw::Logs().Clear();
    LogWriteText(u"Frame/Thing.cpp", 1, u"CThing::Do", LogLevel::Info, LogTag::Tessel, row.text.c_str());
    EXPECT_EQ(Only().text.View(), std::u16string_view(row.stored));
  }
}

TEST_F(KwLog, TagsAreTheModulesOwn) {
  const char16_t* tags[] = {LogTag::Tessel,     LogTag::GToolbar,    LogTag::GroupSpace,      LogTag::GroupMiniport,
                            LogTag::GroupDync,  LogTag::GroupTips,   LogTag::GroupConfig,     LogTag::CampusGroup,
                            LogTag::GroupDataReport, LogTag::Assert};
  const char16_t* want[] = {u"Tessel",    u"GToolbar",   u"GroupSpace",  u"GroupMiniport",   u"GroupDync",
                            u"GroupTips", u"GroupConfig", u"campusgroup", u"groupdatareport", u"Assert"};
  for (size_t i = 0; i < std::size(tags); ++i) EXPECT_EQ(CKwStringW(tags[i]), want[i]);
}

}  // namespace

namespace {

// Texts of every length, from every start in a block of zeros and up to the last unit of a page
// that cannot be read past: each line holds its whole text and nothing more.
TEST_F(KwLog, TextsAndFormatsOfEveryLengthAndPlaceAreReadWhole) {
  PageEndText page;
  ASSERT_TRUE(page.ok());
  std::u16string text;
  for (size_t length = 0; length <= 40; ++length, text.push_back(static_cast<char16_t>(u'a' + length % 26))) {
    const char16_t* atEnd = page.Place(text);
    kw::Logs().Clear();
    LogWriteText(u"f", 1, u"C::M", LogLevel::Info, LogTag::Tessel, atEnd);
    LogWriteFormat(u"f", 1, u"C::M", LogLevel::Info, LogTag::Tessel, atEnd);
    auto entries = kw::Logs().Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text.View(), text) << length;
    EXPECT_EQ(entries[1].text.View(), text) << length;
    for (size_t start = 0; start < 8; ++start) {
      std::u16string buffer(start, u'\0');
      buffer += text;
      buffer.append(8, u'\0');
      kw::Logs().Clear();
      LogWriteText(u"f", 1, u"C::M", LogLevel::Info, LogTag::Tessel, buffer.c_str() + start);
      LogWriteFormat(u"f", 1, u"C::M", LogLevel::Info, LogTag::Tessel, buffer.c_str() + start);
      entries = kw::Logs().Entries();
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_EQ(entries[0].text.View(), text) << length << " from " << start;
      EXPECT_EQ(entries[1].text.View(), text) << length << " from " << start;
    }
  }
}

}  // namespace
