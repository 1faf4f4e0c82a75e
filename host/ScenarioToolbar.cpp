// Scenario commands for the group tool bar and for client-server commands: building a group's tool
// bar into a tool bar element the scenario holds, its order, a button's new icon, the tool bar
// configuration's lists and server requests, the command processor's waiting requests and their
// answers (replies or time-outs), the own account's online status and the per-account stores.
//
// The module's services are reached as its callers reach them: through the core, by the service
// ids the manifest maps (core-map-service).
#include <string>
#include <vector>

#include "Include/IGToolbarActionMgr.h"
#include "Include/IGToolbarIconEvt.h"
#include "Include/IGToolbarInfoMgr.h"
#include "Include/IGToolbarMgr.h"
#include "Scenario.h"
#include "ScenarioElements.h"
#include "ServerPush.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/CSProcessor.h"
#include "kw/services/UserStores.h"
#include "kw/chatframe/ChatFrameExtTab.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

// Formats names as ["Album", "Files"], and an empty list as []. The quotes are part of what is
// appended, so even an empty name makes the text non-empty and the comma before the next name is
// not lost.
std::string Join(const std::vector<std::u16string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + ("\"" + Util::Convert::WSToUtf8(n) + "\"");
  return "[" + out + "]";
}

// Prints the same tool bar twice; the flag passed to SortedItemNames selects the normal order
// (false) or the priority order (true).
void PrintOrder(ScenarioContext& ctx, IUnknown* toolbar) {
  ctx.Print("order: " + Join(kw::vu::SortedItemNames(toolbar, false)));
  ctx.Print("priority order: " + Join(kw::vu::SortedItemNames(toolbar, true)));
}

// The word oldest becomes 0, the value that stands for the oldest waiting request in the calls
// below. Numbers are therefore taken from 1 up, so a typed 0 cannot be mistaken for it.
DWORD Seq(const ScenarioArgs& args, size_t i) {
  return args.Text(i) == "oldest" ? 0 : static_cast<DWORD>(args.Integer(i, 1, UINT32_MAX));
}

// Prints each icon update the configuration announces.
class ScenarioIconListener : public kw::HostObject<IGToolbarIconEvt> {
 public:
  // Keeps a plain pointer. The listener is registered with the core and is called after the
  // command that made it has returned, so the context has to outlive the registration.
  explicit ScenarioIconListener(ScenarioContext* ctx) : ctx_(ctx) {}
  HRESULT OnButtonIconUpdated(WORD buttonId) override {
    ctx_->Print("OnButtonIconUpdated(" + std::to_string(buttonId) + ")");
    return S_OK;
  }

 private:
  ScenarioContext* ctx_;
};

// Prints each call an extension of the tool bar's action point gets; says the tab is enabled and
// makes its content when told to.
class ScenarioActionExt : public kw::HostObject<IGToolbarActionEvt> {
 public:
  ScenarioActionExt(ScenarioContext* ctx, std::string name, bool enabled)
      : ctx_(ctx), name_(std::move(name)), enabled_(enabled) {}
  // Prints only. The reported state is not stored, so OnGetGroupSidebarEnable goes on answering
  // from the flag set at creation, whatever was passed here.
  HRESULT OnSetGroupSidebarEnable(DWORD uin, GUID extId, BOOL enable) override {
    Print("OnSetGroupSidebarEnable(" + std::to_string(uin) + ", " + kw::GuidToString(extId) + ", " +
          std::to_string(enable) + ")");
    return S_OK;
  }
  // An extension without --enabled leaves the out value alone instead of writing FALSE, so with
  // several extensions on the point it does not overwrite the yes of another. It still answers
  // S_OK.
  HRESULT OnGetGroupSidebarEnable(DWORD uin, GUID extId, BOOL* enable) override {
    Print("OnGetGroupSidebarEnable(" + std::to_string(uin) + ", " + kw::GuidToString(extId) + ")" +
          (enabled_ ? " -> enabled" : ""));
    if (enabled_ && enable) *enable = TRUE;
    return S_OK;
  }
  // Makes a new "tabPage" element on each call and ignores the unnamed IUnknown argument. Without
  // --enabled the out pointer is left as the caller set it, so callers should start with null.
  HRESULT OnGetGroupSidebarCtrl(DWORD uin, GUID extId, IUnknown*, BSTR url, LONG width, IUnknown** control) override {
    Print("OnGetGroupSidebarCtrl(" + std::to_string(uin) + ", " + kw::GuidToString(extId) + ", \"" +
          Util::Convert::WSToUtf8(kw::BstrView(url)) + "\", " + std::to_string(width) + ")" +
          (enabled_ ? " -> a page" : ""));
    // Detach hands the only reference to the caller. Passing a plain pointer instead would leave
    // the caller with an element that the temporary ComPtr destroys at the end of the statement.
    if (enabled_ && control) *control = kw::vu::CreateElement(IVuElement::iid, u"tabPage").Detach();
    return S_OK;
  }
  HRESULT OnGToolbarButtonAction(DWORD uin, GUID extId) override {
    Print("OnGToolbarButtonAction(" + std::to_string(uin) + ", " + kw::GuidToString(extId) + ")");
    return S_OK;
  }

 private:
  // Puts the extension's name in front of each line, because several extensions can get the same
  // call.
  void Print(const std::string& text) { ctx_->Print(name_ + ": " + text); }
  // Not owned; as with the icon listener, the context has to live as long as the registration.
  ScenarioContext* ctx_;
  std::string name_;
  bool enabled_;
};

// Builds the record that tells a tab sink which group is meant. It returns null when no record can
// be made, and the callers pass that null on. Each call makes a new record, so a sink that changes
// its copy does not affect the next call.
kw::ComPtr<IKwData> TabInfo(DWORD uin) {
  kw::ComPtr<IKwData> info;
  Util::Data::CreateKwData(info.put());
  if (info) info->SetDWord(u"dwUin", uin);
  return info;
}

// The tab's GUID is the key that the sinks are registered under. An empty result is an error, so
// tab-ask and tab-close cannot end silently when the GUID is mistyped; their loops run at least
// once.
std::vector<kw::ComPtr<IVuElementExt>> TabSinks(const GUID& tab) {
  auto sinks = kw::GetRegisteredSinks<IVuElementExt>(IID_IAppChatFrameExtTab, tab);
  if (sinks.empty()) throw ScenarioError("no sink serves the tab " + kw::GuidToString(tab));
  return sinks;
}

// Interface names are registered first, then the commands. The command handlers are only stored
// here; services and the host core are looked up when a command runs, not during static
// initialisation.
const bool registered = [] {
  RegisterScenarioInterface("IGToolbarInfoMgr", IGToolbarInfoMgr::iid);
  RegisterScenarioInterface("IGToolbarActionMgr", IGToolbarActionMgr::iid);
  RegisterScenarioInterface("IGToolbarMgr", IGToolbarMgr::iid);
  RegisterScenarioInterface("IGToolbarIconEvt", IGToolbarIconEvt::iid);
  RegisterScenarioInterface("IGToolbarActionEvt", IGToolbarActionEvt::iid);
  RegisterScenarioInterface("ICSProcessor", ICSProcessor::iid);
  RegisterScenarioInterface("IVuElementExt", IVuElementExt::iid);
  RegisterScenarioInterface("IAppChatFrameExtTab", IID_IAppChatFrameExtTab);

  RegisterScenarioCommand(
      {"toolbar-action-ext",
       "toolbar-action-ext NAME [--type GUID] [--enabled]",
       1,
       1,
       {{"--type", true}, {"--enabled", false}}},
      {"Registers an extension of the tool bar's action point that prints every call; --type registers it for that "
       "extension type, --enabled makes it say its tab is enabled and make the tab's content.",
       "any --type=guid", "", "toolbar-action-ext game --type {0e8d7c6b-5a49-4837-a625-1f0e9d8c7b6a}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The extension keeps the address of ctx and prints through it on later calls, long after
        // this handler is done.
        auto ext = kw::MakeObject<ScenarioActionExt>(&ctx, args.Text(0), args.HasOption("--enabled"));
        kw::ComPtr<IKwData> filter;
        // The filter stays null without --type, and the sink is then registered for no particular
        // type.
        if (const auto type = args.Option("--type")) {
          // The GUID has braces of its own, so it is put in quotes to be read as a string and not
          // as a nested record. The text becomes {info:[{type:"{...}"}]}. A text that does not
          // parse gives a null value, which stops the command before anything is registered.
          filter = kw::ParseKwData("{info:[{type:\"" + *type + "\"}]}").value;
          if (!filter) throw ScenarioError("bad type " + *type);
        }
        // Unlike the sinks in ScenarioSpace.cpp, this one is not put in the object table, so later
        // commands cannot refer to it by name.
        kw::GetHostCore()->RegisterSink(IGToolbarActionEvt::iid, GUID_NULL, filter.get(), ext.get());
        ctx.Print("tool bar action extension " + args.Text(0) +
                  (filter ? " for the type " + *args.Option("--type") : std::string()));
      });

  RegisterScenarioCommand({"tab-ask", "tab-ask TAB GROUP", 2, 2, {}},
                          {"Asks each sink of the side-bar extension tab TAB for the group's tab properties and its "
                           "control, and prints both answers.",
                           "guid number", "", "tab-ask {6B3F7A52-1D0E-4C5B-9A8F-2E7D6C5B4A39} 5001"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const GUID tab = args.Guid(0);
                            const DWORD uin = args.Dword(1);
                            for (const auto& sink : TabSinks(tab)) {
                              // Declared inside the loop, so each sink starts with null out
                              // pointers and one that fails cannot show the previous sink's
                              // answer.
                              kw::ComPtr<IKwData> props;
                              // The temporary record lives until the end of this full statement
                              // and so covers the call. A sink that wants to keep it has to take a
                              // reference.
                              HRESULT hr = sink->GetProperties(tab, nullptr, TabInfo(uin).get(), props.put());
                              ctx.Print("GetProperties -> " + FormatHresult(hr) +
                                        (props ? " " + kw::DumpKwData(props.get()) : std::string()));
                              // Each sink gets a new panel as parent, so the control of one does
                              // not end up beside that of another. Both are released at the end of
                              // the pass, the control before the panel since it was declared
                              // later.
                              auto parent = kw::vu::CreateElement(IVuPanel::iid, u"sidebar");
                              kw::ComPtr<IVuElement> control;
                              hr = sink->GetControl(tab, 0, TabInfo(uin).get(), parent.get(), control.put());
                              // The result and the control are reported separately, so a success
                              // that brings no control can be seen in the output.
                              ctx.Print("GetControl -> " + FormatHresult(hr) + (control ? " a control" : ""));
                            }
                          });

  RegisterScenarioCommand(
      {"tab-close", "tab-close TAB GROUP", 2, 2, {}},
      {"Tells each sink of the side-bar extension tab TAB that the group's tab closes (event 1) and prints its answer.",
       "guid number", "", "tab-close {6B3F7A52-1D0E-4C5B-9A8F-2E7D6C5B4A39} 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const GUID tab = args.Guid(0);
        for (const auto& sink : TabSinks(tab)) {
          // Sends the close event to each sink in turn. A failing answer is printed and the loop
          // goes on, so the remaining sinks still hear of it.
          const HRESULT hr = sink->OnEvent(tab, 1, nullptr, TabInfo(args.Dword(1)).get());
          ctx.Print("OnEvent(1) -> " + FormatHresult(hr));
        }
      });

  RegisterScenarioCommand(
      {"toolbar-build", "toolbar-build GROUP TOOLBAR-PATH", 2, 2, {}},
      {"Builds the group's tool bar buttons into a tool bar element the scenario holds (vu-create ToolBar bar) and "
       "prints its order and priority order.",
       "number any", "", "toolbar-build 5001 bar", ToolbarDocumentHelp},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD uin = args.Dword(0);
        // The element belongs to the scenario and stays there after the command, so toolbar-order
        // and toolbar-icon can work on the same bar.
        auto toolbar = ResolveElementPath(ctx, args.Text(1));
        const HRESULT hr = Service<IGToolbarMgr>()->CreateGroupToolbar(uin, toolbar.get());
        ctx.Print("CreateGroupToolbar(" + std::to_string(uin) + ", " + args.Text(1) + ") -> " + FormatHresult(hr));
        // Printed after a failure as well, which shows what the call left in the bar.
        PrintOrder(ctx, toolbar.get());
      });

  RegisterScenarioCommand(
      {"toolbar-order", "toolbar-order TOOLBAR-PATH", 1, 1, {}},
      {"Prints the tool bar's items in the order and in the priority order of its comparators.", "any", "", ""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The resolved element is a temporary that lasts until PrintOrder returns, so the plain
        // pointer is valid for the whole call.
        PrintOrder(ctx, ResolveElementPath(ctx, args.Text(0)).get());
      });

  RegisterScenarioCommand(
      {"toolbar-icon", "toolbar-icon TOOLBAR-PATH BUTTON", 2, 2, {}},
      {"Gives the button its current icon (UpdateButtonIcon).", "any number", "", "toolbar-icon bar 3"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto toolbar = ResolveElementPath(ctx, args.Text(0));
        // Button ids have 16 bits. The range stops a larger number before the cast, which would
        // otherwise turn 65539 into button 3.
        const WORD id = static_cast<WORD>(args.Integer(1, 0, 0xFFFF));
        const HRESULT hr = Service<IGToolbarMgr>()->UpdateButtonIcon(toolbar.get(), id);
        ctx.Print("UpdateButtonIcon(" + args.Text(0) + ", " + std::to_string(id) + ") -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"toolbar-icon-listen", "toolbar-icon-listen", 0, 0, {}},
                          {"Registers a listener that prints each OnButtonIconUpdated(ID) of the icon downloads.", "",
                           "", "toolbar-icon-listen"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            auto listener = kw::MakeObject<ScenarioIconListener>(&ctx);
                            // With GUID_NULL and no filter the listener is not tied to one button;
                            // the id in the printed line tells which one changed. The listener is
                            // not stored under a name.
                            kw::GetHostCore()->RegisterSink(IGToolbarIconEvt::iid, GUID_NULL, nullptr, listener.get());
                            ctx.Print("listening to the tool bar icon updates");
                          });

  RegisterScenarioCommand({"toolbar-list", "toolbar-list GROUP [--default-only]", 1, 1, {{"--default-only", false}}},
                          {"Prints the group's button list (its own, or the default one).", "number", "",
                           "toolbar-list 5001", ToolbarDocumentHelp},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const DWORD uin = args.Dword(0);
                            const BOOL defaultOnly = args.HasOption("--default-only");
                            // Stays null when the call delivers no list, and then only the result
                            // is printed.
                            kw::ComPtr<IKwArray> list;
                            const HRESULT hr =
                                Service<IGToolbarInfoMgr>()->GetGToolbarData(uin, defaultOnly, list.put());
                            ctx.Print("GetGToolbarData(" + std::to_string(uin) + (defaultOnly ? ", TRUE" : ", FALSE") +
                                      ") -> " + FormatHresult(hr) + (list ? " " + kw::DumpKwArray(list.get()) : ""));
                          });

  RegisterScenarioCommand(
      {"toolbar-do-action", "toolbar-do-action GROUP RECORD", 2, 2, {}},
      {"Runs the action of a tool bar button RECORD for GROUP, as a click on it does.", "number record", "",
       "toolbar-do-action 5001 {id:\"8\", cmd:\"4\", param:\"{20765B53-5594-4405-B34F-CE07D5814911}\"}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD uin = args.Dword(0);
        // The record has the shape of a button in the document that ToolbarDocumentHelp describes.
        // By that text the example's cmd 4 calls the action extensions of the type in param, so
        // toolbar-action-ext with the same GUID in --type is the way to see the call arrive.
        kw::ComPtr<IKwData> button = args.Record(1);
        const HRESULT hr = Service<IGToolbarActionMgr>()->DoAction(uin, button.get());
        ctx.Print("DoAction(" + std::to_string(uin) + ") -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"toolbar-request", "toolbar-request GROUP [--refresh]", 1, 1, {{"--refresh", false}}},
                          {"Asks the server for the group's own list (UpdateToolbarInfo), or drops it and asks again.",
                           "number", "", "toolbar-request 5001"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const DWORD uin = args.Dword(0);
                            const bool refresh = args.HasOption("--refresh");
                            // The service is fetched once and used for either call: refresh drops
                            // the group's own list before it asks, update asks without dropping
                            // it.
                            auto info = Service<IGToolbarInfoMgr>();
                            // The result tells only how the request started. The server's answer
                            // is played by other commands: cs-reply or cs-timeout afterwards for a
                            // waiting request, or cs-script beforehand.
                            const HRESULT hr = refresh ? info->RefreshToolbarInfo(uin) : info->UpdateToolbarInfo(uin);
                            ctx.Print(std::string(refresh ? "RefreshToolbarInfo(" : "UpdateToolbarInfo(") +
                                      std::to_string(uin) + ") -> " + FormatHresult(hr));
                          });

  RegisterScenarioCommand(
      {"cs-pending", "cs-pending", 0, 0, {}},
      {"Lists the client-server requests waiting for an answer, with their body bytes.", "", "", "cs-pending"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        // The list is held in a local while it is printed. The seq shown for each request is the
        // number that cs-reply and cs-timeout take.
        const auto pending = kw::PendingCsRequests();
        if (pending.empty()) ctx.Print("no request waits");
        for (const auto& r : pending)
          ctx.Print("request " + std::to_string(r.seq) + " cmd " + std::to_string(r.command) + " " + kw::CsHex(r.body));
      });

  RegisterScenarioCommand(
      {"cs-reply", "cs-reply SEQ|oldest HEX...", 2, 64, {}},
      {"Answers a waiting request with the reply bytes; the request's codec decodes them for its sink.",
       "number|oldest hex...", "", "cs-reply oldest 75 01 0000138A 04 00530055 06 004100720074 000007E0 04 00420041"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        std::string hex;
        // Starts at 1 because the first argument names the request. The blanks that the command
        // line split at are put back for the parser.
        for (size_t i = 1; i < args.Count(); ++i) hex += args.Text(i) + " ";
        std::vector<BYTE> bytes;
        // Checked before the delivery, so a typing error in the bytes leaves the request waiting
        // and it can still be answered.
        if (!ParseHexBytes(hex, &bytes)) throw ScenarioError("bad reply bytes (pairs of hexadecimal digits): " + hex);
        // The string is only a container for bytes here. Building it from the two iterators keeps
        // zero bytes, which the example reply has many of; a C string would end at the first one.
        const std::string reply(bytes.begin(), bytes.end());
        // False means that no such request waits, which covers both an unknown number and oldest
        // with an empty list.
        if (!kw::DeliverCsReply(Seq(args, 0), reply))
          throw ScenarioError("no request " + args.Text(0) + " waits for an answer");
        ctx.Print("reply to request " + args.Text(0) + " delivered");
      });

  RegisterScenarioCommand({"cs-timeout", "cs-timeout SEQ|oldest", 1, 1, {}},
                          {"Lets a waiting request time out.", "number|oldest", "", "cs-timeout oldest"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Takes the same request numbers as cs-reply, with oldest passed as 0.
                            // A request that is not there is an error, not a silent no-op.
                            if (!kw::DeliverCsTimeOut(Seq(args, 0)))
                              throw ScenarioError("no request " + args.Text(0) + " waits for an answer");
                            ctx.Print("request " + args.Text(0) + " timed out");
                          });

  RegisterScenarioCommand(
      {"cs-script", "cs-script COMMAND timeout|HEX...", 2, 64, {}},
      {"The next request with that command number is answered from the loop with the reply bytes, or times out.",
       "number hex|timeout...", "", "cs-script 2 24 05 00001389"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const WORD command = static_cast<WORD>(args.Integer(0, 0, 0xFFFF));
        // The word timeout counts only when it stands alone after the command number. Followed by
        // more arguments, it goes to the hexadecimal parser with the rest and is refused there.
        if (args.Count() == 2 && args.Text(1) == "timeout") {
          kw::ScriptCsTimeOut(command);
          ctx.Print("the next request of command " + std::to_string(command) + " times out");
          return;
        }
        std::string hex;
        for (size_t i = 1; i < args.Count(); ++i) hex += args.Text(i) + " ";
        std::vector<BYTE> bytes;
        if (!ParseHexBytes(hex, &bytes)) throw ScenarioError("bad reply bytes (pairs of hexadecimal digits): " + hex);
        // Has to run before the request is made, since it applies to the next one with this
        // command number. To answer a request that is already waiting, use cs-reply.
        kw::ScriptCsReply(command, std::string(bytes.begin(), bytes.end()));
        ctx.Print("the next request of command " + std::to_string(command) + " is answered from the loop");
      });

  RegisterScenarioCommand(
      {"cs-refuse", "cs-refuse HRESULT", 1, 1, {}},
      {"From now on the command processor refuses every request with HRESULT (cs-refuse 0 sends again).", "number", "",
       ""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The range takes an HRESULT in either spelling: E_FAIL can be given as 0x80004005, which
        // is 2147500037, or as -2147467259, and the cast turns both into the same value.
        const HRESULT hr = static_cast<HRESULT>(args.Integer(0, INT32_MIN, UINT32_MAX));
        // Stays in force for later requests until the command is given again; 0 is S_OK and lets
        // requests go out again.
        kw::SetCsSendResult(hr);
        ctx.Print("command processor answers " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"own-status", "own-status online|offline", 1, 1, {}},
                          {"Changes the own account's status; the contact-status listeners hear it.",
                           "one-of:online,offline", "", "own-status offline"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Choice returns the position in the list, so online has to stay first
                            // for the comparison with 0.
                            const bool online = args.Choice(0, {"online", "offline"}) == 0;
                            kw::SetOwnStatus(online ? kw::kStatusOnline : kw::kStatusOffline);
                            ctx.Print(std::string("own account ") + (online ? "online" : "offline"));
                          });
  return true;
}();

}  // namespace

// The group tool bar document, as the tool bar's configuration reads it.
std::string ToolbarDocumentHelp() {
  // Shown as extra help by toolbar-build and toolbar-list, which refer to the function above its
  // definition; it therefore stands outside the unnamed namespace and needs a declaration in an
  // included header. The text is written by hand and nothing checks it against the code that reads
  // the document, so a change to the format has to be made here too.
  return "The group tool bar document is server configuration item 7 5 (server-config-set 7 5 TEXT), XML:\n"
         "  <dataroot>\n"
         "    <data type='btndata'>            the buttons, by id (1-65535)\n"
         "      <b id='3' style='0' text='Album' tip='Photos' cmd='2' param='http://...' reportId='12'\n"
         "         icon='http://.../3.png' iconver='1'/>\n"
         "    </data>\n"
         "    <data type='default_gtb'>        the default bar of a group: <b id='3' visible='1'/> ...\n"
         "    <data type='camp_default_gtb'>   the default bar of a campus group, the same way\n"
         "  </dataroot>\n"
         "style: 0 a button, 1 a drop-down button, 2 a combo button (1 and 2 take <m id=... /> menu items),\n"
         "3 an extension button (param is the extension's GUID). cmd: 1 enables and shows a side-bar tab for\n"
         "the button (its guid attribute, made when missing), 2 opens the address param (http or https only),\n"
         "3 shows the side-bar tab whose GUID is param, 4 calls the tool bar action extensions of the type\n"
         "param. reportId counts the click in the usage report. icon is downloaded when no local icon of\n"
         "that iconver is there.\n";
}

}  // namespace host
