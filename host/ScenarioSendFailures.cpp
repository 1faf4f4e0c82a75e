// Scenario commands that make the next send of a platform request queue fail, as a real platform's
// sends fail when the connection drops or the service is busy: the group requests, the add-group
// requests, the client-server commands, the group file center and the task downloader. Each is
// once only; the send after it goes out again.
#include <string>

#include "Scenario.h"
#include "kw/rbutil/GroupRequests.h"
#include "kw/rbutil/JoinRequests.h"
#include "kw/services/CSProcessor.h"
#include "kw/services/GroupFileCenter.h"
#include "kw/services/HttpP2PDownloader.h"

namespace host {
namespace {

// Arms failures for later sends and sends nothing itself, so a command here has to run before the
// request it is meant to break. Each lambda reads its code through FailureCode, passes it to one
// kw function and prints a confirmation. FailureCode accepts signed or unsigned 32-bit notation
// and throws ScenarioError when the value is a success code, such as 0 or 1, so nothing is armed
// in that case. Its index counts from 0, while the error message counts arguments from 1.
HRESULT FailureCode(const ScenarioArgs& args, size_t i) {
  const HRESULT hr = static_cast<HRESULT>(args.Integer(i, INT32_MIN, UINT32_MAX));
  if (SUCCEEDED(hr)) throw ScenarioError("argument " + std::to_string(i + 1) + ": " + args.Text(i) + " is no failure code");
  return hr;
}

// Holds true once the lambda has registered the commands during static initialisation, before any
// scenario can ask for them by name.
const bool registered = [] {
  RegisterScenarioCommand(
      {"group-request-fail", "group-request-fail NAME HRESULT", 2, 2, {}},
      {"The next group request NAME (SetBasicInfo, SetRemark, SetMemberCards, SendMsgReceiveType, "
       "AddMembers, RemoveMembers, SetManager, ...) cannot be sent: it answers HRESULT at once "
       "and is journaled group.sendfail.",
       "any number", "", "group-request-fail SetBasicInfo 0x80004005"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Read before anything is armed: a bad code throws here and leaves the next request
        // untouched. Index 1 is reported to the user as "argument 2".
        const HRESULT hr = FailureCode(args, 1);
        // The name goes on exactly as typed; this command does not compare it with the names in
        // the help text.
        kw::FailNextGroupRequest(args.Text(0), hr);
        ctx.Print("the next group request " + args.Text(0) + " fails to send with " + FormatHresult(hr));
      });

  RegisterScenarioCommand(
      {"addgroup-fail", "addgroup-fail join|request|validate HRESULT", 2, 2, {}},
      {"The next join (join), join request (request) or validation key request (validate) of the "
       "add-group window cannot be sent: it answers HRESULT at once and is journaled group.sendfail.",
       "one-of:join,request,validate number", "", "addgroup-fail request 0x80004005"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // This table, the choice list below and the table of words share one order, because kind
        // indexes both tables. For "request" kind is 1, which picks kRequestJoinRequest and "join
        // request"; a new kind needs an entry at the same place in all three.
        static const char* const kinds[] = {kw::kRequestJoin, kw::kRequestJoinRequest, kw::kRequestValidate};
        const size_t kind = args.Choice(0, {"join", "request", "validate"});
        const HRESULT hr = FailureCode(args, 1);
        kw::FailNextJoinSend(kinds[kind], hr);
        static const char* const words[] = {"join", "join request", "validation key request"};
        ctx.Print(std::string("the next ") + words[kind] + " fails to send with " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"cs-fail-next", "cs-fail-next HRESULT", 1, 1, {}},
                          {"Only the next client-server request is refused with HRESULT (journaled cs.refused); the "
                           "ones after it go out (cs-refuse refuses every one).",
                           "number", "", "cs-fail-next 0x80004005"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The code is the sole argument here, so a success value is reported
                            // as "argument 1".
                            const HRESULT hr = FailureCode(args, 0);
                            kw::FailNextCsRequest(hr);
                            ctx.Print("the next client-server request fails to send with " + FormatHresult(hr));
                          });

  RegisterScenarioCommand(
      {"filecenter-refuse", "filecenter-refuse HRESULT", 1, 1, {}},
      {"The group file center refuses the next fetch at once with HRESULT (a repeat of a file it is "
       "still busy with, say): no cookie, no answer later; journaled filecenter.refused.",
       "number", "", "filecenter-refuse 0x80004005"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const HRESULT hr = FailureCode(args, 0);
        // The value is known to be a failure by now, so a fetch answered with it cannot be taken
        // for one that started.
        kw::RefuseNextGroupFileFetch(hr);
        ctx.Print("the group file center refuses the next fetch with " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"p2p-fail-next", "p2p-fail-next HRESULT", 1, 1, {}},
                          {"The task downloader fails the next StartTask with HRESULT: the task stays unstarted and "
                           "never ends; journaled p2p.startfail.",
                           "number", "", "p2p-fail-next 0x80004005"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const HRESULT hr = FailureCode(args, 0);
                            // Arms the downloader only; the failure shows when a task is next
                            // started, not in this command's own output.
                            kw::FailNextP2PStart(hr);
                            ctx.Print("the task downloader fails the next start with " + FormatHresult(hr));
                          });
  return true;
}();

}  // namespace
}  // namespace host
