// Scenario commands for the group management windows the module opens on its own (the add-group
// window, the attend-content window): hand the add-group component a group from a search, answer its join and validation
// requests, and play the user on the open window by its name: print it, raise events on its
// controls, type into an edit, hold keys down.
#include <string>
#include <vector>

#include "Include/IAddGroupMgr.h"
#include "Include/IGroupAttendContentFrameMgr.h"
#include "Scenario.h"
#include "kw/com/Bstr.h"
#include "kw/vu/VuWindows.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/JoinRequests.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SelectContact.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuFrameHost.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuLookupKinds.h"

namespace host {
namespace {

using kw::ComPtr;

// Takes the window's name from argument 0. It never returns null, so callers can use the result
// unchecked.
ComPtr<IVuElement> OpenWindow(const ScenarioArgs& args) {
  ComPtr<IVuElement> window = kw::vu::FindOpenFrame(args.WideText(0));
  if (!window) throw ScenarioError("no open window named " + args.Text(0));
  return window;
}

// CHILD is a control's name anywhere in the window, or "." for the window itself.
ComPtr<IVuElement> Control(const ScenarioArgs& args) {
  ComPtr<IVuElement> window = OpenWindow(args);
  // Answered before the search, so "." is never looked up as a control's name.
  if (args.Text(1) == ".") return window;
  ComPtr<IVuElement> child;
  BSTR name = kw::AllocBstr(args.WideText(1));
  window->FindChild(name, child.put());
  // Freed before the check below, so the throw can't leak it. Whether the control was found is
  // judged by the pointer alone, not by what FindChild returns.
  SysFreeString(name);
  if (!child) throw ScenarioError("window " + args.Text(0) + " has no control named " + args.Text(1));
  return child;
}

const char* RequestKind(const ScenarioArgs& args) {
  // Choice gives the position of the word in this list, so the cases depend on its order: "join"
  // is 0, "request" is 1, and "validate", at 2, falls to the default. A word added or moved here
  // needs its case changed too.
  switch (args.Choice(0, {"join", "request", "validate"})) {
    case 0: return kw::kRequestJoin;
    case 1: return kw::kRequestJoinRequest;
    default: return kw::kRequestValidate;
  }
}

// Registers the commands while statics are initialised. They pass no window from one to the next:
// each looks its window up by name again, so a window that closed in between is noticed and no
// stale pointer is used.
const bool registered = [] {
  RegisterScenarioCommand({"addgroup", "addgroup MGR RECORD", 2, 2, {}},
                          {"Hands the add-group component a group found by a search (its finger record).", "any record",
                           "The record's keys: dwGroupSvrId-GroupFinger, dwGroupLocalId-GroupFinger, "
                           "cGroupOption-GroupFinger (1 anyone, 2 validated, 3 nobody), "
                           "strGroupName-GroupFinger, dwGroupOwnerUin-GroupFinger, strNickname, ...",
                           "addgroup mgr {\"dwGroupSvrId-GroupFinger\":30001, \"cGroupOption-GroupFinger\":2}"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The record made from argument 1 lives until the whole print
                            // statement ends, which covers the AddGroup call.
                            auto mgr = ctx.Objects().Get<IAddGroupMgr>(args.Text(0));
                            ctx.Print("AddGroup -> " + FormatHresult(mgr->AddGroup(args.Record(1).get())));
                          });

  RegisterScenarioCommand(
      {"addgroup-reply", "addgroup-reply join|request|validate CODE [RECORD]", 2, 3, {}},
      {"Answers the oldest waiting join (join), join request (request) or validation key request "
       "(validate) with CODE (-2 success, -3 failure, -4 refused, -5 time-out) and RECORD.",
       "one-of:join,request,validate number record-or-null", "",
       "addgroup-reply validate -2 {bufDigitalKey:<01020304>}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const char* kind = RequestKind(args);
        // Read as a signed number because the codes are negative; the limits are those of a 32-bit
        // LONG, so the cast loses nothing.
        const LONG code = static_cast<LONG>(args.Integer(1, INT32_MIN, INT32_MAX));
        ComPtr<IKwData> data = args.Has(2) ? args.Record(2) : nullptr;
        // An empty answer means no request of that kind was waiting, which is an error in the
        // scenario. Otherwise it holds the HRESULT of the reply, and a failure there is printed
        // like a success.
        const auto answer = kw::AnswerGroupRequest(kind, code, data.get());
        if (!answer) throw ScenarioError(std::string("no ") + kind + " request waits");
        ctx.Print(args.Text(0) + " reply " + std::to_string(code) + " -> " + FormatHresult(*answer));
      });

  RegisterScenarioCommand({"frame-tree", "frame-tree WINDOW [CONTROL]", 1, 2, {}},
                          {"Prints an open window the module made, found by its name, or that none is open; "
                           "with CONTROL only that control of it.",
                           "any any", "", "frame-tree Wnd_AddGroupValid"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            if (args.Has(1)) {
                              ctx.Print(kw::vu::DumpTree(Control(args).get()));
                              return;
                            }
                            // Calls FindOpenFrame itself instead of OpenWindow, because here a
                            // missing window is a valid finding to print. With CONTROL given, a
                            // missing window throws, as that way goes through Control.
                            ComPtr<IVuElement> window = kw::vu::FindOpenFrame(args.WideText(0));
                            ctx.Print(window ? kw::vu::DumpTree(window.get()) : "no open window " + args.Text(0));
                          });

  RegisterScenarioCommand({"frame-windows", "frame-windows [NAME]", 0, 1, {}},
                          {"Lists the open windows the module made (those named NAME when given), oldest "
                           "first, with their title, front flag and last show command.",
                           "any", "", "frame-windows wndCustomHead"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The lines are collected first because their count is printed above
                            // them.
                            std::vector<std::string> lines;
                            for (auto& frame : kw::vu::OpenFrames()) {
                              kw::vu::ElementCore* core = kw::vu::CoreOf(frame.get());
                              // The null test must come first, as the name is read from the core.
                              // Frames without a core are left out of both the list and the count.
                              if (!core || (args.Has(0) && core->Name() != args.WideText(0))) continue;
                              std::string line = kw::vu::QuoteText(core->Name());
                              // A property that isn't set shows as "-", so each line has the same
                              // three entries in the same order.
                              for (const char* key : {"title", "front", "showCommand"})
                                line += std::string(" ") + key + "=" + core->Prop(key).value_or("-");
                              lines.push_back(line);
                            }
                            // No match is no error: the command then prints "0 open window(s)" and
                            // nothing more.
                            ctx.Print(std::to_string(lines.size()) + " open window(s)");
                            for (const auto& line : lines) ctx.Print(line);
                          });

  RegisterScenarioCommand({"frame-event", "frame-event WINDOW CONTROL EVENT [RECORD]", 3, 4, {}},
                          {"Raises EVENT on a control of an open window (\".\": the window itself), with RECORD.",
                           "any any number record-or-null", "", "frame-event Wnd_AddGroupValid Send_Btn 0x1003"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            ComPtr<IVuElement> control = Control(args);
                            // The limits span the whole DWORD range, so the cast can't cut the
                            // number.
                            const DWORD eventId = static_cast<DWORD>(args.Integer(2, 0, UINT32_MAX));
                            ComPtr<IKwData> param = args.Has(3) ? args.Record(3) : nullptr;
                            const int called = kw::vu::RaiseEvent(control.get(), eventId, param.get());
                            // Prints the event as it was typed, so 0x1003 stays "0x1003" here,
                            // while vu-event would show 4099.
                            ctx.Print("event " + args.Text(2) + " on " + args.Text(1) + ": " + std::to_string(called) +
                                      (called == 1 ? " listener" : " listeners"));
                          });

  RegisterScenarioCommand({"frame-type", "frame-type WINDOW EDIT TEXT", 3, 3, {}},
                          {"The user types TEXT into an edit of an open window: its text, then event 0x1c0.",
                           "any any any", "", "frame-type Wnd_AddGroupValid Author_Edit \"Hello\""},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Asked for before anything changes, so naming a control that is no
                            // edit throws and leaves the window untouched.
                            auto edit = Control(args).query<IVuEditCtrl>();
                            if (!edit) throw ScenarioError(args.Text(1) + " is no edit");
                            BSTR text = kw::AllocBstr(args.WideText(2));
                            // The text is set before the event is raised, so that a listener
                            // reading the edit in answer to the event finds the new text.
                            edit->SetText(text);
                            SysFreeString(text);
                            const int called = kw::vu::RaiseEvent(edit.get(), 0x1c0, nullptr);
                            ctx.Print("typed into " + args.Text(1) + ": " + std::to_string(called) +
                                      (called == 1 ? " listener" : " listeners"));
                          });

  RegisterScenarioCommand(
      {"keys-down", "keys-down none|KEY[+KEY...]", 1, 1, {}},
      {"Holds exactly these of ctrl, shift and alt down (none: all up).", "any", "", "keys-down ctrl"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::string& text = args.Text(0);
        // All three start as up, so a key that isn't named is released: "keys-down shift" after
        // "keys-down ctrl" leaves just shift down.
        bool ctrl = false, shift = false, alt = false;
        // "none" counts only as the whole text; in "none+ctrl" it is rejected as an unknown key.
        if (text != "none") {
          size_t start = 0;
          // The test allows start to equal the size, so that an empty last part is still looked
          // at. For "ctrl+" the plus is at 4 and start becomes 5, the size; the key is then empty
          // and throws. With "<" the stray plus would pass unnoticed.
          while (start <= text.size()) {
            const size_t plus = text.find('+', start);
            // For "ctrl+shift" the first round takes 4 characters from 0, "ctrl", and start moves
            // to 5. The second finds no plus, takes the rest, "shift", and leaves the loop.
            const std::string key = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            if (key == "ctrl") ctrl = true;
            else if (key == "shift") shift = true;
            else if (key == "alt") alt = true;
            else throw ScenarioError("unknown key '" + key + "' (ctrl, shift, alt)");
            if (plus == std::string::npos) break;
            start = plus + 1;
          }
        }
        // The keys are set only once the whole text has been read, so a wrong name throws without
        // changing any of them. The numbers are the Windows virtual key codes for ctrl (0x11),
        // shift (0x10) and alt (0x12).
        kw::vu::SetKeyDown(0x11, ctrl);
        kw::vu::SetKeyDown(0x10, shift);
        kw::vu::SetKeyDown(0x12, alt);
        ctx.Print("keys down: " + text);
      });

  RegisterScenarioCommand(
      {"attend-show", "attend-show MGR UIN", 2, 2, {}},
      {"Asks the attend-content service held as MGR for the group's window.", "any number", "", "attend-show att 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto mgr = ctx.Objects().Get<IGroupAttendContentFrameMgr>(args.Text(0));
        // Show gets the number as a DWORD, while the printed line repeats the argument as typed. A
        // failure is printed, not thrown.
        ctx.Print("Show(" + args.Text(1) + ") -> " + FormatHresult(mgr->Show(args.Dword(1))));
      });

  RegisterScenarioCommand(
      {"selector-answer", "selector-answer RECORD", 1, 1, {}},
      {"The contact selector shown last answers RECORD (the chosen uins under the group's number).", "record",
       "The answer is not trimmed to the selector's limit: the members page keeps the first 100 new "
       "members (or as many as the group still holds) and says \"Add_too_more\" when 100 was the cut.",
       "selector-answer {\"5001\":[10002, 10003]}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Held in a local so that the record outlives the answer call, which gets a bare pointer.
        ComPtr<IKwData> data = args.Record(0);
        // Unlike addgroup-reply, this has no error of its own: whatever the call returns is
        // printed as its HRESULT.
        ctx.Print("selector answer -> " + FormatHresult(kw::AnswerSelectContact(data.get())));
      });

  RegisterScenarioCommand({"frame-close", "frame-close WINDOW", 1, 1, {}},
                          {"The user closes an open window (its close request, 0x100, then the close).", "any", "",
                           "frame-close Wnd_GroupAttendContent"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The pointer returned by OpenWindow lasts until this statement ends,
                            // so the window object stays alive through its own closing.
                            const int closed = kw::vu::RequestClose(OpenWindow(args).get());
                            // Only a result of 1 counts as closed; any other is reported as the
                            // window staying open.
                            ctx.Print(closed == 1 ? "window closed" : "window kept open");
                          });
  return true;
}();

}  // namespace
}  // namespace host
