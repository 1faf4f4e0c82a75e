/*
 * Drives the download center through a scripted HTTP transport and checks what can be seen from
 * outside: the sink callbacks, the cache folder, the requests sent, the log lines and the queue. A
 * test queues addresses, answers the pending request or routes answers beforehand, and then runs
 * the scheduler until it is quiet. The recording sinks of a test write to one shared list of
 * events, which is then compared as text, order included. Refused starts are the exception to this
 * rhythm, since their callback comes inside the queuing call. Tests that loop over whole scenarios
 * renew the transport and clear the events for each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Misc/DownloadFileCenter.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "support/HostileAddresses.h"

namespace {

using Answer = kw::http::ScriptedTransport::Answer;
using RequestState = kw::http::ScriptedTransport::RequestState;
using kw::http::ScriptedTransport;

// The fixture does not create this folder. One test depends on that: cleaning a folder that does
// not exist yet must count zero files.
constexpr const char16_t* kFolder = u"GlobalSysTemp:\\dlc";

std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// A whole 2x2 RGB picture, small enough to keep here: the image check must accept it.
const std::string& Png() {
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A,
      0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x38, 0x21, 0x27, 0x27,
      0x77, 0x42, 0x8E, 0x01, 0x42, 0x01, 0x00, 0x1D, 0xD2, 0x04, 0x11, 0x25, 0x4E, 0xCF, 0xA7, 0x00,
      0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
  };
  // The length is passed explicitly because the picture contains zero bytes, and a string built
  // from the pointer alone would end at the first of them.
  static const std::string png(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return png;
}

// The marker keeps a file that is absent apart from a file that is there but empty.
std::string FileBytes(const CKwStringW& path) {
  std::string bytes;
  if (!kw::ReadFileBytes(path.View(), &bytes)) return "<missing>";
  return bytes;
}

// A context the sink can name: a record with "strName".
kw::ComPtr<IKwData> Context(const char16_t* name) {
  // Tests pass the result as a temporary that dies with the statement, so a queued item must hold
  // its own reference for the name to reach the sink later.
  kw::ComPtr<IKwData> record;
  Util::Data::CreateKwData(record.put());
  record->SetStr(u"strName", name);
  return record;
}

// "none" stands for a null context and "?" for an object that is not a record, so a mixed-up
// context shows in the event text and does not fail silently.
std::string ContextName(IUnknown* context) {
  if (!context) return "none";
  kw::ComPtr<IKwData> record;
  if (FAILED(context->QueryInterface(IKwData::iid, record.put_void()))) return "?";
  CKwBSTR name;
  record->GetStr(u"strName", name.put());
  return Utf8(name.View());
}

// Writes every callback as one line into a log the test owns; `then` runs inside the callback.
class RecordingSink : public kw::HostObject<IFileDownloadSink> {
 public:
  // The log is borrowed, not owned. The fixture's list outlives the sinks created in a test, so a
  // late callback would still have somewhere to write.
  explicit RecordingSink(std::vector<std::string>* log) : m_log(log) {}

  // The line is written before the hook runs, so whatever the hook sets off appears after it in
  // the log. The hook gets code 0 here, which is how it tells success from failure.
  HRESULT OnFileDownloadSucc(BSTR url, BSTR path, BOOL imageChecked, DWORD waiting, IUnknown* context) override {
    m_log->push_back("succ " + Utf8(kw::BstrView(url)) + " " + Utf8(kw::BstrView(path)) +
                     " image=" + std::to_string(imageChecked) + " waiting=" + std::to_string(waiting) +
                     " ctx=" + ContextName(context));
    if (then) then(CKwStringW(kw::BstrView(url)), 0);
    return S_OK;
  }
  HRESULT OnFileDownloadFailed(BSTR url, DWORD code, DWORD waiting, IUnknown* context) override {
    m_log->push_back("fail " + Utf8(kw::BstrView(url)) + " code=" + std::to_string(code) +
                     " waiting=" + std::to_string(waiting) + " ctx=" + ContextName(context));
    if (then) then(CKwStringW(kw::BstrView(url)), code);
    return S_OK;
  }

  // The hooks in these tests capture by reference. A hook that held its own sink by ComPtr would
  // keep that sink alive for good.
  std::function<void(const CKwStringW& url, DWORD code)> then;

 private:
  std::vector<std::string>* m_log;
};

class DownloadFileCenterTest : public ::testing::Test {
 protected:
  // The transport is installed after the reset, so that the centers made by the test send their
  // requests to this one.
  void SetUp() override {
    kw::ResetPlatform();
    net = std::make_shared<ScriptedTransport>();
    kw::http::SetTransport(net);
  }
  void TearDown() override { kw::ResetPlatform(); }

  kw::ComPtr<RecordingSink> NewSink() { return kw::MakeObject<RecordingSink>(&events); }
  static void Run() { kw::Scheduler::RunUntilQuiet(); }
  // Expected events take the path from the center itself, so a single test fixes the naming rule
  // and the others do not depend on it.
  static std::string Path(const CDownloadFileCenter& center, const char16_t* url) {
    return Utf8(center.GetCacheFilePath(url).View());
  }
  // The texts of the "Tessel" log lines, each with its level.
  static std::vector<std::string> LogTexts() {
    // Puts the level in front of the text, so "2 " marks the failure lines and "3 " the ordinary
    // steps in one comparison.
    std::vector<std::string> texts;
    for (const auto& e : kw::Logs().Entries())
      if (e.tag == u"Tessel") texts.push_back(std::to_string(e.level) + " " + Utf8(e.text.View()));
    return texts;
  }

  std::shared_ptr<ScriptedTransport> net;
  std::vector<std::string> events;
};

// The names are spelled out because they have to stay stable: under another naming rule, files
// already in the cache would no longer be found.
TEST_F(DownloadFileCenterTest, CacheNameIsThirtyOneHexDigitsOfTheUrlHash) {
  CDownloadFileCenter center(kFolder);
  EXPECT_EQ(center.GetCacheFilePath(u"http://127.0.0.1/a.png"), u"GlobalSysTemp:\\dlc\\4378767F1B06933CA097584222DF0FF");
  EXPECT_EQ(center.GetCacheFilePath(u"http://127.0.0.1/c"), u"GlobalSysTemp:\\dlc\\489A2CBA85F6E184F42CCF817573712");
}

TEST_F(DownloadFileCenterTest, ThreeQueuedUrlsAreFetchedOneAtATimeInOrder) {
  const char16_t* a = u"http://pics.example/a.png";
  const char16_t* b = u"http://pics.example/b.png";
  const char16_t* c = u"http://pics.example/c.png";
  CDownloadFileCenter center(kFolder);
  auto sink = NewSink();
  EXPECT_TRUE(center.DownloadFile(a, FALSE, TRUE, sink.get(), Context(u"A").get()));
  EXPECT_TRUE(center.DownloadFile(b, FALSE, TRUE, sink.get(), Context(u"B").get()));
  EXPECT_TRUE(center.DownloadFile(c, FALSE, TRUE, sink.get(), Context(u"C").get()));
  // The item being downloaded is not counted as waiting: three are queued, the first is on its
  // way, and two remain.
  EXPECT_EQ(center.GetWaitingCount(), 2u);

  // The second answer is a 200 whose body is not a picture, so it ends with code 1, while the 404
  // ends with code 4. Neither failure keeps the following item from starting, and the waiting
  // counts run 2, 1, 0.
  const std::vector<std::pair<Answer, std::vector<std::string>>> steps = {
      {Answer::Ok(Png()), {"http://pics.example/a.png"}},
      {Answer::Ok("this is text, not a picture"), {"http://pics.example/a.png", "http://pics.example/b.png"}},
      {Answer::Status(404), {"http://pics.example/a.png", "http://pics.example/b.png", "http://pics.example/c.png"}},
  };
  for (const auto& [answer, urlsSoFar] : steps) {
    EXPECT_EQ(net->Urls(), urlsSoFar);  // the next one starts only when the one before has ended
    EXPECT_EQ(net->PendingCount(), 1u);
    ASSERT_TRUE(net->Respond(answer));
    Run();
  }
  EXPECT_EQ(events, (std::vector<std::string>{
                        "succ http://pics.example/a.png " + Path(center, a) + " image=1 waiting=2 ctx=A",
                        "fail http://pics.example/b.png code=1 waiting=1 ctx=B",
                        "fail http://pics.example/c.png code=4 waiting=0 ctx=C",
                    }));
  EXPECT_EQ(FileBytes(center.GetCacheFilePath(a)), Png());
  EXPECT_FALSE(center.IsFileCached(b));  // the file that is not a picture was deleted
  EXPECT_FALSE(center.IsFileCached(c));
  EXPECT_EQ(center.GetWaitingCount(), 0u);
}

// Each case queues one item that ends in the way under test and a second that succeeds, so the
// table proves both the code and that the queue moves on.
TEST_F(DownloadFileCenterTest, EveryOutcomeHasItsCodeAndTheNextItemStarts) {
  const char16_t* url = u"http://h.example/x";
  const char16_t* next = u"http://h.example/next";
  struct Case {
    const char* name;
    // Runs after the center exists but before anything is queued, because one case needs the
    // center's cache path to prepare the disk.
    std::function<void(ScriptedTransport&, CDownloadFileCenter&)> arrange;
    const char16_t* url;
    BOOL image;
    std::string event;  // what the first item's sink hears; $PATH$ is its cache path
    // Asks for a file in particular: where a folder occupies the cache path, something does exist
    // there, yet the expected value is false.
    bool fileLeft;
  };
  const std::vector<Case> cases = {
      {"200 without the image check", [](auto& n, auto&) { n.Route("http://h.example/x", Answer::Ok("bytes")); },
       url, FALSE, "succ http://h.example/x $PATH$ image=0 waiting=1 ctx=X", true},
      {"200 with a picture", [](auto& n, auto&) { n.Route("http://h.example/x", Answer::Ok(Png())); }, url, TRUE,
       "succ http://h.example/x $PATH$ image=1 waiting=1 ctx=X", true},
      {"200 with text and the image check",
       [](auto& n, auto&) { n.Route("http://h.example/x", Answer::Ok("<html>")); }, url, TRUE,
       "fail http://h.example/x code=1 waiting=1 ctx=X", false},
      {"an empty body with the image check", [](auto& n, auto&) { n.Route("http://h.example/x", Answer::Ok("")); },
       url, TRUE, "fail http://h.example/x code=1 waiting=1 ctx=X", false},
      {"the cache path is taken by a folder",
       [](auto& n, auto& center) {
         n.Route("http://h.example/x", Answer::Ok("bytes"));
         // Writing a file below the cache path turns that path into a folder. The download then
         // succeeds but cannot be stored under its name, which gives code 2.
         ASSERT_TRUE(kw::WriteFileBytes((center.GetCacheFilePath(u"http://h.example/x") + u"\\inside").View(), "x"));
       },
       url, FALSE, "fail http://h.example/x code=2 waiting=1 ctx=X", false},
      {"the transfer ends without a status",
       [](auto& n, auto&) { n.Route("http://h.example/x", Answer::Error(KWHTTP_ERR_TIMEOUT)); }, url, FALSE,
       "fail http://h.example/x code=3 waiting=1 ctx=X", false},
      {"404", [](auto& n, auto&) { n.Route("http://h.example/x", Answer::Status(404)); }, url, FALSE,
       "fail http://h.example/x code=4 waiting=1 ctx=X", false},
      {"304 is not 200 either", [](auto& n, auto&) { n.Route("http://h.example/x", Answer::Status(304)); }, url,
       FALSE, "fail http://h.example/x code=4 waiting=1 ctx=X", false},
      // A refusal comes inside the call that queued the item, before the next one is queued.
      {"the transport refuses the start", [](auto& n, auto&) { n.RefuseUrl("http://h.example/x"); }, url, FALSE,
       "fail http://h.example/x code=5 waiting=0 ctx=X", false},
      {"a scheme that is not http or https", [](auto&, auto&) {}, u"file:///etc/passwd", FALSE,
       "fail file:///etc/passwd code=5 waiting=0 ctx=X", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Routes and refusals belong to the transport and files to the platform, so both are renewed
    // to keep one case from deciding the next.
    kw::ResetPlatform();
    net = std::make_shared<ScriptedTransport>();
    kw::http::SetTransport(net);
    events.clear();
    {
      CDownloadFileCenter center(kFolder);
      c.arrange(*net, center);
      net->Route("http://h.example/next", Answer::Ok("next"));
      auto sink = NewSink();
      // Both queued before anything runs, so the first one's waiting count is 1.
      center.Add2DownloadQueue(c.url, c.image, sink.get(), Context(u"X").get());
      center.Add2DownloadQueue(next, FALSE, sink.get(), Context(u"N").get());
      Run();
      std::string expected = c.event;
      const std::string path = Path(center, c.url);
      // The marker is six characters long. The failure texts do not contain it, so find returns
      // npos and they are compared as they stand.
      if (auto at = expected.find("$PATH$"); at != std::string::npos) expected.replace(at, 6, path);
      EXPECT_EQ(events, (std::vector<std::string>{
                            expected, "succ http://h.example/next " + Path(center, next) + " image=0 waiting=0 ctx=N"}));
      EXPECT_EQ(FS::IsFileExist(center.GetCacheFilePath(c.url)), c.fileLeft ? TRUE : FALSE);
      EXPECT_EQ(center.GetWaitingCount(), 0u);
    }
  }
}

// The download object takes any address: the center's own rule is what keeps the others out.
TEST_F(DownloadFileCenterTest, OnlyWebAddressesAreFetched) {
  CDownloadFileCenter center(kFolder);
  auto sink = NewSink();
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    events.clear();
    // The transport keeps its requests over the whole loop, so the check is on growth: one more
    // for a web address, none for any other.
    const size_t before = net->Requests().size();
    center.Add2DownloadQueue(c.address.c_str(), FALSE, sink.get(), Context(u"X").get());
    ASSERT_EQ(net->Requests().size(), before + (c.web ? 1 : 0));
    if (c.web) {
      EXPECT_EQ(net->Requests().back().request.url, Util::Convert::WSToUtf8(c.address));
      // A web address stays at the front of the queue until it is answered, so the 404 also clears
      // the way for the next address. The others have already failed with code 5 inside the
      // queuing call.
      ASSERT_TRUE(net->Respond(Answer::Status(404)));
    }
    Run();
    EXPECT_EQ(events, std::vector<std::string>{"fail " + Util::Convert::WSToUtf8(c.address) + " code=" +
                                               (c.web ? "4" : "5") + " waiting=0 ctx=X"});
  }
}

// Here the refusal does not happen in the caller's own call but later, when the first item ends
// and the queue advances. The refused item reports code 5 with one still waiting, and the last one
// is then fetched. The refused address still appears in the transport's list.
TEST_F(DownloadFileCenterTest, ARefusedStartInsideTheQueueMovesOnToTheNextItem) {
  net->RefuseUrl("http://h.example/refused");
  net->Route("http://h.example/last", Answer::Ok("last"));
  CDownloadFileCenter center(kFolder);
  auto sink = NewSink();
  center.DownloadFile(u"http://h.example/first", FALSE, FALSE, sink.get(), Context(u"1").get());
  center.DownloadFile(u"http://h.example/refused", FALSE, FALSE, sink.get(), Context(u"2").get());
  center.DownloadFile(u"http://h.example/last", FALSE, FALSE, sink.get(), Context(u"3").get());
  ASSERT_TRUE(net->Respond(Answer::Status(404)));
  Run();
  EXPECT_EQ(events, (std::vector<std::string>{
                        "fail http://h.example/first code=4 waiting=2 ctx=1",
                        "fail http://h.example/refused code=5 waiting=1 ctx=2",
                        "succ http://h.example/last " + Path(center, u"http://h.example/last") + " image=0 waiting=0 ctx=3",
                    }));
  EXPECT_EQ(net->Urls(), (std::vector<std::string>{"http://h.example/first", "http://h.example/refused",
                                                   "http://h.example/last"}));
}

TEST_F(DownloadFileCenterTest, LogsEachStepWithItsText) {
  const char16_t* ok = u"http://h.example/ok.png";
  CDownloadFileCenter center(kFolder);
  net->Route("http://h.example/ok.png", Answer::Ok(Png()));
  net->RefuseUrl("http://h.example/refused");
  auto sink = NewSink();
  center.DownloadFile(ok, FALSE, TRUE, sink.get(), nullptr);
  // Asked for again while the first request is still pending: the log gains "already in queue" and
  // there is no second "Start download" line.
  center.DownloadFile(ok, FALSE, TRUE, sink.get(), nullptr);
  Run();
  // Needs no run of the scheduler afterwards, since a refused start is logged and finished within
  // the call.
  center.DownloadFile(u"http://h.example/refused", FALSE, FALSE, sink.get(), nullptr);
  const std::string path = Path(center, ok);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "3 CDownloadFileCenter::DownloadFile(http://h.example/ok.png)",
                            "3 CDownloadFileCenter::Add2DownloadQueue(http://h.example/ok.png)",
                            "3 CDownloadFileCenter::CheckDownloadQueue",
                            "3 Start download File.URL[http://h.example/ok.png]",
                            "3 CDownloadFileCenter::DownloadFile(http://h.example/ok.png)",
                            "3 URL[http://h.example/ok.png] is already in queue",
                            "3 CDownloadFileCenter::OnDownloadComplete. status=200 ; errcode=0",
                            "3 file save at: " + path,
                            "3 download image file format correct",
                            "3 CDownloadFileCenter::CheckDownloadQueue",
                            "3 Download queue is empty",
                            "3 CDownloadFileCenter::DownloadFile(http://h.example/refused)",
                            "3 CDownloadFileCenter::Add2DownloadQueue(http://h.example/refused)",
                            "3 CDownloadFileCenter::CheckDownloadQueue",
                            "2 [EXCEPTION] download file failed.URL[http://h.example/refused]",
                            "3 CDownloadFileCenter::CheckDownloadQueue",
                            "3 Download queue is empty",
                        }));
  // LogTexts leaves out lines with other tags, so this loop is what would notice a line logged
  // under a different one.
  for (const auto& e : kw::Logs().Entries()) EXPECT_EQ(e.tag, u"Tessel");
}

TEST_F(DownloadFileCenterTest, FailureLogLinesCarryTheirTexts) {
  struct Case {
    Answer answer;
    BOOL image;
    std::string line;
  };
  const std::vector<Case> cases = {
      {Answer::Error(KWHTTP_ERR_CONNECT), FALSE, "2 [EXCEPTION] CDownloadFileCenter::OnError: 1"},
      {Answer::Error(KWHTTP_ERR_TOO_LARGE), FALSE, "2 [EXCEPTION] CDownloadFileCenter::OnError: 3"},
      {Answer::Ok("text"), TRUE, "2 [EXCEPTION] download image file format incorrect!! delete it!"},
      {Answer::Status(500), FALSE, "3 CDownloadFileCenter::OnDownloadComplete. status=500 ; errcode=2"},
  };
  for (const Case& c : cases) {
    kw::Logs().Clear();
    CDownloadFileCenter center(kFolder);
    // The sink is null, so the log is the only place where the outcome shows. The download is
    // forced, so a file already in the cache could not take the place of the scripted answer.
    center.DownloadFile(u"http://h.example/f", TRUE, c.image, nullptr, nullptr);
    ASSERT_TRUE(net->Respond(c.answer));
    Run();
    const auto texts = LogTexts();
    // Looks for one line among all of them; the full sequence of steps is the subject of the test
    // before.
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.line), texts.end()) << c.line;
  }
  // A move failure names the path it could not write.
  kw::Logs().Clear();
  CDownloadFileCenter center(kFolder);
  const CKwStringW path = center.GetCacheFilePath(u"http://h.example/f");
  // The cache path becomes a folder, so the received file cannot be moved there and the center
  // logs the path it failed to write.
  ASSERT_TRUE(kw::WriteFileBytes((path + u"\\inside").View(), "x"));
  center.DownloadFile(u"http://h.example/f", TRUE, FALSE, nullptr, nullptr);
  ASSERT_TRUE(net->Respond(Answer::Ok("x")));
  Run();
  const auto texts = LogTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "2 [EXCEPTION] file fail save at: " + Utf8(path.View())), texts.end());
}

TEST_F(DownloadFileCenterTest, SignedUrlsAreMaskedInLogLines) {
  CDownloadFileCenter center(kFolder);
  // The refused start adds a failure line that also names the address, so masking is checked on
  // both the ordinary steps and the error.
  net->RefuseNextStarts(1);
  center.DownloadFile(u"http://h.example/a?uin=1&clientkey=C0FFEE&KEY=BEEF", FALSE, FALSE, nullptr, nullptr);
  bool sawUrl = false;
  for (const auto& e : kw::Logs().Entries()) {
    const std::string text = Utf8(e.text.View());
    EXPECT_EQ(text.find("C0FFEE"), std::string::npos) << text;
    EXPECT_EQ(text.find("BEEF"), std::string::npos) << text;
    // Without this check the test would also pass if no address were logged at all. The expected
    // text shows that the value is masked whatever the case of the parameter name, and that uin
    // stays readable.
    if (text.find("http://h.example/a?uin=1&clientkey=***&KEY=***") != std::string::npos) sawUrl = true;
  }
  EXPECT_TRUE(sawUrl);
}

TEST_F(DownloadFileCenterTest, QueueAnswersWithoutDownloadingTwice) {
  const char16_t* url = u"http://h.example/p";
  CDownloadFileCenter center(kFolder);
  // Both sinks write to the same list, so the context name in the event tells which requester was
  // called.
  auto first = NewSink();
  auto second = NewSink();
  // An empty address is the one request here that gets FALSE: it is not queued and its sink hears
  // nothing.
  EXPECT_FALSE(center.DownloadFile(u"", FALSE, FALSE, first.get(), nullptr));
  EXPECT_FALSE(center.IsInDownloadQueue(url));
  EXPECT_TRUE(center.DownloadFile(url, FALSE, FALSE, first.get(), Context(u"first").get()));
  EXPECT_TRUE(center.IsInDownloadQueue(url));
  // Already queued: TRUE, no second download, and the second requester is not called back.
  EXPECT_TRUE(center.DownloadFile(url, TRUE, FALSE, second.get(), Context(u"second").get()));
  ASSERT_TRUE(net->Respond(Answer::Ok("p")));
  Run();
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://h.example/p"});
  EXPECT_EQ(events, std::vector<std::string>{"succ http://h.example/p " + Path(center, url) + " image=0 waiting=0 ctx=first"});
  EXPECT_FALSE(center.IsInDownloadQueue(url));
  // Cached and not forced: TRUE, nothing fetched, nobody called.
  events.clear();
  // TRUE therefore does not promise a callback. A caller that needs the path of a file already
  // cached has to ask for it, for instance with GetFile.
  EXPECT_TRUE(center.DownloadFile(url, FALSE, FALSE, first.get(), nullptr));
  Run();
  EXPECT_EQ(net->Urls().size(), 1u);
  EXPECT_TRUE(events.empty());
  // Forced: fetched again, the file replaced in place.
  EXPECT_TRUE(center.DownloadFile(url, TRUE, FALSE, first.get(), nullptr));
  ASSERT_TRUE(net->Respond(Answer::Ok("p2")));
  Run();
  EXPECT_EQ(net->Urls().size(), 2u);
  EXPECT_EQ(FileBytes(center.GetCacheFilePath(url)), "p2");
}

// Membership follows the queue item by item: a url queued several times stays queued until its
// last item ends, and urls that end share nothing with those still waiting, however many there are.
TEST_F(DownloadFileCenterTest, MembershipFollowsEveryItemOfALongQueueWithRepeats) {
  CDownloadFileCenter center(kFolder);
  auto sink = NewSink();
  constexpr int kUrls = 150;
  std::vector<std::u16string> urls;
  for (int i = 0; i < kUrls; ++i)
    urls.push_back(Util::Convert::Utf8ToWS("http://h.example/m/" + std::to_string(i)).str());
  // Each url three times, spread out: 0..149, then the even ones, the odd ones, then all again.
  std::vector<std::u16string> queue;
  // Two full rounds give 300 items, and the even and odd addresses add 75 each, 450 in all.
  // Address 0 thus sits at positions 0, 150 and 300, and address 1 at 1, 151 and 375.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kUrls; ++i) queue.push_back(urls[i]);
  for (int i = 0; i < kUrls; i += 2) queue.push_back(urls[i]);
  for (int i = 1; i < kUrls; i += 2) queue.push_back(urls[i]);
  // Uses Add2DownloadQueue directly because DownloadFile turns away an address that is already
  // queued, and the repeats would be lost.
  for (const auto& url : queue) center.Add2DownloadQueue(url.c_str(), FALSE, sink.get(), nullptr);
  // 449: all items but the first, whose download has started.
  ASSERT_EQ(center.GetWaitingCount(), queue.size() - 1);
  // Makes one pass more than there are items, so that membership is also checked when the queue is
  // empty; the break then leaves before an answer is sent to nobody.
  for (size_t ended = 0; ended <= queue.size(); ++ended) {
    for (const auto& url : urls) {
      // The expected answer comes from the plain list, searched from the first item that has not
      // ended. Address 0 is still a member after 300 items have ended and no longer after 301.
      const bool waiting =
          std::find(queue.begin() + static_cast<std::ptrdiff_t>(ended), queue.end(), url) != queue.end();
      ASSERT_EQ(center.IsInDownloadQueue(url.c_str()) != FALSE, waiting) << Utf8(url) << " after " << ended << " ended";
    }
    ASSERT_FALSE(center.IsInDownloadQueue(u"http://h.example/m/absent"));
    if (ended == queue.size()) break;
    // A 404 leaves no file in the cache, which is why the request after the loop can queue an
    // address again without forcing it.
    ASSERT_TRUE(net->Respond(Answer::Status(404)));
    Run();
  }
  // Each of the repeats has its own callback, since every queued item carries its own sink.
  ASSERT_EQ(events.size(), queue.size());
  EXPECT_EQ(events.back(), "fail " + Utf8(queue.back()) + " code=4 waiting=0 ctx=none");
  // An ended url can be queued again and is a member again.
  EXPECT_TRUE(center.DownloadFile(urls[7].c_str(), FALSE, FALSE, sink.get(), nullptr));
  EXPECT_TRUE(center.IsInDownloadQueue(urls[7].c_str()));
}

// The second argument decides whether a missing file is queued. An empty path means "not there
// yet" in both cases, so a caller learns of the later file only through the sink.
TEST_F(DownloadFileCenterTest, GetFileServesTheCacheAndQueuesWhatIsMissing) {
  const char16_t* url = u"http://h.example/g.png";
  CDownloadFileCenter center(kFolder);
  auto sink = NewSink();
  // Missing, without download: empty and nothing queued.
  EXPECT_TRUE(center.GetFile(url, FALSE, TRUE, sink.get(), nullptr).IsEmpty());
  EXPECT_TRUE(net->Urls().empty());
  // Missing, with download: empty now, the file later.
  EXPECT_TRUE(center.GetFile(url, TRUE, TRUE, sink.get(), nullptr).IsEmpty());
  EXPECT_TRUE(center.IsInDownloadQueue(url));
  ASSERT_TRUE(net->Respond(Answer::Ok(Png())));
  Run();
  EXPECT_EQ(events, std::vector<std::string>{"succ http://h.example/g.png " + Path(center, url) + " image=1 waiting=0 ctx=none"});
  // Cached: the path at once, nothing fetched.
  EXPECT_EQ(center.GetFile(url, TRUE, TRUE, sink.get(), nullptr), center.GetCacheFilePath(url));
  EXPECT_EQ(net->Urls().size(), 1u);
}

TEST_F(DownloadFileCenterTest, AnExpiredFileIsServedNowAndRefreshedLater) {
  const char16_t* url = u"http://h.example/e.png";
  CDownloadFileCenter center(kFolder);
  center.SetExpireDays(1);
  const CKwStringW path = center.GetCacheFilePath(url);
  ASSERT_TRUE(kw::WriteFileBytes(path.View(), "old"));
  // The file was written at the old time, so moving the clock by two days takes it past the limit
  // of one day without touching the file.
  kw::Clock::SetUtcSeconds(kw::Clock::UtcSeconds() + 2 * 86400);
  auto sink = NewSink();
  // The download argument is FALSE and the refresh is still queued: that argument governs missing
  // files, while an expired one is refreshed either way.
  EXPECT_EQ(center.GetFile(url, FALSE, FALSE, sink.get(), Context(u"E").get()), path);
  EXPECT_EQ(FileBytes(path), "old");
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://h.example/e.png"});
  // Asked again while the refresh is queued: still the old path, no second download.
  EXPECT_EQ(center.GetFile(url, FALSE, FALSE, sink.get(), nullptr), path);
  EXPECT_EQ(net->Urls().size(), 1u);
  ASSERT_TRUE(net->Respond(Answer::Ok("new")));
  Run();
  EXPECT_EQ(events, std::vector<std::string>{"succ http://h.example/e.png " + Utf8(path.View()) + " image=0 waiting=0 ctx=E"});
  EXPECT_EQ(FileBytes(path), "new");
  // Fresh again: no refresh.
  EXPECT_EQ(center.GetFile(url, FALSE, FALSE, sink.get(), nullptr), path);
  EXPECT_EQ(net->Urls().size(), 1u);
}

TEST_F(DownloadFileCenterTest, ExpiryZeroNeverRefreshes) {
  const char16_t* url = u"http://h.example/z";
  CDownloadFileCenter center(kFolder);
  const CKwStringW path = center.GetCacheFilePath(url);
  ASSERT_TRUE(kw::WriteFileBytes(path.View(), "ancient"));
  // Time zero lies far beyond a limit of one day, so the second pass of the loop has to refresh
  // the file. A limit of zero days switches expiry off and does not mean "expires at once".
  ASSERT_TRUE(kw::test::SetMTime(path.View(), 0));
  for (DWORD days : {0u, 1u}) {
    center.SetExpireDays(days);
    EXPECT_EQ(center.GetFile(url, TRUE, FALSE, nullptr, nullptr), path);
  }
  // Only the expiry of 1 day refreshed it.
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://h.example/z"});
}

// A file is expired only when its age is greater than the limit: with one day, 86400 seconds is
// still fresh and 86401 is not.
TEST_F(DownloadFileCenterTest, ExpiryBoundaryIsExact) {
  const CKwStringW path = u"GlobalSysTemp:\\dlc\\f";
  ASSERT_TRUE(kw::WriteFileBytes(path.View(), "x"));
  // Ages are measured from the regulated time because that is the clock the expiry check uses.
  const INT64 now = kw::Clock::RegulatedSeconds();
  struct Case {
    DWORD days;
    INT64 age;
    BOOL expired;
  };
  // For 24856 days the limit is 2147558400 seconds, just above the signed 32-bit maximum of
  // 2147483647. In the last case 0xFFFFFFFF reads as -1 day, so the limit is -86400 seconds and
  // even an age of 0 exceeds it.
  const Case cases[] = {
      {1, 86400, FALSE},
      {1, 86401, TRUE},
      {30, 30 * 86400, FALSE},
      {30, 30 * 86400 + 1, TRUE},
      {1, -5, FALSE},  // written "in the future" by a clock that was ahead
      // The product is taken in 64 bits: 24856 days is more seconds than 32 bits hold.
      {24856, INT64{24856} * 86400, FALSE},
      {24856, INT64{24856} * 86400 + 1, TRUE},
      // A count of days above 2^31 reads as negative: every file is older than that.
      {0xFFFFFFFFu, 0, TRUE},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(kw::test::SetMTime(path.View(), now - c.age));
    EXPECT_EQ(CDownloadFileCenter::IsFileExpired(path, c.days), c.expired) << c.days << " days, age " << c.age;
  }
  // The regulated (server-corrected) time counts, and the time zone does not.
  ASSERT_TRUE(kw::test::SetMTime(path.View(), now - 86400));
  // Shifts the zone by ten hours on a file exactly at the limit, where a local time that slipped
  // into the calculation could tip the result.
  kw::Clock::SetTimeZoneOffset(-10 * 3600);
  EXPECT_FALSE(CDownloadFileCenter::IsFileExpired(path, 1));
  // One second of correction makes the age 86401, just past the limit, although neither the file
  // nor the system clock has changed.
  kw::Clock::SetRegulatedOffset(1);
  EXPECT_TRUE(CDownloadFileCenter::IsFileExpired(path, 1));
  // A file that is not there is not expired.
  EXPECT_FALSE(CDownloadFileCenter::IsFileExpired(u"GlobalSysTemp:\\dlc\\missing", 1));
}

TEST_F(DownloadFileCenterTest, GetFileRefreshesExactlyPastTheBoundary) {
  const char16_t* url = u"http://h.example/b";
  CDownloadFileCenter center(kFolder);
  center.SetExpireDays(2);
  const CKwStringW path = center.GetCacheFilePath(url);
  ASSERT_TRUE(kw::WriteFileBytes(path.View(), "x"));
  // Exactly two days after the file was written its age equals the limit, so GetFile returns the
  // path and leaves the network alone. The one second added below is what triggers the refresh.
  kw::Clock::SetUtcSeconds(kw::Clock::UtcSeconds() + 2 * 86400);
  EXPECT_EQ(center.GetFile(url, FALSE, FALSE, nullptr, nullptr), path);
  EXPECT_TRUE(net->Urls().empty());
  kw::Clock::SetUtcSeconds(kw::Clock::UtcSeconds() + 1);
  EXPECT_EQ(center.GetFile(url, FALSE, FALSE, nullptr, nullptr), path);
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://h.example/b"});
}

// A sink may ask the center for more from inside its callback: the finished item has left the
// queue, and the next download starts only after the sink has returned.
TEST_F(DownloadFileCenterTest, ASinkThatQueuesAnotherUrlGetsTheRightFileUnderTheRightName) {
  const char16_t* a = u"http://h.example/a";
  const char16_t* b = u"http://h.example/b";
  const char16_t* c = u"http://h.example/c";
  net->Route("http://h.example/a", Answer::Ok("body of a"));
  net->Route("http://h.example/b", Answer::Ok("body of b"));
  net->Route("http://h.example/c", Answer::Ok("body of c"));
  CDownloadFileCenter center(kFolder);
  auto sink = NewSink();
  // The event for a says one is waiting because only b was queued when it was written. The hook
  // then adds c behind b, so the event for b also counts one.
  sink->then = [&](const CKwStringW& url, DWORD) {
    if (url == a) {
      EXPECT_TRUE(center.DownloadFile(c, FALSE, FALSE, sink.get(), Context(u"C").get()));
    }
  };
  center.DownloadFile(a, FALSE, FALSE, sink.get(), Context(u"A").get());
  center.DownloadFile(b, FALSE, FALSE, sink.get(), Context(u"B").get());
  Run();
  EXPECT_EQ(net->Urls(), (std::vector<std::string>{"http://h.example/a", "http://h.example/b", "http://h.example/c"}));
  EXPECT_EQ(events, (std::vector<std::string>{
                        "succ http://h.example/a " + Path(center, a) + " image=0 waiting=1 ctx=A",
                        "succ http://h.example/b " + Path(center, b) + " image=0 waiting=1 ctx=B",
                        "succ http://h.example/c " + Path(center, c) + " image=0 waiting=0 ctx=C",
                    }));
  // Each body names its own address, so an answer stored under a neighbour's path would show here
  // even if the events looked right.
  EXPECT_EQ(FileBytes(center.GetCacheFilePath(a)), "body of a");
  EXPECT_EQ(FileBytes(center.GetCacheFilePath(b)), "body of b");
  EXPECT_EQ(FileBytes(center.GetCacheFilePath(c)), "body of c");
}

TEST_F(DownloadFileCenterTest, ASinkThatRetriesFromItsFailureGetsItsRetry) {
  const char16_t* url = u"http://h.example/r";
  struct Case {
    const char* name;
    // Reads the fixture's transport when it is called, not when the table is built, so it answers
    // on the transport made for the current case.
    std::function<void()> arrangeFirstAttempt;
    std::string firstEvent;
  };
  const std::vector<Case> cases = {
      {"after a 503", [&] { ASSERT_TRUE(net->Respond(Answer::Status(503))); }, "fail http://h.example/r code=4 waiting=0 ctx=R"},
      {"after a transport error", [&] { ASSERT_TRUE(net->Respond(Answer::Error(KWHTTP_ERR_TIMEOUT))); },
       "fail http://h.example/r code=3 waiting=0 ctx=R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kw::ResetPlatform();
    net = std::make_shared<ScriptedTransport>();
    kw::http::SetTransport(net);
    events.clear();
    CDownloadFileCenter center(kFolder);
    auto sink = NewSink();
    int retries = 0;
    sink->then = [&](const CKwStringW& failedUrl, DWORD code) {
      // The counter allows a single retry. The request is accepted because the failed item has
      // left the queue before its callback; otherwise it would be turned away as already queued.
      if (code != 0 && retries++ == 0) {
        EXPECT_TRUE(center.DownloadFile(failedUrl, FALSE, FALSE, sink.get(), Context(u"R").get()));
      }
    };
    center.DownloadFile(url, FALSE, FALSE, sink.get(), Context(u"R").get());
    c.arrangeFirstAttempt();
    Run();
    // The retry is already in flight after the run, and it needs its own answer to finish.
    EXPECT_TRUE(center.IsInDownloadQueue(url));
    ASSERT_TRUE(net->Respond(Answer::Ok("second time")));
    Run();
    EXPECT_EQ(net->Urls(), (std::vector<std::string>{"http://h.example/r", "http://h.example/r"}));
    EXPECT_EQ(events, (std::vector<std::string>{c.firstEvent, "succ http://h.example/r " + Path(center, url) +
                                                                  " image=0 waiting=0 ctx=R"}));
    EXPECT_EQ(FileBytes(center.GetCacheFilePath(url)), "second time");
  }
}

TEST_F(DownloadFileCenterTest, ASinkThatRetriesARefusedStartIsTriedAgainWithoutRecursion) {
  const char16_t* url = u"http://h.example/refused";
  // The first three starts are refused whatever their address, so the fourth attempt is the one
  // that reaches the routed answer: three events with code 5, then one success.
  net->RefuseNextStarts(3);
  net->Route("http://h.example/refused", Answer::Ok("at last"));
  CDownloadFileCenter center(kFolder);
  auto sink = NewSink();
  sink->then = [&](const CKwStringW& failedUrl, DWORD code) {
    // Retries only on a refused start. The hook is also called with code 0 on success, where
    // asking again would serve no purpose.
    if (code == DOWNLOAD_FAIL_START) center.DownloadFile(failedUrl, FALSE, FALSE, sink.get(), nullptr);
  };
  center.DownloadFile(url, FALSE, FALSE, sink.get(), nullptr);
  Run();
  EXPECT_EQ(events, (std::vector<std::string>{
                        "fail http://h.example/refused code=5 waiting=0 ctx=none",
                        "fail http://h.example/refused code=5 waiting=0 ctx=none",
                        "fail http://h.example/refused code=5 waiting=0 ctx=none",
                        "succ http://h.example/refused " + Path(center, url) + " image=0 waiting=0 ctx=none",
                    }));
}

TEST_F(DownloadFileCenterTest, ACenterDestroyedInsideItsSinkStopsThere) {
  net->SetDefaultAnswer(Answer::Ok("x"));
  auto center = std::make_unique<CDownloadFileCenter>(kFolder);
  auto sink = NewSink();
  auto other = NewSink();
  // Destroys the center while it is still calling this sink, so after the callback returns the
  // center may not touch its own members or start the second item.
  sink->then = [&](const CKwStringW&, DWORD) { center.reset(); };
  center->DownloadFile(u"http://h.example/1", FALSE, FALSE, sink.get(), nullptr);
  center->DownloadFile(u"http://h.example/2", FALSE, FALSE, other.get(), nullptr);
  Run();
  EXPECT_EQ(center, nullptr);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://h.example/1"});
  // The one reference left is the test's own; a higher count would mean that the queue of the
  // destroyed center had leaked its item.
  EXPECT_EQ(other->RefCount(), 1u);  // the dropped item released its sink
}

TEST_F(DownloadFileCenterTest, DestructionCancelsAndCallsNoSink) {
  auto sink = NewSink();
  auto context = Context(u"D");
  {
    CDownloadFileCenter center(kFolder);
    center.DownloadFile(u"http://h.example/1", FALSE, FALSE, sink.get(), context.get());
    center.DownloadFile(u"http://h.example/2", FALSE, FALSE, sink.get(), context.get());
    // One reference belongs to the test and one to each of the two queued items, so items that
    // wait hold their sink just as the active one does.
    EXPECT_EQ(sink->RefCount(), 3u);
  }
  EXPECT_EQ(net->Requests().at(0).state, RequestState::Cancelled);
  // The cancelled request is no longer pending, so there is nothing left to answer and Respond
  // returns false.
  EXPECT_FALSE(net->Respond(Answer::Ok("late")));
  Run();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(sink->RefCount(), 1u);
  // Only the first address was requested: destroying the center must not advance the queue to the
  // second.
  EXPECT_EQ(net->Urls().size(), 1u);
}

TEST_F(DownloadFileCenterTest, PopDropsTheFrontItemAndStartsTheNext) {
  CDownloadFileCenter center(kFolder);
  auto sink = NewSink();
  center.DownloadFile(u"http://h.example/1", FALSE, FALSE, sink.get(), Context(u"1").get());
  center.DownloadFile(u"http://h.example/2", FALSE, FALSE, sink.get(), Context(u"2").get());
  // Removing the front item cancels its transfer without a callback and starts the second at once,
  // which is why the next answer can be given before the scheduler runs.
  center.PopDownloadQueue();
  EXPECT_FALSE(center.IsInDownloadQueue(u"http://h.example/1"));
  EXPECT_EQ(net->Requests().at(0).state, RequestState::Cancelled);
  ASSERT_TRUE(net->Respond(Answer::Ok("two")));
  Run();
  // The first item's download was cancelled, so the answer is the second's, under its own name.
  EXPECT_EQ(events, std::vector<std::string>{"succ http://h.example/2 " + Path(center, u"http://h.example/2") +
                                             " image=0 waiting=0 ctx=2"});
  EXPECT_EQ(FileBytes(center.GetCacheFilePath(u"http://h.example/2")), "two");
  center.PopDownloadQueue();  // empty: nothing
  EXPECT_EQ(center.GetWaitingCount(), 0u);
}

TEST_F(DownloadFileCenterTest, CleanExpiredFilesCountsWhatItDeleted) {
  CDownloadFileCenter center(kFolder);
  EXPECT_EQ(center.CleanExpiredFiles(30), 0);  // no folder yet
  const INT64 now = kw::Clock::RegulatedSeconds();
  // Ages against a limit of 30 days: 31 and 400 days go, while "edge" at exactly 30 days stays,
  // the same strict comparison that IsFileExpired makes.
  const struct {
    const char16_t* name;
    INT64 age;
    bool kept;
  } files[] = {
      {u"old1", 31 * 86400, false},
      {u"old2", 400 * 86400, false},
      {u"edge", 30 * 86400, true},
      {u"fresh", 10, true},
  };
  for (const auto& f : files) {
    const CKwStringW path = Util::FS::CombinePath(kFolder, f.name);
    ASSERT_TRUE(kw::WriteFileBytes(path.View(), "x"));
    ASSERT_TRUE(kw::test::SetMTime(path.View(), now - f.age));
  }
  // A folder inside is not a cache file, however old.
  const CKwStringW sub = u"GlobalSysTemp:\\dlc\\sub\\inner";
  ASSERT_TRUE(kw::WriteFileBytes(sub.View(), "x"));
  // The file inside the subfolder is old as well, so its survival shows that cleaning does not
  // descend into folders.
  ASSERT_TRUE(kw::test::SetMTime(sub.View(), 0));
  // Set after the inner file was written, since adding an entry can move a folder's own time.
  ASSERT_TRUE(kw::test::SetMTime(u"GlobalSysTemp:\\dlc\\sub", 0));

  EXPECT_EQ(center.CleanExpiredFiles(30), 2);
  for (const auto& f : files)
    EXPECT_EQ(FS::IsFileExist(Util::FS::CombinePath(kFolder, f.name)), f.kept ? TRUE : FALSE) << Utf8(f.name);
  EXPECT_TRUE(FS::IsFileExist(sub));
  // A second pass finds nothing more to delete, so the count covers the files removed by that call
  // and not a running total.
  EXPECT_EQ(center.CleanExpiredFiles(30), 0);
}

// How a component uses the center: embedded by value, with its sink adapter held by a CSinkHolder.
class CPictureOwner {
 public:
  CPictureOwner() {
    m_pictures.SetExpireDays(30);
    // Only the success handler is set. A failure finds no handler and passes without a trace in
    // this class, so a picture that fails the check simply does not appear in ready.
    m_sink->SetOnFileDownloadSucc(&CPictureOwner::OnPictureReady);
  }
  // Returns the path when the picture is cached and an empty string when it has been queued; in
  // the second case OnPictureReady delivers the path later.
  CKwStringW Show(const char16_t* url) { return m_pictures.GetFile(url, TRUE, TRUE, m_sink.GetInterface(), nullptr); }
  HRESULT OnPictureReady(BSTR url, BSTR path, BOOL imageChecked, DWORD waiting, IUnknown*) {
    ready.push_back(Utf8(kw::BstrView(url)) + " -> " + Utf8(kw::BstrView(path)) + " image=" +
                    std::to_string(imageChecked) + " waiting=" + std::to_string(waiting));
    return S_OK;
  }
  std::vector<std::string> ready;
  CDownloadFileCenter m_pictures{u"GlobalSysTemp:\\GA_Pic"};
  // Members are destroyed in reverse order, so the holder goes before the center, whose queue may
  // still refer to the adapter. The center's own end calls no sink.
  CSinkHolder<CFileDownloadSink<CPictureOwner>> m_sink{this};
};

TEST_F(DownloadFileCenterTest, AComponentHearsThroughItsSinkAdapter) {
  net->Route("http://h.example/pic.png", Answer::Ok(Png()));
  net->Route("http://h.example/bad.png", Answer::Ok("not a picture"));
  kw::Perfs().Clear();
  CPictureOwner owner;
  EXPECT_TRUE(owner.Show(u"http://h.example/pic.png").IsEmpty());
  // Queued behind the first picture, which is why the success event reports one item waiting.
  EXPECT_TRUE(owner.Show(u"http://h.example/bad.png").IsEmpty());
  Run();
  // No failure handler is set: the failure reaches nothing.
  const std::string path = Utf8(owner.m_pictures.GetCacheFilePath(u"http://h.example/pic.png").View());
  // Searching backwards from position 0 can only match at the start, so this checks that the path
  // begins with the owner's folder.
  EXPECT_EQ(path.rfind("GlobalSysTemp:\\GA_Pic\\", 0), 0u);
  EXPECT_EQ(owner.ready, std::vector<std::string>{"http://h.example/pic.png -> " + path + " image=1 waiting=1"});
  EXPECT_EQ(owner.Show(u"http://h.example/pic.png"), owner.m_pictures.GetCacheFilePath(u"http://h.example/pic.png"));
  bool traced = false;
  // The trace name ends in an address that changes from run to run, so only the part before it is
  // compared.
  for (const auto& r : kw::Perfs().Entries())
    if (Utf8(r.name.View()).rfind("*.COMSINK-OnFileDownloadSucc<Addr-0x", 0) == 0) traced = true;
  EXPECT_TRUE(traced);
}

}  // namespace
