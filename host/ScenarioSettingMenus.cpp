// Scenario commands for the quick bar of an open group chat window once its message area is
// initialised (msg-init): the user clicks the message-setting button (its menu is tracked below
// the button) or the message-view button.
#include <string>

#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

constexpr char16_t kMsgSettingButton[] = u"9AD21608-66C7-45AA-941A-FF3F153ED0D8";
constexpr char16_t kMessageViewButton[] = u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63";

const bool registered = [] {
  RegisterScenarioCommand({"quickbar-click", "quickbar-click group UIN BUTTON", 3, 3, {},
                           [](ScenarioContext& ctx, const ScenarioArgs& args) {
                             args.Choice(0, {"group"});
                             const bool setting = args.Choice(2, {"msg-setting", "message-view"}) == 0;
                             const std::string button = args.Text(2);
                             kw::chat::OpenChat chat;
                             if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Group, args.Dword(1), &chat) || !chat.view)
                               throw ScenarioError("no open window of group " + args.Text(1));
                             auto quickbar = kw::vu::FindByPath(chat.view.get(), u"MsgCtrl/Quickbar");
                             if (!quickbar) throw ScenarioError("the window has no built message area (chat-panel-build first)");
                             WithCalls(ctx, [&] {
                               const int heard = kw::vu::RaiseEvent(quickbar.get(), setting ? kMsgSettingButton : kMessageViewButton,
                                                                    setting ? 4099 : 322);
                               if (heard < 0) {
                                 ctx.Print("the quick bar has no " + button + " button");
                                 return;
                               }
                               ctx.Print("clicked " + button + ": " + std::to_string(heard) +
                                         (heard == 1 ? " listener" : " listeners"));
                             }, false);
                           }});
  DescribeScenarioCommand("quickbar-click",
                          {"Clicks the quick bar's message-setting or message-view button (msg-init first).",
                           "one-of:group number one-of:msg-setting,message-view", "",
                           "quickbar-click group 5001 msg-setting"});
  return true;
}();

}  // namespace
}  // namespace host
