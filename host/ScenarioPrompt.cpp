// Scenario commands for a group chat window's prompt bar, played the way the window's parts drive
// the module: the prompt logic made by its id for an open window and given clicks on bar items;
// bars with links shown in a window and closed by the user; the offline-message tip attached to
// the window's message area and handed received messages.
//
// What the host's default chat-frame objects were called with is printed as "call: ..." lines.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HostModule.h"
#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/LoginServerTime.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/trellis/ChatTips.h"
#include "kw/vu/VuHost.h"

// The offline-message tip as its users know it (outside any namespace: the same type as the
// module's, as the sanitizer's type checks across the two binaries expect).
struct IOfflineMsgTipHandler : IDispatch {
  // Calls go through the method table of an object made in the module. The base, the order of the
  // three methods and their signatures must therefore match the module's declaration exactly, or a
  // call lands in the wrong method.
  KW_INTERFACE(IDispatch, "{742C6F7B-7A60-44C3-BCE9-D963913E9123}");
  virtual HRESULT Attach(IUnknown* control) = 0;
  virtual HRESULT Detach() = 0;
  virtual HRESULT OnRecvMessage(IKwData* message) = 0;
};

namespace host {
namespace {

// The module's prompt logic, by the id the window's panel logic makes it with.
constexpr GUID kPromptLogicId = "{9066095E-5596-44F7-990A-936D99018EC9}"_guid;
// The tip is made through the module's class factory, while the prompt logic is made through the
// core by its id.
constexpr CLSID kOfflineMsgTipHandlerClsid = "{B101EBD1-7ACE-4B81-95E3-0B1AE2B6B04A}"_guid;
// The prompt-rewrite output spells this number out as text, so a change here needs the same change
// there.
constexpr DWORD kEventRewriteBar = 15;

// The two members are filled by separate commands, prompt-logic and prompt-offline-attach. Either
// may be empty while the entry exists, so each user checks the one it needs.
struct PromptParts {
  kw::ComPtr<IAppGroupChatFramePromptCtrlLogic> logic;
  kw::ComPtr<IOfflineMsgTipHandler> tip;
};

// By group uin; module objects, let go before the module is.
std::map<DWORD, PromptParts>& Parts() {
  // The map is allocated once and never deleted, so no static destructor releases module objects
  // at process exit. The module observer below is what empties it.
  static auto* parts = new std::map<DWORD, PromptParts>();
  return *parts;
}

// Expects the word "group" at position i and the number right after it. The chat it returns has a
// window, so callers use chat.view directly.
kw::chat::OpenChat GroupChat(const ScenarioArgs& args, size_t i) {
  args.Choice(i, {"group"});
  const DWORD uin = args.Dword(i + 1);
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Group, uin, &chat) || !chat.view)
    throw ScenarioError("no open window for group " + std::to_string(uin));
  return chat;
}

// Looks up without inserting, so a command for a group with no parts fails and leaves no empty
// entry behind. The commands that make the parts use operator[] instead. The reference is valid
// until the map is cleared.
PromptParts& PartsOf(DWORD uin) {
  auto it = Parts().find(uin);
  if (it == Parts().end()) throw ScenarioError("no prompt parts for group " + std::to_string(uin));
  return it->second;
}


// "login-60", "login+5", "login" or seconds since 1970.
DWORD MessageTime(const ScenarioArgs& args, size_t i) {
  const std::string& text = args.Text(i);
  // rfind with position 0 can only match at the start, so this asks whether the text begins with
  // "login". Anything else is read as a plain number.
  if (text.rfind("login", 0) != 0) return args.Dword(i);
  const int64_t login = Util::Time::GetLoginServerTime();
  // The bare word must be handled first, because cutting off its five letters leaves no number to
  // read.
  if (text == "login") return static_cast<DWORD>(login);
  // Dropping the five letters of "login" leaves the signed offset, "-60" for "login-60". Wrapping
  // it in arguments of its own lets Integer parse it like any other number.
  const ScenarioArgs offset("", {{text.substr(5), false}}, {}, text);
  // The bounds keep the sum between 0 and UINT32_MAX, so the cast loses nothing. With a login time
  // of 1000 they are -1000 and 4294966295, and "login-60" gives 940.
  return static_cast<DWORD>(login + offset.Integer(0, -login, UINT32_MAX - login));
}

std::string Dump(IKwData* data) { return data ? kw::DumpKwData(data) : std::string("null"); }

const bool registered = [] {
  // A null argument drops the logic and tip of every group. Releasing the last reference to a
  // module object runs the module's code, so none may be left here once that code is gone.
  RegisterModuleObserver([](HostModule* loaded) {
    if (!loaded) Parts().clear();
  });

  RegisterScenarioCommand(
      {"prompt-logic", "prompt-logic group UIN", 2, 2, {}},
      {"Makes the module's prompt-bar logic for the window, by the id its panel uses.", "one-of:group number", "",
       "prompt-logic group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = GroupChat(args, 0);
        WithCalls(
            ctx,
            [&] {
              kw::ComPtr<IAppGroupChatFramePromptCtrlLogic> logic;
              IKwCore* core = kw::GetHostCore();
              // The same id names both the class and the interface. The pointer is taken as
              // IAppGroupChatFramePromptCtrlLogic with no further query, so the object must answer
              // this id with that interface. Without a core the result is E_FAIL.
              const HRESULT hr = core ? core->CreateObject(kPromptLogicId, kPromptLogicId, logic.put_void()) : E_FAIL;
              ctx.Print("CreatePlatformObject(" + kw::GuidToString(kPromptLogicId) + ") -> " + FormatHresult(hr));
              if (FAILED(hr) || !logic) return;
              ctx.Print("Init(type, 0) -> " + FormatHresult(logic->Init(chat.type.get(), 0)));
              // Stored whatever Init returned, so clicks can also be sent to a logic whose Init
              // failed. A second prompt-logic replaces the first one and leaves the group's tip
              // alone.
              Parts()[chat.uin].logic = logic;
            },
            false);
      });

  RegisterScenarioCommand(
      {"prompt-click",
       "prompt-click group UIN ID TEXT | prompt-click group UIN --no-data",
       2,
       4,
       {{"--no-data", false}}},
      {"Clicks bar item ID with the item text TEXT; --no-data clicks with no item record.",
       "one-of:group number any any", "", "prompt-click group 5001 \"1\" \"View more messages\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = GroupChat(args, 0);
        // The copy holds its own reference, so the logic stays alive through the click even if the
        // map entry changes. It may be empty when only a tip was attached for this group.
        auto logic = PartsOf(chat.uin).logic;
        if (!logic) throw ScenarioError("no prompt logic for group " + std::to_string(chat.uin));
        kw::ComPtr<IKwData> click;
        // With --no-data the record stays null, and OnItemClick is called with a null pointer.
        if (!args.HasOption("--no-data")) {
          // The command accepts two arguments because of the --no-data form, so the id and text of
          // the other form have to be checked here.
          if (!args.Has(3)) throw ScenarioError("prompt-click needs an item id and text");
          click = kw::MakeRecord({{u"strId", args.WideText(2)}, {u"strText", args.WideText(3)}});
        }
        WithCalls(
            ctx,
            [&] {
              ctx.Print("OnItemClick(" + Dump(click.get()) + ") -> " + FormatHresult(logic->OnItemClick(click.get())));
            },
            false);
      });

  RegisterScenarioCommand({"prompt-tip", "prompt-tip group UIN RECORD", 3, 3, {}},
                          {"Shows a bar with links in the window (the record gives its text, links and addresses).",
                           "one-of:group number record", "", "prompt-tip group 5001 {strText:\"Join\"}"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The window is not looked up here: the number goes straight to
                            // WriteTipInChatSession, and its answer is printed as it comes.
                            args.Choice(0, {"group"});
                            const DWORD uin = args.Dword(1);
                            kw::ComPtr<IKwData> bar = args.Record(2);
                            // The number returned and printed is the bar id that prompt-tip-close
                            // takes.
                            const int id =
                                Util::ChatSession::WriteTipInChatSession(uin, ChatFrame::CFChatType_Group, bar.get());
                            ctx.Print("WriteTipInChatSession(" + std::to_string(uin) + ", 1) -> " + std::to_string(id));
                          });

  RegisterScenarioCommand(
      {"prompt-tip-close", "prompt-tip-close ID", 1, 1, {}},
      {"The user closes bar ID; the chat-frame extensions hear event 18.", "number", "", "prompt-tip-close 1"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The bounds are those of a 32-bit int, so the cast keeps the value. Negative ids are let
        // through.
        const int id = static_cast<int>(args.Integer(0, INT32_MIN, INT32_MAX));
        // An id that matches no bar is a normal outcome: it is printed and does not fail the
        // command.
        ctx.Print(kw::chat::CloseTip(id) ? "bar " + std::to_string(id) + " closed"
                                         : "no bar " + std::to_string(id) + " is shown");
      });

  RegisterScenarioCommand(
      {"prompt-rewrite", "prompt-rewrite group UIN", 2, 2, {}},
      {"Sends the window event 15 (rewrite the bar).", "one-of:group number", "", "prompt-rewrite group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        args.Choice(0, {"group"});
        const DWORD uin = args.Dword(1);
        kw::ComPtr<IKwData> data = kw::MakeRecord({{u"nChatFrameType", DWORD(ChatFrame::CFChatType_Group)}});
        size_t reached = 0;
        // The event goes straight to every collected chat-frame extension and not through a
        // window, so the group needs no open chat.
        const auto exts = kw::CollectExtensionsOf<IChatFrameExt>(kw::GetHostCore(), IChatFrameExt::iid);
        for (const auto& ext : exts) {
          ext->OnEvent(uin, kEventRewriteBar, data.get());
          // Counts the extensions called. What OnEvent returned is not looked at, so the number
          // does not say how many acted on the event.
          ++reached;
        }
        ctx.Print("OnEvent(" + std::to_string(uin) + ", 15, " + Dump(data.get()) + ") reached " +
                  std::to_string(reached) + (reached == 1 ? " extension" : " extensions"));
      });

  RegisterScenarioCommand({"prompt-offline-attach", "prompt-offline-attach group UIN", 2, 2, {}},
                          {"Attaches the offline-message tip to the window's message area.", "one-of:group number", "",
                           "prompt-offline-attach group 5001"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const kw::chat::OpenChat chat = GroupChat(args, 0);
                            kw::ComPtr<IClassFactory> factory;
                            // Two steps share hr: getting the factory and making the tip. The line
                            // printed afterwards shows the result of the last one that ran.
                            HRESULT hr = ctx.Module().GetClassObject(kOfflineMsgTipHandlerClsid, IClassFactory::iid,
                                                                     factory.put_void());
                            kw::ComPtr<IOfflineMsgTipHandler> tip;
                            if (SUCCEEDED(hr) && factory)
                              hr = factory->CreateInstance(nullptr, IOfflineMsgTipHandler::iid, tip.put_void());
                            ctx.Print("COfflineMsgTipHandler -> " + FormatHresult(hr));
                            // The pointer is checked too, because a success without a factory or
                            // an object would otherwise reach Attach with nothing to call.
                            if (FAILED(hr) || !tip) return;
                            // The message area of the window, made when the window has none yet.
                            kw::ComPtr<IVuElement> control = kw::vu::FindByPath(chat.view.get(), u"MsgCtrl");
                            // A window whose markup has not been built has no MsgCtrl yet. One is
                            // then made with the view as its parent, so the tip can be attached
                            // without chat-panel-build.
                            if (!control) {
                              kw::ComPtr<IVuElement> view;
                              chat.view->QueryInterface(IVuElement::iid, view.put_void());
                              control = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"MsgCtrl", view.get());
                            }
                            if (!control) throw ScenarioError("the window has no message area");
                            ctx.Print("Attach(MsgCtrl) -> " + FormatHresult(tip->Attach(control.get())));
                            // Kept whatever Attach returned, so the detach and message commands
                            // can use the tip afterwards. The entry is made when the group has
                            // none, and an existing prompt logic stays in it.
                            Parts()[chat.uin].tip = tip;
                          });

  RegisterScenarioCommand({"prompt-offline-detach", "prompt-offline-detach group UIN", 2, 2, {}},
                          {"Detaches the offline-message tip from the window's message area.", "one-of:group number",
                           "", "prompt-offline-detach group 5001"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const kw::chat::OpenChat chat = GroupChat(args, 0);
                            auto tip = PartsOf(chat.uin).tip;
                            // The entry may come from prompt-logic alone, in which case it holds
                            // no tip.
                            if (!tip) throw ScenarioError("no offline tip for group " + std::to_string(chat.uin));
                            // The tip stays in the map after Detach, so a later prompt-message
                            // still reaches it and shows how it behaves when detached.
                            ctx.Print("Detach -> " + FormatHresult(tip->Detach()));
                          });

  RegisterScenarioCommand(
      {"prompt-message", "prompt-message group UIN TIME (login-N, login+N, login or seconds)", 3, 3, {}},
      {"Hands the tip a received message sent at TIME: login-N, login+N (seconds around the login server time), "
       "login, or UTC seconds.",
       "one-of:group number any", "", "prompt-message group 5001 login-300"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = GroupChat(args, 0);
        auto tip = PartsOf(chat.uin).tip;
        if (!tip) throw ScenarioError("no offline tip for group " + std::to_string(chat.uin));
        // Worked out before the call, so a time that cannot be read stops the command before the
        // tip sees a message.
        const DWORD time = MessageTime(args, 2);
        // The time sits one level down, in a record of its own: iMsgData holds dwMsgTime. The
        // message carries nothing else, neither sender nor text.
        kw::ComPtr<IKwData> message = kw::MakeRecord({{u"iMsgData", kw::MakeRecord({{u"dwMsgTime", time}})}});
        WithCalls(
            ctx,
            [&] {
              // The login time is printed beside the message time, so the distance between them
              // can be read off the line. For "login-300" the first number is 300 below the second
              // as long as the login time stays the same.
              ctx.Print("OnRecvMessage(dwMsgTime " + std::to_string(time) + ", login " +
                        std::to_string(Util::Time::GetLoginServerTime()) + ") -> " +
                        FormatHresult(tip->OnRecvMessage(message.get())));
            },
            false);
      });
  return true;
}();

}  // namespace
}  // namespace host
