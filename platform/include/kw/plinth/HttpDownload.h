// The base library's HTTP download object and its callback base.
//
//   class CMyFetcher : public CKwHttpDownloadSink {
//     CKwHttpDownload m_download;           // m_download.SetUIInterface(this) in the constructor
//     void OnDownloadComplete(CKwHttpDownload* d, DWORD code) override;  // ended with an HTTP status
//     void OnError(CKwHttpDownload* d, DWORD code) override;             // ended without one
//   };
//
// Guarantees:
// - One download at a time per object; IsRunning() is TRUE from a successful start until its end
//   callback, and already FALSE inside it.
// - Exactly one end callback per started download, always from the loop (kw::PostTask), never inside
//   the call that started it: OnDownloadComplete when the transfer ended with an HTTP status (any
//   status), OnError when it ended without one. The other sink operations are never called.
// - Inside the end callback the status, reply headers, file and buffer of that download can be read.
//   They stay readable until the next Download, DownloadToBuffer or CancelDownload.
// - Download may be called again inside the end callback, and the object may be destroyed inside it:
//   nothing touches the object after the sink has been called.
// - No callback arrives after CancelDownload (nor after destruction).
// - Any non-empty URL starts, whatever its scheme, as with a real transport: the caller decides what
//   it fetches. What the transport cannot fetch ends with an error (KWHTTP_ERR_TRANSPORT).
//
// Request items (AddInfo) and reply items (QueryInfo) are kept apart: a name sent with AddInfo is
// never read back by QueryInfo. Items added with AddInfo go with the next Download or
// DownloadToBuffer call as request headers and are used up by it, whether it starts or not.
//
// The transfer itself goes through a transport (kw::http::Transport below; the three transports are
// in HttpTransports.h). Every started download writes the journal line "http.start <url>" and every
// end "http.end <url> <status>" or "http.end <url> error <code>"; a cancelled one "http.cancel <url>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwString.h"

class CKwHttpDownload;

// Codes of OnDownloadComplete (the download ended with an HTTP status).
constexpr DWORD KWHTTP_DONE_OK = 0;            // a 2xx status, with its body
constexpr DWORD KWHTTP_DONE_NOT_MODIFIED = 1;  // 304: nothing new since the if-modified-since time
constexpr DWORD KWHTTP_DONE_HTTP_ERROR = 2;    // any other status

// Codes of OnError (the download ended without an HTTP status).
constexpr DWORD KWHTTP_ERR_CONNECT = 1;    // the host could not be resolved or reached
constexpr DWORD KWHTTP_ERR_TIMEOUT = 2;    // the connect or total time-out ran out
constexpr DWORD KWHTTP_ERR_TOO_LARGE = 3;  // the body, or the headers and trailers, went over the transport's cap
constexpr DWORD KWHTTP_ERR_TRANSPORT = 4;  // any other transfer failure
constexpr DWORD KWHTTP_ERR_FILE = 5;       // the body could not be written to its file

class CKwHttpDownloadSink {
 public:
  virtual ~CKwHttpDownloadSink();
  virtual void OnConnecting(CKwHttpDownload* download, LPCWSTR host);
  virtual void OnConnected(CKwHttpDownload* download);
  virtual void OnDownloadStart(CKwHttpDownload* download, DWORD status, DWORD contentLength);
  virtual void OnProgress(CKwHttpDownload* download, DWORD received, DWORD total);
  // Every user supplies it. code: a KWHTTP_DONE_* value.
  virtual void OnDownloadComplete(CKwHttpDownload* download, DWORD code) = 0;
  virtual void OnRedirected(CKwHttpDownload* download, LPCWSTR url);
  // code: a KWHTTP_ERR_* value.
  virtual void OnError(CKwHttpDownload* download, DWORD code);
};

class CKwHttpDownload {
 public:
  CKwHttpDownload();
  // Cancels a running download (no callback) and deletes a temporary file that was not moved.
  ~CKwHttpDownload();
  CKwHttpDownload(const CKwHttpDownload&) = delete;
  CKwHttpDownload& operator=(const CKwHttpDownload&) = delete;

  // The callback object; not owned.
  void SetUIInterface(CKwHttpDownloadSink* sink);

  // Starts downloading url into a file: targetFile when given (a path for the FS functions), else a
  // new temporary file under "GlobalSysTemp:". ifModifiedSince (local time; null or a year before
  // 1970 for none) is sent as If-Modified-Since. flag is not read. Non-zero when started; zero when
  // a download is running, the url is not http or https, or the transport refuses it.
  BOOL Download(LPCWSTR url, const SYSTEMTIME* ifModifiedSince = nullptr, LPCWSTR targetFile = nullptr,
                int flag = 0);
  // The same, keeping the body in memory.
  BOOL DownloadToBuffer(LPCWSTR url, const SYSTEMTIME* ifModifiedSince = nullptr);

  BOOL IsRunning() const;
  // The HTTP status of the last ended download; 0 while running, after an error or before any.
  DWORD GetStatusCode() const;

  // The file of the last ended file download (a path for the FS functions; after MoveDownloadFile,
  // its destination). FALSE, path emptied, when there is none.
  BOOL GetDownloadedFilePath(CKwStringW& path) const;
  // The body of the last ended download to memory. FALSE, with a null pointer and 0, when there is no
  // body (none, or empty). The bytes stay valid until the next download starts or the object goes.
  BOOL GetDownloadedBuffer(const BYTE** data, DWORD* count) const;
  BOOL GetDownloadedBuffer(CKwBuffer& bytes) const;

  // A reply header of the last ended download, by name (any ASCII case); the first one when the reply
  // repeats it, without control characters (a tab reads as a space). flag must be 1 (reply headers).
  // FALSE and an empty value when absent.
  BOOL QueryInfo(LPCWSTR name, CKwStringW& value, int flag = 1) const;
  // A reply item as a number: a header whose value is a decimal number. FALSE and value untouched
  // when absent or not a number.
  BOOL QueryInfo(LPCWSTR name, DWORD& value) const;

  // A request item for the next download, sent as the header "name: value" in the order added. FALSE
  // (nothing added) for a name that is not an HTTP token or a value with a line break or NUL.
  BOOL AddInfo(LPCWSTR name, LPCWSTR value);
  BOOL AddInfo(LPCWSTR name, DWORD value);

  // Moves the downloaded file to destination (missing folders are created), replacing a file there
  // when overwrite is set. FALSE while running, without a downloaded file, or when the move fails.
  BOOL MoveDownloadFile(LPCWSTR destination, BOOL overwrite = TRUE);

  // Stops a running download; no callback follows. Nothing happens when none runs.
  void CancelDownload();

  // The file name the server gave the last reply: the Content-Disposition file name, else the last
  // component of the URL's path. A name that is not a plain base name (a "/", "\", ":", "..",
  // control character, or more than 128 characters) or is missing is replaced by 31 upper-case
  // hexadecimal characters of the MD5 of the URL. Empty before any reply.
  CKwStringW GetResponseFileName() const;
  // The reply's Last-Modified time as a local SYSTEMTIME. FALSE, time untouched, when the reply has
  // no readable one.
  BOOL GetLastModifyTime(SYSTEMTIME& time) const;

  struct State;

 private:
  BOOL Start(LPCWSTR url, const SYSTEMTIME* ifModifiedSince, LPCWSTR targetFile, bool toBuffer);

  std::shared_ptr<State> m_state;
};

namespace kw::http {

// Header lines in order: (name, value).
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  uint64_t id = 0;              // unique in the process
  std::string url;              // UTF-8; http or https
  Headers items;                // the AddInfo items, in the order added
  INT64 ifModifiedSince = 0;    // UTC seconds since 1970; 0 for none
  bool toBuffer = false;        // the body goes to memory rather than to a file (transports ignore it)
  // When set, a transport that streams hands the body here piece by piece instead of keeping it in
  // Response::body; a false return stops the transfer, which ends with KWHTTP_ERR_FILE. A transport
  // that does not stream leaves the body in Response::body.
  std::function<bool(std::string_view)> onBody;
};

struct Response {
  DWORD status = 0;             // 0: the transfer ended without an HTTP status
  DWORD error = 0;              // with status 0: a KWHTTP_ERR_* code
  Headers headers;              // reply headers in order (of the last reply after redirects)
  std::string body;
  std::string finalUrl;         // after redirects; empty when it is the request's url
};

// Called once per started request, at once or later, on the platform's thread.
using Completion = std::function<void(Response)>;

class Transport {
 public:
  virtual ~Transport() = default;
  // Starts req. false refuses it: done is then never called. done may be called inside Start; the
  // download object delivers its callback from the loop either way.
  virtual bool Start(const Request& req, Completion done) = 0;
  // Forgets a started request: its completion is never called afterwards.
  virtual void Cancel(uint64_t id) = 0;
};

// The transport of downloads started from now on; null goes back to the default, a fixture
// transport over DefaultFixtureFolder(). ResetPlatform() goes back to the default too.
void SetTransport(std::shared_ptr<Transport> transport);
std::shared_ptr<Transport> GetTransport();

// $TESSEL_HTTP_FIXTURES when set, else "<resources>/http".
std::string DefaultFixtureFolder();

}  // namespace kw::http
