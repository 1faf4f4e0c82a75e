// What `tessel-host help` tells: a line per command, each command's arguments, options and an
// example, the names a scenario may use, and the formats the README points to. The kinds given
// here are also what the parser checks each line's arguments against before anything runs.
#include <sstream>

#include "Scenario.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/services/KwUserStorage.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

const bool described = [] {
  const std::pair<const char*, ScenarioCommandHelp> rows[] = {
      {"load",
       {"Loads the module (the built one, or PATH) and calls DllMain with process attach.", "any",
        "Prints whether the module accepted. A second load while a module is loaded stops the scenario.", "load"}},
      {"unload",
       {"Asks DllCanUnloadNow.", "",
        "When the answer is S_OK, detaches and unloads the module; otherwise keeps it loaded.", "unload"}},
      {"factory",
       {"DllGetClassObject for the class, asking for IID (IClassFactory by default).", "any class iid",
        "Keeps what it gets as NAME.", "factory f CGroupTipsMgr"}},
      {"create",
       {"CreateInstance on the factory held as FACTORY, with no outer object, asking for IID (IUnknown by default).",
        "any any iid", "Keeps the object as NAME.", "create o f IUnknown"}},
      {"lock-server", {"LockServer on the factory held as FACTORY.", "any bool", "", "lock-server f TRUE"}},
      {"can-unload", {"Prints what DllCanUnloadNow answers.", "", "", "can-unload"}},
      {"register",
       {"Calls DllRegisterServer.", "--appid-script=any",
        "With the option, FILE is given to the module as its AppID registration script for this one call.",
        "register --appid-script data/appid-script.rgs"}},
      {"unregister",
       {"Calls DllUnregisterServer, with the same option.", "--appid-script=any", "", "unregister --appid-script data/appid-script.rgs"}},
      {"dump-hive",
       {"Prints the registry (HKEY_CLASSES_ROOT), or the tree under KEY: one line per key, then its values indented (@ "
        "is the default value), sorted.",
        "any", "The module's file path prints as <module>.", "dump-hive AppID"}},
      {"release", {"Releases the object held as NAME.", "any", "", "release o"}},
      {"same", {"Tells whether two held objects are the same COM object.", "any any", "", "same o p"}},
      {"note",
       {"A remark that stays in the transcript (the line is printed; nothing else happens).", "any", "",
        "note \"the factory is kept\""}},
      {"chat-open",
       {"Opens the chat's window: its session (when none is open) and its view come from the chat-frame components' "
        "factories, the view goes into a window and is attached to the session.",
        "chat number", "", "chat-open group 5001"}},
      {"chat-sessions", {"Lists the open chats and whether each has a window.", "", "", "chat-sessions"}},
      {"chat-route",
       {"Routes data (for a message {key:\"5001\", subtype:\"text\"}) through the route center's filters, with STATE "
        "as the behaviour record (empty by default).",
        "route record record", "Prints the record as it comes back and the perf records.",
        "chat-route group {key:\"5001\", subtype:\"text\"}"}},
      {"chat-group-event",
       {"Fires a group event to every group-event sink: the point's extensions and the sinks the components handed out.",
        "number number record", "", "chat-group-event 3 5001"}},
      {"chat-discuss-event",
       {"Fires a discussion event to every discussion-event sink.", "number number", "",
        "chat-discuss-event 104 7002"}},
      {"chat-event",
       {"Sends a chat-frame event to the chat's session.", "chat number number record", "",
        "chat-event group 5001 100 {}"}},
      {"chat-ext",
       {"Registers a chat-frame event extension NAME that journals what it is asked and answers the close question "
        "with 1 (or the answer given).",
        "any --answer=one-of:0,1", "", "chat-ext focus"}},
      {"chat-can-close",
       {"Asks the chat's session whether its window may close.", "chat number", "", "chat-can-close group 5001"}},
      {"chat-close", {"Closes the chat's session.", "chat number", "", "chat-close group 5001"}},
      {"chat-discuss-reply",
       {"Answers the oldest waiting discussion request (or number N) with CODE (-2 is success) and RECORD.",
        "number record --request=number", "", "chat-discuss-reply -2 {dwDisUin:7001}"}},
      {"chat-discuss-refuse",
       {"From now on discussion requests are refused at once with CODE and the reason TEXT; chat-discuss-refuse 0 "
        "takes them again.",
        "number any", "", "chat-discuss-refuse 0x80004005"}},
      {"core-map-object",
       {"Maps a platform object id to a module class, for CreatePlatformObject.", "guid class", "",
        "core-map-object {D2D4AE85-1618-4F79-B634-09A39FA91EC4} CAppGroupChatSession"}},
      {"core-map-service",
       {"Makes a module class the service ID (handing out IID, the service id by default).", "iid class iid", "",
        "core-map-service IKwDataReportExt CGroupBtnReportCenter"}},
      {"core-component",
       {"Adds a manager component that core-start creates and connects, and the sinks it is asked for.", "class iid...",
        "", "core-component CAppGroupChatFrameMgr IAppChatFrameComponetFactory IKwDataRouteFilter"}},
      {"core-static-extension",
       {"Adds a module class to an extension point's fixed list.", "iid class", "",
        "core-static-extension IKwDataReportExt CGroupDataReportExtProvider"}},
      {"core-start", {"Creates and connects the components, then asks them for their sinks.", "", "", "core-start"}},
      {"core-create",
       {"Creates the object mapped to ID through the core and keeps it as NAME.", "any guid iid", "",
        "core-create obj {05D5EABE-F0BE-4115-862C-F8156FDAEEF7} IUnknown"}},
      {"core-service",
       {"Gets the service ID through the core and keeps it as NAME.", "any iid", "",
        "core-service center IDataRouteCenter"}},
      {"core-report-ext",
       {"Makes a test report extension NAME, which journals every report it gets, and registers it.", "any", "",
        "core-report-ext reports"}},
      {"core-plain", {"Makes an object NAME that answers no extension interface.", "any", "", "core-plain other"}},
      {"core-register",
       {"Registers the object NAME on an extension point.", "iid any --key=guid|GUID_NULL --filter=record", "",
        "core-register IKwDataReportExt other"}},
      {"core-unregister",
       {"Takes the object NAME off the point.", "iid any", "", "core-unregister IKwDataReportExt ext1"}},
      {"core-unregister-key",
       {"Takes every registration with KEY off the point.", "iid any", "",
        "core-unregister-key IKwDataReportExt {D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}"}},
      {"core-list",
       {"Prints the point's list and which entries answer IID (the point's own interface by default).", "iid iid", "",
        "core-list IKwDataReportExt"}},
      {"core-report",
       {"Sends a usage report with the id ID to every report extension and prints the perf records around the calls.",
        "any", "", "core-report 035C3ED9-DA58-4F2B-A3F0-4EA22D30C4EB"}},
      {"core-fire",
       {"Fires a platform event.", "iid any any record", "",
        "core-fire IKwGroupEvent {00000000-0000-0000-0000-000000000000} ext {dwGroupUin:5001}"}},
      {"core-switch", {"Makes the platform core available, or not.", "one-of:on,off", "", "core-switch off"}},
      {"core-markup",
       {"Sets the markup parameter the core hands out.", "any", "",
        "core-markup \"platformduml:ChatFrame\\\\GroupChatFrame.xml|GroupChatFrame\""}},
      {"server-config-set",
       {"Sets a server configuration item (a document; --bom puts a byte-order mark before it).", "number number any",
        "", "server-config-set 1 2 \"<config/>\""}},
      {"server-config-drop", {"Removes a server configuration item.", "number number", "", "server-config-drop 1 2"}},
      {"dl-enable", {"The module serves its download-center test class from its next load.", "", "", "dl-enable"}},
      {"dl-http",
       {"Chooses the transport of downloads: real sends them over the network with libcurl to the servers their URLs "
        "name, fixtures answers them from the default fixture folder again.",
        "one-of:real,fixtures", "tessel-host --http real does the same for every scenario it plays.", "dl-http real"}},
      {"dl-fixtures",
       {"Answers downloads from the fixture folder DIR (beside the scenario).", "any", "", "dl-fixtures data/http"}},
      {"dl-center",
       {"A download center over the path-key FOLDER (GlobalSysTemp:demo), held as NAME.", "any any", "",
        "dl-center c GlobalSysTemp:demo"}},
      {"dl-close",
       {"Destroys the center; its running download is cancelled without callbacks.", "any", "", "dl-close center"}},
      {"dl-sink",
       {"A sink that prints each outcome; --then asks center C for URL inside its first callback, --retry asks once "
        "more for a URL that failed, inside the failure callback.",
        "any --center=any --then=any", "", "dl-sink s1"}},
      {"dl-expire",
       {"Sets the days after which the center's cached files expire.", "any number", "", "dl-expire center 1"}},
      {"dl-download",
       {"Queues a download.", "any any any --context=record", "", "dl-download c http://pics.example/a.png s --image"}},
      {"dl-get",
       {"Asks for the cached file, downloading it when asked.", "any any any --context=record", "",
        "dl-get center http://127.0.0.1/a.png s1 --image --context {strName:\"again\"}"}},
      {"dl-queued",
       {"Tells whether the URL is queued, and how many downloads wait.", "any any", "",
        "dl-queued center http://127.0.0.1/c"}},
      {"dl-cached",
       {"Prints the URL's cache path and what is there.", "any any", "", "dl-cached center http://127.0.0.1/a.png"}},
      {"dl-occupy",
       {"Puts a folder at the URL's cache path, so that saving there fails.", "any any", "",
        "dl-occupy center http://127.0.0.1/f.txt"}},
      {"dl-clean", {"Deletes the expired cached files and prints how many.", "any number", "", "dl-clean center 1"}},
      {"dl-run", {"Runs the loop until quiet: download ends are delivered from it.", "", "", "dl-run"}},
      {"vu-markup",
       {"Builds the element MARKUP-PATH names (FILE|ELEMENT) with everything inside it, as a new tree or under "
        "PARENT-PATH.",
        "any any",
        "A FILE without a path key (platformduml:, sysduml:) is a file beside the scenario. A refused markup says "
        "which bound or rule it broke (more than 32 levels or 4096 elements, an unknown attribute, text between "
        "elements, ...).",
        "vu-markup platformduml:ChatFrame\\Quickbar.xml|Quickbar_Group"}},
      {"chat-panel-build",
       {"Plays the window framework's steps for the panel: builds the view from the markup the panel control names, "
        "gives the panel logic its items and attaches a logic to each sub-control.",
        "chat number", "", "chat-panel-build discuss 7001"}},
      {"chat-panel",
       {"Prints the panel's items, its four sizes and each sub-control's logic (module class or host default).",
        "chat number", "", "chat-panel group 5001"}},
      {"chat-view-event",
       {"Sends an event to the chat's view.", "chat number number record", "", "chat-view-event discuss 7001 137"}},
      {"profile-config-service",
       {"Maps a recording group settings service that journals each request (groupconfig.show {...}) in place of "
        "the real one; only for a scenario that must see the request itself (others map CGroupConfigFrameMgr).",
        "", "",
        "profile-config-service"}},
      {"profile-init",
       {"Makes the module's profile logic for the open group window and lets it fill the profile area.",
        "one-of:group number", "", "profile-init group 5001"}},
      {"profile-tree", {"Prints the profile area's elements.", "one-of:group number", "", "profile-tree group 5001"}},
      {"profile-click",
       {"Clicks the group level icon or the sign icon.", "one-of:group number one-of:level,sign", "",
        "profile-click group 5001 level"}},
      {"profile-ext",
       {"A profile extension element hands the logic an item of TYPE with the PROPERTIES record.",
        "one-of:group number any record", "", "profile-ext group 5001 level {strIcon:\"x.png\"}"}},
      {"profile-info",
       {"Asks the logic to open the group information page.", "one-of:group number", "", "profile-info group 5001"}},
      {"profile-title",
       {"Prints the window title the logic gives.", "one-of:group number", "", "profile-title group 5001"}},
      {"prompt-logic",
       {"Makes the module's prompt-bar logic for the window, by the id its panel uses.", "one-of:group number", "",
        "prompt-logic group 5001"}},
      {"prompt-click",
       {"Clicks bar item ID with the item text TEXT; --no-data clicks with no item record.",
        "one-of:group number any any", "", "prompt-click group 5001 \"1\" \"View more messages\""}},
      {"prompt-tip",
       {"Shows a bar with links in the window (the record gives its text, links and addresses).",
        "one-of:group number record", "", "prompt-tip group 5001 {strText:\"Join\"}"}},
      {"prompt-tip-close",
       {"The user closes bar ID; the chat-frame extensions hear event 18.", "number", "", "prompt-tip-close 1"}},
      {"prompt-rewrite",
       {"Sends the window event 15 (rewrite the bar).", "one-of:group number", "", "prompt-rewrite group 5001"}},
      {"prompt-offline-attach",
       {"Attaches the offline-message tip to the window's message area.", "one-of:group number", "",
        "prompt-offline-attach group 5001"}},
      {"prompt-offline-detach",
       {"Detaches the offline-message tip from the window's message area.", "one-of:group number", "",
        "prompt-offline-detach group 5001"}},
      {"prompt-message",
       {"Hands the tip a received message sent at TIME: login-N, login+N (seconds around the login server time), "
        "login, or UTC seconds.",
        "one-of:group number any", "", "prompt-message group 5001 login-300"}},
      {"report-click", {"Counts a click of button TYPE at the button report center.", "number", "", "report-click 3"}},
      {"report-count",
       {"Counts a use of tool-bar button TYPE in a group.", "number number", "", "report-count 100001 12"}},
      {"report-status",
       {"Sets a tool-bar button's status value for a group.", "number number number", "", "report-status 100001 3 1"}},
      {"report-groups-status", {"Collects every group's status for the next report.", "", "", "report-groups-status"}},
      {"report-strategy",
       {"The data report service tells its listeners that the report strategy arrived (or not), with RECORD.",
        "bool record", "", "report-strategy TRUE {wGroupInterval:1}"}},
      {"report-pre",
       {"The data report service tells its listeners that it is about to report.", "number", "", "report-pre 0"}},
      {"report-code",
       {"Asks every report codec to code RECORD for REPORT-ID; the coded bytes go to the journal.", "number record", "",
        "report-code 1 {dwRId1_Sub1:59, dwRId1_Sub2:119, dwRId1_Sub3:120, dwRId1_Sub4:3600}"}},
      {"report-refuse",
       {"From now on the data report service answers every submitted report with HRESULT (report-refuse 0 takes them "
        "again).",
        "number", "", "report-refuse 0x80004005"}},
      {"chat-frame-event",
       {"Sends a chat-frame event to every chat-frame extension, as the framework does.", "number number record", "",
        "chat-frame-event 5001 15 {nChatFrameType:1}"}},
      {"advance",
       {"Moves the clock MS milliseconds, firing every timer that falls due on the way, in due-time order, then runs "
        "posted completions and idle callbacks until the loop is quiet.",
        "number", "", "advance 1000"}},
      {"clock", {"Prints the clock: tick count, UTC time, the server offset and the time zone.", "", "", "clock"}},
      {"push",
       {"Delivers a server push: the command number, the route record (or null) and the packet as hexadecimal bytes "
        "(pairs, blanks allowed between them), to every receiver the components handed out, in manifest order.",
        "number record-or-null hex...", "",
        "push 0x2D {dwMsgFromUin:5001} 0001E240 01 00000007 65000000 00000003 01 00002711 0006 000E 3C6D2F3E"}},
      {"test-receiver",
       {"Adds a host-side component to the manifest that receives server pushes and prints the group fields it reads; "
        "with --decline it answers every push with E_FAIL (\"not mine\").",
        "any", "", "test-receiver r1 --decline"}},
      {"vu-create",
       {"Creates an element of KIND (a kind name as listed below, letter case included, or a GUID) named NAME, under "
        "PARENT-PATH or as a new tree held as NAME.",
        "any any any", "", "vu-create Panel p"}},
      {"vu-set",
       {"Sets a property of the element: text, icon, image, tip, anchor, reportId, style, enabled, hidden or data (a "
        "record).",
        "any any any", "", "vu-set p text \"Hello\""}},
      {"vu-listen",
       {"Adds a listener that prints each event EVENT the element raises, and the element's close.", "any number", "",
        "vu-listen wnd/bar/btnOK 4099"}},
      {"vu-event",
       {"Raises EVENT on the element, with RECORD as its parameter.", "any number record", "",
        "vu-event wnd/bar/btnOK 4099 {name:\"btnOK\"}"}},
      {"vu-close", {"Closes the element (its children first) and drops it from its parent.", "any", "", "vu-close wnd"}},
      {"vu-tree",
       {"Prints the element and everything under it, one line per element with its kind, name and state.", "any", "",
        "vu-tree wnd"}},
      {"world-load",
       {"Loads resources/world/NAME.json (world-load demo) or a file beside the scenario.", "any",
        "The format is described in platform/control/kw/basalt/World.h.", "world-load demo"}},
      {"world-members",
       {"Prints a group's code and owner, then each member's role, identity byte and show name.", "number",
        "GROUP is the group number, or its code with --code.", "world-members 5001"}},
  };
  for (const auto& [name, help] : rows) DescribeScenarioCommand(name, help);
  // The platform's own services, so that core-service can name them.
  RegisterScenarioInterface("ICommonServerConfig", ICommonServerConfig::iid);
  RegisterScenarioInterface("IKwGroupListService", IKwGroupListService::iid);
  RegisterScenarioInterface("IKwUserDataStore", IKwUserDataStore::iid);
  RegisterScenarioInterface("IKwUserStorage", IKwUserStorage::iid);
  return true;
}();

// The packet layout the push command's test receiver reads (the group web-to-client push).
constexpr const char* kPushLayout =
    "Packet layout of a group push (command 0x2D), big-endian, as the test receiver reads it:\n"
    "  dwGroupCode 4 bytes, cGroupType 1, dwMsgSeq 4, dwMsgTime 4, dwGroupInfoSeq 4,\n"
    "  cVer 1 (must be 01, else the packet is dropped), dwSendUin 4,\n"
    "  wWebToClientLen 2, wType 2, then the body (bufXml) to the end of the packet.\n"
    "The route record names the group in dwMsgFromUin; null gives the receivers no route.\n";

constexpr const char* kWorldFormat =
    "World file (UTF-8 JSON; an unknown member is refused):\n"
    "  {\"account\": {\"uin\": 10001, \"nick\": \"Me\", \"status\": 10, \"signKey\": \"...\", \"clientKey\": "
    "\"...\"},\n"
    "   \"contacts\": [{\"uin\": 10002, \"nick\": \"Bob\", \"status\": 10}],\n"
    "   \"groups\": [{\"uin\": 5001, \"code\": 100001, \"name\": \"Hikers\", \"memo\": \"\", \"adminMaxNum\": 5,\n"
    "               \"sysHeadIndex\": 0, \"campus\": false, \"msgRecvType\": 1, \"info\": \"{dwLevelFlag:1}\",\n"
    "               \"members\": [{\"uin\": 10001, \"role\": \"owner\", \"nick\": \"Me\", \"card\": \"\",\n"
    "                            \"identity\": 0, \"info\": \"{cCardGender:1}\"}]}],\n"
    "   \"discussions\": [{\"id\": 7001, \"name\": \"Weekend\", \"members\": [10001, 10002], \"msgType\": 1}]}\n"
    "\"info\" holds extra record fields as record text; numbers are unsigned 32-bit (bytes 0-255);\n"
    "\"role\" is owner, admin or member. Status 10 is online, 20 offline, 70 do not disturb.\n";

// The group tool bar document, as the tool bar's configuration reads it.
constexpr const char* kToolbarFormat =
    "The group tool bar document is server configuration item 7 5 (server-config-set 7 5 TEXT), XML:\n"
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

std::string Join(const std::vector<std::string>& words, size_t width) {
  std::string out, line = " ";
  for (const auto& w : words) {
    if (line.size() + 1 + w.size() > width && line.size() > 1) {
      out += line + "\n";
      line = " ";
    }
    line += " " + w;
  }
  if (line.size() > 1) out += line + "\n";
  return out;
}

}  // namespace

std::string ScenarioHelpOverview() {
  std::ostringstream out;
  out << "usage: tessel-host [--module PATH] [--http real] run|check FILE\n"
         "       tessel-host [--module PATH] [--http real] check --update FILE\n"
         "       tessel-host help [names|COMMAND...]\n"
         "\n"
         "run plays FILE and prints its transcript as it goes (exit 0, or 2 when it cannot run);\n"
         "check also compares it with FILE's .expected file (exit 1 and a diff when it differs);\n"
         "check --update writes the transcript to FILE's .expected file and shows what changed.\n"
         "--module PATH (or $TESSEL_MODULE) names the module file; --http real sends downloads over\n"
         "the network with libcurl instead of answering them from the fixture folder.\n"
         "\n"
         "Scenario commands (tessel-host help COMMAND tells more):\n";
  for (const ScenarioCommand* c : ScenarioCommands()) {
    const ScenarioCommandHelp* h = FindScenarioCommandHelp(c->name);
    out << "  " << c->usage << "\n";
    if (h && !h->summary.empty()) out << "      " << h->summary << "\n";
  }
  out << "\ntessel-host help names lists the interface, service, route and class names.\n";
  return out.str();
}

std::string ScenarioHelpNames() {
  std::ostringstream out;
  out << "Interfaces (wherever a command wants an IID; services are named by their interface too,\n"
         "as in core-map-service and core-service):\n"
      << Join(ScenarioInterfaceNames(), 100)
      << "Services the platform maps from the start (core-service NAME ID reaches them):\n"
      << Join({"IDataRouteCenter", "IDataReport", "ICommonServerConfig", "IKwGroupListService", "IKwUserDataStore",
               "IKwUserStorage"},
              100)
      << "A module class becomes a service with core-map-service ID CLASS; the report commands want\n"
         "IGroupBtnReportCenter and IGroupToolbarReport mapped that way.\n"
      << "Routes (chat-route):\n"
      << Join(ScenarioRouteNames(), 100) << "Chats: group UIN (a campus group too), discuss UIN\n"
      << "Classes of the object map (wherever a command wants a CLSID):\n"
      << Join(ModuleClassNames(), 100)
      << "Any GUID in braces may stand for an interface or a class: {0A4E7078-DAF7-45A2-A816-7559F021BB89}.\n";
  return out.str();
}

std::optional<std::string> ScenarioHelpFor(std::string_view name) {
  const ScenarioCommand* c = FindScenarioCommand(name);
  if (!c) return std::nullopt;
  std::ostringstream out;
  out << "usage: " << c->usage << "\n";
  const ScenarioCommandHelp* h = FindScenarioCommandHelp(name);
  if (h && !h->summary.empty()) out << h->summary << (h->details.empty() ? "" : " ") << h->details << "\n";
  if (c->minArgs == c->maxArgs)
    out << "arguments: " << c->minArgs << "\n";
  else
    out << "arguments: " << c->minArgs << " to " << c->maxArgs << "\n";
  if (h && !h->args.empty()) out << "argument kinds (checked when the file is read): " << h->args << "\n";
  for (const ScenarioOption& o : c->options) out << "option: " << o.name << (o.takesValue ? " VALUE" : "") << "\n";
  if (h && !h->example.empty()) out << "example: " << h->example << "\n";
  if (name == "push") out << kPushLayout;
  if (name == "world-load") out << kWorldFormat;
  if (name == "chat-route") out << "routes: " << Join(ScenarioRouteNames(), 100).substr(2);
  if (name == "vu-create" || name == "vu-markup") out << "element kinds: " << Join(kw::vu::ElementKindNames(), 100).substr(2);
  if (name == "server-config-set" || name == "toolbar-build" || name == "toolbar-list") out << kToolbarFormat;
  return out.str();
}

}  // namespace host
