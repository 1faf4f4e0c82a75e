// The scripted transport of tests and the fixture-folder transport of the demo.
#include "kw/plinth/HttpTransports.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>

namespace kw::http {

// ---- ScriptedTransport ------------------------------------------------------------------------

ScriptedTransport::Answer ScriptedTransport::Answer::Ok(std::string body, Headers headers) {
  return Status(200, std::move(body), std::move(headers));
}

ScriptedTransport::Answer ScriptedTransport::Answer::Status(DWORD status, std::string body, Headers headers) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  a.headers = std::move(headers);
  return a;
}

ScriptedTransport::Answer ScriptedTransport::Answer::Error(DWORD code) {
  Answer a;
  a.status = 0;
  a.error = code;
  return a;
}

Response ScriptedTransport::ToResponse(const Answer& a) {
  Response r;
  r.status = a.status;
  // Status and error exclude each other: a nonzero status clears the error, and status 0 without a
  // code becomes KWHTTP_ERR_TRANSPORT.
  r.error = a.status ? 0 : (a.error ? a.error : KWHTTP_ERR_TRANSPORT);
  r.headers = a.headers;
  r.body = a.body;
  return r;
}

// Records each request, refused ones included, so tests can check what was asked. An accepted
// request is answered at once when a handler, route or default supplies an answer; otherwise it
// stays pending for Respond.
bool ScriptedTransport::Start(const Request& req, Completion done) {
  Recorded rec;
  rec.request = req;
  const bool refused = m_refuseNext > 0 ||
                       std::find(m_refusedUrls.begin(), m_refusedUrls.end(), req.url) != m_refusedUrls.end();
  if (refused) {
    // The counter is spent even when the URL is on the refused list too.
    if (m_refuseNext > 0) --m_refuseNext;
    rec.state = RequestState::Refused;
    m_requests.push_back(std::move(rec));
    // An empty completion keeps m_done in step with m_requests, since both are read with the same
    // index.
    m_done.emplace_back();
    return false;
  }
  m_requests.push_back(std::move(rec));
  m_done.push_back(std::move(done));
  const size_t index = m_requests.size() - 1;

  // Handlers are asked in the order they were added and the first answer wins. Routes come next,
  // and the default is used last.
  std::optional<Answer> answer;
  for (const auto& handler : m_handlers) {
    answer = handler(req);
    if (answer) break;
  }
  if (!answer) {
    for (const auto& [url, a] : m_routes)
      if (url == req.url) {
        answer = a;
        break;
      }
  }
  if (!answer) answer = m_default;
  if (answer) Deliver(index, std::move(*answer));
  return true;
}

void ScriptedTransport::Cancel(uint64_t id) {
  for (size_t i = 0; i < m_requests.size(); ++i) {
    if (m_requests[i].request.id == id && m_requests[i].state == RequestState::Pending) {
      // The record stays in place so that indexes do not shift. Since it is no longer pending, a
      // later Respond to it returns false.
      m_requests[i].state = RequestState::Cancelled;
      m_done[i] = nullptr;
    }
  }
}

std::vector<std::string> ScriptedTransport::Urls() const {
  std::vector<std::string> urls;
  for (const auto& r : m_requests) urls.push_back(r.request.url);
  return urls;
}

size_t ScriptedTransport::PendingCount() const {
  return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                           [](const Recorded& r) { return r.state == RequestState::Pending; }));
}

bool ScriptedTransport::Deliver(size_t index, Answer answer) {
  if (index >= m_requests.size() || m_requests[index].state != RequestState::Pending) return false;
  // State and completion are settled before the call, because the completion may start another
  // request and make both vectors reallocate. It also means a request is answered at most once.
  m_requests[index].state = RequestState::Answered;
  Completion done = std::move(m_done[index]);
  m_done[index] = nullptr;
  if (done) done(ToResponse(answer));
  return true;
}

// Answers the oldest pending request; false means none was waiting.
bool ScriptedTransport::Respond(Answer answer) {
  for (size_t i = 0; i < m_requests.size(); ++i)
    if (m_requests[i].state == RequestState::Pending) return Deliver(i, std::move(answer));
  return false;
}

bool ScriptedTransport::Respond(size_t index, Answer answer) { return Deliver(index, std::move(answer)); }

bool ScriptedTransport::Respond(const std::string& url, Answer answer) {
  for (size_t i = 0; i < m_requests.size(); ++i)
    if (m_requests[i].state == RequestState::Pending && m_requests[i].request.url == url)
      return Deliver(i, std::move(answer));
  return false;
}

// A second route for the same URL replaces the first. Routes are consulted only in Start, so
// requests already pending are not answered by a new one.
void ScriptedTransport::Route(std::string url, Answer answer) {
  for (auto& [u, a] : m_routes)
    if (u == url) {
      a = std::move(answer);
      return;
    }
  m_routes.emplace_back(std::move(url), std::move(answer));
}

void ScriptedTransport::Unroute(const std::string& url) {
  m_routes.erase(std::remove_if(m_routes.begin(), m_routes.end(), [&](const auto& r) { return r.first == url; }),
                 m_routes.end());
}

void ScriptedTransport::RouteHandler(std::function<std::optional<Answer>(const Request&)> handler) {
  // Calling an empty std::function would throw, so one is never stored.
  if (handler) m_handlers.push_back(std::move(handler));
}

// With no default, unmatched requests stay pending.
void ScriptedTransport::SetDefaultAnswer(std::optional<Answer> answer) { m_default = std::move(answer); }

void ScriptedTransport::RefuseNextStarts(size_t n) { m_refuseNext += n; }

void ScriptedTransport::RefuseUrl(std::string url) { m_refusedUrls.push_back(std::move(url)); }

// ---- FixtureTransport -------------------------------------------------------------------------

namespace {

// 64 MiB, or 67108864 bytes. A file of exactly this size is still accepted.
constexpr size_t kMaxFixtureBody = size_t{64} << 20;

enum class ReadResult { Ok, Missing, TooLarge };

// Owns one file descriptor and closes it on scope exit. Copying is disabled because two owners
// would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// Reads folder/parts[0]/.../parts[n-1] without following a link anywhere below folder.
ReadResult ReadUnder(const std::string& folder, const std::vector<std::string>& parts, std::string* out) {
  if (parts.empty()) return ReadResult::Missing;
  // The folder itself may be a symbolic link, as O_NOFOLLOW is used only for the components below
  // it.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return ReadResult::Missing;
  int current = dir.get();
  // Keeps the intermediate directories open until the function returns, since current is a bare
  // number that owns nothing.
  std::vector<std::unique_ptr<Fd>> held;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // O_NOFOLLOW checks only the last component of a path, so each directory is opened on its own,
    // relative to the one before.
    int next = ::openat(current, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return ReadResult::Missing;
    held.push_back(std::make_unique<Fd>(next));
    current = next;
  }
  // O_NONBLOCK keeps the open from waiting on a pipe with no writer. The fstat check below then
  // refuses whatever is not a regular file.
  Fd file(::openat(current, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return ReadResult::Missing;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::Missing;
  if (static_cast<uint64_t>(st.st_size) > kMaxFixtureBody) return ReadResult::TooLarge;
  out->clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadResult::Missing;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
    // Checked again while reading, because the file may grow after fstat reported its size.
    if (out->size() > kMaxFixtureBody) return ReadResult::TooLarge;
  }
  return ReadResult::Ok;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

bool ParseNumber(std::string_view s, DWORD* out) {
  const std::string t = Trimmed(s);
  // Nine digits reach at most 999999999, which fits a DWORD, so the sum below cannot overflow.
  if (t.empty() || t.size() > 9) return false;
  DWORD n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<DWORD>(c - '0');
  }
  *out = n;
  return true;
}

// The file components of a URL under the fixture folder; empty when the URL names none.
std::vector<std::string> FixtureParts(const std::string& url) {
  std::string_view u = url;
  const size_t scheme = u.find("://");
  if (scheme == std::string_view::npos) return {};
  u.remove_prefix(scheme + 3);
  u = u.substr(0, u.find_first_of("?#"));
  const size_t slash = u.find('/');
  std::string_view authority = u.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : u.substr(slash + 1);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string host;
  for (char c : authority) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    host += c == ':' ? '_' : c;
  }
  if (host.empty() || host == "." || host == ".." || host.find('/') != std::string::npos) return {};

  std::vector<std::string> parts{host};
  size_t pos = 0;
  // The bound includes path.size() so that an empty path or a trailing slash still yields one
  // empty last segment, which becomes "index": "/a/" gives "a", "index".
  while (pos <= path.size()) {
    const size_t end = path.find('/', pos);
    std::string_view seg = path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    const bool last = end == std::string_view::npos;
    if (seg.empty()) {
      if (!last) return {};  // "a//b"
      parts.emplace_back("index");
      break;
    }
    // Segments are not percent-decoded, so "%2e%2e" is an ordinary file name here, while a literal
    // ".." makes the whole URL match nothing.
    if (seg == "." || seg == ".." || seg.find('\\') != std::string_view::npos) return {};
    for (unsigned char c : seg)
      if (c < 0x20 || c == 0x7F) return {};
    parts.emplace_back(seg);
    if (last) break;
    pos = end + 1;
  }
  return parts;
}

bool SameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

FixtureTransport::FixtureTransport(std::string folder) : m_folder(std::move(folder)) {}

Response FixtureTransport::Lookup(const std::string& url) const {
  Response r;
  // Like an http client given another scheme: the transfer fails, nothing is read.
  std::string scheme = url.substr(0, url.find("://"));
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    r.error = KWHTTP_ERR_TRANSPORT;
    return r;
  }
  std::vector<std::string> parts = FixtureParts(url);
  // A URL that maps to no file gets a 404 reply, whereas a foreign scheme above is a transport
  // error.
  if (parts.empty()) {
    r.status = 404;
    return r;
  }
  // Side files sit beside the body with a suffix on the last component: for "a/b" the status is
  // read from "a/b.status".
  auto side = [&](const char* suffix, std::string* text) {
    std::vector<std::string> p = parts;
    p.back() += suffix;
    return ReadUnder(m_folder, p, text) == ReadResult::Ok;
  };

  std::string text;
  // An error file overrides everything else, body included. If it holds no usable number, or 0,
  // the code stays KWHTTP_ERR_TRANSPORT.
  if (side(".error", &text)) {
    r.error = KWHTTP_ERR_TRANSPORT;
    DWORD code = 0;
    if (ParseNumber(text, &code) && code) r.error = code;
    return r;
  }
  const ReadResult body = ReadUnder(m_folder, parts, &r.body);
  if (body == ReadResult::TooLarge) {
    // ReadUnder may have stored part of the body before it hit the limit.
    r.body.clear();
    r.error = KWHTTP_ERR_TOO_LARGE;
    return r;
  }
  bool haveStatus = false;
  r.status = 200;
  if (side(".status", &text)) {
    DWORD status = 0;
    if (ParseNumber(text, &status) && status >= 100 && status <= 999) {
      r.status = status;
      haveStatus = true;
    }
  }
  // A missing body is a 404 only when no valid status was given, so a lone ".status" file with 503
  // yields a 503 with an empty body. The clear drops bytes left by a read that failed midway.
  if (body == ReadResult::Missing) {
    r.body.clear();
    if (!haveStatus) r.status = 404;
  }
  if (side(".headers", &text)) {
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      // The last line needs no newline, and Trimmed removes the '\r' of CRLF files.
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + pos, end - pos);
      pos = end + 1;
      const size_t colon = line.find(':');
      // Splitting at the first colon leaves later ones in the value, so a URL there stays whole.
      // Lines with no name are skipped.
      if (colon == std::string_view::npos || colon == 0) continue;
      r.headers.emplace_back(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
  }
  return r;
}

// Answers before it returns, with the whole body in the response and without using onBody. The
// caller must be ready for done to run inside this call.
bool FixtureTransport::Start(const Request& req, Completion done) {
  Response r = Lookup(req.url);
  // As a server does: a conditional request for a file not changed since is answered 304, no body.
  if (req.ifModifiedSince > 0 && r.status == 200) {
    for (const auto& [name, value] : r.headers) {
      if (!SameHeaderName(name, "Last-Modified")) continue;
      const time_t modified = curl_getdate(value.c_str(), nullptr);
      // Equal times count as unchanged. A date that cannot be read leaves the 200 reply as it is.
      if (modified != static_cast<time_t>(-1) && static_cast<INT64>(modified) <= req.ifModifiedSince) {
        r.status = 304;
        r.body.clear();
      }
      // Only the first Last-Modified header decides, whether or not it led to a 304.
      break;
    }
  }
  if (done) done(std::move(r));
  return true;
}

}  // namespace kw::http
