// Scenario commands for the common server configuration the discussion and group logics read:
// set or drop an item (type, subtype) the way the server pushes one.
#include <string>

#include "Scenario.h"
#include "kw/services/CommonServerConfig.h"

namespace host {
namespace {

WORD ItemType(const ScenarioArgs& args) { return static_cast<WORD>(args.Integer(0, 0, 0xFFFF)); }

const bool registered = [] {
  RegisterScenarioCommand(
      {"server-config-set", "server-config-set TYPE SUBTYPE TEXT [--bom]", 3, 3, {{"--bom", false}}},
      {"Sets a server configuration item (a document; --bom puts a byte-order mark before it).", "number number any",
       "", "server-config-set 1 2 \"<config/>\"", ToolbarDocumentHelp},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const WORD type = ItemType(args);
        const DWORD subType = args.Dword(1);
        std::string bytes = args.Text(2);
        if (args.HasOption("--bom")) bytes.insert(0, "\xEF\xBB\xBF");
        kw::SetCommonServerConfigItem(type, subType, bytes);
        ctx.Print("server config " + std::to_string(type) + " " + std::to_string(subType) + ": " +
                  std::to_string(bytes.size()) + " bytes");
      });
  RegisterScenarioCommand(
      {"server-config-drop", "server-config-drop TYPE SUBTYPE", 2, 2, {}},
      {"Removes a server configuration item.", "number number", "", "server-config-drop 1 2"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const WORD type = ItemType(args);
        const DWORD subType = args.Dword(1);
        kw::RemoveCommonServerConfigItem(type, subType);
        ctx.Print("server config " + std::to_string(type) + " " + std::to_string(subType) + ": dropped");
      });
  return true;
}();

}  // namespace
}  // namespace host
