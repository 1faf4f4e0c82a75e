// Scenario commands for the message area of an open group chat window, its menus and its delayed
// pictures, played the way the host's chat-frame framework drives them once the panel is built
// (chat-panel-build): initialise the area, click a member's name, receive a message with a picture
// that came without data, click the picture, choose an item of the member menu or of the view-
// setting menu. "filecenter-script" scripts the group file center's answers; "dync-check-service"
// puts a recording feed extension manager in the core.
#include <cstdlib>
#include <map>
#include <string>

#include "HostModule.h"
#include "Include/IGroupChatFrameDyncExtMgr.h"
#include "Include/IViewSettingMenuTestHook.h"
#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/basalt/MsgPack.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Cursor.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/DataRouteCenter.h"
#include "kw/services/GroupFileCenter.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/trellis/GroupMemMenuHelper.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMenuHost.h"

namespace host {
namespace {

using kw::ComPtr;

// Put into a link's guidLink by msg-click-member, so that the message logic takes the click as one
// on a member's name.
constexpr GUID kMemberNameLink = "{ED030633-393C-4471-9470-8F85CD434C2B}"_guid;

// The feed extension manager's display check, as that manager answers it: one pending check per
// group, E_INVALIDARG for group 0, S_FALSE for a group already checked. "dync-reply" plays a feeds
// reply with news for a group.
class RecordingDyncExtMgr : public kw::HostObject<IGroupChatFrameDyncExtMgr> {
 public:
  // The four read-time methods are not played. They fail and leave the output untouched, so a
  // caller has to go by the result.
  HRESULT SetTextReadTS(DWORD, DWORD) override { return E_FAIL; }
  HRESULT GetTextReadTS(DWORD, DWORD*) override { return E_FAIL; }
  HRESULT SetAlbumReadTS(DWORD, DWORD) override { return E_FAIL; }
  HRESULT GetAlbumReadTS(DWORD, DWORD*) override { return E_FAIL; }
  // The order of the tests matters: group 0 is refused before the map is touched, and a second
  // check keeps the first sink. Two checks of 5001 are journaled as S_OK and then S_FALSE, and
  // only the sink of the first one gets the reply.
  HRESULT CheckDyncDisplay(DWORD groupUin, IDyncDisplayCheckSink* sink) override {
    HRESULT hr = S_OK;
    if (groupUin == 0)
      hr = E_INVALIDARG;
    else if (pending.count(groupUin))
      hr = S_FALSE;
    else
      pending[groupUin] = ComPtr<IDyncDisplayCheckSink>(sink);
    kw::JournalAppend("dync.check", std::to_string(groupUin) + " -> " + FormatHresult(hr));
    return hr;
  }
  // Nothing removes an entry, not even a reply, so a group stays checked for as long as this
  // object lives. A null sink is stored as well and still makes later checks answer S_FALSE.
  std::map<DWORD, ComPtr<IDyncDisplayCheckSink>> pending;
};

// Held by its concrete type because dync-reply reads the pending map directly, which the interface
// does not offer. It is null until dync-check-service runs and again after a reset.
ComPtr<RecordingDyncExtMgr>& DyncMgr() {
  static ComPtr<RecordingDyncExtMgr> mgr;
  return mgr;
}

// The view-setting menu's hook; kept until the module goes, so that a choice reaches its advisor.
ComPtr<IViewSettingMenuTestHook>& MenuHook() {
  static ComPtr<IViewSettingMenuTestHook> hook;
  return hook;
}

// The hook's code lives in the module. Releasing it after the module was unloaded would call into
// memory that is gone, so the reference is dropped when the observer is told there is no module.
const bool observed = RegisterModuleObserver([](HostModule* module) {
  if (!module) MenuHook() = nullptr;
});
// The comma expression discards what the registration returns and gives the constant its value. A
// reset drops both references, so the next scenario starts without a recording manager or a menu
// hook.
const bool reset = (kw::RegisterResetHook([] {
                      DyncMgr() = nullptr;
                      MenuHook() = nullptr;
                    }),
                    true);

// The message area's control and the logic behind it, taken from the same window. MsgAreaOf
// returns it only with both set, so the commands use them without further checks.
struct MsgArea {
  ComPtr<IVuElement> ctrl;
  ComPtr<IAppChatMsgLogic> logic;
};

// Walks from the window to its MsgCtrl element, to that element's frame-control interface, to its
// logic and last to the message logic. Each step that can fail has its own error text, which shows
// how far the window was built. Nothing is cached: each command looks again, so it works on the
// window that is open now.
MsgArea MsgAreaOf(const ScenarioArgs& args) {
  args.Choice(0, {"group"});
  const DWORD uin = args.Dword(1);
  kw::chat::OpenChat chat;
  // A window that is known but has no view cannot be searched, so it is reported like one that is
  // not open.
  if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Group, uin, &chat) || !chat.view)
    throw ScenarioError("no open window of group " + std::to_string(uin));
  MsgArea m;
  m.ctrl = kw::vu::FindByPath(chat.view.get(), u"MsgCtrl");
  if (!m.ctrl) throw ScenarioError("the window has no built message area (chat-panel-build first)");
  auto ctrl = m.ctrl.query<IAppChatFrameCtrl>();
  ComPtr<IUnknown> logic;
  // Three failures share this message: an element that is no frame control, a failing GetLogic,
  // and a success that yields no object.
  if (!ctrl || FAILED(ctrl->GetLogic(logic.put())) || !logic) throw ScenarioError("the message area has no logic");
  m.logic = logic.query<IAppChatMsgLogic>();
  if (!m.logic) throw ScenarioError("the message area's logic is no message logic");
  return m;
}

// Sends a link click through the data route center instead of calling a window's logic, so whoever
// is registered for the link route handles it. Only the result comes back; the state record is
// dropped when the function returns.
HRESULT RouteClick(ComPtr<IKwData> link) {
  const ComPtr<IDataRouteCenter> center = Service<IDataRouteCenter>();
  // A fresh record for each click, with the flag at 0, so nothing a handler writes into it carries
  // over to the next one.
  ComPtr<IKwData> state = kw::MakeRecord({{u"bClickLinkProc", DWORD(0)}});
  return center->RouteData(u"strLinkRouteName", link.get(), state.get());
}

// As in the other scenario files, the commands are registered while static objects are set up; the
// initializer's value itself carries no information.
const bool registered = [] {
  RegisterScenarioCommand(
      {"msg-init", "msg-init group UIN", 2, 2, {}},
      {"Gives the message area's logic its control as the chat view, then the framework's three steps: the area is "
       "built, the message view, the quick bar.",
       "chat number", "", "msg-init group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Done before WithCalls, so a window that is missing or not built ends the command before
        // any step is played.
        const MsgArea m = MsgAreaOf(args);
        WithCalls(
            ctx,
            [&] {
              // The framework gives a sub-logic its control as the chat view first.
              ctx.Print("SetChatView(MsgCtrl) -> " + FormatHresult(m.logic->SetChatView(m.ctrl.get())));
              // No step checks the one before it. A failing step prints its code and the next
              // still runs, so the transcript shows all four results.
              ctx.Print("OnInitComplete -> " + FormatHresult(m.logic->OnInitComplete()));
              ctx.Print("InitMsgView -> " + FormatHresult(m.logic->InitMsgView()));
              ctx.Print("InitQuickbar -> " + FormatHresult(m.logic->InitQuickbar()));
            },
            false);
      });

  RegisterScenarioCommand(
      {"msg-tree", "msg-tree group UIN", 2, 2, {}},
      {"Prints the message area's elements (the latest-feed element sits in the message view).", "chat number", "",
       "msg-tree group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) { ctx.Print(kw::vu::DumpTree(MsgAreaOf(args).ctrl.get())); });

  RegisterScenarioCommand(
      {"msg-click-member", "msg-click-member group UIN MEMBER [--msg N]", 3, 3, {{"--msg", true}}},
      {"Clicks a member's name link in a message (dwMsg 0x202 unless given).", "chat number number --msg=number", "",
       "msg-click-member group 5001 10004"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const MsgArea m = MsgAreaOf(args);
        // Kept as text with a text default, so that the given and the default value go through the
        // same conversion.
        const std::string msgText = args.Option("--msg").value_or("0x202");
        // Base 0 lets the prefix choose the notation: 0x202 and 514 give the same number, while
        // 0202 is read as octal and gives 130. Text that is no number gives 0.
        const DWORD msg = static_cast<DWORD>(std::strtoul(msgText.c_str(), nullptr, 0));
        ComPtr<IKwData> link = kw::MakeRecord({{u"dwMsg", msg}});
        link->SetGuid(u"guidLink", kMemberNameLink);
        // The member goes in as text under "key", not as a number. The inner record is a
        // temporary, so after this statement it lives only through the link.
        link->SetInterface(u"pIDataInfo", kw::MakeRecord({{u"key", args.WideText(2)}}).get());
        WithCalls(
            ctx, [&] { ctx.Print("OnClickLink -> " + FormatHresult(m.logic->OnClickLink(link.get()))); }, false);
      });

  RegisterScenarioCommand(
      {"msg-recv-pic", "msg-recv-pic group UIN GUID PATH [--unlisted]", 4, 4, {{"--unlisted", false}}},
      {"The area receives a message with a picture that came without data, listed in the message's picture list unless "
       "--unlisted; prints the message as it is after.",
       "chat number guid any", "",
       "msg-recv-pic group 5001 {6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8} \"UserDataImage:Group\\\\5001\\\\beach.gif\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const MsgArea m = MsgAreaOf(args);
        const GUID id = args.Guid(2);
        // The pack gets a text element first and the picture second, so the area handles a picture
        // in the middle of a message's flow and not a lone one.
        ComPtr<IKwMsgPack> pack;
        Util::Msg::CreateMsgPack(pack.put());
        ComPtr<IKwMsgTextElement> text;
        pack->AppendElement(KWMSG_ELEMENT_TEXT, IKwMsgTextElement::iid, text.put_void());
        text->SetText(u"look at this");
        ComPtr<IKwMsgImageElement> image;
        pack->AppendElement(KWMSG_ELEMENT_IMAGE, IKwMsgImageElement::iid, image.put_void());
        const std::u16string path = args.WideText(3);
        // Only a path and an id are set and no image bytes, which is what makes this a picture
        // whose data has yet to be fetched.
        image->SetImagePath(path.c_str());
        image->SetPicGuid(id);
        // The list is made in both cases. With --unlisted the message still carries one, but it is
        // empty.
        ComPtr<IKwArray> listed = kw::MakeList({});
        if (!args.HasOption("--unlisted")) {
          ComPtr<IKwData> item = kw::MakeRecord({{u"dwFileId", DWORD(1)}});
          // The same id as on the image element, which is what lets the list entry be matched to
          // the picture in the pack.
          item->SetGuid(u"guidPic", id);
          listed->AppendData(item.get());
        }
        ComPtr<IKwData> message = kw::MakeRecord({});
        // The list and the pack travel side by side in one message: the list inside the iMsgData
        // record, the elements in iMsgPack.
        message->SetInterface(u"iMsgData", kw::MakeRecord({{u"arGroupPicInfo", listed}}).get());
        message->SetInterface(u"iMsgPack", pack.get());
        WithCalls(
            ctx, [&] { ctx.Print("OnRecvMessage -> " + FormatHresult(m.logic->OnRecvMessage(message.get()))); }, false);
        // The pack is the same object that was handed to the logic, so the dump shows whatever the
        // logic changed in it while receiving.
        ctx.Print("message: " + kw::DumpMsgPack(pack.get()));
      });

  RegisterScenarioCommand(
      {"msg-click-pic", "msg-click-pic GUID [--path PATH]", 1, 1, {{"--path", true}}},
      {"Clicks a picture's placeholder: the click goes through the route center's link route; --path is the save path "
       "the click's item names.",
       "guid --path=any", "",
       "msg-click-pic {6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8} --path \"UserDataRoot:..\\\\evil.gif\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The click names no window or group; the picture's id is the only thing that leads back
        // to the message it belongs to.
        ComPtr<IKwData> link = kw::MakeRecord({{u"dwMsg", DWORD(0x6D)}});
        link->SetGuid(u"guidLink", args.Guid(0));
        // Without the option the link has no pIDataInfo at all, which is a different case from one
        // with an empty path.
        if (auto path = args.Option("--path"))
          link->SetInterface(
              u"pIDataInfo",
              kw::MakeRecord({{u"strFinalPicPath", std::u16string(Util::Convert::Utf8ToWS(*path).View())}}).get());
        ctx.Print("route strLinkRouteName -> " + FormatHresult(RouteClick(link)));
      });

  RegisterScenarioCommand({"filecenter-script", "filecenter-script CODE...", 1, 16, {}},
                          {"The group file center's next answers, in order: 0 success (the file is written), any other "
                           "number the error code.",
                           "number...", "", "filecenter-script 600 600 0"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            std::vector<DWORD> outcomes;
                            std::string text;
                            for (size_t i = 0; i < args.Count(); ++i) {
                              outcomes.push_back(args.Dword(i));
                              // The separator goes before each code but the first, so the codes
                              // 600, 600 and 0 print as \"600 600 0\" with no space at the end.
                              text += (i ? " " : "") + std::to_string(outcomes.back());
                            }
                            // The answers are handed over in one call after the whole list has
                            // been read, in the order the scenario gave them.
                            kw::ScriptGroupFileFetches(outcomes);
                            ctx.Print("group file center answers: " + text);
                          });

  RegisterScenarioCommand({"member-menu-choose", "member-menu-choose ITEM", 1, 1, {}},
                          {"The user chooses an item of the member menu shown last (Remove, ModifyCardInfo, ...); the "
                           "action checks the own account's role at that moment.",
                           "any", "", "member-menu-choose Remove"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The returned text is the whole outcome, so a choice that leads to
                            // nothing is told in the transcript by the same line.
                            ctx.Print(kw::trellis::ChooseMemberMenuItem(args.WideText(0)));
                          });

  RegisterScenarioCommand(
      {"cursor", "cursor X Y", 2, 2, {}},
      {"Puts the mouse cursor there (member menus open at it).", "number number", "", "cursor 200 150"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Has to come before the command that opens a menu, since a menu takes the position the
        // cursor has at that moment.
        kw::SetCursorPos(static_cast<LONG>(args.Integer(0)), static_cast<LONG>(args.Integer(1)));
        ctx.Print("cursor at " + args.Text(0) + " " + args.Text(1));
      });

  RegisterScenarioCommand(
      {"dync-check-service", "dync-check-service", 0, 0, {}},
      {"Maps a recording feed extension manager that journals each display check (dync.check 5001 -> ...) in place "
       "of the real one; only for a scenario that must see the check itself (others map CGroupChatFrameDyncExtMgr).",
       "", "", "dync-check-service"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        // Running the command again replaces the manager by a new one with no pending checks, and
        // dync-reply then knows only the new one.
        DyncMgr() = kw::MakeObject<RecordingDyncExtMgr>();
        // The service function below copies this pointer, so the mapping keeps the manager alive
        // by itself, even after a reset has cleared DyncMgr.
        ComPtr<IUnknown> unknown(static_cast<IGroupChatFrameDyncExtMgr*>(DyncMgr().get()));
        // The module serves the feed extension manager (core-map-service CGroupChatFrameDyncExtMgr);
        // this recording stand-in plays replies by hand for the scenarios that need it.
        kw::MapService(IGroupChatFrameDyncExtMgr::iid,
                       [unknown](REFIID riid, void** ppv) { return unknown->QueryInterface(riid, ppv); });
        ctx.Print("feed extension manager: recording");
      });

  RegisterScenarioCommand(
      {"dync-reply", "dync-reply GROUP", 1, 1, {}},
      {"That manager answers a group's waiting display check: there is news.", "number", "", "dync-reply 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD uin = args.Dword(0);
        if (!DyncMgr()) throw ScenarioError("no recording feed extension manager (dync-check-service)");
        auto it = DyncMgr()->pending.find(uin);
        // An entry with a null sink has nobody to tell, so it is treated like a group that never
        // asked.
        if (it == DyncMgr()->pending.end() || !it->second) {
          ctx.Print("no display check is waiting for group " + args.Text(0));
          return;
        }
        // The entry stays in the map, so the same sink can be answered again by a second
        // dync-reply. If the sink starts a check for another group while it is being told, the
        // iterator remains valid, because inserting into a std::map does not move its elements.
        ctx.Print("OnCheckDyncDisplayResult(" + args.Text(0) + ", TRUE) -> " +
                  FormatHresult(it->second->OnCheckDyncDisplayResult(uin, TRUE)));
      });

  RegisterScenarioCommand({"menu-enable", "menu-enable", 0, 0, {}},
                          {"The next load loads the test module (libtessel_testhooks.so beside the module file), which "
                           "serves the view-setting and group setting menu test class.",
                           "", "", "menu-enable"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            // Only the folder of the current default is kept: /a/module.so becomes
                            // /a/libtessel_testhooks.so. Running the command twice gives the same
                            // path, and a module that is already loaded is not touched.
                            const std::filesystem::path module = ctx.DefaultModulePath();
                            ctx.SetDefaultModulePath(module.parent_path() / "libtessel_testhooks.so");
                            ctx.Print(
                                "the next load loads the test module libtessel_testhooks.so, which serves the "
                                "view-setting menu test hook");
                          });

  RegisterScenarioCommand(
      {"menu-view-setting", "menu-view-setting GROUP [X Y]", 1, 3, {}},
      {"Shows the group's view-setting menu through the test hook.", "number number number", "",
       "menu-view-setting 5001 100 200"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The hook is made on first use and then reused for later menus, until the module goes or
        // a reset clears it.
        if (!MenuHook()) {
          ComPtr<IClassFactory> factory;
          const HRESULT hr =
              ctx.Module().GetClassObject(CLSID_ViewSettingMenuTestHook, IClassFactory::iid, factory.put_void());
          // A module that does not serve the test class is an outcome a scenario may want to see,
          // so the code is printed and the command ends without an error. Failing to make the
          // object from a factory that exists is an error.
          if (FAILED(hr) || !factory) {
            ctx.Print("DllGetClassObject(view-setting menu test hook) -> " + FormatHresult(hr));
            return;
          }
          if (FAILED(factory->CreateInstance(nullptr, IViewSettingMenuTestHook::iid, MenuHook().put_void())))
            throw ScenarioError("the test hook could not be made");
        }
        // X and Y fall back to 0 one by one: \"menu-view-setting 5001 100\" shows the menu at 100,
        // 0.
        const LONG x = args.Has(1) ? static_cast<LONG>(args.Integer(1)) : 0;
        const LONG y = args.Has(2) ? static_cast<LONG>(args.Integer(2)) : 0;
        ctx.Print("view-setting menu of group " + args.Text(0) + " -> " +
                  FormatHresult(MenuHook()->ShowViewSettingMenu(args.Dword(0), x, y)));
      });

  RegisterScenarioCommand(
      {"menu-choose", "menu-choose ITEM", 1, 1, {}},
      {"Chooses an item of the menu tracked last (Sub/Item reaches into a submenu, \"#7\" is the seventh item, for "
       "items without a name); the menu closes.",
       "any", "", "menu-choose 418"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // A negative number means that no item was found. 0 is a valid choice of an item nobody
        // listens to and is printed as \"0 listeners\".
        const int heard = kw::vu::ChooseMenuItem(args.WideText(0));
        if (heard < 0) {
          ctx.Print("no tracked menu has an item " + args.Text(0));
          return;
        }
        ctx.Print("chose " + args.Text(0) + ": " + std::to_string(heard) + (heard == 1 ? " listener" : " listeners"));
      });
  return true;
}();

}  // namespace
}  // namespace host
