// Scenario commands for the server side of group head changes (the host's head change service):
// list the waiting changes, answer one with the server's result, refuse the next one at once.
#include <string>

#include "Include/ICustomGroupHeadWndMgr.h"
#include "Scenario.h"
#include "kw/rbutil/HeadChanges.h"
#include "kw/vu/VuElementImpl.h"

namespace host {
namespace {

const bool registered = [] {
  RegisterScenarioInterface("ICustomGroupHeadWndMgr", ICustomGroupHeadWndMgr::iid);

  RegisterScenarioCommand({"head-changes", "head-changes", 0, 0, {},
                           [](ScenarioContext& ctx, const ScenarioArgs&) {
                             const auto pending = kw::PendingHeadChanges();
                             ctx.Print(std::to_string(pending.size()) + " head change(s) waiting");
                             for (const auto& c : pending)
                               ctx.Print(std::to_string(c.groupUin) +
                                         (c.custom ? " custom " + kw::vu::QuoteText(c.imageFile)
                                                   : " sys " + std::to_string(c.face)));
                           }});
  DescribeScenarioCommand("head-changes", {"Lists the group head changes waiting for the server's result.", "", "",
                                           "head-changes"});

  RegisterScenarioCommand({"head-result", "head-result CODE [GROUP]", 1, 2, {},
                           [](ScenarioContext& ctx, const ScenarioArgs& args) {
                             const LONG code = static_cast<LONG>(args.Integer(0, INT32_MIN, INT32_MAX));
                             const DWORD group = args.Has(1) ? args.Dword(1) : 0;
                             const auto answer = kw::AnswerHeadChange(code, group);
                             if (!answer) throw ScenarioError("no head change waits" + (group ? " for " + args.Text(1) : ""));
                             ctx.Print("head result " + args.Text(0) + " -> " + FormatHresult(*answer));
                           }});
  DescribeScenarioCommand("head-result",
                          {"Answers the oldest waiting head change (of GROUP when given) with the server's result CODE "
                           "(-2 or -6 done, anything else failed).",
                           "number number", "", "head-result -6"});

  RegisterScenarioCommand({"head-refuse", "head-refuse CODE", 1, 1, {},
                           [](ScenarioContext& ctx, const ScenarioArgs& args) {
                             const HRESULT code = static_cast<HRESULT>(args.Dword(0));
                             if (SUCCEEDED(code)) throw ScenarioError("a refusal is a negative HRESULT");
                             kw::RefuseNextHeadChange(code);
                             ctx.Print("the next head change is refused with " + args.Text(0));
                           }});
  DescribeScenarioCommand("head-refuse", {"The host's head change service refuses the next change at once with CODE "
                                          "(a negative HRESULT).",
                                          "number", "", "head-refuse 0x80004005"});
  return true;
}();

}  // namespace
}  // namespace host
