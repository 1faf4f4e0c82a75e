// The libcurl transport against a loopback server that the test starts (127.0.0.1 only).
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kw/plinth/FS.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

// Turns each callback into one short string, so a test can compare the whole list and catch a
// missing, repeated or wrong end in a single check.
class Sink : public CKwHttpDownloadSink {
 public:
  // Registers itself as the receiver, so a sink has to stay alive while its download may still
  // end.
  Sink() { download.SetUIInterface(this); }
  void OnDownloadComplete(CKwHttpDownload*, DWORD code) override { ends.push_back("complete " + std::to_string(code)); }
  void OnError(CKwHttpDownload*, DWORD code) override { ends.push_back("error " + std::to_string(code)); }
  CKwHttpDownload download;
  std::vector<std::string> ends;
};

// Runs a real HTTP server on its own thread while the download and the curl transport are driven
// from the test's thread. Handlers therefore run beside the test body and share nothing with it
// but the connection.
class HttpCurlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // Echoes the request's items under other names and sends a Servertime of its own. A test can
    // then tell the value that went out (5) from the one that came back (77).
    server.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Servertime", "77");
      res.set_header("Echo-Key", req.get_header_value("Key"));
      res.set_header("Echo-Servertime", req.get_header_value("Servertime"));
      res.set_content("hello", "text/plain");
    });
    // Four times the 1024-byte body cap set in UseCurl, so this transfer has to fail.
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "application/octet-stream");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      res.set_content("late", "text/plain");
    });
    server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    server.Get("/toftp", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "ftp://127.0.0.1/file");
    });
    // Looks only at whether the header is there, not at its date, so any conditional request gets
    // a 304.
    server.Get("/ims", [](const httplib::Request& req, httplib::Response& res) {
      if (req.has_header("If-Modified-Since")) {
        res.status = 304;
      } else {
        res.set_content("fresh", "text/plain");
      }
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // Binding comes before the thread starts, so the port is already known when the first address
    // is built.
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server.listen_after_bind(); });
    // A stop before the accept loop has started would be lost, and the thread would never end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server.is_running());

    UseCurl(kAmpleMs);
  }
  // Only the time-out row has a short total time: on a loaded machine every other transfer may
  // take far longer than the server needs, and must still end as it would on an idle one.
  static constexpr long kAmpleMs = 20000;
  static constexpr long kShortMs = 300;  // well below the slow handler's 700 ms
  // Replaces the transport with one that has the given total time-out. Both references to the old
  // one, the global and the fixture's, are dropped first, so the two transports do not overlap. No
  // download should be running at this point.
  void UseCurl(long totalTimeoutMs) {
    kw::http::SetTransport(nullptr);
    curl.reset();
    kw::http::CurlOptions options;
    options.maxBodyBytes = 1024;
    options.totalTimeoutMs = totalTimeoutMs;
    options.connectTimeoutMs = 2000;
    curl = std::make_shared<kw::http::CurlTransport>(options);
    kw::http::SetTransport(curl);
  }
  void TearDown() override {
    // Close curl's kept-alive connections first, so that the server does not wait on them.
    kw::http::SetTransport(nullptr);
    // The fixture holds the second reference; the transport can only go away once this one is
    // released too.
    curl.reset();
    // The stop makes listen_after_bind return, and without it the join below would wait forever.
    server.stop();
    if (thread.joinable()) thread.join();
    kw::ResetPlatform();
  }

  std::u16string Url(const std::string& path) const {
    return Util::Convert::Utf8ToWS("http://127.0.0.1:" + std::to_string(port) + path).str();
  }

  // Drives the loop (the transport's tasks) until the download ends.
  bool RunUntilEnded(Sink& sink, int maxMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (sink.ends.empty() && std::chrono::steady_clock::now() < deadline) {
      // Sleeps only when no task ran, which keeps the wait from spinning while pending work is
      // still handled at once.
      if (kw::Scheduler::RunPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !sink.ends.empty();
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::shared_ptr<kw::http::CurlTransport> curl;
};

// Follows one download through the real transport: items out as request headers, reply headers
// back, body into a file.
TEST_F(HttpCurlTest, DownloadsAFileWithItemsAndReplyHeaders) {
  Sink sink;
  ASSERT_TRUE(sink.download.AddInfo(u"Key", u"k1"));
  // The numeric form goes out as decimal text, which the echo below shows as "5".
  ASSERT_TRUE(sink.download.AddInfo(u"Servertime", DWORD(5)));
  ASSERT_TRUE(sink.download.Download(Url("/ok").c_str()));
  EXPECT_TRUE(sink.ends.empty());  // never inside the call
  ASSERT_TRUE(RunUntilEnded(sink));
  EXPECT_EQ(sink.ends, std::vector<std::string>{"complete 0"});
  EXPECT_EQ(sink.download.GetStatusCode(), 200u);
  CKwStringW echoed;
  EXPECT_TRUE(sink.download.QueryInfo(u"Echo-Key", echoed, 1));
  EXPECT_EQ(echoed, u"k1");
  EXPECT_TRUE(sink.download.QueryInfo(u"Echo-Servertime", echoed, 1));
  EXPECT_EQ(echoed, u"5");
  DWORD serverTime = 0;
  EXPECT_TRUE(sink.download.QueryInfo(u"Servertime", serverTime));
  EXPECT_EQ(serverTime, 77u);
  CKwStringW path;
  ASSERT_TRUE(sink.download.GetDownloadedFilePath(path));
  std::string body;
  ASSERT_TRUE(kw::ReadFileBytes(path.View(), &body));
  EXPECT_EQ(body, "hello");
  // The journal holds one start line with the full address, and an exact match also rules out a
  // second start.
  EXPECT_EQ(kw::JournalLines("http.start"), std::vector<std::string>{Util::Convert::WSToUtf8(Url("/ok"))});
}

TEST_F(HttpCurlTest, EndsOfEveryKind) {
  // One expected outcome per path. A failed transfer has status 0, while a 404 is a completed
  // transfer with code 2 that keeps its status.
  struct Row {
    const char* path;
    bool toBuffer;
    std::string end;
    DWORD status;
    std::string body;
    long totalTimeoutMs = kAmpleMs;
  };
  const Row rows[] = {
      {"/redirect", true, "complete 0", 200, "hello"},
      {"/missing", true, "complete 2", 404, ""},
      {"/big", true, "error 3", 0, ""},                 // over the body cap
      {"/slow", true, "error 2", 0, "", kShortMs},      // over the total time-out
      {"/toftp", true, "error 4", 0, ""},               // a redirect to another scheme is not followed
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    // Each row gets a fresh transport, because the time-out is fixed when the transport is made.
    // The previous row's sink is already gone by then.
    UseCurl(r.totalTimeoutMs);
    Sink sink;
    ASSERT_TRUE(sink.download.DownloadToBuffer(Url(r.path).c_str()));
    ASSERT_TRUE(RunUntilEnded(sink));
    EXPECT_EQ(sink.ends, std::vector<std::string>{r.end});
    EXPECT_EQ(sink.download.GetStatusCode(), r.status);
    CKwBuffer body;
    // The result is not checked because some rows expect no body; the comparison below covers both
    // cases.
    sink.download.GetDownloadedBuffer(body);
    EXPECT_EQ(std::string(body.View()), r.body);
  }
}

TEST_F(HttpCurlTest, IfModifiedSinceGivesNotModified) {
  Sink sink;
  SYSTEMTIME since;
  since.wYear = 2024;
  since.wMonth = 1;
  since.wDay = 1;
  ASSERT_TRUE(sink.download.Download(Url("/ims").c_str(), &since));
  ASSERT_TRUE(RunUntilEnded(sink));
  // Code 1 marks "not modified": the transfer completed, but there is nothing new to use.
  EXPECT_EQ(sink.ends, std::vector<std::string>{"complete 1"});
  EXPECT_EQ(sink.download.GetStatusCode(), 304u);
}

// Port 0 in the zeroed address lets the kernel choose a free port, getsockname reads it back, and
// closing the socket leaves the port without a listener.
TEST_F(HttpCurlTest, ARefusedConnectionIsAConnectError) {
  // A port that was free a moment ago: nothing listens there.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int freePort = ntohs(addr.sin_port);
  ::close(s);

  Sink sink;
  const std::u16string url = Util::Convert::Utf8ToWS("http://127.0.0.1:" + std::to_string(freePort) + "/").str();
  ASSERT_TRUE(sink.download.Download(url.c_str()));
  ASSERT_TRUE(RunUntilEnded(sink));
  EXPECT_EQ(sink.ends, std::vector<std::string>{"error 1"});
}

TEST_F(HttpCurlTest, CancelStopsTheTransfer) {
  Sink sink;
  ASSERT_TRUE(sink.download.Download(Url("/slow").c_str()));
  // One pass of the loop, after which the transfer must be counted as running. The handler sleeps
  // 700 ms, so no reply is due yet.
  kw::Scheduler::RunPending();
  EXPECT_EQ(curl->Running(), 1u);
  sink.download.CancelDownload();
  EXPECT_EQ(curl->Running(), 0u);
  // Further passes would deliver an end left queued by the cancel; a cancelled download must
  // report none.
  for (int i = 0; i < 20; ++i) kw::Scheduler::RunPending();
  EXPECT_TRUE(sink.ends.empty());
}

}  // namespace
