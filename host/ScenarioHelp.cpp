// What `tessel-host help` tells: a line per command, each command's arguments, options and an
// example, the names a scenario may use, and the formats the README points to. Each command's own
// texts and kinds come with its registration.
#include <sstream>

#include "Scenario.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/services/KwUserStorage.h"

namespace host {
namespace {

// These interfaces are named here because this file registers no command of its own that would
// bring them along. HelpWordList's callers and the commands that take an IID find them through the
// same registry.
const bool interfaces = [] {
  // The platform's own services, so that core-service can name them.
  RegisterScenarioInterface("ICommonServerConfig", ICommonServerConfig::iid);
  RegisterScenarioInterface("IKwGroupListService", IKwGroupListService::iid);
  RegisterScenarioInterface("IKwUserDataStore", IKwUserDataStore::iid);
  RegisterScenarioInterface("IKwUserStorage", IKwUserStorage::iid);
  return true;
}();

}  // namespace

// Fills lines greedily. The line starts as one space and each word adds another before itself, so
// the text is indented by two. With width 10, "abc" and "defg" make a line of exactly 10
// characters, and "hi" would bring it to 13 and so starts the next. An empty list gives an empty
// string.
std::string HelpWordList(const std::vector<std::string>& words, size_t width) {
  std::string out, line = " ";
  for (const auto& w : words) {
    // The second condition says that the line already holds a word. Without it, a word wider than
    // the limit would first emit a blank line; as it is, it gets a line to itself, unbroken.
    if (line.size() + 1 + w.size() > width && line.size() > 1) {
      out += line + "\n";
      line = " ";
    }
    line += " " + w;
  }
  // The loop writes a line out when the next word doesn't fit, so the last one is still pending
  // here.
  if (line.size() > 1) out += line + "\n";
  return out;
}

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
  // Listed in the order ScenarioCommands returns them, from whatever the registration constants
  // have added, so a new command shows up here without a change to this text.
  for (const ScenarioCommand* c : ScenarioCommands()) {
    out << "  " << c->usage << "\n";
    if (!c->help.summary.empty()) out << "      " << c->help.summary << "\n";
  }
  out << "\ntessel-host help names lists the interface, service, route and class names.\n";
  return out.str();
}

// Interfaces, routes and classes are read from their lists at the time of the call. The names of
// the services mapped from the start are written out by hand and must be kept in step with what
// the platform maps.
std::string ScenarioHelpNames() {
  std::ostringstream out;
  out << "Interfaces (wherever a command wants an IID; services are named by their interface too,\n"
         "as in core-map-service and core-service):\n"
      << HelpWordList(ScenarioInterfaceNames(), 100)
      << "Services the platform maps from the start (core-service NAME ID reaches them):\n"
      << HelpWordList({"IDataRouteCenter", "IDataReport", "ICommonServerConfig", "IKwGroupListService",
                       "IKwUserDataStore", "IKwUserStorage"},
                      100)
      << "A module class becomes a service with core-map-service ID CLASS; the report commands want\n"
         "IGroupBtnReportCenter and IGroupToolbarReport mapped that way.\n"
      << "Routes (chat-route):\n"
      << HelpWordList(ScenarioRouteNames(), 100) << "Chats: group UIN (a campus group too), discuss UIN\n"
      << "Classes of the object map (wherever a command wants a CLSID):\n"
      << HelpWordList(ModuleClassNames(), 100)
      << "Any GUID in braces may stand for an interface or a class: {0A4E7078-DAF7-45A2-A816-7559F021BB89}.\n";
  return out.str();
}

// An unknown name gives nullopt and not an error, which leaves it to the caller how to report it.
std::optional<std::string> ScenarioHelpFor(std::string_view name) {
  const ScenarioCommand* c = FindScenarioCommand(name);
  if (!c) return std::nullopt;
  std::ostringstream out;
  out << "usage: " << c->usage << "\n";
  const ScenarioCommandHelp& h = c->help;
  // The details hang on the summary: a command without a summary has its details left out too. The
  // space between them is added when there are details to follow.
  if (!h.summary.empty()) out << h.summary << (h.details.empty() ? "" : " ") << h.details << "\n";
  // Equal bounds are shown as one number: config-rows gives "arguments: 2", config-select
  // "arguments: 2 to 1000".
  if (c->minArgs == c->maxArgs)
    out << "arguments: " << c->minArgs << "\n";
  else
    out << "arguments: " << c->minArgs << " to " << c->maxArgs << "\n";
  if (!h.kinds.empty()) out << "argument kinds (checked when the file is read): " << h.kinds << "\n";
  // Options that take a value are marked, so --max is listed as "--max VALUE" and --release by its
  // name alone.
  for (const ScenarioOption& o : c->options) out << "option: " << o.name << (o.takesValue ? " VALUE" : "") << "\n";
  if (!h.example.empty()) out << "example: " << h.example << "\n";
  // A command may register a function that produces further text. It is optional, so it is tested
  // before the call, and its text is added as it comes, without a newline.
  if (h.more) out << h.more();
  return out.str();
}

}  // namespace host
