// The libcurl transport and the download object against a hostile loopback server: floods, folded
// and dirty header lines, conflicting lengths, and a body large enough that it must be streamed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostileServer.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"

namespace {

// Each end notice is appended as text with its code, so a test compares the whole list. A second
// notice for the same transfer shows up as an extra element instead of overwriting the first.
class Sink : public CKwHttpDownloadSink {
 public:
  Sink() { download.SetUIInterface(this); }
  void OnDownloadComplete(CKwHttpDownload*, DWORD code) override { ends.push_back("complete " + std::to_string(code)); }
  void OnError(CKwHttpDownload*, DWORD code) override { ends.push_back("error " + std::to_string(code)); }
  CKwHttpDownload download;
  std::vector<std::string> ends;
};

class HttpHostileTest : public ::testing::Test {
 protected:
  // The 8 second total timeout is shorter than RunUntil's default of 10 seconds, so a stalled
  // transfer can end with the transport's own error before the loop gives up. The body cap is 16
  // MiB (16 << 20).
  void SetUp() override {
    kw::ResetPlatform();
    kw::http::CurlOptions options;
    options.maxBodyBytes = size_t{16} << 20;
    options.totalTimeoutMs = 8000;
    options.connectTimeoutMs = 2000;
    curl = std::make_shared<kw::http::CurlTransport>(options);
    kw::http::SetTransport(curl);
  }
  // The transport is unregistered before the fixture drops its own reference, and the platform is
  // reset last.
  void TearDown() override {
    kw::http::SetTransport(nullptr);
    curl.reset();
    kw::ResetPlatform();
  }

  // Drives the loop until the download ends, or until also() is true when it is given.
  static bool RunUntil(Sink& sink, const std::function<bool()>& also = nullptr, int maxMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    // An end notice, also() or the deadline stops the loop. It sleeps a millisecond only when the
    // scheduler had nothing to run, so queued work is drained without delay.
    while (sink.ends.empty() && !(also && also()) && std::chrono::steady_clock::now() < deadline) {
      if (kw::Scheduler::RunPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // True means either that the download ended or that also() holds. A caller that needs to know
    // which must look at sink.ends itself.
    return !sink.ends.empty() || (also && also());
  }

  std::shared_ptr<kw::http::CurlTransport> curl;
};

TEST_F(HttpHostileTest, AnEndlessTrailerIsCutOffWithOneError) {
  HostileServer server([](HostileServer::Connection& c) {
    // The chunk of size 0 ends the body, so the lines sent after it are trailer fields. The blank
    // line that would close the trailer is never sent.
    if (!c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n")) return;
    const std::string line = "X-Trailer: " + std::string(1000, 'a') + "\r\n";
    // Each line is 1013 bytes, and the loop offers up to 256 MiB of them. It stops early once Send
    // fails because the client has gone.
    for (size_t sent = 0; sent < (size_t{256} << 20) && c.Send(line); sent += line.size()) {
    }
  });
  Sink sink;
  ASSERT_TRUE(sink.download.DownloadToBuffer(server.Url("/flood").c_str()));
  ASSERT_TRUE(RunUntil(sink));
  // Further turns of the scheduler give a second end notice the chance to arrive, so the
  // comparison below also proves that there was just one.
  for (int i = 0; i < 20; ++i) kw::Scheduler::RunPending();
  EXPECT_EQ(sink.ends, std::vector<std::string>{"error 3"});
  // The client stopped reading near its cap; what the server got out is bounded by socket buffers.
  EXPECT_LT(server.BytesSent(), size_t{16} << 20);
}

TEST_F(HttpHostileTest, HeaderValuesComeWithoutControlsAndWithFoldedLinesJoined) {
  HostileServer server([](HostileServer::Connection& c) {
    // The literal is split after \x01 because a hex escape takes all the hex digits that follow:
    // "\x01b" would be the single character 0x1B.
    c.Send(std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"
                       "X-Bare: a\rb\r\n"
                       "X-Folded: first\r\n  second\r\n\tthird\r\n"
                       "X-Control: a\x01") +
           "b\x7f\tc\r\n\r\nok");
  });
  Sink sink;
  ASSERT_TRUE(sink.download.DownloadToBuffer(server.Url("/dirty").c_str()));
  ASSERT_TRUE(RunUntil(sink));
  ASSERT_EQ(sink.ends, std::vector<std::string>{"complete 0"});
  // A bare CR vanishes, so "a\rb" gives "ab". A line break with the blanks after it becomes one
  // space. In the last row 0x01 and 0x7F vanish while the tab turns into a space, which gives "ab
  // c".
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"X-Bare", u"ab"},
      {u"X-Folded", u"first second third"},
      {u"X-Control", u"ab c"},
  };
  for (const auto& [name, expected] : rows) {
    CKwStringW value;
    EXPECT_TRUE(sink.download.QueryInfo(name, value, 1));
    EXPECT_EQ(value, expected);
  }
}

TEST_F(HttpHostileTest, TwoDifferentContentLengthsFailTheTransfer) {
  struct Row {
    const char* headers;
    std::string end;
  };
  // The body is always the 5 bytes of "hello". Equal lengths are accepted, repeated or in a list,
  // while 5 with 7 fails in either order, so neither the first nor the last value may simply win.
  const Row rows[] = {
      {"Content-Length: 5\r\nContent-Length: 5\r\n", "complete 0"},
      {"Content-Length: 5\r\nContent-Length: 7\r\n", "error 4"},
      {"Content-Length: 5, 5\r\n", "complete 0"},
      {"Content-Length: 5, 7\r\n", "error 4"},
      {"Content-Length: 7, 5\r\n", "error 4"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.headers);
    // The handler refers to r, so each row gets a server of its own that is gone before the next
    // row begins.
    HostileServer server([&](HostileServer::Connection& c) {
      c.Send(std::string("HTTP/1.1 200 OK\r\n") + r.headers + "\r\nhello");
    });
    Sink sink;
    ASSERT_TRUE(sink.download.DownloadToBuffer(server.Url("/length").c_str()));
    ASSERT_TRUE(RunUntil(sink));
    EXPECT_EQ(sink.ends, std::vector<std::string>{r.end});
  }
}

TEST_F(HttpHostileTest, AFileDownloadIsWrittenAsItArrives) {
  constexpr size_t kHalf = size_t{1} << 20;
  // Shared between the test and the server's handler, hence atomic. It is declared before the
  // server so that it outlives it.
  std::atomic<bool> release{false};
  HostileServer server([&](HostileServer::Connection& c) {
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(2 * kHalf) + "\r\n\r\n")) return;
    if (!c.Send(std::string(kHalf, 'a'))) return;
    while (!release && c.Alive()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Reached once the test sets release or the client has gone. The Alive check in the wait keeps
    // the handler from hanging when the test gives up early.
    c.Send(std::string(kHalf, 'b'));
  });
  std::string folder;
  ASSERT_TRUE(kw::ResolvePath(u"GlobalSysTemp:\\KwHttpDownload", &folder));
  // The largest file in the download folder, its temporary files included.
  auto largest = [&] {
    std::error_code ec;
    uintmax_t most = 0;
    // With an error code the iterator yields an empty range for a folder that does not exist yet,
    // so largest() answers 0 instead of throwing. The error value of file_size is the greatest
    // uintmax_t and would win the maximum, so it is mapped to 0.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
      most = std::max(most, e.file_size(ec) == static_cast<uintmax_t>(-1) ? 0 : e.file_size(ec));
    return most;
  };
  Sink sink;
  ASSERT_TRUE(sink.download.Download(server.Url("/large").c_str()));
  // The first half is on disk while the second has not been sent.
  EXPECT_TRUE(RunUntil(sink, [&] { return largest() >= kHalf; }, 5000));
  // RunUntil also returns true when the download has ended, so this line proves that it was the
  // file's size that stopped the loop.
  EXPECT_TRUE(sink.ends.empty());
  release = true;
  ASSERT_TRUE(RunUntil(sink));
  ASSERT_EQ(sink.ends, std::vector<std::string>{"complete 0"});
  CKwStringW path;
  ASSERT_TRUE(sink.download.GetDownloadedFilePath(path));
  std::string body;
  ASSERT_TRUE(kw::ReadFileBytes(path.View(), &body));
  EXPECT_EQ(body, std::string(kHalf, 'a') + std::string(kHalf, 'b'));
}

TEST_F(HttpHostileTest, AFailedFileDownloadLeavesNoFileBehind) {
  HostileServer server([](HostileServer::Connection& c) {
    // The header promises 100000 bytes and only 5000 follow, so the end of the connection has to
    // count as a failure, not as a short file.
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'x'));  // then hangs up
  });
  Sink sink;
  ASSERT_TRUE(sink.download.Download(server.Url("/cut").c_str()));
  ASSERT_TRUE(RunUntil(sink));
  EXPECT_EQ(sink.ends, std::vector<std::string>{"error 4"});
  std::string folder;
  ASSERT_TRUE(kw::ResolvePath(u"GlobalSysTemp:\\KwHttpDownload", &folder));
  std::error_code ec;
  // A folder that was never created sets ec, which counts as nothing left behind. The sink is
  // still alive here, so the partial file must be gone by the time of the error, not only when the
  // download object is destroyed.
  EXPECT_TRUE(std::filesystem::is_empty(folder, ec) || ec);
}

}  // namespace
