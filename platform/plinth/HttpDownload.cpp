// The download object: one transfer at a time through the current transport, the end delivered
// from the loop.
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/TimeLocale.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kw/plinth/Clock.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

using kw::http::Headers;
using kw::http::Request;
using kw::http::Response;
using kw::http::Transport;

// Start raises this before use, so ids begin at 1. The reset hook leaves it alone, so a request
// made after a reset cannot share an id with an earlier one.
uint64_t g_nextRequestId = 0;
uint64_t g_nextTempFile = 0;
std::shared_ptr<Transport> g_transport;

// The comma expression registers the hook while statics are initialised and yields true. A reset
// drops the transport, so the next GetTransport builds a default one, and temporary file numbers
// begin again at 1.
const bool g_registered = (kw::RegisterResetHook([] {
                             g_transport.reset();
                             g_nextTempFile = 0;
                           }),
                           true);

// Folds ASCII letters only, so the result does not depend on the process locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// An HTTP token (RFC 9110): what a header name may be.
bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (c <= 0x20 || c >= 0x7F) return false;
    // strchr would also match the terminating zero, but c is above 0x20 by now, so only the listed
    // separators can match.
    if (std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  }
  return true;
}

using kw::CivilFromDays;
using kw::DaysFromCivil;

// A local SYSTEMTIME as UTC seconds; 0 for none (a year before 1970 or a date that does not exist).
INT64 LocalSystemTimeToUtc(const SYSTEMTIME* t) {
  // A second of 60 is accepted as a leap second and simply runs on into the next minute.
  if (!t || t->wYear < 1970 || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 || t->wDay > 31 ||
      t->wHour > 23 || t->wMinute > 59 || t->wSecond > 60)
    return 0;
  const INT64 local = DaysFromCivil(t->wYear, t->wMonth, t->wDay) * 86400 + t->wHour * 3600 +
                      t->wMinute * 60 + t->wSecond;
  // The offset is local minus UTC, so it is subtracted here and added in UtcToLocalSystemTime.
  // With an offset of 3600, 01:00 on 1 January 1970 comes out as 0, which callers read as no date.
  const INT64 utc = local - kw::Clock::TimeZoneOffset();
  return utc > 0 ? utc : 0;
}

SYSTEMTIME UtcToLocalSystemTime(INT64 utc) {
  const INT64 local = utc + kw::Clock::TimeZoneOffset();
  INT64 days = local / 86400;
  INT64 secs = local % 86400;
  // Division truncates towards zero, so a time before 1970 leaves a negative remainder. For local
  // = -1 this turns day 0, second -1 into day -1, second 86399.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  INT64 y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days, &y, &m, &d);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // The remainder lies between -6 and 6, and adding 11 (4 for Thursday plus 7) keeps the sum
  // positive. Day 0 gives 4, and day -1 gives 10 % 7 = 3, a Wednesday.
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  st.wHour = static_cast<WORD>(secs / 3600);
  st.wMinute = static_cast<WORD>(secs / 60 % 60);
  st.wSecond = static_cast<WORD>(secs % 60);
  return st;
}

std::string PercentDecode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A malformed or cut-off escape is copied as it stands: "%4" at the end stays "%4", while
    // "%41" becomes "A".
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsPlainBaseName(std::u16string_view name) {
  // Two dots are refused anywhere, so "a..b" fails as well as "..". Callers need a substitute name
  // when this returns false.
  if (name.empty() || name.size() > 128 || name == u"." || name.find(u"..") != std::u16string_view::npos)
    return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
  return true;
}

// The file name of a Content-Disposition value: filename="x" or filename=x.
std::string DispositionFileName(std::string_view v) {
  size_t pos = 0;
  while ((pos = v.find("filename", pos)) != std::string_view::npos) {
    size_t i = pos + 8;
    // The search position moves past this match before the '=' test, so the loop always advances.
    // In "filename*=x; filename=b.txt" the first match is followed by '*', is skipped, and the
    // second gives "b.txt".
    pos = i;
    while (i < v.size() && v[i] == ' ') ++i;
    if (i >= v.size() || v[i] != '=') continue;
    ++i;
    while (i < v.size() && v[i] == ' ') ++i;
    // A quoted name may contain semicolons. If the closing quote is absent, the rest of the value
    // is taken.
    if (i < v.size() && v[i] == '"') {
      const size_t end = v.find('"', i + 1);
      return std::string(v.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
    }
    const size_t end = v.find(';', i);
    std::string_view token = v.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    return std::string(token);
  }
  return {};
}

}  // namespace

// ---- The sink's default behaviour: nothing ----------------------------------------------------

CKwHttpDownloadSink::~CKwHttpDownloadSink() = default;
// The empty bodies let a sink override only the events it wants. Of these, DeliverEnd calls only
// OnError.
void CKwHttpDownloadSink::OnConnecting(CKwHttpDownload*, LPCWSTR) {}
void CKwHttpDownloadSink::OnConnected(CKwHttpDownload*) {}
void CKwHttpDownloadSink::OnDownloadStart(CKwHttpDownload*, DWORD, DWORD) {}
void CKwHttpDownloadSink::OnProgress(CKwHttpDownload*, DWORD, DWORD) {}
void CKwHttpDownloadSink::OnRedirected(CKwHttpDownload*, LPCWSTR) {}
void CKwHttpDownloadSink::OnError(CKwHttpDownload*, DWORD) {}

// ---- The download object ----------------------------------------------------------------------

struct CKwHttpDownload::State {
  // Both pointers are borrowed. The destructor of the download clears them, because this state can
  // outlive it while DeliverEnd holds a reference.
  CKwHttpDownload* owner = nullptr;
  CKwHttpDownloadSink* sink = nullptr;

  Headers pendingItems;  // for the next start

  // The running (or last) download.
  bool running = false;
  uint64_t generation = 0;  // bumped by every start and cancel; a stale posted end is dropped
  uint64_t requestId = 0;
  // Kept for the length of the transfer so that a cancel reaches the transport that began it, even
  // after SetTransport has installed another.
  std::shared_ptr<Transport> transport;
  std::string url;
  bool toBuffer = false;
  std::u16string target;  // the file the body goes to
  bool targetIsTemp = false;
  std::shared_ptr<kw::FileWriter> writer;  // the body on its way to target

  // What the last ended download left.
  DWORD status = 0;
  Headers headers;
  std::string finalUrl;
  std::string buffer;
  bool haveFile = false;
  bool fileIsTemp = false;  // ours to delete when nobody moved it
  std::u16string filePath;

  // Forgets the last result and deletes its file if that is still a temporary one. A file the
  // caller named or has moved stays on disk.
  void DropResult() {
    if (haveFile && fileIsTemp) FS::DeleteFileW(filePath.c_str());
    status = 0;
    headers.clear();
    finalUrl.clear();
    buffer.clear();
    // clear() alone would keep the capacity, so a large body would go on occupying memory.
    buffer.shrink_to_fit();
    haveFile = false;
    fileIsTemp = false;
    filePath.clear();
  }

  // The first match wins when a header is repeated. The pointer leads into headers, so it is good
  // only until the next start, or destruction, empties them.
  const std::string* Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
      if (EqualsNoCase(n, name)) return &v;
    return nullptr;
  }
};

namespace {

// What QueryInfo hands out: no control character (a tab reads as a space).
std::string Printable(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  // Bytes above 0x7F pass through, which keeps UTF-8 sequences whole for the later conversion.
  for (unsigned char c : v) {
    if (c == '\t') out += ' ';
    else if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  }
  return out;
}

// Runs from the loop: ends the download and calls the sink last, touching nothing afterwards.
void DeliverEnd(const std::shared_ptr<CKwHttpDownload::State>& s, Response r) {
  // Cleared before the sink is called, because the getters refuse to answer and Start refuses to
  // begin while this is set.
  s->running = false;
  s->transport.reset();
  DWORD error = 0;
  // Status 0 means no HTTP reply arrived. A missing error code becomes KWHTTP_ERR_TRANSPORT, so
  // the failure cannot pass for success below. Any real status, 404 included, counts as a finished
  // transfer: a 304 without a body takes the third branch and ends with no error and no file.
  if (r.status == 0) {
    error = r.error ? r.error : KWHTTP_ERR_TRANSPORT;
  } else if (s->toBuffer) {
    s->buffer = std::move(r.body);
  } else if (s->writer && r.body.empty() && !s->writer->Started() && (r.status < 200 || r.status >= 300)) {
    // An error reply that brought no body leaves no file: there is nothing to keep.
  } else if (s->writer && (r.body.empty() || s->writer->Write(r.body)) && s->writer->Commit()) {
    // A streaming transport has written the body already; the others hand it over here.
    s->haveFile = true;
    // From here the object answers for a temporary file and DropResult will delete it, unless
    // MoveDownloadFile takes it over first.
    s->fileIsTemp = s->targetIsTemp;
    s->filePath = s->target;
  } else {
    // Reached when Start could not open the target and left no writer, or when the last write or
    // the commit failed.
    error = KWHTTP_ERR_FILE;
  }
  s->writer.reset();
  if (error) {
    // A failed file write leaves no half-kept reply behind.
    s->DropResult();
    kw::JournalAppend("http.end", s->url + " error " + std::to_string(error));
  } else {
    s->status = r.status;
    s->headers = std::move(r.headers);
    s->finalUrl = std::move(r.finalUrl);
    kw::JournalAppend("http.end", s->url + " " + std::to_string(r.status));
  }

  // Copied to locals because the callback may destroy the download, which clears these fields. The
  // caller's shared pointer keeps the state itself alive until this function returns.
  CKwHttpDownloadSink* sink = s->sink;
  CKwHttpDownload* owner = s->owner;
  if (!sink || !owner) return;
  if (error) {
    sink->OnError(owner, error);
  } else {
    // HTTP failures are reported here and not through OnError: 204 gives KWHTTP_DONE_OK, 304
    // KWHTTP_DONE_NOT_MODIFIED and 404 KWHTTP_DONE_HTTP_ERROR.
    const DWORD code = (s->status >= 200 && s->status < 300) ? KWHTTP_DONE_OK
                       : s->status == 304                   ? KWHTTP_DONE_NOT_MODIFIED
                                                            : KWHTTP_DONE_HTTP_ERROR;
    sink->OnDownloadComplete(owner, code);
  }
  // The sink may have destroyed the object or started another download: nothing more here.
}

}  // namespace

CKwHttpDownload::CKwHttpDownload() : m_state(std::make_shared<State>()) { m_state->owner = this; }

// Cancelling comes first so that no posted end can still be delivered. DropResult then removes a
// temporary file nobody moved.
CKwHttpDownload::~CKwHttpDownload() {
  CancelDownload();
  m_state->DropResult();
  m_state->owner = nullptr;
  m_state->sink = nullptr;
}

// The sink is not owned and must stay alive until it is replaced or the download is gone. It is
// read when the end is delivered, so a change during a transfer takes effect for that transfer.
void CKwHttpDownload::SetUIInterface(CKwHttpDownloadSink* sink) { m_state->sink = sink; }

// The last argument is ignored.
BOOL CKwHttpDownload::Download(LPCWSTR url, const SYSTEMTIME* ifModifiedSince, LPCWSTR targetFile, int) {
  return Start(url, ifModifiedSince, targetFile, false);
}

BOOL CKwHttpDownload::DownloadToBuffer(LPCWSTR url, const SYSTEMTIME* ifModifiedSince) {
  return Start(url, ifModifiedSince, nullptr, true);
}

// FALSE means nothing was started and the sink will not be called. After TRUE the end comes later
// from the loop, unless the download is cancelled or destroyed first.
BOOL CKwHttpDownload::Start(LPCWSTR url, const SYSTEMTIME* ifModifiedSince, LPCWSTR targetFile, bool toBuffer) {
  State& s = *m_state;
  // Taken before the checks, so every call uses up the items added with AddInfo, even one that is
  // refused. The clear() that follows is needed because a moved-from container has no guaranteed
  // content.
  Headers items = std::move(s.pendingItems);
  s.pendingItems.clear();
  if (s.running || !url || !*url) return FALSE;

  std::shared_ptr<Transport> transport = kw::http::GetTransport();
  if (!transport) return FALSE;

  // The earlier result survives the refusals above, but from here it is gone, even if the
  // transport then declines the request.
  s.DropResult();
  s.url = Util::Convert::WSToUtf8(url);
  s.toBuffer = toBuffer;
  s.targetIsTemp = false;
  if (toBuffer) {
    s.target.clear();
  } else if (targetFile && *targetFile) {
    s.target = targetFile;
  } else {
    // Built in place: the object's last target keeps its memory for this one.
    char16_t digits[20];
    size_t count = 0;
    // Digits come out lowest first and are popped in reverse: 12 is stored as '2', '1' and
    // appended as "12". The counter is raised first, so there is at least one digit, and 20 places
    // hold the largest 64-bit value.
    for (uint64_t n = ++g_nextTempFile; n; n /= 10) digits[count++] = static_cast<char16_t>(u'0' + n % 10);
    s.target.assign(u"GlobalSysTemp:\\KwHttpDownload\\");
    while (count) s.target.push_back(digits[--count]);
    s.target.append(u".tmp");
    s.targetIsTemp = true;
  }

  Request req;
  req.id = ++g_nextRequestId;
  req.url = s.url;
  req.items = std::move(items);
  req.ifModifiedSince = LocalSystemTimeToUtc(ifModifiedSince);
  req.toBuffer = toBuffer;
  s.writer.reset();
  if (!toBuffer) {
    // The body goes to its file as it comes, never whole in memory.
    auto writer = std::make_shared<kw::FileWriter>();
    // A failed open does not stop the transfer. It leaves the writer empty, and DeliverEnd then
    // reports KWHTTP_ERR_FILE if a reply arrives.
    if (writer->Open(s.target, s.targetIsTemp)) {
      s.writer = writer;
      // The object owns the writer: a cancelled or ended download drops it and its temporary file.
      req.onBody = [weak = std::weak_ptr<kw::FileWriter>(writer)](std::string_view bytes) {
        // The weak pointer keeps a transport that still holds the request from keeping the file
        // open after a cancel. It then gets false, meaning the bytes were not taken.
        const std::shared_ptr<kw::FileWriter> w = weak.lock();
        return w && w->Write(bytes);
      };
    }
  }

  const uint64_t generation = ++s.generation;
  std::weak_ptr<State> weak = m_state;
  auto done = [weak, generation](Response r) {
    // The end is always delivered from the loop, whichever way the transport answered.
    kw::PostTask([weak, generation, r = std::move(r)]() mutable {
      std::shared_ptr<State> st = weak.lock();
      // The running flag alone is not enough. If start 1 is cancelled (generation 2) and a new
      // start makes it 3, an end posted for 1 finds a running download but the wrong generation,
      // and is dropped.
      if (!st || !st->running || st->generation != generation) return;
      DeliverEnd(st, std::move(r));
    });
  };
  // Set before the transport is called, since it may answer inside Start, as FixtureTransport
  // does.
  s.running = true;
  s.requestId = req.id;
  s.transport = transport;
  if (!transport->Start(req, std::move(done))) {
    s.running = false;
    s.transport.reset();
    s.writer.reset();
    // Voids an end that the transport may have posted before it returned false.
    ++s.generation;
    return FALSE;
  }
  // Posted ends run later from the loop, so this entry precedes "http.end" even when the transport
  // has already answered.
  kw::JournalAppend("http.start", s.url);
  return TRUE;
}

BOOL CKwHttpDownload::IsRunning() const { return m_state->running ? TRUE : FALSE; }

// 0 stands for running, never started, cancelled or failed without a reply. IsRunning tells the
// first from the others.
DWORD CKwHttpDownload::GetStatusCode() const { return m_state->running ? 0 : m_state->status; }

BOOL CKwHttpDownload::GetDownloadedFilePath(CKwStringW& path) const {
  path.Empty();
  if (m_state->running || !m_state->haveFile) return FALSE;
  path = m_state->filePath;
  return TRUE;
}

BOOL CKwHttpDownload::GetDownloadedBuffer(const BYTE** data, DWORD* count) const {
  if (data) *data = nullptr;
  if (count) *count = 0;
  // An empty body also gives FALSE, so GetStatusCode is needed to tell an empty reply from a
  // failure. The pointer handed out leads into the state and becomes invalid at the next accepted
  // start or on destruction.
  if (!data || !count || m_state->running || m_state->buffer.empty()) return FALSE;
  *data = reinterpret_cast<const BYTE*>(m_state->buffer.data());
  *count = static_cast<DWORD>(m_state->buffer.size());
  return TRUE;
}

BOOL CKwHttpDownload::GetDownloadedBuffer(CKwBuffer& bytes) const {
  const BYTE* data = nullptr;
  DWORD count = 0;
  if (!GetDownloadedBuffer(&data, &count)) {
    bytes.Empty();
    return FALSE;
  }
  bytes.SetData(data, count);
  return TRUE;
}

BOOL CKwHttpDownload::QueryInfo(LPCWSTR name, CKwStringW& value, int flag) const {
  value.Empty();
  // Only flag 1 is supported; any other value fails with an empty result.
  if (!name || flag != 1 || m_state->running) return FALSE;
  const std::string* v = m_state->Header(Util::Convert::WSToUtf8(name));
  if (!v) return FALSE;
  value = Util::Convert::Utf8ToWS(Printable(*v));
  return TRUE;
}

// Reads the header as an unsigned decimal number. On failure value is left untouched, unlike the
// string overload, which empties it.
BOOL CKwHttpDownload::QueryInfo(LPCWSTR name, DWORD& value) const {
  if (!name || m_state->running) return FALSE;
  const std::string* v = m_state->Header(Util::Convert::WSToUtf8(name));
  if (!v) return FALSE;
  std::string_view t = *v;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum. Larger ten-digit
  // numbers are turned away after the loop.
  if (t.empty() || t.size() > 10) return FALSE;
  uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return FALSE;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFull) return FALSE;
  value = static_cast<DWORD>(n);
  return TRUE;
}

// Adds a header for the next start. A null value counts as empty, and a repeated name is appended
// rather than replaced.
BOOL CKwHttpDownload::AddInfo(LPCWSTR name, LPCWSTR value) {
  if (!name) return FALSE;
  const std::string n = Util::Convert::WSToUtf8(name);
  const std::string v = Util::Convert::WSToUtf8(value ? value : u"");
  if (!IsToken(n)) return FALSE;
  // A line break would let the value start a header of its own.
  for (char c : v)
    if (c == '\r' || c == '\n' || c == '\0') return FALSE;
  m_state->pendingItems.emplace_back(n, v);
  return TRUE;
}

BOOL CKwHttpDownload::AddInfo(LPCWSTR name, DWORD value) {
  return AddInfo(name, Util::Convert::DWordToStr(value).GetString());
}

BOOL CKwHttpDownload::MoveDownloadFile(LPCWSTR destination, BOOL overwrite) {
  State& s = *m_state;
  if (!destination || !*destination || s.running || !s.haveFile) return FALSE;
  // A failed move changes nothing: the file keeps its path and, if temporary, is still deleted
  // later.
  if (!FS::MoveFileW(s.filePath.c_str(), destination, overwrite ? KWMOVEFILE_REPLACE_EXISTING : 0)) return FALSE;
  s.filePath = destination;
  s.fileIsTemp = false;
  return TRUE;
}

void CKwHttpDownload::CancelDownload() {
  State& s = *m_state;
  if (!s.running) return;
  // The state is made idle and the generation raised before the transport hears of it, so an
  // answer given from inside Cancel is dropped. The sink is not told of a cancel.
  s.running = false;
  ++s.generation;
  // The local reference keeps the transport alive through the call while the state already holds
  // none.
  std::shared_ptr<Transport> transport = std::move(s.transport);
  if (transport) transport->Cancel(s.requestId);
  s.writer.reset();
  kw::JournalAppend("http.cancel", s.url);
}

CKwStringW CKwHttpDownload::GetResponseFileName() const {
  const State& s = *m_state;
  // The name is sought in Content-Disposition, then in the last path segment of the final URL,
  // then made from a hash. Without a reply there is no name.
  if (s.running || s.status == 0) return CKwStringW();
  std::u16string name;
  if (const std::string* cd = s.Header("Content-Disposition")) name = Util::Convert::Utf8ToWS(DispositionFileName(*cd)).str();
  if (name.empty()) {
    std::string_view u = s.finalUrl.empty() ? s.url : s.finalUrl;
    const size_t scheme = u.find("://");
    if (scheme != std::string_view::npos) u.remove_prefix(scheme + 3);
    u = u.substr(0, u.find_first_of("?#"));
    const size_t slash = u.find('/');
    if (slash != std::string_view::npos) {
      u.remove_prefix(slash);
      // Decoding follows the split, so an encoded slash stays inside the segment and is then
      // refused by IsPlainBaseName.
      name = Util::Convert::Utf8ToWS(PercentDecode(u.substr(u.rfind('/') + 1))).str();
    }
  }
  // The fallback below hashes the requested URL, not the final one, so redirects do not change it,
  // and it is cut to 31 characters.
  if (IsPlainBaseName(name)) return CKwStringW(name);
  // A name the server may have chosen to climb out of a folder is replaced by a stable one.
  return Util::Encode::Encode16(Util::Encode::GetStringHash(Util::Convert::Utf8ToWS(s.url).GetString())).Left(31);
}

BOOL CKwHttpDownload::GetLastModifyTime(SYSTEMTIME& time) const {
  const State& s = *m_state;
  if (s.running) return FALSE;
  const std::string* lm = s.Header("Last-Modified");
  if (!lm) return FALSE;
  // curl_getdate gives UTC seconds, or -1 for text it cannot read. The caller receives local time,
  // and its variable is untouched on failure.
  const time_t t = curl_getdate(lm->c_str(), nullptr);
  if (t == static_cast<time_t>(-1)) return FALSE;
  time = UtcToLocalSystemTime(static_cast<INT64>(t));
  return TRUE;
}

// ---- Transport selection ----------------------------------------------------------------------

namespace kw::http {

// Affects later starts only, as a running download holds its own reference. Passing null makes the
// next GetTransport create the default.
void SetTransport(std::shared_ptr<Transport> transport) { g_transport = std::move(transport); }

std::shared_ptr<Transport> GetTransport() {
  if (!g_transport) g_transport = std::make_shared<FixtureTransport>(DefaultFixtureFolder());
  return g_transport;
}

std::string DefaultFixtureFolder() {
  // An empty variable counts as unset. The default transport keeps the folder found when it was
  // created, so a later change has no effect on it.
  if (const char* env = std::getenv("TESSEL_HTTP_FIXTURES"); env && *env) return env;
  return kw::ResourceRoot() + "/http";
}

}  // namespace kw::http
