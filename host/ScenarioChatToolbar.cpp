// Scenario commands for the top tool bar of an open group chat window (chat-panel-build first): its
// tree, the setting button's click and drop-down, the platform's chat-view service the bar's
// extension button calls, and newer basic information of a group arriving in the client's list.
#include <string>

#include "Include/IChatViewHostService.h"
#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

using kw::ComPtr;

// Lies below the bar that chat-toolbar prints, so the first two steps of both paths must stay the
// same.
constexpr char16_t kSettingButton[] = u"ToolbarCtrl/GroupTopToolBar/GroupSetting";

// Stands in for the platform's chat-view service: it does nothing with a call except journal it,
// with the view argument turned into a readable name so that a scenario can check which object was
// passed.
class JournalingChatViewService : public kw::HostObject<IChatViewHostService> {
 public:
  // The name is "null" without a view and "object" when no open chat matches; otherwise it tells
  // the chat's view from its ToolbarCtrl. Command 3 for group 5001 with the view of that chat is
  // journaled as "3 5001 0 view=view of 5001" when reserved is 0.
  HRESULT CallChatView(IUnknown* chatView, DWORD command, DWORD groupUin, DWORD reserved) override {
    std::string view = "null";
    if (chatView) {
      view = "object";
      for (const auto& chat : kw::chat::OpenChats()) {
        // A chat can be open without a window, and then there is no view to compare or to search.
        if (!chat.view) continue;
        // The argument arrives as IUnknown and the chat holds its view under another interface, so
        // object identity is compared, not pointer values.
        if (kw::SameObject(chat.view.get(), chatView)) view = "view of " + std::to_string(chat.uin);
        // The bar may be missing from the view, hence the null check before it is compared.
        auto bar = kw::vu::FindByPath(chat.view.get(), u"ToolbarCtrl");
        if (bar && kw::SameObject(bar.get(), chatView)) view = "ToolbarCtrl of " + std::to_string(chat.uin);
      }
    }
    kw::JournalAppend("chatview.call", std::to_string(command) + " " + std::to_string(groupUin) + " " +
                                           std::to_string(reserved) + " view=" + view);
    return S_OK;
  }
};

// Choice is called only to reject a chat type other than "group"; its result is not needed.
// Stricter than finding an open chat alone: the chat must have a window too, so callers can use
// chat.view without a check.
kw::chat::OpenChat GroupWindow(const ScenarioArgs& args) {
  args.Choice(0, {"group"});
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Group, args.Dword(1), &chat) || !chat.view)
    throw ScenarioError("no open window of group " + args.Text(1));
  return chat;
}

// Registers this file's commands while static objects are initialized. The unnamed namespace keeps
// the constant apart from those of the same name in the other scenario files.
const bool registered = [] {
  RegisterScenarioCommand({"chat-toolbar", "chat-toolbar group UIN", 2, 2, {}},
                          {"Prints the group window's top tool bar (chat-panel-build first).", "one-of:group number",
                           "", "chat-toolbar group 5001"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const kw::chat::OpenChat chat = GroupWindow(args);
                            auto bar = kw::vu::FindByPath(chat.view.get(), u"ToolbarCtrl/GroupTopToolBar");
                            // A window without the bar is a normal result that gets printed, not a
                            // scenario error, so a scenario can show the state before
                            // chat-panel-build.
                            if (!bar) {
                              ctx.Print("the window has no top tool bar");
                              return;
                            }
                            ctx.Print(kw::vu::DumpTree(bar.get()));
                          });

  RegisterScenarioCommand(
      {"chat-toolbar-setting", "chat-toolbar-setting group UIN click|drop-down [LEFT TOP RIGHT BOTTOM]", 3, 7, {}},
      {"Clicks the group window's setting button (event 322) or its drop-down part (event 321).",
       "one-of:group number one-of:click,drop-down number number number number",
       "LEFT TOP RIGHT BOTTOM first put the button there on the screen.",
       "chat-toolbar-setting group 5001 drop-down 300 40 340 68"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = GroupWindow(args);
        const bool click = args.Choice(2, {"click", "drop-down"}) == 0;
        // The registered range of 3 to 7 arguments would also let 4, 5 or 6 through, which is a
        // rectangle with sides missing, so only none or all four are accepted.
        if (args.Count() != 3 && args.Count() != 7) throw ScenarioError("give the button's screen rectangle whole");
        auto button = kw::vu::FindByPath(chat.view.get(), kSettingButton);
        if (!button) {
          ctx.Print("the window's tool bar has no setting button");
          return;
        }
        if (args.Count() == 7) {
          // The arguments follow the field order of RECT: 300 40 340 68 gives a button 40 wide and
          // 28 high.
          const RECT rect{static_cast<LONG>(args.Integer(3)), static_cast<LONG>(args.Integer(4)),
                          static_cast<LONG>(args.Integer(5)), static_cast<LONG>(args.Integer(6))};
          // Done before the event is raised, so a listener that reads the button's place on the
          // screen already sees the new one.
          kw::vu::SetScreenRect(button.get(), rect);
        }
        WithCalls(ctx, [&] {
          // The number of listeners is printed too, so a button that nobody listens to shows as "0
          // listeners" instead of passing unnoticed.
          const int heard = kw::vu::RaiseEvent(button.get(), click ? 322 : 321);
          ctx.Print(std::string(click ? "clicked" : "dropped down") + " GroupSetting: " + std::to_string(heard) +
                    (heard == 1 ? " listener" : " listeners"));
        });
      });

  RegisterScenarioCommand(
      {"chatview-service", "chatview-service", 0, 0, {}},
      {"Makes the platform's chat-view service, which journals each call it takes "
       "(chatview.call COMMAND GROUP RESERVED view=...).",
       "", "", "chatview-service"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        ComPtr<IUnknown> service(static_cast<IChatViewHostService*>(kw::MakeObject<JournalingChatViewService>().get()));
        // The lambda captures the pointer by value, which keeps the service alive after this
        // command for as long as the mapping holds the lambda. Each request goes to the same
        // object through QueryInterface.
        kw::MapService(IChatViewHostService::iid,
                       [service](REFIID riid, void** ppv) { return service->QueryInterface(riid, ppv); });
        ctx.Print("chat view service: each call journals chatview.call");
      });

  RegisterScenarioCommand({"world-group-info", "world-group-info GROUP RECORD", 2, 2, {}},
                          {"Newer basic information of a group reaches the client's group list (the record's "
                           "fields are merged in); no event is fired.",
                           "number record", "", "world-group-info 5001 {dwGroupClassEx:4}"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Gives a pointer into the client's list, so the changes below stay in
                            // effect for later commands.
                            kw::WorldGroup* group = kw::FindMutableWorldGroup(args.Dword(0));
                            if (!group) throw ScenarioError("the world has no group " + args.Text(0));
                            ComPtr<IKwData> fields = args.Record(1);
                            // The extra record may not exist yet, and the copy below needs a
                            // record to merge into.
                            if (!group->extra) group->extra = kw::MakeRecord({});
                            fields->CopyTo(group->extra.get());
                            // Builds the whole basic information record from the group again, so
                            // the line shows the merged outcome and not just the fields that were
                            // typed.
                            ctx.Print("group " + args.Text(0) + " basic information now " +
                                      kw::DumpKwData(kw::MakeGroupBasicInfoRecord(*group).get()));
                          });

  RegisterScenarioCommand(
      {"world-member-card", "world-member-card GROUP MEMBER TEXT", 3, 3, {}},
      {"A member's new group card reaches the client's group list; no event is fired.", "number number any", "",
       "world-member-card 5001 10005 \"Er (treasurer)\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        kw::WorldGroup* group = kw::FindMutableWorldGroup(args.Dword(0));
        if (!group) throw ScenarioError("the world has no group " + args.Text(0));
        // Must iterate by reference: with a copy, the new card would be lost at the end of the
        // step.
        for (auto& member : group->members) {
          if (member.uin != args.Dword(1)) continue;
          member.card = args.WideText(2);
          ctx.Print("member " + args.Text(1) + " of group " + args.Text(0) + " now shows as \"" + args.Text(2) + "\"");
          return;
        }
        // Reached only when no member matched, because the loop returns as soon as it has set a
        // card.
        throw ScenarioError("group " + args.Text(0) + " has no member " + args.Text(1));
      });
  return true;
}();

}  // namespace
}  // namespace host
