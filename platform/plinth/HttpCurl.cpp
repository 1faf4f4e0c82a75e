// Real HTTP through libcurl's multi interface, run from posted tasks so that no call blocks.
#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"

namespace kw::http {
namespace {

// Pump tasks queued before a ResetPlatform() are gone; the epoch tells a transport so.
uint64_t g_epoch = 0;
// The comma expression exists to run the registration during static initialisation; the constant's
// value is not used.
const bool g_registered = (kw::RegisterResetHook([] { ++g_epoch; }), true);

constexpr int kIdleWaitMs = 20;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A callback that refuses data surfaces only as CURLE_WRITE_ERROR, so the flags set in OnBody and
// OnHeader tell which reason applied.
DWORD MapCurlError(CURLcode code, bool tooLarge, bool fileFailed) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return KWHTTP_ERR_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return KWHTTP_ERR_TIMEOUT;
    case CURLE_FILESIZE_EXCEEDED:
      return KWHTTP_ERR_TOO_LARGE;
    case CURLE_WRITE_ERROR:
      return tooLarge ? KWHTTP_ERR_TOO_LARGE : fileFailed ? KWHTTP_ERR_FILE : KWHTTP_ERR_TRANSPORT;
    default:
      return KWHTTP_ERR_TRANSPORT;
  }
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// Must be owned by a shared_ptr: Pump and SchedulePump take shared and weak references to it.
struct CurlTransport::Impl : std::enable_shared_from_this<CurlTransport::Impl> {
  // curl holds a raw pointer to this object for its callbacks, so it must keep its address until
  // Release; the map therefore stores it through unique_ptr.
  struct Transfer {
    uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Completion done;
    Response response;
    std::string url;
    size_t maxBody = 0;
    size_t maxHeaders = 0;
    size_t headerBytes = 0;
    size_t bodyBytes = 0;
    std::function<bool(std::string_view)> onBody;
    std::string contentLength;  // of the current reply
    bool tooLarge = false;
    bool fileFailed = false;
    bool conflicting = false;
  };

  CurlOptions options;
  CURLM* multi = nullptr;
  std::map<uint64_t, std::unique_ptr<Transfer>> transfers;
  bool pumpQueued = false;
  uint64_t pumpEpoch = 0;

  // Easy handles have to leave the multi handle before that is cleaned up. Completions of
  // transfers still running are not called.
  ~Impl() {
    for (auto& [id, t] : transfers) Release(*t);
    transfers.clear();
    if (multi) curl_multi_cleanup(multi);
  }

  // The order matters: the easy handle leaves the multi handle before its cleanup, and the header
  // list is freed last because the easy handle refers to it.
  void Release(Transfer& t) {
    if (t.easy) {
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headers) {
      curl_slist_free_all(t.headers);
      t.headers = nullptr;
    }
  }

  // A piece that would pass the limit is refused whole: with maxBody 100 and 90 bytes counted, a
  // piece of 20 stops the transfer. When onBody is set it receives the data and response.body
  // stays empty.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->bodyBytes + n > t->maxBody) {
      t->tooLarge = true;
      return 0;  // makes curl stop with a write error
    }
    t->bodyBytes += n;
    if (t->onBody) {
      if (!t->onBody(std::string_view(data, n))) {
        t->fileFailed = true;
        return 0;
      }
      return n;
    }
    t->response.body.append(data, n);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Header and trailer lines are kept in memory: a server that never stops sending them is cut off.
    t->headerBytes += n;
    if (t->headerBytes > t->maxHeaders) {
      t->tooLarge = true;
      return 0;
    }
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
      // A new reply (after a redirect or an interim answer): only the last one's headers count.
      t->response.headers.clear();
      t->contentLength.clear();
      return n;
    }
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      // A folded line continues the header before it.
      const std::string more = Trim(line);
      if (!t->response.headers.empty() && !more.empty()) {
        std::string& value = t->response.headers.back().second;
        if (!value.empty()) value += ' ';
        value += more;
      }
      return n;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
      std::string name = Trim(line.substr(0, colon));
      std::string value = Trim(line.substr(colon + 1));
      if (curl_strequal(name.c_str(), "Content-Length")) {
        // Lengths that disagree, in one header as a list or in two: no way to tell where the body
        // ends.
        std::string_view rest = value;
        // "5, 5" passes and "5, 6" stops the transfer. The comparison is of text, so "5" and "05"
        // disagree too.
        while (!rest.empty()) {
          const size_t comma = rest.find(',');
          const std::string one = Trim(rest.substr(0, comma));
          rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
          if (!t->contentLength.empty() && t->contentLength != one) {
            t->conflicting = true;
            return 0;
          }
          t->contentLength = one;
        }
      }
      t->response.headers.emplace_back(std::move(name), std::move(value));
    }
    return n;
  }

  // Returns false when the transfer could not be set up, and done is then dropped without a call.
  // On success the transfer is only registered here; CollectFinished calls done later.
  bool Start(const Request& req, Completion done) {
    if (!multi) return false;
    auto t = std::make_unique<Transfer>();
    t->id = req.id;
    t->done = std::move(done);
    t->url = req.url;
    t->maxBody = options.maxBodyBytes;
    t->maxHeaders = options.maxHeaderBytes;
    t->onBody = req.onBody;
    t->easy = curl_easy_init();
    if (!t->easy) return false;
    CURL* e = t->easy;
    // Redirects are held to http and https as well. If one of these three options fails, ok keeps
    // the request from being added.
    bool ok = curl_easy_setopt(e, CURLOPT_URL, req.url.c_str()) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // This acts on a size the server declares; OnBody counts the bytes that really arrive.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    if (!options.useEnvironmentProxy) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (req.ifModifiedSince > 0) {
      curl_easy_setopt(e, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
      curl_easy_setopt(e, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(req.ifModifiedSince));
    }
    for (const auto& [name, value] : req.items) {
      // libcurl sends "Name;" as a header with an empty value, while "Name:" would remove the
      // header instead.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      // On failure the old list is still valid and stays in t->headers, so Release can free it.
      curl_slist* next = curl_slist_append(t->headers, line.c_str());
      if (!next) {
        ok = false;
        break;
      }
      t->headers = next;
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (!ok || curl_multi_add_handle(multi, e) != CURLM_OK) {
      Release(*t);
      return false;
    }
    transfers[req.id] = std::move(t);
    SchedulePump();
    return true;
  }

  // Drops the transfer without calling its completion; an unknown or already finished id is
  // ignored.
  void Cancel(uint64_t id) {
    auto it = transfers.find(id);
    if (it == transfers.end()) return;
    Release(*it->second);
    transfers.erase(it);
  }

  void CollectFinished() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // The message does not survive removing the handle from the multi handle, so its fields are
      // copied out first.
      const CURLcode result = msg->data.result;
      CURL* easy = msg->easy_handle;
      auto it = transfers.begin();
      while (it != transfers.end() && it->second->easy != easy) ++it;
      if (it == transfers.end()) continue;
      // Taken out of the map before done runs, so a completion can start or cancel transfers
      // without disturbing this one.
      std::unique_ptr<Transfer> t = std::move(it->second);
      transfers.erase(it);

      Response r = std::move(t->response);
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      // An HTTP error such as 404 still counts as a reply here; only a failed transfer or a
      // missing status takes the other branch.
      if (result == CURLE_OK && status > 0) {
        r.status = static_cast<DWORD>(status);
        char* effective = nullptr;
        // The effective URL belongs to the easy handle, so it has to be read before Release below.
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective &&
            t->url != effective)
          r.finalUrl = effective;
      } else {
        r.status = 0;
        // Conflicting lengths also stop curl with a write error, so they are checked before the
        // general mapping.
        r.error = result == CURLE_OK || t->conflicting ? KWHTTP_ERR_TRANSPORT
                                                       : MapCurlError(result, t->tooLarge, t->fileFailed);
        // Whatever arrived before the failure is dropped, so a failed reply carries no partial
        // headers or body.
        r.headers.clear();
        r.body.clear();
      }
      Release(*t);
      Completion done = std::move(t->done);
      if (done) done(std::move(r));
    }
  }

  size_t Pump(int waitMs) {
    // A completion may let go of the last outside reference to the transport; this one keeps the
    // object alive until Pump returns.
    std::shared_ptr<Impl> keep = shared_from_this();
    if (!multi || transfers.empty()) return transfers.size();
    int running = 0;
    curl_multi_perform(multi, &running);
    CollectFinished();
    // The second round handles what arrived during the wait in this same call. With waitMs 0 the
    // call does not wait for the network.
    if (!transfers.empty() && waitMs > 0) {
      curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
      curl_multi_perform(multi, &running);
      CollectFinished();
    }
    return transfers.size();
  }

  void SchedulePump() {
    // At most one live pump task is queued. If one was queued in epoch 0 and a reset made it 1,
    // pumpQueued is still true but the task is gone, so a new one is posted.
    if (pumpQueued && pumpEpoch == g_epoch) return;
    pumpQueued = true;
    pumpEpoch = g_epoch;
    // A weak reference lets the transport be destroyed while a task is queued; the task then does
    // nothing.
    std::weak_ptr<Impl> weak = weak_from_this();
    kw::PostTask([weak] {
      std::shared_ptr<Impl> self = weak.lock();
      if (!self) return;
      // Cleared before Pump so that a Start made from a completion can queue the next task; the
      // call after Pump then finds it queued and returns.
      self->pumpQueued = false;
      // Wait for the network only when nothing else is waiting to run.
      const int wait = kw::Scheduler::PendingTasks() == 0 ? kIdleWaitMs : 0;
      // The chain of tasks ends once no transfer is left, and the next Start begins it again.
      if (self->Pump(wait) > 0) self->SchedulePump();
    });
  }
};

// GlobalInit has to come before the first curl handle is made. If curl_multi_init fails, multi
// stays null and Start returns false.
CurlTransport::CurlTransport(CurlOptions options) : m_impl(std::make_shared<Impl>()) {
  GlobalInit();
  m_impl->options = options;
  m_impl->multi = curl_multi_init();
}

CurlTransport::~CurlTransport() = default;

bool CurlTransport::Start(const Request& req, Completion done) { return m_impl->Start(req, std::move(done)); }

void CurlTransport::Cancel(uint64_t id) { m_impl->Cancel(id); }

size_t CurlTransport::Pump(int waitMs) { return m_impl->Pump(waitMs); }

size_t CurlTransport::Running() const { return m_impl->transfers.size(); }

}  // namespace kw::http
