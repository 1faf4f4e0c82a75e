// Arbitrary bytes as a downloaded file that must pass the download file center's image check.
//
// The bytes are first decoded in memory by the imaging kit, then served as a 200 answer to a center
// download with the image check on. The center must report exactly one outcome: success with the
// image flag set when the kit takes the bytes as a picture, else failure code 1 with the file gone.
// Any other outcome, or a disagreement with the in-memory decode, aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Misc/DownloadFileCenter.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"

namespace {

constexpr const char16_t* kUrl = u"http://fuzz.example/picture";

class OutcomeSink : public kw::HostObject<IFileDownloadSink> {
 public:
  HRESULT OnFileDownloadSucc(BSTR, BSTR, BOOL imageChecked, DWORD, IUnknown*) override {
    ++calls;
    succeeded = true;
    checked = imageChecked != FALSE;
    return S_OK;
  }
  HRESULT OnFileDownloadFailed(BSTR, DWORD failure, DWORD, IUnknown*) override {
    ++calls;
    code = failure;
    return S_OK;
  }
  int calls = 0;
  bool succeeded = false;
  bool checked = false;
  DWORD code = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool decodes = [&] {
    CxImage image(0);
    const bool ok = image.Decode(data, size, 0) && image.IsValid();
    image.Destroy();
    return ok;
  }();

  auto net = std::make_shared<kw::http::ScriptedTransport>();
  net->Route("http://fuzz.example/picture",
             kw::http::ScriptedTransport::Answer::Ok(std::string(reinterpret_cast<const char*>(data), size)));
  kw::http::SetTransport(net);
  auto sink = kw::MakeObject<OutcomeSink>();
  bool cached = false;
  {
    CDownloadFileCenter center(u"GlobalSysTemp:\\fuzz");
    center.DownloadFile(kUrl, TRUE, TRUE, sink.get(), nullptr);
    kw::Scheduler::RunUntilQuiet();
    cached = center.IsFileCached(kUrl) != FALSE;
    FS::DeleteFileW(center.GetCacheFilePath(kUrl));
  }
  if (sink->calls != 1) std::abort();
  if (sink->succeeded != decodes) std::abort();
  if (sink->succeeded && (!sink->checked || !cached)) std::abort();
  if (!sink->succeeded && (sink->code != DOWNLOAD_FAIL_NOT_IMAGE || cached)) std::abort();
  // Keep the stores from growing over a long run.
  kw::Logs().Clear();
  kw::ResetPlatform();
  return 0;
}
