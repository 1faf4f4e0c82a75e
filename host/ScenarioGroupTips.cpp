// The group tip card in scenarios: the mouse rests on a group in the main panel's group list, the
// host's floating-card service shows the card the group tips manager provides, the user clicks in
// it or leaves it, and the client locks.
#include <string>

#include "Include/IGroupTipsMgr.h"
#include "Scenario.h"
#include "kw/core/Core.h"
#include "kw/rbutil/FloatingCardHost.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

// Throws when there is no card, so callers may use the result without a null test. group-hover
// alone is not enough for that: the host puts up the card when the loop runs, which has to happen
// between the two commands.
kw::ComPtr<IVuElement> ShownCard() {
  auto content = kw::FloatingCardContent();
  if (!content) throw ScenarioError("no card is shown (run the loop after group-hover, with advance 0)");
  return content;
}

const bool registered = [] {
  // Makes the interface name known to scenarios, so that the service can be mapped by name before
  // group-hover asks for it.
  RegisterScenarioInterface("IGroupTipsMgr", IGroupTipsMgr::iid);

  RegisterScenarioCommand(
      {"group-hover", "group-hover GROUP [--param N]", 1, 1, {{"--param", true}}},
      {"The mouse rests on a group's node in the main panel: the IGroupTipsMgr service is asked "
       "to show the group's card; the host shows it when the loop runs.",
       "number --param=number",
       "--param N is the value passed on to the host's card service (0 by default); the node "
       "and list rectangles are fixed.",
       "group-hover 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        kw::ComPtr<IGroupTipsMgr> tips;
        // A call that succeeds but yields no object is treated like a failed one, since the
        // pointer is used right below.
        if (FAILED(Core()->QueryService(IGroupTipsMgr::iid, tips.put_void())) || !tips)
          throw ScenarioError("no IGroupTipsMgr service (map it with core-map-service)");
        // Base 0 lets the prefix decide: "16" and "0x10" both give 16, while a leading 0 means
        // octal, so "010" gives 8.
        const DWORD param =
            args.HasOption("--param") ? static_cast<DWORD>(std::stoul(*args.Option("--param"), nullptr, 0)) : 0;
        // The node's rectangle and the list's, as the main panel gives them.
        const RECT node{0, 96, 220, 120};
        // The node lies inside the list, with the same left and right edges and 24 high, from 96
        // to 120. Both rectangles are constants, which keeps the card's placement the same from
        // run to run.
        const RECT list{0, 0, 220, 480};
        // The result is printed and not thrown, so a scenario can also record a group for which
        // the manager declines to show a card.
        const HRESULT hr = tips->ShowCard(args.Dword(0), param, 0, node, list, nullptr);
        ctx.Print("ShowCard(" + args.Text(0) + ") -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"card-tree", "card-tree", 0, 0, {}},
                          {"Prints the element tree of the floating card shown now.", "", "", "card-tree"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            // Trailing newlines of the dump are cut off below, so the printed text
                            // ends with the last element. The loop tests for an empty string
                            // first, as back() on one is undefined.
                            std::string tree = kw::vu::DumpTree(ShownCard().get());
                            while (!tree.empty() && tree.back() == '\n') tree.pop_back();
                            ctx.Print(tree);
                          });

  RegisterScenarioCommand(
      {"card-click", "card-click NAME [EVENT] [--in CONTAINER]", 1, 2, {{"--in", true}}},
      {"Raises EVENT (1, a click, by default) on the first element named NAME in the shown card.",
       "any number --in=any", "--in CONTAINER looks inside the first element named CONTAINER (GroupShare_Ctrl, ...).",
       "card-click file1 --in GroupShare_Ctrl"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The search starts at the whole card and is narrowed to a container when --in is given.
        kw::ComPtr<IVuElement> scope = ShownCard();
        // Looks up a name below the given element and throws when there is none, so both uses
        // below get a real element.
        auto find = [](IVuElement* in, const std::string& name) {
          kw::ComPtr<IVuElement> found;
          BSTR bs = kw::AllocBstr(std::u16string(name.begin(), name.end()));
          in->FindChild(bs, found.put());
          // Freed before the result is tested, because the throw on the next line would otherwise
          // leak the string.
          SysFreeString(bs);
          if (!found) throw ScenarioError("no element '" + name + "' in the card");
          return found;
        };
        // The container has to be resolved before the target. With "file1 --in GroupShare_Ctrl", a
        // file1 elsewhere in the card is not considered, even if it comes earlier in the tree.
        if (auto in = args.Option("--in")) scope = find(scope.get(), *in);
        auto target = find(scope.get(), args.Text(0));
        const DWORD eventId = args.Has(1) ? args.Dword(1) : 1;
        // The target pointer keeps the element alive through the call, even if a listener closes
        // the card in answer to the click.
        const int told = kw::vu::RaiseEvent(target.get(), eventId);
        ctx.Print("event " + std::to_string(eventId) + " on " + args.Text(0) + ": " + std::to_string(told) +
                  " listener(s)");
      });

  RegisterScenarioCommand({"card-leave", "card-leave", 0, 0, {}},
                          {"The mouse leaves the floating card: the host hides it.", "", "", "card-leave"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            // Leaving when no card is up is reported as plain text, unlike
                            // card-tree and card-click, which fail without one.
                            ctx.Print(kw::LeaveFloatingCard() ? "the card is hidden" : "no card was shown");
                          });

  RegisterScenarioCommand(
      {"client-lock", "client-lock EVENT", 1, 1, {}},
      {"Fires the client lock point: EVENT 0 when the client locks, 1 when it unlocks.", "number", "", "client-lock 0"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // There is one HRESULT per extension told. The line gives their number first and then the
        // results in the order returned; with no extension it ends after "0 extension(s)".
        const auto results = kw::FireClientLock(args.Dword(0));
        std::string line = "lock event " + args.Text(0) + ": " + std::to_string(results.size()) + " extension(s)";
        for (HRESULT hr : results) line += ", " + FormatHresult(hr);
        ctx.Print(line);
      });
  return true;
}();

}  // namespace
}  // namespace host
