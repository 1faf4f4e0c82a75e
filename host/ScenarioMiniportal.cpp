// Scenario commands for the group home page: the home-page service is reached as the side bar
// reaches it, as the platform service IGroupMiniportalMgr (core-map-service IGroupMiniportalMgr
// CGroupMiniportalMgr, then core-service NAME IGroupMiniportalMgr), or made straight from the
// module's factory.
//
//   user-stores                      the per-account stores of the world's account become services
//   miniportal-listener              a refresh listener that journals every OnRefreshWebEvt
//   miniportal-update MGR            UpdateWebFile (the check ends when the loop runs)
//   miniportal-run                   runs the loop until quiet (download ends arrive from it)
//   miniportal-page MGR UIN WEB [--other]
//                                    RefreshMiniportalPage with the element at path WEB (with --other
//                                    RefreshMiniportalPageOPIE)
//   miniportal-memo MGR UIN WEB      RefreshMiniportalMemo
//   miniportal-status MGR UIN STATUS TIME [--update]
//                                    SetMiniportalStatus (with --update UpdateMiniportalStatus)
//   miniportal-size MGR UIN FIRST SECOND TIME
//                                    SetMiniportalSize
//   miniportal-settings MGR UIN      GetMiniportalStatus and GetMiniportalSize
//   miniportal-files                 the stored hash, the downloaded package and the page folder
//   fs-exists PATH                   whether a keyed path names a file, a folder or nothing
//
// Each command prints the home page's log lines it caused, as "log LEVEL TAG: TEXT" (the page
// URL's length as <n>: it depends on where the private root lies).
#include <string>

#include "HostModule.h"
#include "Include/IGroupMiniportalEvt.h"
#include "Include/IGroupMiniportalMgr.h"
#include "Scenario.h"
#include "ScenarioLogs.h"
#include "ScenarioElements.h"
#include "kw/basalt/Contact.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/services/UserStores.h"
#include "kw/vu/VuIE.h"

namespace host {
namespace {

// Short form for the many wide strings below that go into the UTF-8 transcript.
std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// One cursor serves all commands of this file, so a line printed by one of them is not printed
// again by the next. Being local to the function, it is built on first use and does not depend on
// the order in which static objects are set up.
LogCursor& Logs() {
  static LogCursor cursor;
  return cursor;
}

// The filter sits behind the cursor: lines with other tags are passed over here, but the cursor
// has moved beyond them and a later call will not see them either.
void PrintNewLogs(ScenarioContext& ctx) {
  Logs().PrintNew(ctx, [&](const kw::LogEntry& e) {
    // Lines tagged Assert are let through whatever code raised them, so a failed check during a
    // home-page call shows up in the transcript beside the home page's own lines.
    if (e.tag != u"GroupMiniport" && e.tag != u"Assert") return;
    std::string text = Utf8(e.text.View());
    // The page's length depends on where the private root lies.
    if (text.rfind("URL length: ", 0) == 0) text = "URL length: <n>";
    ctx.Print("log " + std::to_string(e.level) + " " + Utf8(e.tag.View()) + ": " + text);
  });
}

// Skips the log lines written before a command of ours first runs (other commands print theirs).
void SkipOldLogs() { Logs().Skip(); }

// Stands in for a window that waits for the home page to refresh. It keeps no state; what it hears
// goes to the journal only.
class RefreshListener : public kw::HostObject<IGroupMiniportalEvt> {
 public:
  HRESULT OnRefreshWebEvt(DWORD groupUin, DWORD type, IKwData* data) override {
    // An event without data is written as "null", so that it can be told from one that carries an
    // empty record.
    kw::JournalAppend("miniportal.refresh", "OnRefreshWebEvt(" + std::to_string(groupUin) + ", " +
                                                std::to_string(type) + ", " +
                                                (data ? kw::DumpKwData(data) : std::string("null")) + ")");
    return S_OK;
  }
};

kw::ComPtr<IGroupMiniportalMgr> Manager(ScenarioContext& ctx, const std::string& name) {
  return ctx.Objects().Get<IGroupMiniportalMgr>(name);
}

// Reads one string from the Tessel node of the current account's storage. The answer is always
// printable: "no storage", "no node" and "none" name the step that failed, while a found value
// comes in quotes. A stored empty string therefore prints as \"\" and is not mistaken for a
// missing one.
std::string Stored(const std::u16string& key) {
  kw::ComPtr<IKwUserStorage> storage;
  if (FAILED(kw::CreateUserStorageService(Util::Contact::GetSelfUin(), IKwUserStorage::iid, storage.put_void())))
    return "no storage";
  kw::ComPtr<IKwStorageNode> node;
  // A success code with a null node counts as no node, because the next step calls through the
  // pointer.
  if (FAILED(storage->OpenNode(u"Tessel", 0, 1, node.put())) || !node) return "no node";
  CKwBSTR value;
  if (FAILED(node->GetStr(key.c_str(), value.put()))) return "none";
  return "\"" + Utf8(value.View()) + "\"";
}

// Lists a folder depth first, in the order the enumerator yields the names. Each level adds two
// spaces: called with an indent of two, a folder img holding a.png prints as "  img\\" and then "
// a.png". A folder that cannot be enumerated adds no lines and stops nothing.
void ListFolder(ScenarioContext& ctx, const std::u16string& folder, const std::string& indent) {
  kw::ComPtr<IKwFileEnum> entries;
  if (!FS::EnumDirectory(folder.c_str(), entries.put()) || !entries) return;
  BSTR name = nullptr;
  BOOL isFolder = FALSE;
  // The test is for S_OK exactly, since S_FALSE is also a success code and a looser test would go
  // on past the end.
  while (entries->Next(&name, &isFolder) == S_OK) {
    // The name is copied before its BSTR is freed, because both the printed line and the recursion
    // below still need it.
    const std::u16string child(kw::BstrView(name));
    SysFreeString(name);
    // Cleared so that the next call starts from a null pointer and not from the string just freed.
    name = nullptr;
    ctx.Print(indent + Utf8(child) + (isFolder ? "\\" : ""));
    // The enumerator of this level stays open while the subfolder is listed, so the nesting depth
    // is also the number of enumerators open at once.
    if (isFolder) ListFolder(ctx, folder + u"\\" + child, indent + "  ");
  }
}

// Everything below is registered while static objects are set up. The command bodies run much
// later, when a scenario calls them, so they may use services that do not exist yet at this point.
const bool kRegistered = [] {
  RegisterScenarioInterface("IGroupMiniportalMgr", IGroupMiniportalMgr::iid);

  RegisterScenarioCommand(
      {"user-stores", "user-stores", 0, 0, {}},
      {"The per-account stores of the world's account become the platform's services.", "", "", "user-stores"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        const DWORD self = Util::Contact::GetSelfUin();
        // Account 0 means that nobody is signed in, and the command stops before any store is
        // mapped under that number.
        if (self == 0) throw ScenarioError("no account: load a world first");
        kw::MapUserStoreServices(self);
        ctx.Print("stores of account " + std::to_string(self) + " mapped");
      });

  RegisterScenarioCommand(
      {"miniportal-listener", "miniportal-listener", 0, 0, {}},
      {"Registers a refresh listener that journals every OnRefreshWebEvt it hears.", "", "", "miniportal-listener"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        // Each call makes a new listener. A scenario that runs the command twice registers two
        // objects, and a refresh that reaches both is journaled twice.
        auto listener = kw::MakeObject<RefreshListener>();
        // The cast picks the event interface's part of the object, which is the pointer that
        // belongs with the interface id passed beside it.
        const HRESULT hr = Core()->RegisterSink(IGroupMiniportalEvt::iid, GUID_NULL, nullptr,
                                                static_cast<IGroupMiniportalEvt*>(listener.get()));
        ctx.Print("refresh listener -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand(
      {"miniportal-update", "miniportal-update MGR", 1, 1, {}},
      {"Starts a package check (UpdateWebFile); it ends when the loop runs.", "any", "", "miniportal-update mgr"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto mgr = Manager(ctx, args.Text(0));
        // Comes after the manager is looked up and right before the call, so that the printed
        // lines are those of UpdateWebFile. The commands below keep the same order: look up, skip,
        // call, print the log, print the result.
        SkipOldLogs();
        const HRESULT hr = mgr->UpdateWebFile();
        // Printed before the result line, so the transcript shows the log in the order things
        // happened: first what the call wrote, then what it returned.
        PrintNewLogs(ctx);
        ctx.Print("UpdateWebFile -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"miniportal-run", "miniportal-run", 0, 0, {}},
                          {"Runs the loop until quiet (a check's end arrives from it).", "", "", "miniportal-run"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            // Lines written between the end of the previous command and this point
                            // are passed over; only what the loop's own work writes is shown.
                            SkipOldLogs();
                            // Callbacks run inside this call, so a listener registered earlier has
                            // journaled its events by the time the log lines are printed.
                            kw::Scheduler::RunUntilQuiet();
                            PrintNewLogs(ctx);
                          });

  RegisterScenarioCommand(
      {"miniportal-page", "miniportal-page MGR UIN WEB [--other]", 3, 3, {{"--other", false}}},
      {"Loads the group's home page into the web element at path WEB (--other: the other browser type, OtherWeb).",
       "any number any", "", "miniportal-page mgr 5001 web"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto mgr = Manager(ctx, args.Text(0));
        const DWORD uin = args.Dword(1);
        auto element = ResolveElementPath(ctx, args.Text(2));
        SkipOldLogs();
        // Only a starting value: each branch below either assigns the result of its call or leaves
        // by throwing.
        HRESULT hr = E_FAIL;
        // The two entry points take different things. This one gets the element as it is, with no
        // check of its kind here, while the other needs its web browser interface.
        if (args.HasOption("--other")) {
          hr = mgr->RefreshMiniportalPageOPIE(uin, element.get());
        } else {
          // The query gives null for an element without the interface, which turns a wrong path in
          // the scenario into a readable error instead of a call through null.
          kw::ComPtr<IVuWebBrowser> web = element.query<IVuWebBrowser>();
          if (!web) throw ScenarioError("element '" + args.Text(2) + "' is not a web element");
          hr = mgr->RefreshMiniportalPage(uin, web.get());
        }
        PrintNewLogs(ctx);
        // The name of the method that really ran is printed, so transcripts of the two variants
        // can be told apart.
        ctx.Print(std::string(args.HasOption("--other") ? "RefreshMiniportalPageOPIE" : "RefreshMiniportalPage") +
                  " -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"miniportal-memo", "miniportal-memo MGR UIN WEB", 3, 3, {}},
                          {"Puts the group's memo into the page of the element at WEB.", "any number any", "",
                           "miniportal-memo mgr 5001 web"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto mgr = Manager(ctx, args.Text(0));
                            // The element pointer is a temporary that ends with this statement;
                            // the interface pointer obtained from it holds its own reference and
                            // keeps the element alive for the call.
                            kw::ComPtr<IVuWebBrowser> web =
                                ResolveElementPath(ctx, args.Text(2)).query<IVuWebBrowser>();
                            if (!web) throw ScenarioError("element '" + args.Text(2) + "' is not a web element");
                            // Placed after the element is resolved, so lines logged while the path
                            // was walked are not counted as the memo's.
                            SkipOldLogs();
                            const HRESULT hr = mgr->RefreshMiniportalMemo(args.Dword(1), web.get());
                            PrintNewLogs(ctx);
                            ctx.Print("RefreshMiniportalMemo -> " + FormatHresult(hr));
                          });

  RegisterScenarioCommand(
      {"miniportal-status", "miniportal-status MGR UIN STATUS TIME [--update]", 4, 4, {{"--update", false}}},
      {"Stores the group's home-page status (SetMiniportalStatus; with --update, UpdateMiniportalStatus).",
       "any number number number", "", "miniportal-status mgr 5001 1 0"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto mgr = Manager(ctx, args.Text(0));
        const DWORD uin = args.Dword(1);
        // The bounds are those of a 32-bit int, so the cast cannot change the value, and negative
        // statuses can be given too.
        const int status = static_cast<int>(args.Integer(2, INT32_MIN, INT32_MAX));
        const DWORD time = args.Dword(3);
        const bool update = args.HasOption("--update");
        SkipOldLogs();
        // Both methods take the same three values, so a scenario can compare them by adding or
        // leaving out the option alone.
        const HRESULT hr =
            update ? mgr->UpdateMiniportalStatus(uin, status, time) : mgr->SetMiniportalStatus(uin, status, time);
        PrintNewLogs(ctx);
        ctx.Print(std::string(update ? "UpdateMiniportalStatus" : "SetMiniportalStatus") + " -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"miniportal-size", "miniportal-size MGR UIN FIRST SECOND TIME", 5, 5, {}},
                          {"Stores the group's home-page size (SetMiniportalSize).", "any number number number number",
                           "", "miniportal-size mgr 5001 180 -1 1700000001"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto mgr = Manager(ctx, args.Text(0));
                            SkipOldLogs();
                            // The two sizes are signed and the time is not: the help's example
                            // stores 180 and -1 with the time 1700000001. The -1 passes the lower
                            // bound and reaches the manager unchanged.
                            const HRESULT hr = mgr->SetMiniportalSize(
                                args.Dword(1), static_cast<int>(args.Integer(2, INT32_MIN, INT32_MAX)),
                                static_cast<int>(args.Integer(3, INT32_MIN, INT32_MAX)), args.Dword(4));
                            PrintNewLogs(ctx);
                            ctx.Print("SetMiniportalSize -> " + FormatHresult(hr));
                          });

  RegisterScenarioCommand(
      {"miniportal-settings", "miniportal-settings MGR UIN", 2, 2, {}},
      {"Prints the group's stored status and size with their times.", "any number", "", "miniportal-settings mgr 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto mgr = Manager(ctx, args.Text(0));
        const DWORD uin = args.Dword(1);
        // All outputs start at 0, so a getter that fails without writing them prints zeros next to
        // its error code and not leftover memory.
        int status = 0, first = 0, second = 0;
        DWORD time = 0, sizeTime = 0;
        SkipOldLogs();
        const HRESULT hrStatus = mgr->GetMiniportalStatus(uin, &status, &time);
        // Runs even if the status could not be read. The log is printed after both getters, so the
        // lines of both come ahead of the two result lines.
        const HRESULT hrSize = mgr->GetMiniportalSize(uin, &first, &second, &sizeTime);
        PrintNewLogs(ctx);
        // Status and size each carry their own time and their own result, so one can fail or be
        // older than the other.
        ctx.Print("status " + std::to_string(status) + " at " + std::to_string(time) + " -> " +
                  FormatHresult(hrStatus));
        ctx.Print("size " + std::to_string(first) + ", " + std::to_string(second) + " at " + std::to_string(sizeTime) +
                  " -> " + FormatHresult(hrSize));
      });

  RegisterScenarioCommand(
      {"miniportal-files", "miniportal-files", 0, 0, {}},
      {"Prints the stored package hash, the downloaded package and the page folder.", "", "", "miniportal-files"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        // The locale id as text ties the three places together. If it reads 1033, the command
        // looks at the key RegGMHash_1033, the package GlobalSysMisc:\GMF\1033.dat and the folder
        // GlobalSysTemp:\gm\1033.
        const std::u16string lang = Util::Convert::DWordToStr(NLS::GetLCID()).str();
        // Taken from the current account's storage, while the package and folder below lie under
        // global paths that do not name an account.
        ctx.Print("stored hash: " + Stored(u"RegGMHash_" + lang));
        const std::u16string package = u"GlobalSysMisc:\\GMF\\" + lang + u".dat";
        // The package's hash is computed from the file as it is now, not read from storage, so
        // this line and the stored hash can differ.
        if (FS::IsFileExist(package.c_str()))
          ctx.Print("package: " + Utf8(package) + " hash " +
                    Utf8(Util::Encode::Encode16(Util::FS::GetFileHash(package.c_str())).View()));
        else ctx.Print("package: none");
        const std::u16string folder = u"GlobalSysTemp:\\gm\\" + lang;
        tagKwFileStatus status;
        // A missing folder is an ordinary answer here, printed as "none", and not an error that
        // ends the scenario.
        if (!FS::GetStatus(folder.c_str(), status)) {
          ctx.Print("page folder: none");
          return;
        }
        ctx.Print("page folder: " + Utf8(folder));
        ListFolder(ctx, folder, "  ");
      });

  RegisterScenarioCommand(
      {"fs-exists", "fs-exists PATH", 1, 1, {}},
      {"Prints whether a keyed path names a file, a folder or nothing.", "any", "",
       "fs-exists \"UserSysMisc:CampusInfo\\\\IE\\\\DynInfo5002.html\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::u16string path = args.WideText(0);
        tagKwFileStatus status;
        // Whether the path exists is kept apart from what it is, because the status has a meaning
        // only when the call succeeded.
        const bool there = FS::GetStatus(path.c_str(), status);
        // Existence is tested first for that reason. The path is echoed as the scenario wrote it,
        // key included, so the transcript does not depend on where the key leads on this machine.
        ctx.Print(args.Text(0) + ": " + (!there ? "nothing" : status.bDirectory ? "a folder" : "a file"));
      });
  return true;
}();

}  // namespace
}  // namespace host
