// Scenario commands for the parts of an open discussion chat window once its panel is built
// (chat-panel-build discuss ID), played the way the host's chat-frame framework drives them: click
// a member's name in the message area, ask the message area about a message's behaviour, build the
// side bar, ask for a member's menu or double-click a member, rename the discussion and answer the
// rename as the server would.
#include <cstdlib>
#include <string>

#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/basalt/DiscussService.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/chatframe/DiscussLogics.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/TextConvert.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

using kw::ComPtr;

constexpr GUID kMemberNameLink = "{ED030633-393C-4471-9470-8F85CD434C2B}"_guid;

// The logic of sub-control name in the window of discussion id, as interface I.
template <class I>
ComPtr<I> PartLogic(DWORD id, const char16_t* name) {
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Discuss, id, &chat) || !chat.view)
    throw ScenarioError("no open window of discussion " + std::to_string(id));
  ComPtr<IVuElement> ctrl = kw::vu::FindByPath(chat.view.get(), name);
  if (!ctrl) throw ScenarioError("the window has no built sub-control (chat-panel-build first)");
  auto frameCtrl = ctrl.query<IAppChatFrameCtrl>();
  ComPtr<IUnknown> logic;
  if (!frameCtrl || FAILED(frameCtrl->GetLogic(logic.put())) || !logic) throw ScenarioError("the sub-control has no logic");
  auto typed = logic.query<I>();
  if (!typed) throw ScenarioError("the sub-control's logic is not the discussion's");
  return typed;
}

const bool registered = [] {
  RegisterScenarioCommand(
      {"discuss-click-member", "discuss-click-member ID MEMBER [--msg N]", 2, 2, {{"--msg", true}}},
      {"Clicks the name link of MEMBER (a uin text) in the discussion window's message area.",
       "number any --msg=number", "--msg gives the click kind (0x202 by default).", "discuss-click-member 7001 10002"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto logic = PartLogic<IAppChatMsgLogic>(args.Dword(0), u"MsgCtrl");
        const std::string msgText = args.Option("--msg").value_or("0x202");
        const DWORD msg = static_cast<DWORD>(std::strtoul(msgText.c_str(), nullptr, 0));
        ComPtr<IKwData> link = kw::MakeRecord({{u"dwMsg", msg}});
        link->SetGuid(u"guidLink", kMemberNameLink);
        link->SetInterface(u"pIDataInfo", kw::MakeRecord({{u"key", args.WideText(1)}}).get());
        WithCalls(
            ctx, [&] { ctx.Print("OnClickLink -> " + FormatHresult(logic->OnClickLink(link.get()))); }, false);
      });

  RegisterScenarioCommand(
      {"discuss-msg-behavior", "discuss-msg-behavior ID ROUTE KEY FLAG", 4, 4, {}},
      {"Asks the discussion message area whether it decides flag FLAG of a message on ROUTE with KEY.",
       "number any any any", "", "discuss-msg-behavior 7001 discuss 7001 bMsgBehavior_Dispose"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto logic = PartLogic<IAppChatMsgLogic>(args.Dword(0), u"MsgCtrl");
        const std::u16string routeText = args.WideText(1), keyText = args.WideText(2), flagText = args.WideText(3);
        CKwBSTR route{std::u16string_view(routeText)}, subtype{u""}, key{std::u16string_view(keyText)},
            flag{std::u16string_view(flagText)};
        WithCalls(
            ctx,
            [&] {
              BOOL decided = 7;
              const HRESULT hr = logic->GetMsgBehavior(route, subtype, key, flag, &decided, nullptr);
              ctx.Print("GetMsgBehavior -> " + FormatHresult(hr) + ", decided " + std::to_string(decided));
            },
            false);
      });

  RegisterScenarioCommand(
      {"discuss-tips", "discuss-tips ID", 1, 1, {}},
      {"Prints the security tip of the discussion window's message area.", "number", "", "discuss-tips 7001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto logic = PartLogic<IAppChatMsgLogic>(args.Dword(0), u"MsgCtrl");
        WithCalls(
            ctx,
            [&] {
              BSTR text = nullptr;
              const HRESULT hr = logic->GetSecurityTips(&text);
              ctx.Print("GetSecurityTips -> " + FormatHresult(hr) +
                        (text ? " \"" + Util::Convert::WSToUtf8(kw::BstrView(text)) + "\"" : std::string()));
              SysFreeString(text);
            },
            false);
      });

  RegisterScenarioCommand(
      {"discuss-sidebar", "discuss-sidebar ID create|menu|dbclick [MEMBER]", 2, 3, {}},
      {"Builds the discussion window's side bar, or asks it for MEMBER's menu or double-clicks MEMBER.",
       "number one-of:create,menu,dbclick number", "", "discuss-sidebar 7001 dbclick 10002"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto logic = PartLogic<IAppDiscussSideBarLogic>(args.Dword(0), u"SideBarCtrl");
        const size_t action = args.Choice(1, {"create", "menu", "dbclick"});
        if (action != 0 && args.Count() < 3) throw ScenarioError("menu and dbclick need a MEMBER");
        WithCalls(
            ctx,
            [&] {
              if (action == 0) ctx.Print("Create -> " + FormatHresult(logic->Create(nullptr, 0)));
              if (action == 1) ctx.Print("OnMemberMenu -> " + FormatHresult(logic->OnMemberMenu(args.Dword(2))));
              if (action == 2) ctx.Print("OnMemberDbClick -> " + FormatHresult(logic->OnMemberDbClick(args.Dword(2))));
            },
            false);
      });

  RegisterScenarioCommand(
      {"discuss-rename", "discuss-rename ID NAME", 2, 2, {}},
      {"Renames the discussion from its window's profile area.", "number any",
       "Prints the result the logic wrote (7: nothing written).", "discuss-rename 7001 \"Hiking\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto logic = PartLogic<IAppDiscussProfileCtrlLogic>(args.Dword(0), u"ProfileCtrl");
        const std::u16string nameText = args.WideText(1);
        CKwBSTR name{std::u16string_view(nameText)};
        WithCalls(
            ctx,
            [&] {
              LONG result = 7;
              const HRESULT hr = logic->ModifyDiscussName(name, &result);
              ctx.Print("ModifyDiscussName -> " + FormatHresult(hr) + ", result " + std::to_string(result));
            },
            false);
      });

  RegisterScenarioCommand(
      {"discuss-rename-reply", "discuss-rename-reply CODE [PROMPT]", 1, 2, {}},
      {"Answers the oldest waiting discussion rename with CODE (-2 is success) and failure text PROMPT.", "number any",
       "", "discuss-rename-reply 5 \"Name refused\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const LONG code = static_cast<LONG>(args.Integer(0, INT32_MIN, INT32_MAX));
        const std::u16string prompt = args.Count() > 1 ? args.WideText(1) : std::u16string();
        WithCalls(
            ctx,
            [&] {
              if (!kw::CompleteDiscussRename(code, args.Count() > 1 ? &prompt : nullptr))
                throw ScenarioError("no rename waits for its answer");
            },
            false);
      });

  RegisterScenarioCommand({"discuss-service", "discuss-service on|off", 1, 1, {}},
                          {"Makes the platform's discussion service available, or not (off: it answers no discussion).",
                           "one-of:on,off", "", "discuss-service off"},
                          [](ScenarioContext&, const ScenarioArgs& args) {
                            kw::SetDiscussServiceAvailable(args.Choice(0, {"on", "off"}) == 0);
                          });
  RegisterScenarioInterface("IKwDiscussService", IKwDiscussService::iid);
  return true;
}();

}  // namespace
}  // namespace host
