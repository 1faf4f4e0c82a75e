// Scenario commands for the campus groups: the campus info service's record and page, its event
// listeners, the campus server push, the task downloader's waiting tasks and their completion, a
// new client session of the per-account stores, and the values the report store keeps.
#include <string>
#include <vector>

#include "Include/ICampusGroupDynInfoCtrl.h"
#include "Include/ICampusGroupInfoMgr.h"
#include "Scenario.h"
#include "ScenarioElements.h"
#include "ServerPush.h"
#include "kw/basalt/Contact.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/DataReport.h"
#include "kw/services/DataReportValues.h"
#include "kw/services/HttpP2PDownloader.h"
#include "kw/services/UserStores.h"
#include "kw/chatframe/ChatFrameExtTab.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

// Command output is joined from std::string pieces, so UTF-16 paths, URLs and item names pass
// through here before they go into a line.
std::string U8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// The commands here ask Service again each time and keep no service pointer from one command to
// the next.
kw::ComPtr<ICampusGroupInfoMgr> InfoMgr() { return Service<ICampusGroupInfoMgr>(); }

// Journals each page announcement: "campus.update NAME OnCampusGroupDynInfoIEUpdate(GROUP, RECORD)".
class CampusListener : public kw::HostObject<ICampusGroupInfoEvt> {
 public:
  // The name goes in front of the journal text, which is how a scenario with several listeners
  // tells whose line it reads.
  explicit CampusListener(std::string name) : m_name(std::move(name)) {}
  // The record is dumped to text during the call and not kept, so the listener holds no reference
  // to it afterwards. The answer is S_OK whatever arrives. For a listener named "tab" and group
  // 5002 the journal text starts "tab OnCampusGroupDynInfoIEUpdate(5002, ".
  HRESULT OnCampusGroupDynInfoIEUpdate(DWORD groupId, IKwData* info) override {
    kw::JournalAppend("campus.update", m_name + " OnCampusGroupDynInfoIEUpdate(" + std::to_string(groupId) + ", " +
                                           kw::DumpKwData(info) + ")");
    return S_OK;
  }

 private:
  std::string m_name;
};

// Joins the arguments from index from onwards, each followed by a space, and parses the joined
// text in one go into bytes. How the digits are split over arguments is therefore up to the
// scenario's writer: "000186A2 01" is two arguments but five bytes. Text that doesn't parse ends
// the command with an error that quotes it, before the caller has sent anything. The return value
// is the joined text, trailing space included.
std::string HexArgs(const ScenarioArgs& args, size_t from, std::vector<BYTE>* bytes) {
  std::string hex;
  for (size_t i = from; i < args.Count(); ++i) hex += args.Text(i) + " ";
  if (!ParseHexBytes(hex, bytes)) throw ScenarioError("bad bytes (pairs of hexadecimal digits): " + hex);
  return hex;
}

// The bool exists for its initializer: the lambda runs during static initialization and registers
// the commands, so no other code has to call into this file. It follows that the Register
// functions must already work at that stage. In each registration the first braces give the name,
// the usage, the least and greatest number of positional arguments, and the options, where true
// marks an option that takes a value and false a bare switch. The handlers capture nothing and get
// their state through ctx and args.
const bool registered = [] {
  RegisterScenarioInterface("ICampusGroupInfoMgr", ICampusGroupInfoMgr::iid);

  RegisterScenarioCommand(
      {"campus-listener", "campus-listener NAME", 1, 1, {}},
      {"Registers a campus info listener NAME that journals each page announcement.", "any", "", "campus-listener tab"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // This reference ends with the command, so whatever keeps the listener alive for later
        // announcements is on the host core's side. Running the command twice with one NAME makes
        // two separate listener objects.
        auto listener = kw::MakeObject<CampusListener>(args.Text(0));
        kw::GetHostCore()->RegisterSink(ICampusGroupInfoEvt::iid, GUID_NULL, nullptr, listener.get());
        ctx.Print("campus listener " + args.Text(0) + " registered");
      });

  RegisterScenarioCommand(
      {"campus-info", "campus-info GROUP [--force]", 1, 1, {{"--force", false}}},
      {"Asks the campus info service for a group's campus record and prints it.", "number",
       "--force asks the server even when the record was fetched in this session.", "campus-info 5002"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD uin = args.Dword(0);
        const BOOL force = args.HasOption("--force");
        kw::ComPtr<IKwData> info;
        const HRESULT hr = InfoMgr()->GetCampusInfo(uin, info.put(), force);
        // The test is on the record pointer and not on hr, so a call that succeeds without handing
        // out a record prints "no record" next to its result and nothing null is dumped. With
        // group 5002 and no option the line starts "GetCampusInfo(5002, FALSE) -> ".
        ctx.Print("GetCampusInfo(" + std::to_string(uin) + (force ? ", TRUE" : ", FALSE") + ") -> " +
                  FormatHresult(hr) + " " + (info ? kw::DumpKwData(info.get()) : std::string("no record")));
      });

  RegisterScenarioCommand({"campus-page", "campus-page GROUP [--force]", 1, 1, {{"--force", false}}},
                          {"Asks the campus info service for a group's dynamic-information page and prints its path.",
                           "number", "--force downloads the page again.", "campus-page 5002"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const DWORD uin = args.Dword(0);
                            const BOOL force = args.HasOption("--force");
                            CKwBSTR path;
                            const HRESULT hr = InfoMgr()->GetDynInfoIE(uin, path.put(), force);
                            // The path is printed whatever hr says, so the result and the path
                            // have to be read together.
                            ctx.Print("GetDynInfoIE(" + std::to_string(uin) + (force ? ", TRUE" : ", FALSE") + ") -> " +
                                      FormatHresult(hr) + " path \"" + U8(path.View()) + "\"");
                          });

  RegisterScenarioCommand({"campus-push", "campus-push HEX...", 1, 64, {}},
                          {"Hands the bytes to every system-data receiver as a campus push (type 0x2D).", "hex...", "",
                           "campus-push 000186A2 01 00000001 00000002 00000003 01 00002711 0006 0008 00000000"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            std::vector<BYTE> bytes;
                            // The limit of 64 counts arguments, not bytes. The example in the help
                            // has ten arguments that make 4+1+4+4+4+1+4+2+2+4 = 30 bytes, so the
                            // line below reads "push 0x002D, 30 bytes".
                            HexArgs(args, 0, &bytes);
                            kw::ComPtr<IKwBuffer> packet;
                            // One buffer is made and handed to the delivery as a whole; if it
                            // can't be made, the command stops before it prints or delivers
                            // anything.
                            if (!Util::Data::CreateKwBuffer(packet.put())) throw ScenarioError("no buffer");
                            packet->SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
                            // The type appears twice, as text here and as the number in the
                            // delivery call, so a change to one needs the same change to the
                            // other. The line comes first so that the indented receiver lines
                            // stand below it.
                            ctx.Print("push 0x002D, " + std::to_string(bytes.size()) + " bytes");
                            // The callback adds one line for each delivery it is told of. It holds
                            // ctx by reference, so it must not be called once this command has
                            // returned.
                            DeliverServerPush(0x2D, nullptr, packet.get(), [&](const PushDelivery& d) {
                              ctx.Print("  receiver " + std::to_string(d.receiver) + " -> " + FormatHresult(d.result));
                            });
                          });

  RegisterScenarioCommand({"campus-dyninfo", "campus-dyninfo GROUP PARENT-PATH", 2, 2, {}},
                          {"Makes a campus group's dynamic-information element under the element at PARENT-PATH.",
                           "number any", "", "campus-dyninfo 5002 sidebar"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const DWORD uin = args.Dword(0);
                            auto parent = ResolveElementPath(ctx, args.Text(1));
                            const kw::ComPtr<IKwCore> core = Core();
                            kw::ComPtr<ICampusGroupDynInfoCtrl> element;
                            // The interface id serves as the class id as well. A success without
                            // an object is treated like a failure, which is what lets the lines
                            // below use the element without another test.
                            HRESULT hr = core->CreateObject(ICampusGroupDynInfoCtrl::iid, ICampusGroupDynInfoCtrl::iid,
                                                            element.put_void());
                            if (FAILED(hr) || !element)
                              throw ScenarioError("no dynamic-information element: " + FormatHresult(hr));
                            // The group is set before Create, so the element already has its
                            // number while it is being built under the parent.
                            element->SetGroupUin(uin);
                            // A failed Create doesn't stop the scenario: its result is printed,
                            // and a test can expect the failure.
                            hr = element->Create(parent.get(), 0);
                            ctx.Print("dynamic-information element of " + std::to_string(uin) + " under " +
                                      args.Text(1) + ": Create -> " + FormatHresult(hr));
                          });

  // The chat window's side bar asking its tab extensions (the components' side-bar tab sinks).
  RegisterScenarioCommand({"sidebar-tabs", "sidebar-tabs GROUP PARENT-PATH", 2, 2, {}},
                          {"Asks the components' side-bar tab extensions for a group window's tab and its content.",
                           "number any", "", "sidebar-tabs 5002 sidebar"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const DWORD uin = args.Dword(0);
                            auto parent = ResolveElementPath(ctx, args.Text(1));
                            const auto sinks = kw::GetComponentSinks(IID_IAppChatFrameExtTab);
                            if (sinks.empty()) throw ScenarioError("no component gave a side-bar tab sink");
                            // Only an empty list is an error. A sink that doesn't answer to
                            // IVuElementExt is passed over without a line of its own.
                            for (const auto& unknown : sinks) {
                              auto sink = unknown.query<IVuElementExt>();
                              if (!sink) continue;
                              // Each sink gets a new context, so nothing one sink writes there
                              // reaches the next. GetProperties and GetControl of the same sink
                              // share it, so what the first call stores is still there for the
                              // second.
                              kw::ComPtr<IKwData> context;
                              Util::Data::CreateKwData(context.put());
                              context->SetDWord(u"dwUin", uin);
                              kw::ComPtr<IKwData> props;
                              HRESULT hr = sink->GetProperties(GUID_NULL, nullptr, context.get(), props.put());
                              ctx.Print("GetProperties -> " + FormatHresult(hr) +
                                        (props ? " " + kw::DumpKwData(props.get()) : std::string()));
                              // A sink that refuses its properties is not asked for a control.
                              // Missing properties alone don't stop it: with a success code and no
                              // props the control is still requested.
                              if (FAILED(hr)) continue;
                              kw::ComPtr<IVuElement> control;
                              hr = sink->GetControl(GUID_NULL, 0, context.get(), parent.get(), control.put());
                              kw::ComPtr<IKwData> data;
                              // The control pointer decides, not hr, because a sink may report
                              // success and hand out no control. With no control or no item data
                              // the line below ends after the result.
                              if (control) control->GetItemData(data.put());
                              ctx.Print("GetControl -> " + FormatHresult(hr) +
                                        (data ? " user data " + kw::DumpKwData(data.get()) : std::string()));
                            }
                          });

  RegisterScenarioCommand({"web-link", "web-link PATH URL [--frame]", 2, 2, {{"--frame", false}}},
                          {"Clicks a link to URL in the page of the web element at PATH (BeforeNavigate2).", "any any",
                           "--frame: the link is in a frame of the page (another browser).",
                           "web-link sidebar/AIOCampusDynInfo/CampusDynInfoIE https://campus.tessel.invalid/a"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto web = ResolveElementPath(ctx, args.Text(0));
                            const bool frame = args.HasOption("--frame");
                            const auto click = kw::vu::ClickWebLink(web.get(), args.WideText(1), frame);
                            // The sinks field carries two meanings: a negative number says the
                            // element is no web element and becomes an error, while 0 or more is
                            // the number of browser sinks. Zero sinks is thus a normal outcome and
                            // prints "0 browser sink(s)".
                            if (click.sinks < 0) throw ScenarioError(args.Text(0) + " is no web element");
                            ctx.Print("link clicked" + std::string(frame ? " in a frame" : "") + ": " +
                                      std::to_string(click.sinks) + " browser sink(s), " +
                                      (click.cancelled ? "cancelled" : "goes on"));
                          });

  RegisterScenarioCommand(
      {"p2p-tasks", "p2p-tasks", 0, 0, {}},
      {"Prints the task downloader's waiting tasks with their request items (a Key item as ***).", "", "", "p2p-tasks"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        const auto tasks = kw::P2PTasks();
        if (tasks.empty()) ctx.Print("no task waits");
        for (const auto& t : tasks) {
          std::string items;
          // Values go through P2PItemShown with their names, so an item that must stay hidden is
          // masked before it gets into the output. The separator is put before each item but the
          // first: two items give "{a=1, b=2}" and none give "{}".
          for (const auto& [name, value] : t.items)
            items += (items.empty() ? "" : ", ") + U8(name) + "=" + U8(kw::P2PItemShown(name, value));
          // The word tells whether p2p-complete can take the task, since that command completes
          // started tasks and not ones that are merely made.
          ctx.Print("task " + std::to_string(t.id) + (t.started ? " started " : " made ") + U8(t.url) + " -> " +
                    U8(t.file) + " {" + items + "}");
        }
      });

  RegisterScenarioCommand(
      {"p2p-complete", "p2p-complete ID|oldest RESULT [BODY] [--servertime N]", 2, 3, {{"--servertime", true}}},
      {"Completes a started download task: result 0 writes BODY into its file, other results hand no file.",
       "any number any --servertime=number", "--servertime sets the task's response item \"Servertime\".",
       "p2p-complete oldest 0 \"<html>v1</html>\" --servertime 1699990000"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Id 0 stands for "oldest" in the call below. Typed ids are therefore limited to 1 up to
        // UINT32_MAX, so that a typed 0 can't silently pick the oldest task.
        const DWORD id = args.Text(0) == "oldest" ? 0 : static_cast<DWORD>(args.Integer(0, 1, UINT32_MAX));
        const DWORD result = args.Dword(1);
        // A missing BODY and an empty one are the same from here on: both complete the task with
        // an empty string.
        const std::string body = args.Has(2) ? args.Text(2) : std::string();
        std::vector<std::pair<std::u16string, DWORD>> response;
        // Without the option the response stays empty and the task answers with no items at all,
        // which differs from a "Servertime" of 0. The number is read as decimal, so 1699990000 is
        // passed on unchanged.
        if (auto time = args.Option("--servertime"))
          response.emplace_back(u"Servertime", static_cast<DWORD>(std::stoul(*time)));
        // False means no started task matched, and the error repeats the argument as typed, so
        // "oldest" shows up as a word and not as 0.
        if (!kw::CompleteP2PTask(id, result, body, response))
          throw ScenarioError("no started task " + args.Text(0) + " waits");
        ctx.Print("task " + args.Text(0) + " completed with result " + std::to_string(result));
      });

  RegisterScenarioCommand(
      {"store-new-session", "store-new-session", 0, 0, {}},
      {"Starts a new client session of the account's stores: the \"@\" keys are dropped.", "", "", "store-new-session"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        // The command takes no uin: it works on the account that is signed in, as it stands when
        // the command runs.
        const DWORD uin = Util::Contact::GetSelfUin();
        kw::StartNewStoreSession(uin);
        ctx.Print("stores of account " + std::to_string(uin) + ": new session");
      });

  RegisterScenarioCommand(
      {"report-values", "report-values REPORT-ID", 1, 1, {}},
      {"Prints the values the report store keeps for a report id and has the codec sinks code them.", "number", "",
       "report-values 536899588"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD id = args.Dword(0);
        kw::ComPtr<IKwData> record;
        kw::GetDataReportValues(id, record.put());
        // Printed before the codec sinks get the same record, so this line shows the values as the
        // store gave them even if a sink changes the record.
        ctx.Print("report store " + std::to_string(id) + ": " + kw::DumpKwData(record.get()));
        // The count returned is what tells a report no sink coded, printed as 0, from one that was
        // coded.
        const size_t n = kw::CodeDataReport(id, record.get());
        ctx.Print("coded by " + std::to_string(n) + " codec sink(s)");
      });
  return true;
}();

}  // namespace
}  // namespace host
