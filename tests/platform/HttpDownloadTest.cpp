/*
 * Checks the download object against transports that need no network. A download hands its request
 * to the transport; the answer comes either at once, from a route or default answer, or later
 * through Respond. In both cases the end is queued on the scheduler's loop, so the sink hears of
 * it only when a test runs the loop. Tests therefore start a download, check that nothing has
 * arrived, run the loop, and then compare the event log, the journal or the files. The later tests
 * use a transport that reads its answers from a folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

using Answer = kw::http::ScriptedTransport::Answer;
using kw::http::ScriptedTransport;

std::string Utf8(const CKwStringW& s) { return Util::Convert::WSToUtf8(s.View()); }

// A download user that writes what reaches it into a log the test owns, so that the log outlives a
// user destroyed inside its own callback.
class Fetcher : public CKwHttpDownloadSink {
 public:
  explicit Fetcher(std::vector<std::string>* log) : m_log(log) { download.SetUIInterface(this); }
  // Logging the destruction puts it in order with the callbacks, so an event that came after it
  // would show up in the comparison.
  ~Fetcher() override { m_log->push_back("destroyed"); }

  // Records the state as seen from inside the callback. running=0 shows that the object is already
  // idle by then, which is what lets a callback start the next download on it.
  void OnDownloadComplete(CKwHttpDownload* d, DWORD code) override {
    m_log->push_back("complete code=" + std::to_string(code) + " status=" + std::to_string(d->GetStatusCode()) +
                     " running=" + std::to_string(d->IsRunning()));
    Then();
  }
  void OnError(CKwHttpDownload* d, DWORD code) override {
    m_log->push_back("error code=" + std::to_string(code) + " status=" + std::to_string(d->GetStatusCode()) +
                     " running=" + std::to_string(d->IsRunning()));
    Then();
  }

  CKwHttpDownload download;
  std::function<void(Fetcher*)> onEnd;

 private:
  void Then() {
    if (!onEnd) return;
    // Moving the action into a local keeps the callable alive while it runs, even if it deletes
    // this object and the onEnd member with it. Nothing after the call may touch a member, and
    // callers must return straight after Then for the same reason.
    auto action = std::move(onEnd);  // it may destroy this object
    action(this);
  }
  // Owned by the test and written to by the destructor, so the log has to be declared before the
  // user or otherwise outlive it.
  std::vector<std::string>* m_log;
};

class HttpDownloadTest : public ::testing::Test {
 protected:
  // The transport is installed after the reset, so that each test begins with an empty request
  // list. The fixture keeps its own reference to script answers and read back requests.
  void SetUp() override {
    kw::ResetPlatform();
    net = std::make_shared<ScriptedTransport>();
    kw::http::SetTransport(net);
  }
  void TearDown() override { kw::ResetPlatform(); }

  std::shared_ptr<ScriptedTransport> net;
};

// What the end callback does in a row of the table below.
enum class InCallback { Nothing, DownloadAgain, DestroyUser };

// One row drives a download from start to end. Several fields depend on each other, so a new row
// has to be consistent.
struct EndCase {
  const char* name;
  bool answerAtStart;                // routed (answered inside Start) or answered later by the test
  Answer answer;
  InCallback action;
  // Only read when answerAtStart is false; a routed row has already delivered its end by the time
  // the cancel would happen.
  bool cancelBeforeAnswer;
  // Makes the transport turn the request down, so Download returns FALSE and neither an event nor
  // a journal line is left.
  bool refuseStart;
  // Expected both as the result of Download and as IsRunning straight after it.
  BOOL started;
  std::vector<std::string> events;   // what reached the sink, in order
  std::vector<std::string> journal;  // the http.* journal lines
};

TEST_F(HttpDownloadTest, DeliversExactlyOneEndFromTheLoop) {
  const std::string url = "http://pics.example/a.png";
  const std::string again = "http://pics.example/b.png";
  // The completion code follows the status: 200 gives 0, 304 gives 1, and 404 gives 2. A transport
  // error reaches OnError instead, with the error's own code and status 0. Every accepted start
  // leaves a start line and then exactly one end or cancel line in the journal.
  const std::vector<EndCase> cases = {
      {"status 200", true, Answer::Ok("png"), InCallback::Nothing, false, false, TRUE,
       {"complete code=0 status=200 running=0"},
       {"http.start " + url, "http.end " + url + " 200"}},
      {"status 404 answered later", false, Answer::Status(404), InCallback::Nothing, false, false, TRUE,
       {"complete code=2 status=404 running=0"},
       {"http.start " + url, "http.end " + url + " 404"}},
      {"status 304", true, Answer::Status(304), InCallback::Nothing, false, false, TRUE,
       {"complete code=1 status=304 running=0"},
       {"http.start " + url, "http.end " + url + " 304"}},
      {"transport error", false, Answer::Error(KWHTTP_ERR_TIMEOUT), InCallback::Nothing, false, false, TRUE,
       {"error code=2 status=0 running=0"},
       {"http.start " + url, "http.end " + url + " error 2"}},
      {"download again inside the callback", true, Answer::Ok("x"), InCallback::DownloadAgain, false, false, TRUE,
       {"complete code=0 status=200 running=0", "again started=1", "complete code=2 status=404 running=0"},
       {"http.start " + url, "http.end " + url + " 200", "http.start " + again, "http.end " + again + " 404"}},
      {"destroyed inside the callback", true, Answer::Ok("x"), InCallback::DestroyUser, false, false, TRUE,
       {"complete code=0 status=200 running=0", "destroyed"},
       {"http.start " + url, "http.end " + url + " 200"}},
      {"cancelled", false, Answer::Ok("x"), InCallback::Nothing, true, false, TRUE,
       {},
       {"http.start " + url, "http.cancel " + url}},
      {"refused start", false, Answer::Ok("x"), InCallback::Nothing, false, true, FALSE,
       {},
       {}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a clean platform and its own transport, so journal lines and routes
    // from one row cannot leak into the next.
    kw::ResetPlatform();
    net = std::make_shared<ScriptedTransport>();
    kw::http::SetTransport(net);
    // The second address always answers 404, so the end of a download started in the callback
    // cannot be mistaken for the first one's 200.
    net->Route(again, Answer::Status(404));
    if (c.answerAtStart) net->Route(url, c.answer);
    if (c.refuseStart) net->RefuseNextStarts();

    std::vector<std::string> events;
    // Allocated by hand because one row deletes the user from inside its own callback.
    auto* user = new Fetcher(&events);
    bool destroyed = false;
    if (c.action == InCallback::DownloadAgain) {
      user->onEnd = [&](Fetcher* f) {
        events.push_back("again started=" + std::to_string(f->download.Download(Util::Convert::Utf8ToWS(again))));
      };
    } else if (c.action == InCallback::DestroyUser) {
      user->onEnd = [&](Fetcher* f) {
        // Set before the delete so that the code after the loop knows not to touch or free the
        // user again.
        destroyed = true;
        delete f;
      };
    }

    EXPECT_EQ(user->download.Download(Util::Convert::Utf8ToWS(url)), c.started);
    // An accepted download counts as running until its end is delivered, even if the transport has
    // already answered.
    EXPECT_EQ(user->download.IsRunning(), c.started);
    // Never inside the call that started it, even when the transport answered at once.
    EXPECT_TRUE(events.empty());
    // One pass separates the two kinds of row: a routed answer is delivered now, while an
    // unanswered request must still be silent.
    kw::Scheduler::RunPending();
    if (c.answerAtStart) {
      EXPECT_FALSE(events.empty());
    } else {
      EXPECT_TRUE(events.empty());
      if (c.cancelBeforeAnswer) user->download.CancelDownload();
      const bool answered = net->Respond(c.answer);
      // Respond reports whether a request was waiting for the answer. In the row answered later
      // with 404 one was, so it is true; in the cancelled and the refused rows none was, so it is
      // false.
      EXPECT_EQ(answered, c.started && !c.cancelBeforeAnswer);
    }
    // Runs on until nothing is left, which also covers the end of a second download started from
    // the callback.
    kw::Scheduler::RunUntilQuiet();
    EXPECT_EQ(events, c.events);
    std::vector<std::string> journal;
    // Other parts of the platform may write to the journal too; rfind from position 0 keeps only
    // lines that begin with "http.".
    for (const auto& line : kw::JournalLines())
      if (line.rfind("http.", 0) == 0) journal.push_back(line);
    EXPECT_EQ(journal, c.journal);
    // The destroying row has already freed its user; the others are checked for being idle and
    // freed here.
    if (!destroyed) {
      EXPECT_FALSE(user->download.IsRunning());
      delete user;
    }
  }
}

TEST_F(HttpDownloadTest, AnEndIsNeverDeliveredInsideTheStartingCall) {
  std::vector<std::string> events;
  Fetcher user(&events);
  net->SetDefaultAnswer(Answer::Ok("body"));
  ASSERT_TRUE(user.download.Download(u"http://h/a"));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(user.download.IsRunning());
  // The status stays 0 until the end is delivered, although the transport already holds the 200.
  EXPECT_EQ(user.download.GetStatusCode(), 0u);
  // One at a time: a second start while running is refused and recorded nowhere.
  EXPECT_FALSE(user.download.Download(u"http://h/b"));
  // The refused second start never reached the transport, so only the first address is listed.
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://h/a"});
  kw::Scheduler::RunPending();
  EXPECT_EQ(events, std::vector<std::string>{"complete code=0 status=200 running=0"});
}

TEST_F(HttpDownloadTest, DestroyingARunningDownloadCallsNothingLater) {
  std::vector<std::string> events;
  {
    // Leaving this scope logs "destroyed" in the destructor body and then destroys the download
    // member, which cancels its request.
    Fetcher user(&events);
    ASSERT_TRUE(user.download.Download(u"http://h/a"));
  }
  EXPECT_EQ(net->Requests().at(0).state, ScriptedTransport::RequestState::Cancelled);
  // The request is no longer waiting, so the late answer finds no taker and there is nothing to
  // queue.
  EXPECT_FALSE(net->Respond(Answer::Ok("late")));
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(events, std::vector<std::string>{"destroyed"});
}

TEST_F(HttpDownloadTest, AnAnswerQueuedBeforeCancelIsDropped) {
  std::vector<std::string> events;
  Fetcher user(&events);
  ASSERT_TRUE(user.download.Download(u"http://h/a"));
  ASSERT_TRUE(net->Respond(Answer::Ok("x")));  // the end is queued on the loop now
  // The transport has finished its part by now, so the cancel has to invalidate the queued end
  // itself.
  user.download.CancelDownload();
  kw::Scheduler::RunUntilQuiet();
  EXPECT_TRUE(events.empty());
  // The object is usable again afterwards.
  net->SetDefaultAnswer(Answer::Status(500));
  ASSERT_TRUE(user.download.Download(u"http://h/b"));
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(events, std::vector<std::string>{"complete code=2 status=500 running=0"});
}

// The end of a cancelled download, already queued, never stands in for the download started
// after it: that one ends once, with its own reply.
TEST_F(HttpDownloadTest, AQueuedEndOfACancelledDownloadIsNotTheNextOnesEnd) {
  std::vector<std::string> events;
  Fetcher user(&events);
  ASSERT_TRUE(user.download.Download(u"http://h/a"));
  ASSERT_TRUE(net->Respond(Answer::Ok("old")));  // queued on the loop
  user.download.CancelDownload();
  // Started before the loop has run, so the old end is still queued while a new download is active
  // on the same object.
  ASSERT_TRUE(user.download.DownloadToBuffer(u"http://h/b"));
  kw::Scheduler::RunUntilQuiet();
  // The stale end has been processed by now. Had it been taken for the new download's, there would
  // be an event here and the object would be idle.
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(user.download.IsRunning());
  ASSERT_TRUE(net->Respond(Answer::Status(500, "new")));
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(events, std::vector<std::string>{"complete code=2 status=500 running=0"});
  CKwBuffer body;
  user.download.GetDownloadedBuffer(body);
  EXPECT_EQ(std::string(body.View()), "new");
}

TEST_F(HttpDownloadTest, RequestItemsAndReplyItemsAreKeptApart) {
  std::vector<std::string> events;
  Fetcher user(&events);
  // The reply uses a name that is also sent, Servertime, with a different value. Mixing up the two
  // sets would give 5 instead of 99 below.
  net->SetDefaultAnswer(Answer::Ok("<r/>", {{"Servertime", "99"}, {"Result", "1"}, {"ETag", "\"abc\""}}));
  EXPECT_TRUE(user.download.AddInfo(u"Key", u"k1"));
  EXPECT_TRUE(user.download.AddInfo(u"Mxver", u"205"));
  EXPECT_TRUE(user.download.AddInfo(u"Servertime", DWORD(5)));
  // A line break or a name that is not a token would write a header of its own.
  EXPECT_FALSE(user.download.AddInfo(u"X", u"a\r\nInjected: 1"));
  EXPECT_FALSE(user.download.AddInfo(u"Bad Name", u"v"));
  EXPECT_FALSE(user.download.AddInfo(u"", u"v"));
  ASSERT_TRUE(user.download.Download(u"http://campus.example/info"));
  kw::Scheduler::RunUntilQuiet();

  // Items go out in the order they were added, numbers as decimal text, and the three refused ones
  // are absent.
  const kw::http::Headers sent = {{"Key", "k1"}, {"Mxver", "205"}, {"Servertime", "5"}};
  EXPECT_EQ(net->Requests().at(0).request.items, sent);

  // Starts from a value no reply contains, so that a successful query must overwrite it and a
  // failed one must visibly leave it alone.
  DWORD value = 0xFFFFFFFF;
  EXPECT_TRUE(user.download.QueryInfo(u"Servertime", value));
  EXPECT_EQ(value, 99u);  // the server's value, not the one sent
  // The reply says "Result": names are matched without regard to case.
  EXPECT_TRUE(user.download.QueryInfo(u"result", value));
  EXPECT_EQ(value, 1u);
  value = 0xFFFFFFFF;
  EXPECT_FALSE(user.download.QueryInfo(u"Key", value));  // sent, never answered
  EXPECT_FALSE(user.download.QueryInfo(u"ETag", value));  // not a number
  EXPECT_EQ(value, 0xFFFFFFFFu);

  // The text form differs from the numeric one on failure: it empties the output instead of
  // leaving the old value.
  CKwStringW text = u"stale";
  EXPECT_TRUE(user.download.QueryInfo(u"ETag", text, 1));
  EXPECT_EQ(text, u"\"abc\"");
  EXPECT_FALSE(user.download.QueryInfo(u"Content-Type", text, 1));
  EXPECT_TRUE(text.IsEmpty());

  // Items go with one download only.
  ASSERT_TRUE(user.download.Download(u"http://campus.example/info2"));
  // The first download used up the items, so a caller has to add them again for each request.
  EXPECT_TRUE(net->Requests().at(1).request.items.empty());
}

// The object takes any address, as a real transport does: what may be fetched is the caller's rule.
TEST_F(HttpDownloadTest, EveryAddressStartsAndTheTransportSeesIt) {
  const char16_t* const urls[] = {u"http://h.example/a.png", u"HTTPS://h.example/a?x=1", u"ftp://h.example/a",
                                  u"file:///etc/passwd", u"javascript:alert(1)", u"http://", u"//h/a"};
  std::vector<std::string> events;
  Fetcher user(&events);
  for (const char16_t* url : urls) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(url));
    EXPECT_TRUE(user.download.Download(url));
    EXPECT_TRUE(user.download.IsRunning());
    EXPECT_EQ(net->Requests().back().request.url, Util::Convert::WSToUtf8(url));
    // Without the cancel the next start would be refused, since only one download can run at a
    // time.
    user.download.CancelDownload();
  }
  // A null or empty address is the exception: it is refused before the transport sees it.
  EXPECT_FALSE(user.download.Download(nullptr));
  EXPECT_FALSE(user.download.Download(u""));
  EXPECT_TRUE(user.download.DownloadToBuffer(u"data:text/plain,x"));
  // Seven addresses from the table and the buffer download make eight requests; the two refused
  // calls added none.
  EXPECT_EQ(net->Requests().size(), std::size(urls) + 1);
}

TEST_F(HttpDownloadTest, FileDownloadsMoveIntoMissingFoldersAndTemporaryFilesGo) {
  std::vector<std::string> events;
  Fetcher user(&events);
  net->Route("http://h/a.png", Answer::Ok("first"));
  net->Route("http://h/b.png", Answer::Ok("second"));
  ASSERT_TRUE(user.download.Download(u"http://h/a.png"));
  CKwStringW temp;
  EXPECT_FALSE(user.download.GetDownloadedFilePath(temp));  // nothing while running
  // A move needs a finished download, so it is refused as well.
  EXPECT_FALSE(user.download.MoveDownloadFile(u"UserDataImage:\\x"));
  kw::Scheduler::RunUntilQuiet();

  ASSERT_TRUE(user.download.GetDownloadedFilePath(temp));
  EXPECT_TRUE(Utf8(temp).rfind("GlobalSysTemp:", 0) == 0) << Utf8(temp);
  std::string bytes;
  ASSERT_TRUE(kw::ReadFileBytes(temp.View(), &bytes));
  EXPECT_EQ(bytes, "first");

  // A file already at the destination is replaced; missing folders are made.
  const char16_t* dest = u"UserDataImage:\\GA_Pic\\2024\\a.png";
  ASSERT_TRUE(kw::WriteFileBytes(dest, "old"));
  // With FALSE an existing destination makes the move fail. The download keeps its temporary file,
  // so the next call can still move it elsewhere.
  EXPECT_FALSE(user.download.MoveDownloadFile(dest, FALSE));
  ASSERT_TRUE(user.download.MoveDownloadFile(u"UserDataImage:\\New\\Deep\\a.png", TRUE));
  ASSERT_TRUE(kw::ReadFileBytes(u"UserDataImage:\\New\\Deep\\a.png", &bytes));
  EXPECT_EQ(bytes, "first");
  // The file was moved, not copied: the temporary path is empty and the reported path now follows
  // the file.
  EXPECT_FALSE(FS::IsFileExist(temp));
  CKwStringW now;
  ASSERT_TRUE(user.download.GetDownloadedFilePath(now));
  EXPECT_EQ(now, u"UserDataImage:\\New\\Deep\\a.png");

  // A download that nobody moves leaves no temporary file once the next one starts.
  ASSERT_TRUE(user.download.Download(u"http://h/b.png"));
  kw::Scheduler::RunUntilQuiet();
  CKwStringW second;
  ASSERT_TRUE(user.download.GetDownloadedFilePath(second));
  // The start itself removes the file nobody moved, which is why the check below comes before the
  // loop runs.
  ASSERT_TRUE(user.download.Download(u"http://h/a.png"));
  EXPECT_FALSE(FS::IsFileExist(second));
  EXPECT_TRUE(FS::IsFileExist(u"UserDataImage:\\New\\Deep\\a.png"));  // a moved file stays
  kw::Scheduler::RunUntilQuiet();
}

// A reply that brings no body leaves nothing to keep: no file is made, a temporary one or the
// caller's, and a file already at the caller's path stays as it was. An empty success is a file.
TEST_F(HttpDownloadTest, AnErrorReplyWithoutABodyTouchesNoFile) {
  std::vector<std::string> events;
  Fetcher user(&events);
  net->Route("http://h/missing", Answer::Status(404));
  net->Route("http://h/failed", Answer::Error());
  net->Route("http://h/empty", Answer::Ok(""));
  net->Route("http://h/page", Answer::Status(404, "not here"));
  // These two run first because they check that even the temporary folder was not made; the bodies
  // further down do create it.
  for (const char* url : {"http://h/missing", "http://h/failed"}) {
    ASSERT_TRUE(user.download.Download(CKwStringW(Util::Convert::Utf8ToWS(url)).GetString()));
    kw::Scheduler::RunUntilQuiet();
    CKwStringW path;
    EXPECT_FALSE(user.download.GetDownloadedFilePath(path)) << url;
    tagKwFileStatus folder{};
    EXPECT_FALSE(FS::GetStatus(u"GlobalSysTemp:\\KwHttpDownload", folder)) << url;
  }
  const char16_t* kept = u"UserDataImage:\\kept.png";
  ASSERT_TRUE(kw::WriteFileBytes(kept, "old"));
  // The caller names the target here, and a 404 without a body must not truncate or replace what
  // is there.
  ASSERT_TRUE(user.download.Download(u"http://h/missing", nullptr, kept, 0));
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(user.download.GetStatusCode(), 404u);
  std::string bytes;
  ASSERT_TRUE(kw::ReadFileBytes(kept, &bytes));
  EXPECT_EQ(bytes, "old");

  // An error page with a body and an empty success still end in a file.
  for (const char* url : {"http://h/page", "http://h/empty"}) {
    ASSERT_TRUE(user.download.Download(CKwStringW(Util::Convert::Utf8ToWS(url)).GetString()));
    kw::Scheduler::RunUntilQuiet();
    CKwStringW path;
    ASSERT_TRUE(user.download.GetDownloadedFilePath(path)) << url;
    ASSERT_TRUE(kw::ReadFileBytes(path.View(), &bytes)) << url;
    EXPECT_EQ(bytes, std::string(url) == "http://h/page" ? "not here" : "") << url;
  }
}

// Covers the in-memory path, where the body is read back through a pointer and a count and no file
// path exists.
TEST_F(HttpDownloadTest, BufferDownloadsKeepTheBodyInMemory) {
  std::vector<std::string> events;
  Fetcher user(&events);
  net->Route("http://h/feeds", Answer::Ok("{\"c\":1}"));
  net->Route("http://h/empty", Answer::Ok(""));
  ASSERT_TRUE(user.download.DownloadToBuffer(u"http://h/feeds"));
  kw::Scheduler::RunUntilQuiet();
  const BYTE* data = nullptr;
  DWORD count = 0;
  ASSERT_TRUE(user.download.GetDownloadedBuffer(&data, &count));
  // The text is built from the count, so the check does not depend on a terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), "{\"c\":1}");
  CKwStringW path;
  EXPECT_FALSE(user.download.GetDownloadedFilePath(path));

  ASSERT_TRUE(user.download.DownloadToBuffer(u"http://h/empty"));
  kw::Scheduler::RunUntilQuiet();
  // An empty body counts as no buffer: the call fails and clears both outputs, which still held
  // the previous reply's values. The status 200 is what tells this apart from a failed transfer.
  EXPECT_FALSE(user.download.GetDownloadedBuffer(&data, &count));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(user.download.GetStatusCode(), 200u);
}

TEST_F(HttpDownloadTest, IfModifiedSinceGoesOutAndLastModifiedComesBackInLocalTime) {
  // An offset of 28800 seconds makes local and UTC times differ, so a missing or doubled
  // conversion would show in both directions.
  kw::Clock::SetTimeZoneOffset(8 * 3600);
  std::vector<std::string> events;
  Fetcher user(&events);
  net->SetDefaultAnswer(Answer::Ok("<x/>", {{"Last-Modified", "Tue, 02 Jan 2024 03:04:05 GMT"}}));
  SYSTEMTIME since;  // 2024-01-02 11:04:05 at UTC+8
  since.wYear = 2024;
  since.wMonth = 1;
  since.wDay = 2;
  since.wHour = 11;
  since.wMinute = 4;
  since.wSecond = 5;
  ASSERT_TRUE(user.download.Download(u"http://h/index.xml", &since));
  kw::Scheduler::RunUntilQuiet();
  // 11:04:05 local is 03:04:05 UTC. Midnight UTC of that day is 1704153600, and 3 * 3600 + 4 * 60
  // + 5 = 11045 seconds more gives 1704164645.
  EXPECT_EQ(net->Requests().at(0).request.ifModifiedSince, 1704164645);

  SYSTEMTIME got;
  // The header's 03:04:05 GMT is turned back into local time, so the hour must read 11 again.
  ASSERT_TRUE(user.download.GetLastModifyTime(got));
  EXPECT_EQ(got.wYear, 2024);
  EXPECT_EQ(got.wMonth, 1);
  EXPECT_EQ(got.wDay, 2);
  EXPECT_EQ(got.wHour, 11);
  EXPECT_EQ(got.wMinute, 4);
  EXPECT_EQ(got.wSecond, 5);

  SYSTEMTIME zero;  // an all-zero time sends nothing
  ASSERT_TRUE(user.download.Download(u"http://h/index.xml", &zero));
  EXPECT_EQ(net->Requests().at(1).request.ifModifiedSince, 0);
  kw::Scheduler::RunUntilQuiet();
}

TEST_F(HttpDownloadTest, ResponseFileNamesAreOnlyPlainBaseNames) {
  struct Row {
    std::string url;
    kw::http::Headers headers;
    std::u16string expected;  // empty: the hash name
  };
  // A name in Content-Disposition goes before the last part of the address, whose query is cut
  // off. A name that holds a path, plainly or as %2F or %5C, is not trimmed to its last part:
  // "../../evil.xml" yields neither "evil.xml" nor "get" but the hash name.
  const std::vector<Row> rows = {
      {"http://h/dir/index_2052.xml?v=1", {}, u"index_2052.xml"},
      {"http://h/get", {{"Content-Disposition", "attachment; filename=\"heads.xml\""}}, u"heads.xml"},
      {"http://h/get", {{"Content-Disposition", "attachment; filename=list.xml"}}, u"list.xml"},
      {"http://h/get", {{"Content-Disposition", "attachment; filename=\"../../evil.xml\""}}, u""},
      {"http://h/a%2F..%2Fb", {}, u""},
      {"http://h/dir/", {}, u""},
      {"http://h/a%5Cb.xml", {}, u""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.url);
    std::vector<std::string> events;
    Fetcher user(&events);
    net->SetDefaultAnswer(Answer::Ok("x", r.headers));
    ASSERT_TRUE(user.download.Download(Util::Convert::Utf8ToWS(r.url)));
    kw::Scheduler::RunUntilQuiet();
    const CKwStringW name = user.download.GetResponseFileName();
    if (!r.expected.empty()) {
      EXPECT_EQ(name.str(), r.expected);
    } else {
      // The hash name has a fixed length of 31 and holds no separator, colon or dot, so it has no
      // extension either.
      ASSERT_EQ(name.GetLength(), 31);
      EXPECT_EQ(name.FindOneOf(u"/\\:."), -1);
    }
  }
}

TEST_F(HttpDownloadTest, AFileThatCannotBeWrittenEndsAsAnError) {
  std::vector<std::string> events;
  Fetcher user(&events);
  net->SetDefaultAnswer(Answer::Ok("x"));
  // A target under a read-only key cannot be written.
  ASSERT_TRUE(user.download.Download(u"http://h/a", nullptr, u"platformres:\\nope.bin"));
  kw::Scheduler::RunUntilQuiet();
  // The transport delivered a good reply, but the failed write turns the end into OnError with
  // code 5, and the status is reported as 0.
  EXPECT_EQ(events, std::vector<std::string>{"error code=5 status=0 running=0"});
}

// ---- The fixture folder -------------------------------------------------------------------------

TEST_F(HttpDownloadTest, FixtureFolderMapsUrlsToFiles) {
  const std::string root = kw::FileRoot() + "/fixtures";
  // Writes one fixture file below the root, which is given as a plain system path behind the
  // OSRoot key.
  auto put = [&](const std::string& rel, const std::string& bytes) {
    ASSERT_TRUE(kw::WriteFileBytes(Util::Convert::Utf8ToWS("OSRoot:" + root + "/" + rel).str(), bytes)) << rel;
  };
  put("pics.example/a/b.png", "PNGDATA");
  // Side files next to the body steer the reply: .headers adds header lines, .status sets the
  // status and .error makes the transfer fail.
  put("pics.example/a/b.png.headers", "Content-Type: image/png\nETag: \"e1\"\n");
  put("pics.example/index", "home");
  // There is no body file here: a status file alone is enough for an answer, and its line break is
  // ignored.
  put("pics.example/gone.status", "410\n");
  put("pics.example/moved.png", "old");
  put("pics.example/moved.png.status", "304");
  put("pics.example/broken.png", "never read");
  // The error wins over the body beside it, so that text never comes back.
  put("pics.example/broken.png.error", "1");
  // The colon before the port becomes an underscore in the folder name.
  put("127.0.0.1_8080/x", "port");

  struct Row {
    std::string url;
    DWORD status;
    DWORD error;
    std::string body;
  };
  // The host is matched in lower case, the query and fragment are dropped, and an empty path reads
  // the file "index". A path with ".." or an empty part answers 404 even where the file it would
  // lead to exists, and so does a host of "..".
  const std::vector<Row> rows = {
      {"http://pics.example/a/b.png", 200, 0, "PNGDATA"},
      {"https://PICS.example/a/b.png?sig=1#top", 200, 0, "PNGDATA"},
      {"http://pics.example/", 200, 0, "home"},
      {"http://pics.example", 200, 0, "home"},
      {"http://pics.example/gone", 410, 0, ""},
      {"http://pics.example/moved.png", 304, 0, "old"},
      {"http://pics.example/broken.png", 0, KWHTTP_ERR_CONNECT, ""},
      {"http://pics.example/missing.png", 404, 0, ""},
      {"http://127.0.0.1:8080/x", 200, 0, "port"},
      {"http://pics.example/a/../a/b.png", 404, 0, ""},
      {"http://pics.example/a//b.png", 404, 0, ""},
      {"http://../fixtures/pics.example/index", 404, 0, ""},
      // Other schemes fail as a transfer and read nothing, however the folder looks.
      {"file://pics.example/a/b.png", 0, KWHTTP_ERR_TRANSPORT, ""},
      {"ftp://pics.example/a/b.png", 0, KWHTTP_ERR_TRANSPORT, ""},
      {"pics.example/a/b.png", 0, KWHTTP_ERR_TRANSPORT, ""},
  };
  kw::http::FixtureTransport fixtures(root);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.url);
    // Lookup answers directly, without a callback or the loop, so the mapping is tested on its
    // own.
    const kw::http::Response got = fixtures.Lookup(r.url);
    EXPECT_EQ(got.status, r.status);
    EXPECT_EQ(got.error, r.error);
    EXPECT_EQ(got.body, r.body);
  }
  // Each line of the .headers file becomes one pair in file order, with the space after the colon
  // removed and quotes kept.
  const kw::http::Headers headers = {{"Content-Type", "image/png"}, {"ETag", "\"e1\""}};
  EXPECT_EQ(fixtures.Lookup("http://pics.example/a/b.png").headers, headers);

  // Through the download object, as the demo runs.
  kw::http::SetTransport(std::make_shared<kw::http::FixtureTransport>(root));
  std::vector<std::string> events;
  Fetcher user(&events);
  ASSERT_TRUE(user.download.Download(u"http://pics.example/a/b.png"));
  EXPECT_TRUE(events.empty());
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(events, std::vector<std::string>{"complete code=0 status=200 running=0"});
  CKwStringW type;
  EXPECT_TRUE(user.download.QueryInfo(u"content-type", type, 1));
  EXPECT_EQ(type, u"image/png");
  // A body from the folder becomes an ordinary downloaded file, so it can be moved like any other.
  ASSERT_TRUE(user.download.MoveDownloadFile(u"UserDataImage:\\b.png"));
  std::string bytes;
  ASSERT_TRUE(kw::ReadFileBytes(u"UserDataImage:\\b.png", &bytes));
  EXPECT_EQ(bytes, "PNGDATA");
}

TEST_F(HttpDownloadTest, FixtureFolderAnswersAConditionalRequestAsAServerDoes) {
  const std::string root = kw::FileRoot() + "/fixtures";
  auto put = [&](const std::string& rel, const std::string& bytes) {
    ASSERT_TRUE(kw::WriteFileBytes(Util::Convert::Utf8ToWS("OSRoot:" + root + "/" + rel).str(), bytes)) << rel;
  };
  // Sat, 30 Dec 2023 12:00:00 GMT
  constexpr INT64 kModified = 1703937600;
  put("h.example/index.xml", "<root/>");
  // The name is in lower case on purpose: the date must be found whatever the spelling.
  put("h.example/index.xml.headers", "last-modified: Sat, 30 Dec 2023 12:00:00 GMT\n");
  put("h.example/plain.xml", "<root/>");
  put("h.example/gone.xml.status", "410");
  put("h.example/gone.xml.headers", "Last-Modified: Sat, 30 Dec 2023 12:00:00 GMT\n");

  struct Row {
    const char* url;
    INT64 since;
    DWORD status;
    std::string body;
  };
  // A time of 0 means no condition. Otherwise the answer is 304 without a body once the given time
  // is equal to or later than Last-Modified: one second before gives 200, the same second 304.
  // Without a Last-Modified line the file is sent in full, and a status file's 410 stands whatever
  // the date.
  const std::vector<Row> rows = {
      {"http://h.example/index.xml", 0, 200, "<root/>"},
      {"http://h.example/index.xml", kModified - 1, 200, "<root/>"},
      {"http://h.example/index.xml", kModified, 304, ""},
      {"http://h.example/index.xml", kModified + 3600, 304, ""},
      {"http://h.example/plain.xml", kModified, 200, "<root/>"},
      {"http://h.example/gone.xml", kModified, 410, ""},
  };
  kw::http::FixtureTransport fixtures(root);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.url) + " since " + std::to_string(r.since));
    kw::http::Request req;
    req.url = r.url;
    req.ifModifiedSince = r.since;
    kw::http::Response got;
    // This transport calls back before Start returns, so the answer can be read on the next line
    // without running the loop.
    ASSERT_TRUE(fixtures.Start(req, [&](kw::http::Response answer) { got = std::move(answer); }));
    EXPECT_EQ(got.status, r.status);
    EXPECT_EQ(got.body, r.body);
  }
}

TEST_F(HttpDownloadTest, TheDefaultTransportIsTheFixtureFolder) {
  // Setting no transport goes back to the default rather than leaving downloads without one.
  kw::http::SetTransport(nullptr);
  // This reference keeps the transport alive while the raw pointer from the cast is in use.
  auto transport = kw::http::GetTransport();
  auto* fixtures = dynamic_cast<kw::http::FixtureTransport*>(transport.get());
  ASSERT_NE(fixtures, nullptr);
  EXPECT_EQ(fixtures->Folder(), kw::http::DefaultFixtureFolder());
}

}  // namespace
