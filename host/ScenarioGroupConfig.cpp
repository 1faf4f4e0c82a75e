// Scenario commands for the group settings windows and the server side of group requests:
//   config-show RECORD                 asks the group settings service to show RECORD
//   config-windows                     lists the open settings windows (1 = oldest)
//   config-tree N [PATH]               prints window N, or the element at PATH in it
//   config-event N PATH EVENT [RECORD] raises EVENT on the element at PATH of window N
//   config-type N PATH TEXT            types TEXT into the edit at PATH (text changed, 0x1c0)
//   config-check N PATH BOOL           ticks (1) or clears (0) the check box at PATH (check changed, 0x160)
//   config-close N                     the user closes window N (posted; runs with the loop)
//   msgbox-answer N                    the next question box answers N (6 Yes, 7 No)
//   group-requests                     lists the group requests waiting for the server
//   group-reply ID CODE [RECORD]       answers request ID (0: the oldest) with CODE and RECORD
// PATH is a path of child names from the window's frame, "stack/btnOK"; the page containers are
// under "stack/frm_Right".
#include <string>

#include "Include/IGroupConfigFrameMgr.h"
#include "Scenario.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataText.h"
#include "kw/rbutil/GroupRequests.h"
#include "kw/rbutil/Misc.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuFormKinds.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuLookupKinds.h"
#include "kw/vu/VuWindows.h"

namespace host {
namespace {

using kw::ComPtr;

// Registers scenario commands that play the user in the group settings windows and the server for
// group requests. A window command starts from a number, which WindowOf looks up in a list that
// SettingsWindows builds afresh, and ElementOf then follows a path of child names inside that
// window. Typing and ticking change the control first and raise the event second, so listeners
// find the new state. Numbers are positions, not identities: once window 1 is gone, the former
// window 2 answers to 1. Group requests are addressed by id instead.
constexpr DWORD kEventEditChanged = 0x1c0;
constexpr DWORD kEventCheckChanged = 0x160;
// Compared exactly, case included, with the name of each open frame; this is the sole test for a
// settings window.
const std::u16string kSettingsFrame = u"Wnd_GroupConfig";

// Keeps the order of OpenFrames, and that order gives the windows their numbers. The returned
// pointers hold references, so a frame object stays alive while a command works on it.
std::vector<ComPtr<IVuFrame>> SettingsWindows() {
  std::vector<ComPtr<IVuFrame>> out;
  for (auto& frame : kw::vu::OpenFrames()) {
    kw::vu::ElementCore* core = kw::vu::CoreOf(frame.get());
    // A frame for which CoreOf gives null is passed over, as its name cannot be read.
    if (core && core->Name() == kSettingsFrame) out.push_back(frame);
  }
  return out;
}

// Argument 0 is a window number counted from 1. With two windows open, 2 gives index 1, while 3
// throws "no open settings window 3 (2 open)".
ComPtr<IVuFrame> WindowOf(const ScenarioArgs& args) {
  const auto windows = SettingsWindows();
  // The lower bound of 1 matters: with 0, the check below would pass and n - 1 would wrap to a
  // huge index.
  const int64_t n = args.Integer(0, 1, 1000);
  if (static_cast<size_t>(n) > windows.size())
    throw ScenarioError("no open settings window " + std::to_string(n) + " (" + std::to_string(windows.size()) +
                        " open)");
  return windows[static_cast<size_t>(n - 1)];
}

// Here i is the index of the path argument, while the window number comes from argument 0. A bad
// number or a path that leads nowhere throws, so callers get an element that is not null.
ComPtr<IVuElement> ElementOf(const ScenarioArgs& args, size_t i) {
  ComPtr<IVuFrame> frame = WindowOf(args);
  ComPtr<IVuElement> element = kw::vu::FindByPath(frame.get(), args.WideText(i));
  if (!element) throw ScenarioError("window " + args.Text(0) + " has no element " + args.Text(i));
  return element;
}

// Gives "-" for a property without a value, so a missing title differs from an empty one in the
// listing.
std::string Property(IUnknown* element, const char* key) {
  return kw::vu::GetProperty(element, key).value_or("-");
}

// The lambda runs while this constant is initialised at start-up, so no other code has to call it
// to get the commands registered.
const bool registered = [] {
  RegisterScenarioInterface("IGroupConfigFrameMgr", IGroupConfigFrameMgr::iid);
  RegisterScenarioCommand(
      {"config-show", "config-show RECORD", 1, 1, {}},
      {"Asks the group settings service to show the request RECORD ({dwGroupSvrID:5001, nPage:3, nMode:1}).", "record",
       "", "config-show {dwGroupSvrID:5002, nPage:4, nMode:1}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        ComPtr<IKwData> request = args.Record(0);
        IKwCore* core = kw::GetHostCore();
        ComPtr<IGroupConfigFrameMgr> mgr;
        // The HRESULT is not looked at, since mgr starts null: the test below covers both a
        // missing core and a service that was not found.
        if (core) core->QueryService(IGroupConfigFrameMgr::iid, mgr.put_void());
        if (!mgr) throw ScenarioError("no group settings service in the core");
        ctx.Print("ShowGroupConfigFrame -> " + FormatHresult(mgr->ShowGroupConfigFrame(request.get())));
      });

  RegisterScenarioCommand({"config-windows", "config-windows", 0, 0, {}},
                          {"Lists the open settings windows with their titles.", "", "", "config-windows"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            const auto windows = SettingsWindows();
                            ctx.Print(std::to_string(windows.size()) + " settings window(s)");
                            // Raised before each print, so the first window is 1. WindowOf counts
                            // the same list in the same way, so a number shown here can be passed
                            // to the other commands while the set of windows stays unchanged.
                            int n = 0;
                            for (const auto& w : windows)
                              ctx.Print(std::to_string(++n) + ": title=" + Property(w.get(), "title") +
                                        " front=" + Property(w.get(), "front"));
                          });

  RegisterScenarioCommand({"config-tree", "config-tree N [PATH]", 1, 2, {}},
                          {"Prints window N, or the element at PATH in it.", "number any", "",
                           "config-tree 1 stack/frm_Right/frm_GroupInfo"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // ElementOf looks up the window itself, so a bad N gives the same
                            // error with and without PATH.
                            if (args.Has(1)) ctx.Print(kw::vu::DumpTree(ElementOf(args, 1).get()));
                            else ctx.Print(kw::vu::DumpTree(WindowOf(args).get()));
                          });

  RegisterScenarioCommand(
      {"config-event", "config-event N PATH EVENT [RECORD]", 3, 4, {}},
      {"Raises EVENT (0x1003 a click) on the element at PATH, with RECORD; prints the record afterwards.",
       "number any number record", "", "config-event 1 stack/btnOK 0x1003"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        ComPtr<IVuElement> element = ElementOf(args, 1);
        // Without RECORD the listeners are given a null record, and nothing is printed about it
        // afterwards.
        ComPtr<IKwData> param = args.Has(3) ? args.Record(3) : nullptr;
        // A result of 0 is no error: it is printed as "0 listeners", which tells the scenario that
        // nothing reacted to the event.
        const int called = kw::vu::RaiseEvent(element.get(), args.Dword(2), param.get());
        ctx.Print("event " + args.Text(2) + " on " + args.Text(1) + ": " + std::to_string(called) +
                  (called == 1 ? " listener" : " listeners"));
        // The listeners were handed this same object, so values they wrote into it show up here.
        if (param) ctx.Print("record after: " + kw::DumpKwData(param.get()));
      });

  RegisterScenarioCommand({"config-type", "config-type N PATH TEXT", 3, 3, {}},
                          {"Types TEXT into the edit at PATH (its text, then event 0x1c0).", "number any any", "",
                           "config-type 1 stack/frm_Right/frm_GroupInfo/edtRemark \"Weekend walkers\""},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            ComPtr<IVuElement> element = ElementOf(args, 1);
                            // The query gives null when the element lacks the edit interface, so a
                            // path to another kind of control ends in an error before any text or
                            // event is sent.
                            ComPtr<IVuEditCtrl> edit = element.query<IVuEditCtrl>();
                            if (!edit) throw ScenarioError(args.Text(1) + " is no edit");
                            const std::u16string text = args.WideText(2);
                            // The explicit length also keeps any null characters inside the text.
                            // By COM rules an input BSTR stays with the caller, so it is freed
                            // here once SetText returns.
                            BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                            edit->SetText(b);
                            SysFreeString(b);
                            // Raised after SetText, because a listener that reads the edit during
                            // the event would otherwise still find the old text.
                            const int called = kw::vu::RaiseEvent(element.get(), kEventEditChanged);
                            ctx.Print("typed into " + args.Text(1) + ": " + std::to_string(called) +
                                      (called == 1 ? " listener" : " listeners"));
                          });

  RegisterScenarioCommand(
      {"config-check", "config-check N PATH BOOL", 3, 3, {}},
      {"The user ticks (1) or clears (0) the check box at PATH of settings window N: its check, "
       "then event 0x160.",
       "number any bool", "", "config-check 1 stack/frm_Right/frm_Config/MsgSet_Frame/chkSaveToServer 1"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        ComPtr<IVuElement> element = ElementOf(args, 1);
        ComPtr<IVuCheckButton> check = element.query<IVuCheckButton>();
        if (!check) throw ScenarioError(args.Text(1) + " is no check box");
        // The state has to be set before the event, so that a listener asking the box for its
        // check gets the new value.
        check->SetCheck(args.Bool(2));
        const int called = kw::vu::RaiseEvent(element.get(), kEventCheckChanged);
        ctx.Print(std::string(args.Bool(2) ? "ticked " : "cleared ") + args.Text(1) + ": " + std::to_string(called) +
                  (called == 1 ? " listener" : " listeners"));
      });

  RegisterScenarioCommand({"config-close", "config-close N", 1, 1, {}},
                          {"The user closes window N: the close is posted and runs with the loop (advance 0).",
                           "number", "", "config-close 1"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            ComPtr<IVuFrame> frame = WindowOf(args);
                            HWND hwnd = nullptr;
                            frame->GetHwnd(&hwnd);
                            // PostMessageW only queues the message, so TRUE means that it was
                            // posted, not that the window has closed. Until the loop handles it,
                            // the window can still be listed and keep its number.
                            const BOOL posted = PostMessageW(hwnd, 0x112, 0xF060, 0);
                            ctx.Print(std::string("close posted: ") + (posted ? "TRUE" : "FALSE"));
                          });

  RegisterScenarioCommand(
      {"msgbox-answer", "msgbox-answer N", 1, 1, {}},
      {"The next question box answers N (6 Yes, 7 No; No when nothing is queued).", "number", "", "msgbox-answer 6"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The answer is queued ahead of time, so this command has to come before the step that
        // opens the question box. Integer is given 1 to 11 as the accepted range.
        kw::QueueMessageBoxAnswer(static_cast<int>(args.Integer(0, 1, 11)));
        ctx.Print("next question box answers " + args.Text(0));
      });

  RegisterScenarioCommand({"group-requests", "group-requests", 0, 0, {}},
                          {"Lists the group requests waiting for the server.", "", "", "group-requests"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            const auto pending = kw::PendingGroupRequests();
                            ctx.Print(std::to_string(pending.size()) + " group request(s) waiting");
                            for (const auto& r : pending) {
                              std::string line =
                                  "#" + std::to_string(r.id) + " " + r.name + " " + std::to_string(r.groupUin);
                              // The second number appears only when it is not zero, so a line ends
                              // either with the group alone, as in "5001", or with the group and
                              // then the uin. The id after "#" is the one that group-reply takes.
                              if (r.uin) line += " " + std::to_string(r.uin);
                              ctx.Print(line);
                            }
                          });

  RegisterScenarioCommand(
      {"group-reply", "group-reply ID CODE [RECORD]", 2, 3, {}},
      {"Answers request ID (0: the oldest) with CODE (-2 success, -4 refused, -5 time-out) and RECORD.",
       "number number record", "", "group-reply 0 -2"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const int id = static_cast<int>(args.Integer(0, 0, INT32_MAX));
        // CODE is read as signed and carried as a DWORD: -2 travels as 0xFFFFFFFE, and the cast
        // back to int32_t below prints it as -2 again.
        const DWORD code = static_cast<DWORD>(args.Integer(1, INT32_MIN, INT32_MAX));
        ComPtr<IKwData> record = args.Has(2) ? args.Record(2) : nullptr;
        // False means that no waiting request matched; this includes id 0 when none is waiting.
        // The command then throws and does not report an answer.
        if (!kw::AnswerGroupRequest(id, code, record.get()))
          throw ScenarioError("no waiting group request " + args.Text(0));
        ctx.Print("answered with " + std::to_string(static_cast<int32_t>(code)));
      });
  return true;
}();

}  // namespace
}  // namespace host
