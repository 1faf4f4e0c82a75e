// Scenario commands for the side bar of an open group chat window, played the way the host's
// chat-frame framework and the user drive it once the panel is built (chat-panel-build): the host
// builds the side bar and hands over its web element; the home page calls its external object; the
// user rests the cursor on a member, right-clicks selected members, double-clicks one, types in the
// search box. "miniportal-call-ext NAME" registers an extension of the home page's extension calls,
// which journals each call as "miniportal.ctpcall NAME COMMAND SUBCMD {record}".
#include <string>

#include "Include/IMiniportalCallExt.h"
#include "Scenario.h"
#include "ScenarioLogs.h"
#include "ScenarioChatCalls.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/SignatureEvent.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SearchDataSink.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuIE.h"

namespace host {
namespace {

using kw::ComPtr;

// Plays the host, the home page and the user against a group window's side bar and prints what
// each call gives. The window commands begin with SideBarOf, which finds the control and its logic
// afresh every time; ListOf and SearchSinkOf go on from there to the member list and the search
// sink. The panel must be built first, and sidebar-create must run before commands that need the
// web element or the member list. Between commands the code here keeps only the log cursor, while
// the signature, log and extension commands need no window.
std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// An extension that does nothing but journal its calls. Each miniportal-call-ext makes its own
// object, and the name tells their entries apart when several are registered.
class ScenarioCallExt : public kw::HostObject<IMiniportalCallExt> {
 public:
  explicit ScenarioCallExt(std::string name) : name_(std::move(name)) {}
  HRESULT CTPCall(BSTR command, BSTR subCmd, IKwData* record) override {
    // The parts are joined by single blanks: for the name share, command a and subcommand b the
    // entry reads "share a b " followed by the dumped record.
    kw::JournalAppend("miniportal.ctpcall", name_ + " " + Utf8(kw::BstrView(command)) + " " +
                                                Utf8(kw::BstrView(subCmd)) + " " + kw::DumpKwData(record));
    // Success whatever the command was, so the caller never sees this extension refuse a call.
    return S_OK;
  }

 private:
  std::string name_;
};

// Owning references to one side bar, held by value so that both objects outlive the calls a
// command makes on them. In a value returned by SideBarOf neither is null, and the commands rely
// on that.
struct SideBar {
  ComPtr<IVuElement> ctrl;
  ComPtr<IAppGroupSideBarLogic> logic;
};

// Walks from the group number to the open window, its SideBarCtrl element, the element's control
// interface and finally the logic. Each missing step throws ScenarioError with its own message, so
// a caller gets a complete SideBar or none.
SideBar SideBarOf(const ScenarioArgs& args) {
  args.Choice(0, {"group"});
  const DWORD uin = args.Dword(1);
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Group, uin, &chat) || !chat.view)
    throw ScenarioError("no open window of group " + std::to_string(uin));
  SideBar s;
  s.ctrl = kw::vu::FindByPath(chat.view.get(), u"SideBarCtrl");
  if (!s.ctrl) throw ScenarioError("the window has no built side bar (chat-panel-build first)");
  auto ctrl = s.ctrl.query<IAppChatFrameCtrl>();
  ComPtr<IUnknown> logic;
  // The tests run left to right: the control is checked before it is called, and the pointer is
  // checked even when the call reports success.
  if (!ctrl || FAILED(ctrl->GetLogic(logic.put())) || !logic) throw ScenarioError("the side bar has no logic");
  // GetLogic hands out a plain IUnknown, so the interface has to be asked for; a logic of another
  // kind gives null and ends in the error below.
  s.logic = logic.query<IAppGroupSideBarLogic>();
  if (!s.logic) throw ScenarioError("the side bar's logic is no group side-bar logic");
  return s;
}

// Throws when the call fails or gives no list, so callers may use the result unchecked. The
// returned reference is a temporary in calls like ListOf(s).get() and lives until that whole
// expression is done.
ComPtr<IUnknown> ListOf(const SideBar& s) {
  ComPtr<IUnknown> list;
  if (FAILED(s.logic->GetMemberList(list.put())) || !list) throw ScenarioError("the side bar has no member list (sidebar-create first)");
  return list;
}

// The logic gives the sink as a plain IUnknown; its presence is checked before it is asked for
// ISearchDataSink.
ComPtr<ISearchDataSink> SearchSinkOf(const SideBar& s) {
  ComPtr<IUnknown> sink;
  if (FAILED(s.logic->GetSearchDataSink(sink.put())) || !sink) throw ScenarioError("the side bar gives no search sink");
  return sink.query<ISearchDataSink>();
}

// Remembers across commands how far the log has been printed. Returned by reference, because
// printing moves it on and a reset replaces it.
LogCursor& SideBarLogs() {
  static LogCursor cursor;
  return cursor;
}
// A fresh cursor after a reset makes the next sidebar-log start as the very first one did.
const bool cursorReset = (kw::RegisterResetHook([] { SideBarLogs() = LogCursor(); }), true);

std::string Quoted(const std::u16string& text) { return kw::vu::QuoteText(text); }

const bool registered = [] {
  RegisterScenarioCommand(
      {"sidebar-create", "sidebar-create group UIN", 2, 2, {}},
      {"The host builds the window's side bar (Create) and hands its logic the home page's web element.",
       "one-of:group number", "", "sidebar-create group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const SideBar s = SideBarOf(args);
        WithCalls(
            ctx,
            [&] {
              ctx.Print("Create(SideBarCtrl, 0) -> " + FormatHresult(s.logic->Create(s.ctrl.get(), 0)));
              ComPtr<IUnknown> web;
              // Asked for after Create, because the element belongs to the side bar being built;
              // the logic then gets its own element handed back, as the host would do it.
              s.logic->GetMiniportalIE(web.put());
              ctx.Print("SetMiniportalIE(MiniportalIE) -> " + FormatHresult(s.logic->SetMiniportalIE(web.get())));
            },
            false);
      });

  RegisterScenarioCommand(
      {"sidebar-page-call", "sidebar-page-call group UIN NAME [TEXT...]", 3, 8, {}},
      {"The home page calls NAME of its external object with the TEXTs, as a page script would.",
       "one-of:group number any any...", "Prints the dispatch id, the result and the page's true or false.",
       "sidebar-page-call group 5001 SetMiniportalSize 400 100 7"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const SideBar s = SideBarOf(args);
        ComPtr<IUnknown> webUnknown;
        s.logic->GetMiniportalIE(webUnknown.put());
        // A missing element and an element without a sink both end as null here, so one error
        // covers the two cases.
        ComPtr<IIEHostSink> sink = webUnknown ? kw::vu::GetHostSink(webUnknown.get()) : nullptr;
        if (!sink) throw ScenarioError("the home page's element has no host sink (sidebar-create first)");
        const std::u16string name = args.WideText(2);
        std::string call = "external." + args.Text(2) + "(";
        std::vector<std::u16string> texts;
        // The first three arguments are the kind, the group and the name, so texts start at index
        // 3. With at most 8 arguments there are up to 5 of them; none gives an empty pair of
        // brackets.
        for (size_t i = 3; i < args.Count(); ++i) {
          texts.push_back(args.WideText(i));
          call += (i > 3 ? ", " : "") + Quoted(texts.back());
        }
        call += ")";
        // GetIDsOfNames takes non-const strings, hence the cast. The pointer refers to name, which
        // must stay alive and unchanged during the lookup.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
        DISPID id = 0;
        const HRESULT hrName = sink->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
        // An unknown name ends the command before any BSTR is allocated, so there is nothing to
        // free on this path.
        if (FAILED(hrName)) {
          ctx.Print(call + ": GetIDsOfNames -> " + FormatHresult(hrName));
          return;
        }
        std::vector<VARIANT> variants(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
          // IDispatch expects arguments last first. For the texts 400 100 7, i = 0 puts 400 in
          // slot 2 and i = 2 puts 7 in slot 0.
          VARIANT& v = variants[texts.size() - 1 - i];
          v.vt = VT_BSTR;
          // These strings belong to this command, not to the callee, and have to last until Invoke
          // has returned.
          v.bstrVal = SysAllocString(texts[i].c_str());
        }
        DISPPARAMS params;
        params.rgvarg = variants.data();
        params.cArgs = static_cast<UINT>(variants.size());
        VARIANT result;
        // Makes the result empty beforehand, so that its type can be read even if the call never
        // writes one.
        VariantInit(&result);
        WithCalls(
            ctx,
            [&] {
              const HRESULT hr = sink->Invoke(id, GUID_NULL, 0, 1, &params, &result, nullptr, nullptr);
              // Only a boolean counts as an answer; a result of another type prints "(no result)"
              // too. VARIANT_TRUE is -1, so the test is for nonzero and not for 1.
              std::string answer = result.vt == VT_BOOL ? (result.boolVal ? " true" : " false") : " (no result)";
              ctx.Print(call + " [id " + std::to_string(id) + "] -> " + FormatHresult(hr) + answer);
            },
            false);
        // Frees the BSTRs made above, and therefore has to follow the call that reads them. The
        // loop takes references, so the variants themselves are cleared.
        for (VARIANT& v : variants) VariantClear(&v);
      });

  RegisterScenarioCommand({"sidebar-navigate", "sidebar-navigate group UIN URL", 3, 3, {}},
                          {"The side bar's home page element opens URL (a link followed inside the page).",
                           "one-of:group number any", "", "sidebar-navigate group 5001 https://www.tessel.invalid/"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const SideBar s = SideBarOf(args);
                            ComPtr<IUnknown> webUnknown;
                            s.logic->GetMiniportalIE(webUnknown.put());
                            // Null when there is no element or when the element is no web browser;
                            // both give the same error.
                            ComPtr<IVuWebBrowser> web = webUnknown ? webUnknown.query<IVuWebBrowser>() : nullptr;
                            if (!web)
                              throw ScenarioError("the side bar has no home page element (sidebar-create first)");
                            // The temporary BSTR lives to the end of the full expression, which
                            // covers the whole Navigate call.
                            ctx.Print("the home page's element opens " + args.Text(2) + " -> " +
                                      FormatHresult(web->Navigate(CKwBSTR(args.WideText(2).c_str()), 0)));
                          });

  RegisterScenarioCommand(
      {"sidebar-log", "sidebar-log", 0, 0, {}},
      {"Prints the side bar's log lines written since the last sidebar-log.", "", "", "sidebar-log"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        SideBarLogs().PrintNew(ctx, [&](const kw::LogEntry& e) {
          // With a start position of 0, rfind can match only at the front, so this is a prefix
          // test: methods of that class pass, and a function that merely contains the name further
          // on is skipped.
          if (e.function.View().rfind(u"CAppGroupSideBarLogic::", 0) != 0) return;
          ctx.Print("log " + std::to_string(e.level) + " " + Utf8(e.tag.View()) + ": " + Utf8(e.text.View()));
        });
      });

  RegisterScenarioCommand({"signature-change", "signature-change", 0, 0, {}},
                          {"The user's value-added signature changes: every registered signature sink hears it.", "",
                           "", "signature-change"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            // The list is taken once, before the first sink is told, and the
                            // number printed is its size. With nobody registered the loop does
                            // nothing and the line says "0 sinks".
                            const auto sinks =
                                kw::GetRegisteredSinks<IKwSignatureEvent>(IKwSignatureEvent::iid, GUID_NULL);
                            for (const auto& sink : sinks)
                              sink->OnSignatureChange(Util::Contact::GetSelfUin(), 0, nullptr, 0);
                            ctx.Print("OnSignatureChange reached " + std::to_string(sinks.size()) +
                                      (sinks.size() == 1 ? " sink" : " sinks"));
                          });

  RegisterScenarioCommand({"miniportal-call-ext", "miniportal-call-ext NAME", 1, 1, {}},
                          {"Registers an extension of the home page's extension calls that journals each call.", "any",
                           "", "miniportal-call-ext share"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto ext = kw::MakeObject<ScenarioCallExt>(args.Text(0));
                            const kw::ComPtr<IKwCore> core = Core();
                            // The explicit cast settles which interface pointer the core receives.
                            // The local reference ends with this command, so from then on the
                            // object depends on the reference the core holds.
                            const HRESULT hr = core->RegisterSink(IMiniportalCallExt::iid, GUID_NULL, nullptr,
                                                                  static_cast<IMiniportalCallExt*>(ext.get()));
                            ctx.Print("RegisterSink(IMiniportalCallExt, GUID_NULL, no filter, " + args.Text(0) +
                                      ") -> " + FormatHresult(hr));
                          });

  RegisterScenarioCommand(
      {"sidebar-member", "sidebar-member group UIN MEMBER LEFT TOP RIGHT BOTTOM OFFSET", 8, 8, {}},
      {"Gives the side bar's member list a node for MEMBER with its rectangle and head-picture offset.",
       "one-of:group number number number number number number number", "",
       "sidebar-member group 5001 10002 10 100 180 120 4"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const SideBar s = SideBarOf(args);
        // The four numbers are edges in RECT's own order, not a position and a size: 10 100 180
        // 120 is a node 170 wide and 20 high.
        const RECT r{static_cast<LONG>(args.Integer(3)), static_cast<LONG>(args.Integer(4)),
                     static_cast<LONG>(args.Integer(5)), static_cast<LONG>(args.Integer(6))};
        const HRESULT hr =
            kw::vu::AddMemberListNode(ListOf(s).get(), args.Dword(2), r, static_cast<int>(args.Integer(7)));
        ctx.Print("member " + args.Text(2) + " at (" + args.Text(3) + "," + args.Text(4) + "," + args.Text(5) + "," +
                  args.Text(6) + ") icon offset " + args.Text(7) + " -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"sidebar-select", "sidebar-select group UIN [MEMBER...]", 2, 32, {}},
                          {"Selects the MEMBERs in the side bar's member list (none: clears the selection).",
                           "one-of:group number number...", "", "sidebar-select group 5001 10002 10003"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const SideBar s = SideBarOf(args);
                            std::vector<DWORD> uins;
                            std::string text;
                            // Members begin at index 2, after the kind and the group. With none
                            // given the list stays empty, and passing that empty list is what
                            // clears the selection.
                            for (size_t i = 2; i < args.Count(); ++i) {
                              uins.push_back(args.Dword(i));
                              text += (i > 2 ? " " : "") + args.Text(i);
                            }
                            kw::vu::SetSelectedUins(ListOf(s).get(), uins);
                            ctx.Print("selected: " + (text.empty() ? std::string("nobody") : text));
                          });

  RegisterScenarioCommand(
      {"sidebar-list-event", "sidebar-list-event group UIN EVENT [RECORD]", 3, 4, {}},
      {"The member list raises EVENT (100 right click, 101 mouse leave, 102 double click, 103 hover, 104 leave).",
       "one-of:group number number record", "", "sidebar-list-event group 5001 103 {dwItemUin:10002}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const SideBar s = SideBarOf(args);
        // The record is optional; without it the event is raised with a null parameter, and the
        // line below leaves out the dump.
        ComPtr<IKwData> param = args.Has(3) ? args.Record(3) : nullptr;
        WithCalls(
            ctx,
            [&] {
              // The list is fetched inside the lambda, so a missing list throws from within
              // WithCalls and not before it.
              const int heard = kw::vu::RaiseEvent(ListOf(s).get(), args.Dword(2), param.get());
              ctx.Print("member list event " + args.Text(2) + (param ? " " + kw::DumpKwData(param.get()) : "") + ": " +
                        std::to_string(heard) + (heard == 1 ? " listener" : " listeners"));
            },
            false);
      });

  RegisterScenarioCommand(
      {"sidebar-search", "sidebar-search group UIN KEYWORD", 3, 3, {}},
      {"Types KEYWORD in the side bar's search box: the found members and the element made for each.",
       "one-of:group number any", "", "sidebar-search group 5001 ab"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const SideBar s = SideBarOf(args);
        ComPtr<ISearchDataSink> sink = SearchSinkOf(s);
        const std::u16string keyword = args.WideText(2);
        ComPtr<IKwArray> found;
        // The sink makes the result list itself. The list may be missing, which the printed line
        // shows as "no list" beside the HRESULT.
        const HRESULT hr = sink->QuerySearchResult(keyword.c_str(), found.put(), 0);
        ctx.Print("QuerySearchResult(" + Quoted(keyword) + ") -> " + FormatHresult(hr) + " " +
                  (found ? kw::DumpKwArray(found.get()) : std::string("no list")));
        // Starts at 0, so without a list the loop below is skipped and the command ends after the
        // search line.
        long count = 0;
        if (found) found->GetCount(&count);
        for (long i = 0; i < count; ++i) {
          ComPtr<IKwData> item;
          // An entry that cannot be read is passed over and the remaining ones are still tried.
          if (FAILED(found->GetData(i, item.put())) || !item) continue;
          ComPtr<IUnknown> element;
          // The sink that found the entry also makes its element, as the search box would need it.
          // The element is held for one round only, so it is dumped before the next entry is
          // fetched.
          const HRESULT hrItem = sink->CreatContactItem(item.get(), element.put());
          ctx.Print("  CreatContactItem -> " + FormatHresult(hrItem) + " " +
                    (element ? kw::vu::DumpTree(element.get()) : std::string("no element")));
        }
      });

  return true;
}();

}  // namespace
}  // namespace host
