// The main panel's group list in scenarios: a group's node asks its update-flag properties, and
// clicks on the flag or the level item.
#include <string>

#include "Include/IGroupDyncInfoMgr.h"
#include "Scenario.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/MainPanelGroupList.h"

namespace host {
namespace {

// Runs during static initialization and registers the three commands. They keep nothing between
// them here: the list lives behind the kw functions, and a scenario names the group anew in each
// command that needs one.
const bool registered = [] {
  RegisterScenarioCommand(
      {"group-list-attach", "group-list-attach", 0, 0, {}},
      {"Shows the main panel's group list: components' IGroupDyncEvt sinks are registered and "
       "fired node events make the node ask its properties again.",
       "", "", "group-list-attach"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        // The local pointer holds a reference to the core for the whole loop.
        const kw::ComPtr<IKwCore> core = Core();
        // The components' dynamic-information listeners hear of new information.
        size_t listeners = 0;
        // Null entries and sinks the core refuses are left out of the count, so the printed number
        // is that of registrations that succeeded, which may be lower than the number of component
        // sinks.
        for (const auto& sink : kw::GetComponentSinks(IGroupDyncEvt::iid))
          if (sink && SUCCEEDED(core->RegisterSink(IGroupDyncEvt::iid, GUID_NULL, nullptr, sink.get()))) ++listeners;
        // Attached after the sinks are registered, so the listeners are already in place when the
        // list begins its work.
        kw::AttachMainPanelGroupList();
        ctx.Print("group list attached, " + std::to_string(listeners) + " dynamic-information listener(s) registered");
      });

  RegisterScenarioCommand({"group-node-props", "group-node-props GROUP NAME", 2, 2, {}},
                          {"The group's node asks the update-flag properties NAME (timestamp, default).", "number any",
                           "", "group-node-props 5001 default"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The name arrives as UTF-8 and is converted to the wide text the node
                            // is asked with. An empty answer is a normal outcome and is printed as
                            // such, not thrown.
                            const std::string line =
                                kw::AskGroupNodeProperties(args.Dword(0), Util::Convert::Utf8ToWS(args.Text(1)).View());
                            ctx.Print(line.empty() ? std::string("no group-node extension answered") : line);
                          });

  RegisterScenarioCommand({"group-node-event", "group-node-event GROUP EVENT [no-uin]", 2, 3, {}},
                          {"Raises node event EVENT (0 the update flag, 1 the level page) on the group's node; "
                           "no-uin leaves the group uin out of the node record.",
                           "number number one-of:no-uin", "", "group-node-event 5001 0"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Choice is called for its check of the word; its result is not used.
                            // After it, the mere presence of a third argument can stand for
                            // no-uin.
                            if (args.Has(2)) args.Choice(2, {"no-uin"});
                            // The last argument says whether the group uin goes into the record,
                            // hence the negation: "5001 0" passes true, "5001 0 no-uin" passes
                            // false. The group is needed in both cases to find the node.
                            kw::SendGroupNodeEvent(args.Dword(0), args.Dword(1), !args.Has(2));
                            ctx.Print("node event " + args.Text(1) + " sent");
                          });
  return true;
}();

}  // namespace
}  // namespace host
