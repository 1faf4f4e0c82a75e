// Scenario commands for the quick bar of an open group chat window once its message area is
// initialised (msg-init): the user clicks the message-setting button (its menu is tracked below
// the button) or the message-view button.
#include <string>

#include <vector>

#include "HostModule.h"
#include "Include/IViewSettingMenuTestHook.h"
#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/Misc.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

// Plays a group window's button clicks and menus, and scripts what the message boxes and the group
// list service answer. A quick bar click finds the open window's element and raises an event on
// it; the setting menu goes through a hook object that the module's class factory makes and
// SettingHook keeps between commands. The message-box answers and the quit refusal are scripted
// ahead of the action they affect, whereas group-quit-answer comes after it, when requests are
// waiting.
constexpr char16_t kMsgSettingButton[] = u"9AD21608-66C7-45AA-941A-FF3F153ED0D8";
constexpr char16_t kMessageViewButton[] = u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63";

// The group setting menu's hook; kept until the module goes, so that a choice reaches its advisor.
kw::ComPtr<IViewSettingMenuTestHook>& SettingHook() {
  // A function-local static is built on first use, so the observer, the reset hook and the command
  // can reach it whatever the order of static initialisation. Callers get a reference because they
  // assign to it and fill it in place.
  static kw::ComPtr<IViewSettingMenuTestHook> hook;
  return hook;
}

// A null module means the module is going. The hook came from the module's own class factory, so
// it has to be released while that code can still run.
const bool observed = RegisterModuleObserver([](HostModule* module) {
  if (!module) SettingHook() = nullptr;
});
// The comma expression drops the call's own result and yields true for the constant. After a reset
// the next menu-group-setting makes a new hook.
const bool reset = (kw::RegisterResetHook([] { SettingHook() = nullptr; }), true);

const bool registered = [] {
  RegisterScenarioCommand(
      {"quickbar-click", "quickbar-click group UIN BUTTON", 3, 3, {}},
      {"Clicks the quick bar's message-setting or message-view button (msg-init first).",
       "one-of:group number one-of:msg-setting,message-view", "", "quickbar-click group 5001 msg-setting"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Called only to hold the first argument to "group"; the index it returns is not needed.
        args.Choice(0, {"group"});
        const bool setting = args.Choice(2, {"msg-setting", "message-view"}) == 0;
        const std::string button = args.Text(2);
        kw::chat::OpenChat chat;
        // A chat found without a view counts as not open, since the search below starts from that
        // view.
        if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Group, args.Dword(1), &chat) || !chat.view)
          throw ScenarioError("no open window of group " + args.Text(1));
        auto quickbar = kw::vu::FindByPath(chat.view.get(), u"MsgCtrl/Quickbar");
        if (!quickbar) throw ScenarioError("the window has no built message area (chat-panel-build first)");
        // The lambda refers to this command's locals, so it has to run before they go out of
        // scope.
        WithCalls(
            ctx,
            [&] {
              // Button and event number belong together: the setting button goes with 4099 and the
              // view button with 322. Both choices hang on the same flag so that they cannot be
              // mixed.
              const int heard = kw::vu::RaiseEvent(quickbar.get(), setting ? kMsgSettingButton : kMessageViewButton,
                                                   setting ? 4099 : 322);
              // A negative count means that the button was not found. Zero is a valid answer and
              // prints "0 listeners".
              if (heard < 0) {
                ctx.Print("the quick bar has no " + button + " button");
                return;
              }
              ctx.Print("clicked " + button + ": " + std::to_string(heard) + (heard == 1 ? " listener" : " listeners"));
            },
            false);
      });
  RegisterScenarioCommand(
      {"menu-group-setting", "menu-group-setting GROUP [X Y]", 1, 3, {}},
      {"Shows the group's setting menu through the test hook (menu-enable first).", "number number number", "",
       "menu-group-setting 5001 100 200"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The hook is made once and reused. If the class object cannot be had, the result is
        // printed and the hook stays empty, so a later command tries again.
        if (!SettingHook()) {
          kw::ComPtr<IClassFactory> factory;
          const HRESULT hr =
              ctx.Module().GetClassObject(CLSID_ViewSettingMenuTestHook, IClassFactory::iid, factory.put_void());
          if (FAILED(hr) || !factory) {
            ctx.Print("DllGetClassObject(setting menu test hook) -> " + FormatHresult(hr));
            return;
          }
          // The factory writes straight into the kept pointer, which is why this runs only while
          // that pointer is empty.
          if (FAILED(factory->CreateInstance(nullptr, IViewSettingMenuTestHook::iid, SettingHook().put_void())))
            throw ScenarioError("the test hook could not be made");
        }
        // Missing coordinates become 0, each on its own: "menu-group-setting 5001 100" shows the
        // menu at (100, 0).
        const LONG x = args.Has(1) ? static_cast<LONG>(args.Integer(1)) : 0;
        const LONG y = args.Has(2) ? static_cast<LONG>(args.Integer(2)) : 0;
        ctx.Print("group setting menu of group " + args.Text(0) + " -> " +
                  FormatHresult(SettingHook()->ShowGroupSettingMenu(args.Dword(0), x, y)));
      });

  RegisterScenarioCommand({"msgbox-answers", "msgbox-answers ANSWER...", 1, 16, {}},
                          {"The next message boxes answer these buttons in order (1 OK, 2 Cancel), then OK again.",
                           "number...", "", "msgbox-answers 2"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            std::vector<int> answers;
                            std::string text;
                            // Keeps the answers in the order typed and builds the echo beside
                            // them: "1 2" gives the list 1, 2 and the text "1 2", with a blank
                            // before each answer but the first.
                            for (size_t i = 0; i < args.Count(); ++i) {
                              answers.push_back(static_cast<int>(args.Integer(i)));
                              text += (i ? " " : "") + args.Text(i);
                            }
                            kw::ScriptMessageBoxAnswers(answers);
                            ctx.Print("the next message boxes answer: " + text);
                          });

  RegisterScenarioCommand(
      {"group-quit-refuse", "group-quit-refuse", 0, 0, {}},
      {"The group list service refuses the next request to leave a group at once.", "", "", "group-quit-refuse"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        kw::ScriptGroupQuitRefusal(E_FAIL);
        ctx.Print("the next request to leave a group fails at once");
      });

  RegisterScenarioCommand({"group-quit-answer", "group-quit-answer RESULT", 1, 1, {}},
                          {"The server answers the waiting requests to leave a group (0xFFFFFFFE success).", "number",
                           "", "group-quit-answer 0xFFFFFFFE"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            WithCalls(
                                ctx,
                                [&] {
                                  // Read as an unsigned 32-bit value, so 0xFFFFFFFE fits. The
                                  // count returned may be 0, printed as "0 requests".
                                  const size_t told = kw::AnswerGroupQuit(args.Dword(0));
                                  ctx.Print("quit result " + args.Text(0) + " told " + std::to_string(told) +
                                            (told == 1 ? " request" : " requests"));
                                },
                                false);
                          });
  return true;
}();

}  // namespace
}  // namespace host
