// Arbitrary bytes as an HTTP reply's headers: the first line is the rest of the URL asked for, each
// further line "Name: value". The download's readers of the reply take them apart: the file name
// (Content-Disposition, else the URL), the Last-Modified time, ETag and the numeric items.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/TextConvert.h"

namespace {

using Answer = kw::http::ScriptedTransport::Answer;

class Sink : public CKwHttpDownloadSink {
 public:
  void OnDownloadComplete(CKwHttpDownload*, DWORD) override { ended = true; }
  void OnError(CKwHttpDownload*, DWORD) override { ended = true; }
  bool ended = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t firstEnd = text.find('\n');
  std::string path(text.substr(0, firstEnd));
  text = firstEnd == std::string_view::npos ? std::string_view() : text.substr(firstEnd + 1);
  kw::http::Headers headers;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  // Only the characters a URL may carry; the fuzzer's path stays inside one host.
  std::string safe;
  for (char c : path)
    if (c > 0x20 && c < 0x7F && c != '#') safe += c;
  const std::string url = "http://fuzz.example/" + safe;

  auto net = std::make_shared<kw::http::ScriptedTransport>();
  net->RouteHandler([&](const kw::http::Request&) -> std::optional<Answer> { return Answer::Ok("body", headers); });
  kw::http::SetTransport(net);
  Sink sink;
  CKwHttpDownload download;
  download.SetUIInterface(&sink);
  const CKwStringW wide = Util::Convert::Utf8ToWS(url);
  if (download.DownloadToBuffer(wide.GetString(), nullptr)) kw::Scheduler::RunUntilQuiet();
  (void)download.GetResponseFileName();
  SYSTEMTIME modified{};
  download.GetLastModifyTime(modified);
  CKwStringW value;
  for (const char16_t* name : {u"ETag", u"Content-Disposition", u"Last-Modified", u"Content-Type"})
    download.QueryInfo(name, value, 1);
  DWORD number = 0;
  download.QueryInfo(u"Content-Length", number);
  download.QueryInfo(u"ETag", number);
  kw::http::SetTransport(nullptr);
  return 0;
}
