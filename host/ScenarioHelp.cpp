// What `tessel-host help` tells: a line per command, each command's arguments, options and an
// example, the names a scenario may use, and the formats the README points to. Each command's own
// texts and kinds come with its registration.
#include <sstream>

#include "Scenario.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/services/KwUserStorage.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

const bool interfaces = [] {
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
    out << "  " << c->usage << "\n";
    if (!c->help.summary.empty()) out << "      " << c->help.summary << "\n";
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
  const ScenarioCommandHelp& h = c->help;
  if (!h.summary.empty()) out << h.summary << (h.details.empty() ? "" : " ") << h.details << "\n";
  if (c->minArgs == c->maxArgs)
    out << "arguments: " << c->minArgs << "\n";
  else
    out << "arguments: " << c->minArgs << " to " << c->maxArgs << "\n";
  if (!h.kinds.empty()) out << "argument kinds (checked when the file is read): " << h.kinds << "\n";
  for (const ScenarioOption& o : c->options) out << "option: " << o.name << (o.takesValue ? " VALUE" : "") << "\n";
  if (!h.example.empty()) out << "example: " << h.example << "\n";
  if (name == "push") out << kPushLayout;
  if (name == "world-load") out << kWorldFormat;
  if (name == "chat-route") out << "routes: " << Join(ScenarioRouteNames(), 100).substr(2);
  if (name == "vu-create" || name == "vu-markup") out << "element kinds: " << Join(kw::vu::ElementKindNames(), 100).substr(2);
  if (name == "server-config-set" || name == "toolbar-build" || name == "toolbar-list") out << kToolbarFormat;
  return out.str();
}

}  // namespace host
