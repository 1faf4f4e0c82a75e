// Scenario commands for the profile area of an open group chat window, played the way the host's
// chat-frame framework drives it once the panel is built (chat-panel-build): build the area under
// the profile sub-control, print it, click its icons, hand the sign icon an extension's item, ask
// for the information page and the title. "profile-config-service" puts a recording group settings
// service in the core, which journals each request as "groupconfig.show {...}".
#include <string>

#include "Include/IGroupConfigFrameMgr.h"
#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuExtElement.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

using kw::ComPtr;

// The event id raised on the level and sign icons. The extension element is sent event 0 instead.
constexpr DWORD kClick = 0x1003;

// Takes the place of the group settings service. It opens no window: a request ends as a journal
// line and a success code, so the caller goes on as if the settings had been shown.
class RecordingGroupConfigFrameMgr : public kw::HostObject<IGroupConfigFrameMgr> {
 public:
  HRESULT ShowGroupConfigFrame(IKwData* request) override {
    // A null request is refused and leaves no journal line.
    if (!request) return E_FAIL;
    // The request is turned into text during the call, so the service keeps no reference to it and
    // later changes to the record do not show in the journal.
    kw::JournalAppend("groupconfig.show", kw::DumpKwData(request));
    return S_OK;
  }
  // Closing is accepted without a journal line, so only show requests appear there.
  HRESULT OnWndClosed(DWORD) override { return S_OK; }
};

// The profile sub-control of a group window and its logic.
struct Profile {
  // Both members hold references, so the element and its logic stay alive for as long as a command
  // uses the struct. ProfileOf fills both or throws.
  ComPtr<IVuElement> ctrl;
  ComPtr<IAppGroupProfileCtrlLogic> logic;
};

Profile ProfileOf(const ScenarioArgs& args) {
  // Called only to check the word. With a single choice the index says nothing.
  args.Choice(0, {"group"});
  const DWORD uin = args.Dword(1);
  kw::chat::OpenChat chat;
  // A group that is not open and one that is open without a window share one message here.
  if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Group, uin, &chat) || !chat.view)
    throw ScenarioError("no open window of group " + std::to_string(uin));
  Profile p;
  // The path starts at the view, so the area must be a child named ProfileCtrl. It is missing
  // until the panel's markup has been built, hence the hint in the error.
  p.ctrl = kw::vu::FindByPath(chat.view.get(), u"ProfileCtrl");
  if (!p.ctrl) throw ScenarioError("the window has no built profile area (chat-panel-build first)");
  auto ctrl = p.ctrl.query<IAppChatFrameCtrl>();
  ComPtr<IUnknown> logic;
  // No frame control, a failed call and an empty logic are reported alike. A logic of another kind
  // gets its own message below.
  if (!ctrl || FAILED(ctrl->GetLogic(logic.put())) || !logic) throw ScenarioError("the profile area has no logic");
  p.logic = logic.query<IAppGroupProfileCtrlLogic>();
  if (!p.logic) throw ScenarioError("the profile area's logic is no group profile logic");
  return p;
}

// Finds the first direct child of GroupProfileSecond that answers for IVuExtElement. Deeper
// elements are not searched. A missing parent or no match gives null, and the caller turns that
// into an error.
ComPtr<IVuElement> ExtElementOf(const Profile& p) {
  ComPtr<IVuElement> second = kw::vu::FindByPath(p.ctrl.get(), u"GroupProfileSecond");
  // CoreOf is asked only when the parent was found, so one null check below covers both a missing
  // parent and one without a core.
  kw::vu::ElementCore* core = second ? kw::vu::CoreOf(second.get()) : nullptr;
  if (!core) return nullptr;
  for (const auto& child : core->Children()) {
    ComPtr<IVuExtElement> ext;
    if (SUCCEEDED(child->QueryInterface(IVuExtElement::iid, ext.put_void())) && ext) return child;
  }
  return nullptr;
}

// The commands for a window look up the element and its logic afresh through ProfileOf each time.
// They keep nothing between runs, so a window closed in the meantime is reported and not used.
const bool registered = [] {
  RegisterScenarioCommand(
      {"profile-config-service", "profile-config-service", 0, 0, {}},
      {"Maps a recording group settings service that journals each request (groupconfig.show {...}) in place of "
       "the real one; only for a scenario that must see the request itself (others map CGroupConfigFrameMgr).",
       "", "", "profile-config-service"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        auto fake = kw::MakeObject<RecordingGroupConfigFrameMgr>();
        ComPtr<IUnknown> unknown;
        // The object is held as IUnknown, since the mapping below has to answer for whatever
        // interface is asked of it.
        fake->QueryInterface(IUnknown::iid, unknown.put_void());
        // The lambda captures the pointer by value, and this copy keeps the service alive after
        // the command ends. Every request goes to the same object through QueryInterface, which
        // also adds the reference the asker must release.
        kw::MapService(IGroupConfigFrameMgr::iid,
                       [unknown](REFIID riid, void** ppv) { return unknown->QueryInterface(riid, ppv); });
        ctx.Print("group settings service: recording");
      });

  RegisterScenarioCommand(
      {"profile-init", "profile-init group UIN", 2, 2, {}},
      {"Makes the module's profile logic for the open group window and lets it fill the profile area.",
       "one-of:group number", "", "profile-init group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const Profile p = ProfileOf(args);
        WithCalls(
            ctx, [&] { ctx.Print("InitProfile(ProfileCtrl) -> " + FormatHresult(p.logic->InitProfile(p.ctrl.get()))); },
            false);
      });

  RegisterScenarioCommand({"profile-tree", "profile-tree group UIN", 2, 2, {}},
                          {"Prints the profile area's elements.", "one-of:group number", "", "profile-tree group 5001"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The dump starts at ProfileCtrl, so the rest of the window is left
                            // out.
                            const Profile p = ProfileOf(args);
                            ctx.Print(kw::vu::DumpTree(p.ctrl.get()));
                          });

  RegisterScenarioCommand({"profile-click", "profile-click group UIN level|sign", 3, 3, {}},
                          {"Clicks the group level icon or the sign icon.", "one-of:group number one-of:level,sign", "",
                           "profile-click group 5001 level"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const Profile p = ProfileOf(args);
                            // Index 0 is "level", so the order of the words must stay in step with
                            // this test.
                            const bool level = args.Choice(2, {"level", "sign"}) == 0;
                            // Both paths are relative to ProfileCtrl: first the half of the area,
                            // then the icon's name in it.
                            const std::u16string path =
                                level ? u"GroupProfileFirst/imgGroupLevel" : u"GroupProfileSecond/imgGroupProfileIcon";
                            // The count returned is printed as the number of listeners. With 0 the
                            // line reads "0 listeners" and the command does not fail.
                            const int called = kw::vu::RaiseEvent(p.ctrl.get(), path, kClick);
                            ctx.Print("click on the " + std::string(level ? "level" : "sign") +
                                      " icon: " + std::to_string(called) + (called == 1 ? " listener" : " listeners"));
                          });

  RegisterScenarioCommand({"profile-ext", "profile-ext group UIN TYPE PROPERTIES", 4, 4, {}},
                          {"A profile extension element hands the logic an item of TYPE with the PROPERTIES record.",
                           "one-of:group number any record", "", "profile-ext group 5001 level {strIcon:\"x.png\"}"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const Profile p = ProfileOf(args);
                            ComPtr<IVuElement> ext = ExtElementOf(p);
                            if (!ext) throw ScenarioError("the profile area has no extension element");
                            ComPtr<IKwData> props = args.Record(3);
                            // The item carries its type as text and its properties as a nested
                            // record. For "level {strIcon:"x.png"}" strType is "level" and
                            // pProperties holds the record with strIcon.
                            ComPtr<IKwData> item = kw::MakeRecord({{u"strType", args.WideText(2)}});
                            item->SetInterface(u"pProperties", props.get());
                            // The event is raised on the extension element itself, so no path is
                            // given, and the item travels with it as the event's data.
                            const int called = kw::vu::RaiseEvent(ext.get(), 0, item.get());
                            ctx.Print("extension item " + args.Text(2) + ": " + std::to_string(called) +
                                      (called == 1 ? " listener" : " listeners"));
                          });

  RegisterScenarioCommand(
      {"profile-info", "profile-info group UIN", 2, 2, {}},
      {"Asks the logic to open the group information page.", "one-of:group number", "", "profile-info group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const Profile p = ProfileOf(args);
        // The page is asked for with a null argument, so the logic has to work from its own state.
        WithCalls(
            ctx, [&] { ctx.Print("OpenInfoPage(null) -> " + FormatHresult(p.logic->OpenInfoPage(nullptr))); }, false);
      });

  RegisterScenarioCommand(
      {"profile-title", "profile-title group UIN", 2, 2, {}},
      {"Prints the window title the logic gives.", "one-of:group number", "", "profile-title group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const Profile p = ProfileOf(args);
        // Starts as null because it is freed on every path, and SysFreeString accepts null when
        // the call has set nothing.
        BSTR title = nullptr;
        const HRESULT hr = p.logic->GetGroupTitle(&title);
        // The title is quoted only after a success. Print comes before SysFreeString because
        // BstrView reads the BSTR's own memory.
        ctx.Print("GetGroupTitle -> " + FormatHresult(hr) +
                  (SUCCEEDED(hr) ? " " + kw::vu::QuoteText(kw::BstrView(title)) : std::string()));
        SysFreeString(title);
      });
  return true;
}();

}  // namespace
}  // namespace host
