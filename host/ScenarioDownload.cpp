// Scenario commands for the module's download file center, reached through the test module's hook
// class (Include/IDownloadCenterTestHook.h): the center is a helper inside components, so the host
// drives one through that class, and hears its outcomes through host-side sinks.
//
//   dl-enable                       the next `load` loads the test module (libtessel_testhooks.so
//                                   beside the module file), which serves the hook class
//   dl-fixtures DIR                 downloads are answered from a fixture folder (relative to the scenario)
//   dl-center NAME FOLDER           a center over a path-key folder, held as NAME
//   dl-close CENTER                 destroys the center (no callbacks)
//   dl-sink NAME [--center C] [--then URL] [--retry]
//                                   a sink that prints each outcome; with --then it asks C for URL
//                                   inside its first callback, with --retry it asks C once more for a
//                                   URL that failed, inside the failure callback
//   dl-expire CENTER DAYS           SetExpireDays
//   dl-download CENTER URL [SINK] [--force] [--image] [--context RECORD]
//   dl-get CENTER URL [SINK] [--download] [--image] [--context RECORD]
//   dl-queued CENTER URL            IsInDownloadQueue and the waiting count
//   dl-cached CENTER URL            the cache path and what is there
//   dl-occupy CENTER URL            puts a folder at the URL's cache path, so that saving there fails
//   dl-clean CENTER DAYS            CleanExpiredFiles
//   dl-run                          runs the loop until quiet (download ends are delivered from it)
//
// Each command prints the center's "Tessel" log lines it caused, as "log LEVEL: TEXT", where they
// happened (a sink's line comes after the log lines written before the call).
#include <cstdlib>
#include <memory>
#include <string>

#include "Include/IFileDownloadSink.h"
#include "Include/IDownloadCenterTestHook.h"
#include "Scenario.h"
#include "ScenarioLogs.h"
#include "HostModule.h"
#include "kw/com/ComObject.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace host {
namespace {

std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

bool& RealHttpDefault() {
  static bool real = false;
  return real;
}

LogCursor& Logs() {
  static LogCursor cursor;
  return cursor;
}

void PrintNewLogs(ScenarioContext& ctx) {
  Logs().PrintNew(ctx, [&](const kw::LogEntry& e) {
    if (e.tag == u"Tessel") ctx.Print("log " + std::to_string(e.level) + ": " + Utf8(e.text.View()));
  });
}

std::string Describe(IUnknown* context) {
  if (!context) return "no context";
  kw::ComPtr<IKwDataRead> record;
  if (FAILED(context->QueryInterface(IKwDataRead::iid, record.put_void())) || !record) return "a context";
  return "context " + kw::DumpKwData(record.get());
}

kw::ComPtr<IDownloadCenterTestHook> Center(ScenarioContext& ctx, const std::string& name) {
  return ctx.Objects().Get<IDownloadCenterTestHook>(name);
}

class ScenarioSink : public kw::HostObject<IFileDownloadSink> {
 public:
  ScenarioSink(ScenarioContext* ctx, std::string name, std::string center, std::string then, bool retry)
      : m_ctx(ctx), m_name(std::move(name)), m_center(std::move(center)), m_then(std::move(then)), m_retry(retry) {}

  HRESULT OnFileDownloadSucc(BSTR url, BSTR path, BOOL imageChecked, DWORD waiting, IUnknown* context) override {
    PrintNewLogs(*m_ctx);
    m_ctx->Print("sink " + m_name + ": succ " + Utf8(kw::BstrView(url)) + " -> " + Utf8(kw::BstrView(path)) +
                 " image=" + std::to_string(imageChecked) + " waiting=" + std::to_string(waiting) + ", " +
                 Describe(context));
    Then();
    return S_OK;
  }
  HRESULT OnFileDownloadFailed(BSTR url, DWORD code, DWORD waiting, IUnknown* context) override {
    PrintNewLogs(*m_ctx);
    m_ctx->Print("sink " + m_name + ": fail " + Utf8(kw::BstrView(url)) + " code=" + std::to_string(code) +
                 " waiting=" + std::to_string(waiting) + ", " + Describe(context));
    if (m_retry) {
      m_retry = false;
      Ask(kw::BstrView(url), context, "retries");
      return S_OK;
    }
    Then();
    return S_OK;
  }

 private:
  void Then() {
    if (m_then.empty()) return;
    const std::u16string url = Util::Convert::Utf8ToWS(m_then).str();
    m_then.clear();
    Ask(url, nullptr, "asks for");
  }
  void Ask(std::u16string_view url, IUnknown* context, const char* verb) {
    auto center = Center(*m_ctx, m_center);
    CKwBSTR bsUrl(url);
    BOOL result = FALSE;
    const HRESULT hr = center->DownloadFile(bsUrl, FALSE, FALSE, this, context, &result);
    PrintNewLogs(*m_ctx);
    m_ctx->Print("sink " + m_name + " " + verb + " " + Utf8(url) + " inside its callback: DownloadFile -> " +
                 (FAILED(hr) ? FormatHresult(hr) : result ? "TRUE" : "FALSE"));
  }

  ScenarioContext* m_ctx;
  std::string m_name;
  std::string m_center;
  std::string m_then;
  bool m_retry;
};

CKwBSTR WideArg(const ScenarioArgs& args, size_t i) {
  const std::u16string text = args.WideText(i);
  return CKwBSTR(std::u16string_view(text));
}

std::string Bool(BOOL b) { return b ? "TRUE" : "FALSE"; }

// The optional sink and context of dl-download and dl-get.
struct Requester {
  kw::ComPtr<IFileDownloadSink> sink;
  kw::ComPtr<IKwData> context;
};

Requester ReadRequester(ScenarioContext& ctx, const ScenarioArgs& args, size_t sinkIndex) {
  Requester r;
  if (args.Has(sinkIndex)) r.sink = ctx.Objects().Get<IFileDownloadSink>(args.Text(sinkIndex));
  if (auto record = args.Option("--context")) {
    const ScenarioArgs one(args.Command(), {ScenarioToken{*record, false}}, {}, *record);
    r.context = one.Record(0);
  }
  return r;
}

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw ScenarioError(std::string(what) + " -> " + FormatHresult(hr));
}

const bool registered = [] {
  kw::RegisterResetHook([] { Logs() = LogCursor(); });
  RegisterScenarioInterface("IFileDownloadSink", IFileDownloadSink::iid);
  RegisterScenarioInterface("IDownloadCenterTestHook", IDownloadCenterTestHook::iid);

  RegisterScenarioCommand({"dl-enable", "dl-enable", 0, 0, {}},
                          {"The module serves its download-center test class from its next load.", "", "", "dl-enable"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            const std::filesystem::path module = ctx.DefaultModulePath();
                            ctx.SetDefaultModulePath(module.parent_path() / "libtessel_testhooks.so");
                            ctx.Print(
                                "the next load loads the test module libtessel_testhooks.so, which serves the "
                                "download center test hook");
                          });

  kw::RegisterResetHook([] {
    if (RealHttpDefault()) kw::http::SetTransport(std::make_shared<kw::http::CurlTransport>());
  });

  RegisterScenarioCommand(
      {"dl-http", "dl-http real|fixtures", 1, 1, {}},
      {"Chooses the transport of downloads: real sends them over the network with libcurl to the servers their URLs "
       "name, fixtures answers them from the default fixture folder again.",
       "one-of:real,fixtures", "tessel-host --http real does the same for every scenario it plays.", "dl-http real"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        if (args.Choice(0, {"real", "fixtures"}) == 0) {
          kw::http::SetTransport(std::make_shared<kw::http::CurlTransport>());
          ctx.Print("downloads go over the network");
        } else {
          kw::http::SetTransport(std::make_shared<kw::http::FixtureTransport>(kw::http::DefaultFixtureFolder()));
          ctx.Print("downloads answered from the default fixture folder");
        }
      });

  RegisterScenarioCommand(
      {"dl-fixtures", "dl-fixtures DIR", 1, 1, {}},
      {"Answers downloads from the fixture folder DIR (beside the scenario).", "any", "", "dl-fixtures data/http"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const auto folder = ctx.Resolve(args.Text(0));
        kw::http::SetTransport(std::make_shared<kw::http::FixtureTransport>(folder.string()));
        ctx.Print("downloads answered from the fixture folder " + args.Text(0));
      });

  RegisterScenarioCommand(
      {"dl-center", "dl-center NAME FOLDER", 2, 2, {}},
      {"A download center over the path-key FOLDER (GlobalSysTemp:demo), held as NAME.", "any any", "",
       "dl-center c GlobalSysTemp:demo"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        kw::ComPtr<IClassFactory> factory;
        const HRESULT hrFactory =
            ctx.Module().GetClassObject(CLSID_DownloadCenterTestHook, IClassFactory::iid, factory.put_void());
        if (FAILED(hrFactory) || !factory) {
          ctx.Print("DllGetClassObject(download center test hook) -> " + FormatHresult(hrFactory));
          return;
        }
        kw::ComPtr<IDownloadCenterTestHook> hook;
        Check(factory->CreateInstance(nullptr, IDownloadCenterTestHook::iid, hook.put_void()), "CreateInstance");
        CKwBSTR folder = WideArg(args, 1);
        const HRESULT hr = hook->Open(folder);
        ctx.Print("center " + args.Text(0) + " over " + args.Text(1) + " -> " + FormatHresult(hr));
        ctx.Objects().Set(args.Text(0), kw::ComPtr<IUnknown>(hook.get()), IDownloadCenterTestHook::iid);
        PrintNewLogs(ctx);
      });

  RegisterScenarioCommand(
      {"dl-close", "dl-close CENTER", 1, 1, {}},
      {"Destroys the center; its running download is cancelled without callbacks.", "any", "", "dl-close center"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        ctx.Print("Close -> " + FormatHresult(Center(ctx, args.Text(0))->Close()));
        PrintNewLogs(ctx);
      });

  RegisterScenarioCommand(
      {"dl-sink",
       "dl-sink NAME [--center C] [--then URL] [--retry]",
       1,
       1,
       {{"--center", true}, {"--then", true}, {"--retry", false}}},
      {"A sink that prints each outcome; --then asks center C for URL inside its first callback, --retry asks once "
       "more for a URL that failed, inside the failure callback.",
       "any --center=any --then=any", "", "dl-sink s1"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::string center = args.Option("--center").value_or("");
        const std::string then = args.Option("--then").value_or("");
        const bool retry = args.HasOption("--retry");
        if ((retry || !then.empty()) && center.empty()) throw ScenarioError("--then and --retry need --center");
        auto sink = kw::MakeObject<ScenarioSink>(&ctx, args.Text(0), center, then, retry);
        if (!sink) throw ScenarioError("no sink");
        ctx.Objects().Set(args.Text(0), kw::ComPtr<IUnknown>(static_cast<IFileDownloadSink*>(sink.get())),
                          IFileDownloadSink::iid);
        std::string text = "sink " + args.Text(0);
        if (!then.empty()) text += ", asks " + center + " for " + then + " inside its first callback";
        if (retry) text += ", retries a failed URL once through " + center;
        ctx.Print(text);
      });

  RegisterScenarioCommand(
      {"dl-expire", "dl-expire CENTER DAYS", 2, 2, {}},
      {"Sets the days after which the center's cached files expire.", "any number", "", "dl-expire center 1"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD days = args.Dword(1);
        ctx.Print("SetExpireDays(" + std::to_string(days) + ") -> " +
                  FormatHresult(Center(ctx, args.Text(0))->SetExpireDays(days)));
      });

  RegisterScenarioCommand(
      {"dl-download",
       "dl-download CENTER URL [SINK] [--force] [--image] [--context RECORD]",
       2,
       3,
       {{"--force", false}, {"--image", false}, {"--context", true}}},
      {"Queues a download.", "any any any --context=record", "", "dl-download c http://pics.example/a.png s --image"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto center = Center(ctx, args.Text(0));
        const Requester r = ReadRequester(ctx, args, 2);
        const BOOL force = args.HasOption("--force");
        const BOOL image = args.HasOption("--image");
        CKwBSTR url = WideArg(args, 1);
        BOOL result = FALSE;
        Check(center->DownloadFile(url, force, image, r.sink.get(), r.context.get(), &result), "DownloadFile");
        PrintNewLogs(ctx);
        ctx.Print("DownloadFile(" + args.Text(1) + ", force " + Bool(force) + ", image " + Bool(image) + ") -> " +
                  Bool(result));
      });

  RegisterScenarioCommand(
      {"dl-get",
       "dl-get CENTER URL [SINK] [--download] [--image] [--context RECORD]",
       2,
       3,
       {{"--download", false}, {"--image", false}, {"--context", true}}},
      {"Asks for the cached file, downloading it when asked.", "any any any --context=record", "",
       "dl-get center http://127.0.0.1/a.png s1 --image --context {strName:\"again\"}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto center = Center(ctx, args.Text(0));
        const Requester r = ReadRequester(ctx, args, 2);
        const BOOL download = args.HasOption("--download");
        const BOOL image = args.HasOption("--image");
        CKwBSTR url = WideArg(args, 1);
        CKwBSTR path;
        Check(center->GetFile(url, download, image, r.sink.get(), r.context.get(), path.put()), "GetFile");
        PrintNewLogs(ctx);
        ctx.Print("GetFile(" + args.Text(1) + ", download " + Bool(download) + ", image " + Bool(image) + ") -> " +
                  (path.IsEmpty() ? std::string("empty") : Utf8(path.View())));
      });

  RegisterScenarioCommand({"dl-queued", "dl-queued CENTER URL", 2, 2, {}},
                          {"Tells whether the URL is queued, and how many downloads wait.", "any any", "",
                           "dl-queued center http://127.0.0.1/c"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto center = Center(ctx, args.Text(0));
                            CKwBSTR url = WideArg(args, 1);
                            BOOL queued = FALSE;
                            DWORD waiting = 0;
                            Check(center->IsInDownloadQueue(url, &queued), "IsInDownloadQueue");
                            Check(center->GetWaitingCount(&waiting), "GetWaitingCount");
                            PrintNewLogs(ctx);
                            ctx.Print("IsInDownloadQueue(" + args.Text(1) + ") -> " + Bool(queued) +
                                      ", waiting count " + std::to_string(waiting));
                          });

  RegisterScenarioCommand(
      {"dl-cached", "dl-cached CENTER URL", 2, 2, {}},
      {"Prints the URL's cache path and what is there.", "any any", "", "dl-cached center http://127.0.0.1/a.png"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto center = Center(ctx, args.Text(0));
        CKwBSTR url = WideArg(args, 1);
        CKwBSTR path;
        Check(center->GetCacheFilePath(url, path.put()), "GetCacheFilePath");
        std::string bytes;
        std::string what = "no file";
        if (FS::IsFileExist(path) && kw::ReadFileBytes(path.View(), &bytes))
          what = "a file of " + std::to_string(bytes.size()) + " bytes";
        ctx.Print(Utf8(path.View()) + ": " + what);
      });

  RegisterScenarioCommand(
      {"dl-occupy", "dl-occupy CENTER URL", 2, 2, {}},
      {"Puts a folder at the URL's cache path, so that saving there fails.", "any any", "",
       "dl-occupy center http://127.0.0.1/f.txt"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto center = Center(ctx, args.Text(0));
        CKwBSTR url = WideArg(args, 1);
        CKwBSTR path;
        Check(center->GetCacheFilePath(url, path.put()), "GetCacheFilePath");
        const std::u16string inside = std::u16string(path.View()) + u"\\occupied";
        if (!kw::WriteFileBytes(inside, "x"))
          throw ScenarioError("cannot make the folder " + Utf8(path.View()) + " (under " + kw::FileRoot() + ")");
        ctx.Print(Utf8(path.View()) + ": now a folder");
      });

  RegisterScenarioCommand(
      {"dl-clean", "dl-clean CENTER DAYS", 2, 2, {}},
      {"Deletes the expired cached files and prints how many.", "any number", "", "dl-clean center 1"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD days = args.Dword(1);
        LONG deleted = 0;
        Check(Center(ctx, args.Text(0))->CleanExpiredFiles(days, &deleted), "CleanExpiredFiles");
        PrintNewLogs(ctx);
        ctx.Print("CleanExpiredFiles(" + std::to_string(days) + ") -> " + std::to_string(deleted) + " deleted");
      });

  RegisterScenarioCommand({"dl-run", "dl-run", 0, 0, {}},
                          {"Runs the loop until quiet: download ends are delivered from it.", "", "", "dl-run"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            const size_t calls = kw::Scheduler::RunUntilQuiet();
                            PrintNewLogs(ctx);
                            ctx.Print("loop: " + std::to_string(calls) + (calls == 1 ? " call" : " calls"));
                          });
  return true;
}();

}  // namespace

void SetRealHttpDefault(bool real) { RealHttpDefault() = real; }

}  // namespace host
