// Scenario commands for the UI framework stand-in: build an element tree, set what an element
// shows, listen to it, raise events on it, close it and print the tree.
//
// A PATH names an element: its first step is a root held by the scenario (made by vu-create
// without a parent), each further step the name of a child, "root/bar/btnOK". What the scenario's
// listeners hear is printed after the command that made it happen.
#include <string>
#include <vector>

#include "Scenario.h"
#include "ScenarioElements.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"

namespace host {

// Splits PATH at its first slash only: for "root/bar/btnOK" the root is "root" and "bar/btnOK"
// goes to FindByPath in one piece. Without a slash, find gives npos and substr returns the whole
// text as the root. A root that isn't held, or a path that leads nowhere, ends in a ScenarioError.
kw::ComPtr<IVuElement> ResolveElementPath(ScenarioContext& ctx, const std::string& path) {
  const size_t slash = path.find('/');
  const std::string root = path.substr(0, slash);
  // Looked up before Get so that the error can list the trees that could have been meant.
  if (!ctx.Objects().Contains(root)) {
    std::string trees;
    for (const std::string& name : ctx.Objects().Names()) {
      kw::ComPtr<IVuElement> e;
      IUnknown* held = ctx.Objects().Raw(name);
      // The scenario may hold objects that are no elements. Just those that answer to IVuElement
      // are listed, since no other name can begin a path.
      if (held && SUCCEEDED(held->QueryInterface(IVuElement::iid, e.put_void())) && e)
        trees += (trees.empty() ? "" : ", ") + name;
    }
    throw ScenarioError("no element tree named '" + root + "' (" +
                        (trees.empty() ? std::string("the scenario holds none; vu-create or vu-markup makes one")
                                       : "the trees held: " + trees) +
                        ")");
  }
  auto element = ctx.Objects().Get<IVuElement>(root);
  if (slash == std::string::npos) return element;
  // The converted text is a temporary that lives until the end of this statement, so the view into
  // it stays valid for the whole search.
  auto found = kw::vu::FindByPath(element.get(), Util::Convert::Utf8ToWS(path.substr(slash + 1)).View());
  if (!found) throw ScenarioError("no element at '" + path + "'");
  return found;
}

// The first two characters of the word list are cut off so that it follows the colon directly.
// substr throws on a text shorter than two characters.
std::string ElementKindsHelp() { return "element kinds: " + HelpWordList(kw::vu::ElementKindNames(), 100).substr(2); }

namespace {

// What the scenario's listeners heard since the last command printed it. Lines wait here rather
// than in a listener's own context, so that a listener told after its scenario ended writes nowhere.
std::vector<std::string>& Heard() {
  // Built on the first call, so the list exists no matter in which order static initialisers run.
  static std::vector<std::string> heard;
  return heard;
}

// Gives "?" for null and for an object that is no element, so the listener can always form its
// line.
std::string NameOf(IUnknown* element) {
  kw::ComPtr<IVuElement> e;
  if (!element || FAILED(element->QueryInterface(IVuElement::iid, e.put_void())) || !e) return "?";
  BSTR name = nullptr;
  e->GetName(&name);
  // GetName hands over a BSTR that this function must free. The name is copied to UTF-8 first,
  // because the view points into that BSTR.
  std::string text = Util::Convert::WSToUtf8(kw::BstrView(name));
  SysFreeString(name);
  return text;
}

// One object hears both the events and the close. It holds no context or other state: both methods
// append to Heard(), and PrintHeard shows the lines later.
class ScenarioListener : public kw::HostObject<IVuEventListener, IVuElementDestroyListener> {
 public:
  HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) override {
    // The event number comes out in decimal whatever way it was typed, so 0x1003 is shown as 4099.
    Heard().push_back("listener: event " + std::to_string(eventId) + " on " + NameOf(element) + " " +
                      (param ? kw::DumpKwData(param) : std::string("null")));
    return S_OK;
  }
  HRESULT OnVuElementDestroy(IUnknown* element) override {
    Heard().push_back("listener: " + NameOf(element) + " closed");
    return S_OK;
  }
};

void PrintHeard(ScenarioContext& ctx) {
  // The lines are taken out before printing, so none can be printed twice. Only vu-event and
  // vu-close call this; what is heard during another command waits for the next of those two.
  auto lines = std::move(Heard());
  Heard().clear();
  for (const auto& l : lines) ctx.Print(l);
}

kw::ComPtr<IVuElement> Resolve(ScenarioContext& ctx, const std::string& path) { return ResolveElementPath(ctx, path); }

// The BSTR lives just as long as the call, so the callee must copy the text if it wants to keep
// it. The lambdas capture by reference, which works because they run before this function returns.
HRESULT WithText(const std::string& utf8, const std::function<HRESULT(BSTR)>& call) {
  BSTR text = kw::AllocBstr(Util::Convert::Utf8ToWS(utf8).View());
  const HRESULT hr = call(text);
  SysFreeString(text);
  return hr;
}

// Sets one property through the element's own interfaces, as a module would.
HRESULT SetProperty(IVuElement* e, const std::string& prop, const ScenarioArgs& args) {
  // Argument 0 is the path, 1 the property and 2 the value. The branches for enabled, hidden and
  // data read argument 2 again, as a Bool or a Record.
  const std::string& value = args.Text(2);
  if (prop == "text") {
    // Button is tried before menu item, so an element that offers both interfaces is set as a
    // button. One that offers neither gives E_NOINTERFACE, which vu-set prints as a result instead
    // of stopping the scenario.
    if (auto b = kw::ComPtr<IVuElement>(e).query<IVuButton>())
      return WithText(value, [&](BSTR t) { return b->SetText(t); });
    if (auto m = kw::ComPtr<IVuElement>(e).query<IVuMenuItem>())
      return WithText(value, [&](BSTR t) { return m->SetText(t); });
    return E_NOINTERFACE;
  }
  if (prop == "icon") {
    if (auto b = kw::ComPtr<IVuElement>(e).query<IVuButton>())
      return WithText(value, [&](BSTR t) { return b->SetIcon(t); });
    if (auto d = kw::ComPtr<IVuElement>(e).query<IVuDropDownButton>())
      return WithText(value, [&](BSTR t) { return d->SetIcon(t); });
    return E_NOINTERFACE;
  }
  if (prop == "image") {
    auto i = kw::ComPtr<IVuElement>(e).query<IVuImage>();
    return i ? WithText(value, [&](BSTR t) { return i->SetImageFile(t); }) : E_NOINTERFACE;
  }
  if (prop == "tip") return WithText(value, [&](BSTR t) { return e->SetTip(t); });
  if (prop == "anchor") return WithText(value, [&](BSTR t) { return e->SetAnchor(t); });
  if (prop == "reportId") return WithText(value, [&](BSTR t) { return e->SetReportId(t); });
  if (prop == "style") return WithText(value, [&](BSTR t) { return e->SetStyleName(t); });
  if (prop == "enabled") return e->SetEnabled(args.Bool(2));
  if (prop == "hidden") return e->SetHidden(args.Bool(2));
  // The record is a temporary that is held until SetItemData has returned.
  if (prop == "data") return e->SetItemData(args.Record(2).get());
  // A misspelt property is a mistake in the scenario itself, so it throws, unlike a property the
  // element merely doesn't support.
  throw ScenarioError("unknown property '" + prop + "' (text, icon, image, tip, anchor, reportId, style, enabled, "
                      "hidden, data)");
}

// Initialising this constant is what registers the commands; its value tells nothing.
const bool registered = [] {
  // The chat-frame kinds are part of the framework the scenarios build with.
  kw::chatframe::RegisterDefaultObjects();
  // Drops lines that no command has printed yet, so they don't turn up in the output after a
  // reset.
  kw::RegisterResetHook([] { Heard().clear(); });

  // The two numbers are the fewest and the most arguments: 2 and 3 here, as PARENT-PATH may be
  // left out.
  RegisterScenarioCommand(
      {"vu-create", "vu-create KIND NAME [PARENT-PATH]", 2, 3, {}},
      {"Creates an element of KIND (a kind name as listed below, letter case included, or a GUID) named NAME, under "
       "PARENT-PATH or as a new tree held as NAME.",
       "any any any", "", "vu-create Panel p", ElementKindsHelp},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const auto kind = kw::vu::FindElementKind(args.Text(0));
        if (!kind) {
          std::string kinds;
          for (const std::string& k : kw::vu::ElementKindNames()) kinds += (kinds.empty() ? "" : ", ") + k;
          throw ScenarioError("unknown element kind '" + args.Text(0) + "' (the kinds: " + kinds + "; or a GUID)");
        }
        kw::ComPtr<IVuElement> parent;
        // Resolved before the element is made, so a wrong parent path throws with nothing created.
        if (args.Has(2)) parent = Resolve(ctx, args.Text(2));
        auto e = kw::vu::CreateElement(*kind, args.WideText(1), parent.get());
        if (!e) throw ScenarioError("the framework made no " + args.Text(0));
        // Only an element without a parent is held by the scenario, under NAME, which makes it a
        // root for later paths. A child is reached through its parent.
        if (!parent) ctx.Objects().Set(args.Text(1), e, IVuElement::iid);
        ctx.Print("created " + kw::vu::ElementKindName(*kind) + " \"" + args.Text(1) + "\"" +
                  (parent ? " under " + args.Text(2) : std::string()));
      });

  RegisterScenarioCommand(
      {"vu-set", "vu-set PATH PROPERTY VALUE", 3, 3, {}},
      {"Sets a property of the element: text, icon, image, tip, anchor, reportId, style, enabled, hidden or data (a "
       "record).",
       "any any any", "", "vu-set p text \"Hello\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto e = Resolve(ctx, args.Text(0));
        // A failure HRESULT is printed and not thrown, so a scenario can show that an element
        // refuses a value.
        const HRESULT hr = SetProperty(e.get(), args.Text(1), args);
        ctx.Print(args.Text(0) + " " + args.Text(1) + " -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"vu-listen", "vu-listen PATH EVENT", 2, 2, {}},
                          {"Adds a listener that prints each event EVENT the element raises, and the element's close.",
                           "any number", "", "vu-listen wnd/bar/btnOK 4099"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto e = Resolve(ctx, args.Text(0));
                            auto listener = kw::MakeObject<ScenarioListener>();
                            kw::ComPtr<IVuEventSource> source = e.query<IVuEventSource>();
                            // Checked before anything is added, so an element without an event
                            // source is left as it was.
                            if (!source) throw ScenarioError(args.Text(0) + " has no event source");
                            const HRESULT hr = source->AddEventListener(args.Dword(1), listener.get());
                            // Added whatever the result of AddEventListener, and just that result
                            // is printed. Each vu-listen makes a new listener, so two of them on
                            // one element register two objects for its close.
                            e->AddDestroyListener(listener.get());
                            ctx.Print("listening to event " + std::to_string(args.Dword(1)) + " on " + args.Text(0) +
                                      " -> " + FormatHresult(hr));
                          });

  RegisterScenarioCommand({"vu-event", "vu-event PATH EVENT [RECORD]", 2, 3, {}},
                          {"Raises EVENT on the element, with RECORD as its parameter.", "any number record", "",
                           "vu-event wnd/bar/btnOK 4099 {name:\"btnOK\"}"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto e = Resolve(ctx, args.Text(0));
                            kw::ComPtr<IKwData> param;
                            if (args.Has(2)) param = args.Record(2);
                            // Without RECORD the parameter is null, which the listener shows as
                            // "null".
                            const int called = kw::vu::RaiseEvent(e.get(), args.Dword(1), param.get());
                            ctx.Print("event " + std::to_string(args.Dword(1)) + " on " + args.Text(0) + ": " +
                                      std::to_string(called) + (called == 1 ? " listener" : " listeners"));
                            // Comes last so that the count line stands above what the listeners
                            // heard while the event was raised.
                            PrintHeard(ctx);
                          });

  RegisterScenarioCommand(
      {"vu-close", "vu-close PATH", 1, 1, {}},
      {"Closes the element (its children first) and drops it from its parent.", "any", "", "vu-close wnd"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // This reference keeps the element alive while it closes. The command doesn't take a
        // closed root out of the scenario's objects.
        auto e = Resolve(ctx, args.Text(0));
        const HRESULT hr = e->Close();
        ctx.Print("close " + args.Text(0) + " -> " + FormatHresult(hr));
        PrintHeard(ctx);
      });

  RegisterScenarioCommand(
      {"vu-tree", "vu-tree PATH", 1, 1, {}},
      {"Prints the element and everything under it, one line per element with its kind, name and state.", "any", "",
       "vu-tree wnd"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Any path will do, so a part of a tree can be printed by naming its topmost element.
        auto e = Resolve(ctx, args.Text(0));
        ctx.Print(kw::vu::DumpTree(e.get()));
      });
  return true;
}();

}  // namespace
}  // namespace host
