// Scenario commands for group head changes: the user clicks a head button of an open window, and
// the server side (the host's head change service) lists the waiting changes, answers one with the
// server's result or refuses the next one at once.
#include <string>
#include <vector>

#include "Include/ICustomGroupHeadWndMgr.h"
#include "Scenario.h"
#include "kw/rbutil/HeadChanges.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuFrameHost.h"

namespace host {
namespace {

// The head buttons under element, depth first, in the order the window shows them.
void CollectHeadButtons(IVuElement* element, std::vector<kw::ComPtr<IVuElement>>& out) {
  // An element without a core has no children to read, so this branch of the walk ends here. This
  // also lets the recursive call below pass on a child without testing it.
  kw::vu::ElementCore* core = kw::vu::CoreOf(element);
  if (!core) return;
  for (const auto& child : core->Children()) {
    kw::vu::ElementCore* c = kw::vu::CoreOf(child.get());
    // The child is added before its own children are visited, which gives the order the INDEX of
    // frame-head-click relies on. If button A contains button B and C follows A, the result is A,
    // B, C. The element the walk starts from is not tested itself.
    if (c && c->KindName() == "HeadButton") out.push_back(child);
    CollectHeadButtons(child.get(), out);
  }
}

// Evaluated during static initialization. The first command plays the user, the other three play
// the server side, and they meet in the pending changes kept behind kw/rbutil/HeadChanges.h.
const bool registered = [] {
  RegisterScenarioInterface("ICustomGroupHeadWndMgr", ICustomGroupHeadWndMgr::iid);

  RegisterScenarioCommand({"frame-head-click", "frame-head-click WINDOW INDEX", 2, 2, {}},
                          {"The user clicks head button number INDEX (from 0, in the order the window shows them) of "
                           "an open window, as the framework raises event 703.",
                           "any number", "", "frame-head-click wndCustomHead 2"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            kw::ComPtr<IVuElement> window = kw::vu::FindOpenFrame(args.WideText(0));
                            if (!window) throw ScenarioError("no open window named " + args.Text(0));
                            // Collected afresh for each click, so an index refers to the buttons
                            // the window has now; adding or removing heads between two clicks can
                            // shift it.
                            std::vector<kw::ComPtr<IVuElement>> buttons;
                            CollectHeadButtons(window.get(), buttons);
                            const size_t index = args.Dword(1);
                            // The index is unsigned, so one comparison covers the range. With 3
                            // buttons, 2 is the last one accepted; with none, even 0 is refused.
                            if (index >= buttons.size())
                              throw ScenarioError(args.Text(0) + " has " + std::to_string(buttons.size()) +
                                                  " head buttons, none numbered " + args.Text(1));
                            // Needs no null test: CollectHeadButtons takes up a child only after
                            // CoreOf has returned a core for it. The buttons vector holds the
                            // reference that keeps the element alive during the event.
                            kw::vu::ElementCore* core = kw::vu::CoreOf(buttons[index].get());
                            ctx.Print("click head button " + args.Text(1) + " (" + core->Prop("image").value_or("-") +
                                      "): " + std::to_string(core->RaiseEvent(703, nullptr)) + " listener(s)");
                          });

  RegisterScenarioCommand(
      {"head-changes", "head-changes", 0, 0, {}},
      {"Lists the group head changes waiting for the server's result.", "", "", "head-changes"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        // The count is printed even when it is 0. After it, a custom head shows its quoted image
        // file and a system head its face number, as in "5001 sys 12".
        const auto pending = kw::PendingHeadChanges();
        ctx.Print(std::to_string(pending.size()) + " head change(s) waiting");
        for (const auto& c : pending)
          ctx.Print(std::to_string(c.groupUin) +
                    (c.custom ? " custom " + kw::vu::QuoteText(c.imageFile) : " sys " + std::to_string(c.face)));
      });

  RegisterScenarioCommand({"head-result", "head-result CODE [GROUP]", 1, 2, {}},
                          {"Answers the oldest waiting head change (of GROUP when given) with the server's result CODE "
                           "(-2 or -6 done, anything else failed).",
                           "number number", "", "head-result -6"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Read as a signed number, since the codes that mean done, -2 and -6,
                            // are negative. The bounds are those of a 32-bit LONG, so the cast
                            // loses nothing.
                            const LONG code = static_cast<LONG>(args.Integer(0, INT32_MIN, INT32_MAX));
                            // 0 stands for "any group", so giving GROUP as 0 has the same effect
                            // as leaving it out, in the error text below as well.
                            const DWORD group = args.Has(1) ? args.Dword(1) : 0;
                            // Two outcomes must be kept apart: an empty optional means that no
                            // change was waiting and is an error of the scenario, while a failing
                            // HRESULT inside it is a genuine answer and gets printed.
                            const auto answer = kw::AnswerHeadChange(code, group);
                            if (!answer)
                              throw ScenarioError("no head change waits" + (group ? " for " + args.Text(1) : ""));
                            ctx.Print("head result " + args.Text(0) + " -> " + FormatHresult(*answer));
                          });

  RegisterScenarioCommand({"head-refuse", "head-refuse CODE", 1, 1, {}},
                          {"The host's head change service refuses the next change at once with CODE "
                           "(a negative HRESULT).",
                           "number", "", "head-refuse 0x80004005"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Read as unsigned, because 0x80004005 lies above the largest signed
                            // 32-bit value. The cast then turns it into the negative HRESULT with
                            // the same bits.
                            const HRESULT code = static_cast<HRESULT>(args.Dword(0));
                            // A success code such as 0 or 1 would not refuse anything, so it is
                            // turned down before the service is told.
                            if (SUCCEEDED(code)) throw ScenarioError("a refusal is a negative HRESULT");
                            kw::RefuseNextHeadChange(code);
                            ctx.Print("the next head change is refused with " + args.Text(0));
                          });
  return true;
}();

}  // namespace
}  // namespace host
