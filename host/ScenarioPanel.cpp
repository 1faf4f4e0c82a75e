// Scenario commands for the panel of an open chat window, played the way the host's chat-frame
// framework builds and asks a window's view and its logic: build the view from the markup it
// names, give the logic the window's items and each sub-control of the view, print the window's
// title, icons, sizes and the logic of each sub-control, and send the view a chat-frame event.
//
// A chat is named as in ScenarioChat.cpp: "group 5001", "discuss 7001". What the host's default
// chat-frame objects were called with during a command is printed after it as "call: ..." lines.
#include <string>
#include <vector>

#include <dlfcn.h>

#include "HostModule.h"
#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/chatframe/DiscussLogics.h"
#include "kw/chatframe/DiscussParts.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMarkup.h"

namespace host {
namespace {

using kw::ComPtr;

// Used in error texts, so they name a chat by its type name, a space and the decimal number.
std::string ChatText(DWORD chatType, DWORD uin) { return kw::chat::ChatTypeName(chatType) + " " + std::to_string(uin); }

// The open chat with a window.
kw::chat::OpenChat WindowOf(const ScenarioArgs& args) {
  // The test depends on the order of the word list: index 0 is "group", and the other index
  // becomes the discuss type.
  const DWORD chatType =
      args.Choice(0, {"group", "discuss"}) == 0 ? ChatFrame::CFChatType_Group : ChatFrame::CFChatType_Discuss;
  const DWORD uin = args.Dword(1);
  kw::chat::OpenChat chat;
  // A chat that is not open and one that is open without a window fail with different messages.
  // Past these two checks the callers use chat.view without testing it again.
  if (!kw::chat::FindOpenChat(chatType, uin, &chat)) throw ScenarioError("no open chat " + ChatText(chatType, uin));
  if (!chat.view) throw ScenarioError("the chat " + ChatText(chatType, uin) + " has no window");
  return chat;
}

// Goes from the view to its chat-frame control, from there to the logic as a plain IUnknown, and
// then asks that for the panel interface. Each step that yields nothing throws, so callers never
// get a null pointer.
ComPtr<IAppChatFramePanelLogic> LogicOf(const kw::chat::OpenChat& chat) {
  auto ctrl = chat.view.query<IAppChatFrameCtrl>();
  ComPtr<IUnknown> logic;
  // A call may succeed and still hand back no object, so the pointer is tested as well as the
  // result.
  if (!ctrl || FAILED(ctrl->GetLogic(logic.put())) || !logic) throw ScenarioError("the view has no logic");
  auto panelLogic = logic.query<IAppChatFramePanelLogic>();
  if (!panelLogic) throw ScenarioError("the view's logic is no panel logic");
  return panelLogic;
}

std::string NameOf(IVuElement* element) {
  BSTR name = nullptr;
  // The BSTR belongs to the caller. The conversion makes its own UTF-8 string before SysFreeString
  // gives the BSTR back, so the order of these lines matters.
  element->GetName(&name);
  std::string text = Util::Convert::WSToUtf8(kw::BstrView(name));
  SysFreeString(name);
  return text;
}

// The view's sub-controls: its children, in order.
std::vector<ComPtr<IVuElement>> SubControlsOf(const kw::chat::OpenChat& chat) {
  // Children are reached through the host's own element class and not through IVuElement, so a
  // view without such a core cannot be listed and throws.
  kw::vu::ElementCore* core = kw::vu::CoreOf(chat.view.get());
  if (!core) throw ScenarioError("the view is no element");
  // The list is returned by value and holds a reference to each child, so a caller can loop over
  // it while AttachLogic works on the view.
  return core->Children();
}

// Whose code an object runs: an object whose table of methods lies in the module's image is one
// of the module's classes, anything else the host's.
std::string Origin(ScenarioContext& ctx, IUnknown* object) {
  HostModule* module = ctx.LoadedModule();
  Dl_info info{};
  // The first pointer-sized word of a COM object is the address of its method table, which lies in
  // the binary that holds the class. The object must not be null, since it is read directly.
  void* table = *reinterpret_cast<void**>(object);
  // dladdr returns zero when the address is in no loaded image. Otherwise dli_fbase is the load
  // address of the image, which is compared with the module's. With no module loaded the answer is
  // "host default".
  if (module && dladdr(table, &info) && info.dli_fbase == module->Instance()) return "module class";
  return "host default";
}

// What kind of logic a sub-control holds, and whether the module or the host made it.
std::string DescribeSubLogic(ScenarioContext& ctx, IVuElement* subCtrl) {
  ComPtr<IAppChatFrameCtrl> ctrl;
  ComPtr<IUnknown> logic;
  // A sub-control that is no chat-frame control and one that holds no logic give the same text.
  // Neither throws, so the listing goes on with the next sub-control.
  if (FAILED(subCtrl->QueryInterface(IAppChatFrameCtrl::iid, ctrl.put_void())) || !ctrl ||
      FAILED(ctrl->GetLogic(logic.put())) || !logic)
    return "no logic";
  // The order decides the result: the first interface the logic answers for is printed. A logic
  // that answers for several of them shows under the earliest one here.
  const std::pair<IID, const char*> kinds[] = {
      {IAppDiscussProfileCtrlLogic::iid, "IAppDiscussProfileCtrlLogic"},
      {IAppDiscussChatMsgLogic::iid, "IAppDiscussChatMsgLogic"},
      {IAppDiscussSideBarLogic::iid, "IAppDiscussSideBarLogic"},
      {IAppGroupProfileCtrlLogic::iid, "IAppGroupProfileCtrlLogic"},
      {IAppGroupChatMsgLogic::iid, "IAppGroupChatMsgLogic"},
      {IAppGroupToolbarCtrlLogic::iid, "IAppGroupToolbarCtrlLogic"},
      {IAppDiscussToolbarCtrlLogic::iid, "IAppDiscussToolbarCtrlLogic"},
      {IAppChatFrameSubLogicA::iid, "IAppChatFrameSubLogicA"},
      {IAppChatFrameSubLogicB::iid, "IAppChatFrameSubLogicB"},
      {IAppGroupChatFramePromptCtrlLogic::iid, "IAppGroupChatFramePromptCtrlLogic"},
      {IAppGroupSideBarLogic::iid, "IAppGroupSideBarLogic"},
  };
  std::string kind = "a logic";
  for (const auto& [iid, name] : kinds) {
    // A new pointer for each round releases the reference from the round before.
    ComPtr<IUnknown> probe;
    if (SUCCEEDED(logic->QueryInterface(iid, probe.put_void())) && probe) {
      kind = name;
      break;
    }
  }
  std::string type = "no type";
  ComPtr<IAppChatFrameLogic> frameLogic;
  ComPtr<IUnknown> chatFrameType;
  ComPtr<IRbChatFrameTypeEx> typeEx;
  DWORD uin = 0;
  // Follows the logic to its chat-frame type and that type to the chat number. The chain stops at
  // the first step that fails and leaves "no type". A logic whose type gives 5001 prints
  // "type(5001)".
  if (SUCCEEDED(logic->QueryInterface(IAppChatFrameLogic::iid, frameLogic.put_void())) && frameLogic &&
      SUCCEEDED(frameLogic->GetChatFrameType(chatFrameType.put())) && chatFrameType &&
      SUCCEEDED(chatFrameType->QueryInterface(IRbChatFrameTypeEx::iid, typeEx.put_void())) && typeEx &&
      SUCCEEDED(typeEx->GetUin(&uin)))
    type = "type(" + std::to_string(uin) + ")";
  // A full result reads, for example, "IAppGroupProfileCtrlLogic for type(5001) (module class)".
  return kind + " for " + type + " (" + Origin(ctx, logic.get()) + ")";
}

// A failed call prints its result code and ignores the size. A good one with cx 640 and cy 480
// prints "640x480".
std::string SizeText(HRESULT hr, const SIZE& size) {
  if (FAILED(hr)) return FormatHresult(hr);
  return std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

// The commands are registered as a side effect of initialising this constant. That happens during
// static initialisation, so RegisterScenarioCommand must already work then.
const bool registered = [] {
  RegisterScenarioCommand(
      {"chat-panel-build", "chat-panel-build group|discuss UIN", 2, 2, {}},
      {"Plays the window framework's steps for the panel: builds the view from the markup the panel control names, "
       "gives the panel logic its items and attaches a logic to each sub-control.",
       "chat number", "", "chat-panel-build discuss 7001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = WindowOf(args);
        auto panelCtrl = chat.view.query<IAppChatFramePanelCtrl>();
        auto viewElement = chat.view.query<IVuElement>();
        if (!panelCtrl || !viewElement) throw ScenarioError("the view is no panel control");
        // A return inside this lambda ends only the steps, and control goes back to WithCalls.
        WithCalls(ctx, [&] {
          CKwBSTR markup;
          const HRESULT got = panelCtrl->GetDumlResource(&markup);
          ctx.Print("GetDumlResource -> " + FormatHresult(got) +
                    (SUCCEEDED(got) ? " " + kw::vu::QuoteText(markup.View()) : std::string()));
          if (FAILED(got)) return;
          // The markup is built into the existing view element. This has to come before the loop
          // over the sub-controls, which reads the children the view has by then.
          const HRESULT built =
              Util::Vu::RawInitVuElementByDuml(markup, viewElement.get(), chat.frame.get(), nullptr, 0);
          ctx.Print("markup -> " + FormatHresult(built));
          // Without built markup the later steps are skipped. The results of InitChatFrameItems
          // and AttachLogic are only printed, so a failure there does not stop the remaining
          // sub-controls.
          if (FAILED(built)) return;

          auto logic = LogicOf(chat);
          // The framework tells the logic its view before it hands over the items.
          logic->SetChatView(chat.view.get());
          ComPtr<IAppChatFrameItems> items;
          kw::chatframe::CreateChatFrameItems(items.put());
          ctx.Print("InitChatFrameItems -> " + FormatHresult(logic->InitChatFrameItems(items.get())));
          for (const auto& subCtrl : SubControlsOf(chat))
            ctx.Print("AttachLogic(" + kw::vu::QuoteText(Util::Convert::Utf8ToWS(NameOf(subCtrl.get())).View()) +
                      ") -> " + FormatHresult(logic->AttachLogic(subCtrl.get())));
        });
      });

  RegisterScenarioCommand(
      {"chat-panel", "chat-panel group|discuss UIN", 2, 2, {}},
      {"Prints the panel's items, its four sizes and each sub-control's logic (module class or host default).",
       "chat number", "", "chat-panel group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = WindowOf(args);
        auto logic = LogicOf(chat);
        WithCalls(ctx, [&] {
          // The result of GetChatFrameItems is not looked at; an empty pointer is what prints
          // "none".
          ComPtr<IAppChatFrameItems> items;
          logic->GetChatFrameItems(items.put());
          ctx.Print("items: " + (items ? kw::chatframe::ItemsText(items.get()) : std::string("none")));
          SIZE size{};
          HRESULT hr = logic->GetMinSize(TRUE, &size);
          ctx.Print("minimum size with side bar: " + SizeText(hr, size));
          // The size is cleared before each call, so a call that succeeds without writing it
          // prints "0x0" and not the previous answer.
          size = {};
          hr = logic->GetMinSize(FALSE, &size);
          ctx.Print("minimum size with hidden side bar: " + SizeText(hr, size));
          size = {};
          hr = logic->GetDefaultSize(TRUE, &size);
          ctx.Print("default size: " + SizeText(hr, size));
          size = {};
          hr = logic->GetSidebarDefaultSize(&size);
          ctx.Print("side bar size: " + SizeText(hr, size));
          for (const auto& subCtrl : SubControlsOf(chat))
            ctx.Print("  " + NameOf(subCtrl.get()) + ": " + DescribeSubLogic(ctx, subCtrl.get()));
        });
      });

  // Three arguments are required and a fourth is allowed, since the record is optional.
  RegisterScenarioCommand(
      {"chat-view-event", "chat-view-event group|discuss UIN EVENT [RECORD]", 3, 4, {}},
      {"Sends an event to the chat's view.", "chat number number record", "", "chat-view-event discuss 7001 137"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = WindowOf(args);
        const DWORD eventId = args.Dword(2);
        ComPtr<IKwData> data;
        // Without a record the pointer stays null. The view is then sent a null pointer, and the
        // output shows "null".
        if (args.Has(3)) data = args.Record(3);
        auto handler = chat.view.query<IAppChatFrameEventHandler>();
        if (!handler) throw ScenarioError("the view does not take chat-frame events");
        WithCalls(ctx, [&] {
          const HRESULT hr = handler->HandleEvent(eventId, data.get());
          // The record is turned into text after HandleEvent has returned, so the output includes
          // whatever the handler changed in it.
          ctx.Print("HandleEvent(" + std::to_string(eventId) + ", " +
                    (data ? kw::DumpKwData(data.get()) : std::string("null")) + ") -> " + FormatHresult(hr));
        });
      });
  return true;
}();

}  // namespace
}  // namespace host
