// The three transports of the download object (HttpDownload.h).
//
// ScriptedTransport, for tests: every start is recorded in order with its items; a request is
// answered by a route (an answer kept for a URL), by the default answer, or by the test later, and
// otherwise stays pending.
//
//   auto net = std::make_shared<kw::http::ScriptedTransport>();
//   kw::http::SetTransport(net);
//   net->Route("http://h/a.png", Answer::Ok(pngBytes, {{"Content-Type", "image/png"}}));
//   download.Download(u"http://h/b.png");                  // stays pending
//   net->Respond("http://h/b.png", Answer::Status(404));   // answers it; the callback comes from the loop
//   net->RefuseNextStarts(1);                              // the next Download returns FALSE
//   net->Respond(Answer::Error(KWHTTP_ERR_TIMEOUT));       // the oldest pending one ends without status
//
// FixtureTransport, the demo's default: answers from files, with no network. Layout under its folder:
//
//   <folder>/<host>/<path>            the body of http://<host>/<path> and https://<host>/<path>
//   <folder>/<host>_<port>/<path>     the same for a URL with an explicit port
//   <file>.status                     optional: the status as decimal text (default 200)
//   <file>.headers                    optional: reply headers, one "Name: value" per line
//   <file>.error                      optional: a KWHTTP_ERR_* code as decimal text; the download then
//                                     ends without a status (the other files are not read)
//
// The host is taken in lower case; the query and fragment are ignored; a path that is empty or ends
// with "/" names the file "index" in that folder. A URL whose path has an empty, "." or ".."
// component or a "\" is answered 404, as is a URL whose body file is missing (unless a .status file
// says otherwise; its body is then empty). A URL of any other scheme than http or https (file:,
// ftp:, data:, ...) ends with KWHTTP_ERR_TRANSPORT and reads nothing. Links are not followed.
// Bodies over 64 MiB are refused with KWHTTP_ERR_TOO_LARGE.
//
// CurlTransport, for real HTTP: libcurl's multi interface, http and https only (redirects too), with
// connect and total time-outs, a body-size cap and a cap on the bytes of header and trailer lines
// (both end the transfer with KWHTTP_ERR_TOO_LARGE). A body goes to Request::onBody when it is set.
// A folded header line is joined to the header it continues; a reply with two different
// Content-Length values fails with KWHTTP_ERR_TRANSPORT. It never blocks the caller: transfers run from
// posted tasks (kw::PostTask) that re-post themselves while transfers remain; a task waits for the
// network up to 20 ms only when no other task is queued. Pump() runs it by hand.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kw/plinth/HttpDownload.h"

namespace kw::http {

class ScriptedTransport : public Transport {
 public:
  struct Answer {
    DWORD status = 200;
    Headers headers;
    std::string body;
    DWORD error = 0;  // with status 0

    static Answer Ok(std::string body, Headers headers = {});
    static Answer Status(DWORD status, std::string body = {}, Headers headers = {});
    // Ends without an HTTP status.
    static Answer Error(DWORD code = KWHTTP_ERR_CONNECT);
  };

  enum class RequestState { Pending, Answered, Cancelled, Refused };
  struct Recorded {
    Request request;
    RequestState state = RequestState::Pending;
  };

  bool Start(const Request& req, Completion done) override;
  void Cancel(uint64_t id) override;

  // Every start in order, refused ones included.
  const std::vector<Recorded>& Requests() const { return m_requests; }
  // The URLs of Requests(), in order.
  std::vector<std::string> Urls() const;
  size_t PendingCount() const;

  // Answers the oldest pending request, the pending request at index (of Requests()), or the oldest
  // pending request for url. false when there is no such pending request.
  bool Respond(Answer answer);
  bool Respond(size_t index, Answer answer);
  bool Respond(const std::string& url, Answer answer);

  // Every later start for exactly url is answered at once with answer (until Unroute). A handler
  // answers what it returns an answer for, before the URL routes.
  void Route(std::string url, Answer answer);
  void Unroute(const std::string& url);
  void RouteHandler(std::function<std::optional<Answer>(const Request&)> handler);
  // Unrouted requests get this answer at once; by default (nullopt) they stay pending.
  void SetDefaultAnswer(std::optional<Answer> answer);

  // The next n starts are refused (recorded as Refused; Download returns FALSE).
  void RefuseNextStarts(size_t n = 1);
  // Every start for exactly url is refused.
  void RefuseUrl(std::string url);

 private:
  bool Deliver(size_t index, Answer answer);
  static Response ToResponse(const Answer& a);

  std::vector<Recorded> m_requests;
  std::vector<Completion> m_done;  // parallel to m_requests; empty once answered or cancelled
  std::vector<std::pair<std::string, Answer>> m_routes;
  std::vector<std::function<std::optional<Answer>(const Request&)>> m_handlers;
  std::vector<std::string> m_refusedUrls;
  std::optional<Answer> m_default;
  size_t m_refuseNext = 0;
};

class FixtureTransport : public Transport {
 public:
  // folder: a plain file-system folder (UTF-8).
  explicit FixtureTransport(std::string folder);

  bool Start(const Request& req, Completion done) override;
  void Cancel(uint64_t) override {}

  // The answer the folder gives for url (what Start delivers).
  Response Lookup(const std::string& url) const;
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
};

struct CurlOptions {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 60000;
  size_t maxBodyBytes = size_t{32} << 20;
  size_t maxHeaderBytes = size_t{256} << 10;  // every header and trailer line of a transfer, redirects included
  long maxRedirects = 5;
  // Proxies from the environment (http_proxy and the like) are used only when this is set.
  bool useEnvironmentProxy = false;
};

class CurlTransport : public Transport {
 public:
  explicit CurlTransport(CurlOptions options = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  bool Start(const Request& req, Completion done) override;
  void Cancel(uint64_t id) override;

  // Runs the transfers, waiting up to waitMs for the network; completions are called from here.
  // Returns the number of transfers still running.
  size_t Pump(int waitMs = 0);
  size_t Running() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> m_impl;
};

}  // namespace kw::http
