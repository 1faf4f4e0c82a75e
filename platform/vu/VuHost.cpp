/*
 * Keeps the list of element kinds and creates elements from it, and offers calls that inspect and
 * drive an element tree from outside. Every kind is also mapped in the platform's object map, and
 * both ways of creating one end in Util::Vu::CreateObject, where a failure set beforehand takes
 * effect. Most of the other calls turn an IUnknown into its ElementCore, or into the
 * IVuStandInKindState of its kind, and give an empty or failing answer when there is none.
 * Failures, cookies and script results are dropped on a reset, while the kinds stay and are mapped
 * again.
 */
#include "kw/vu/VuHost.h"

#include <algorithm>
#include <map>

#include "Kinds.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/UtilVu.h"

namespace kw::vu {
namespace {

struct Kind {
  CLSID id;
  std::string name;
  ElementFactory factory;
};

// Code, not state: kinds stay registered across resets.
std::vector<Kind>& Kinds() {
  // Built on first use, because static initialisers in other source files register kinds and may
  // run before this file's own.
  static std::vector<Kind> kinds;
  return kinds;
}

// Lookups go through here rather than Kinds(), so the built-in kinds have been registered before
// the list is searched.
const std::vector<Kind>& AllKinds() {
  RegisterBuiltInKinds();
  return Kinds();
}

// What Reset clears. A new member that must not outlive a reset has to be cleared there too.
struct HostState {
  std::map<CLSID, HRESULT> failures;
  std::vector<Cookie> cookies;
  std::map<std::u16string, VARIANT> scripted;
};

HostState& State() {
  // Never deleted, so code that runs while static objects are destroyed at exit can still use it.
  static HostState* state = new HostState();
  return *state;
}

// A VARIANT has no destructor, so strings and interfaces held in the map must be released by hand
// before the entries go.
void ClearScripted() {
  for (auto& [name, v] : State().scripted) VariantClear(&v);
  State().scripted.clear();
}

void MapKind(const CLSID& id) {
  // The id is captured by value because the function runs long after this call. It goes through
  // CreateObject instead of straight to the factory, so a failure set with SetCreateFailure also
  // reaches callers that create through the platform.
  kw::MapObject(id, [id](REFIID riid, void** out) { return Util::Vu::CreateObject(id, riid, out); });
}

void MapAllKinds() {
  for (const auto& k : AllKinds()) MapKind(k.id);
}

void Reset() {
  State().failures.clear();
  State().cookies.clear();
  ClearScripted();
  // The core's manifest was emptied before us (its hook runs first): put the kinds back.
  MapAllKinds();
}

const bool registered = [] {
  kw::RegisterResetHook(Reset);
  MapAllKinds();
  return true;
}();

// Asks the element's own object, not its public one, for the state interface. The returned pointer
// borrows the reference kept in holder, so it must not be used after holder is gone.
IVuStandInKindState* KindState(IUnknown* element, ComPtr<IVuStandInKindState>* holder) {
  ElementCore* core = CoreOf(element);
  if (!core) return nullptr;
  if (FAILED(core->Own()->QueryInterface(IVuStandInKindState::iid, holder->put_void()))) return nullptr;
  return holder->get();
}

}  // namespace

// Registering an id again replaces its name and factory in place and keeps its position in the
// list, which decides the order of ElementKindNames and which kind wins when a name is shared.
void RegisterElementKind(REFCLSID id, std::string name, ElementFactory factory) {
  auto& kinds = Kinds();
  bool replaced = false;
  for (auto& k : kinds) {
    if (k.id == id) {
      k.name = name;
      k.factory = factory;
      replaced = true;
    }
  }
  if (!replaced) kinds.push_back({id, std::move(name), std::move(factory)});
  MapKind(id);
}

// Names are tried before GUIDs, and the first kind with a matching name wins. A GUID that parses
// but belongs to no registered kind gives nullopt.
std::optional<CLSID> FindElementKind(std::string_view nameOrGuid) {
  for (const auto& k : AllKinds())
    if (k.name == nameOrGuid) return k.id;
  if (auto g = kw::GuidFromString(nameOrGuid)) {
    for (const auto& k : AllKinds())
      if (k.id == *g) return k.id;
  }
  return std::nullopt;
}

std::string ElementKindName(REFCLSID id) {
  for (const auto& k : AllKinds())
    if (k.id == id) return k.name;
  return kw::GuidToString(id);
}

// Several ids may share a name, so each name is listed once, at the place where it first occurs.
std::vector<std::string> ElementKindNames() {
  std::vector<std::string> names;
  for (const auto& k : AllKinds())
    if (std::find(names.begin(), names.end(), k.name) == names.end()) names.push_back(k.name);
  return names;
}

// A failing code makes each later creation of this id return it, until a success code such as S_OK
// removes the entry or a reset clears it.
void SetCreateFailure(REFCLSID id, HRESULT hr) {
  if (SUCCEEDED(hr))
    State().failures.erase(id);
  else
    State().failures[id] = hr;
}

// The name is set before Create, so the element already carries it when it is handed its parent.
// Null stands for a failure in either step; the HRESULT is not passed on.
ComPtr<IVuElement> CreateElement(REFCLSID kind, std::u16string_view name, IVuElement* parent) {
  ComPtr<IVuElement> e;
  if (FAILED(Util::Vu::CreateObject(kind, IVuElement::iid, e.put_void())) || !e) return nullptr;
  if (!name.empty()) {
    BSTR b = kw::AllocBstr(name);
    e->SetName(b);
    SysFreeString(b);
  }
  if (FAILED(e->Create(parent, 0))) return nullptr;
  return e;
}

// Walks down one level of direct children for each step, taking the first child with that name.
// For "Bar/Send" the first round looks for "Bar" and leaves "Send", and the second finds no slash
// and leaves nothing. Empty steps are skipped, so "Bar//Send" leads to the same element, and an
// empty path gives the root itself.
ComPtr<IVuElement> FindByPath(IUnknown* root, std::u16string_view path) {
  ElementCore* core = CoreOf(root);
  if (!core) return nullptr;
  ComPtr<IVuElement> at(core->Public());
  while (!path.empty()) {
    const size_t slash = path.find(u'/');
    const std::u16string_view step = path.substr(0, slash);
    path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
    if (step.empty()) continue;
    ComPtr<IVuElement> next;
    for (const auto& child : CoreOf(at.get())->Children()) {
      ElementCore* c = CoreOf(child.get());
      if (c && c->Name() == step) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

std::string DumpTree(IUnknown* root) {
  ElementCore* core = CoreOf(root);
  if (!core) return "<not an element>\n";
  std::string out;
  core->Dump(&out, 0);
  return out;
}

std::optional<std::string> GetProperty(IUnknown* element, const std::string& key) {
  ElementCore* core = CoreOf(element);
  if (!core) return std::nullopt;
  return core->Prop(key);
}

HRESULT SetScreenRect(IUnknown* element, const RECT& rect) {
  ElementCore* core = CoreOf(element);
  if (!core) return E_INVALIDARG;
  core->SetScreenRect(rect);
  return S_OK;
}

// RaiseEvent(IUnknown*, ...) is in ElementCore.cpp, beside the listener walk it runs.

BOOL RaiseMessage(IUnknown* element, const VUMSG& msg, DWORD wParam, DWORD lParam, DWORD extra) {
  ElementCore* core = CoreOf(element);
  if (!core) return FALSE;
  // Holds the element while handlers run, since one of them may release the last other reference.
  ComPtr<IUnknown> keep(element);
  return core->RaiseMessage(msg, wParam, lParam, extra);
}

BOOL RaiseMessageRecord(IUnknown* element, VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra) {
  ElementCore* core = CoreOf(element);
  if (!core || !msg) return FALSE;
  ComPtr<IUnknown> keep(element);
  return core->RaiseMessageRecord(msg, wParam, lParam, extra);
}

// Gives -1 when the path leads to no element.
int RaiseEvent(IUnknown* root, std::u16string_view path, DWORD eventId, IKwData* param) {
  auto element = FindByPath(root, path);
  return element ? RaiseEvent(element.get(), eventId, param) : -1;
}

BOOL RaiseMessage(IUnknown* root, std::u16string_view path, const VUMSG& msg, DWORD wParam, DWORD lParam,
                  DWORD extra) {
  auto element = FindByPath(root, path);
  return element ? RaiseMessage(element.get(), msg, wParam, lParam, extra) : FALSE;
}

std::vector<Cookie> Cookies() { return State().cookies; }

// Address and name together identify a cookie. A repeated pair only changes the value and keeps
// its place, so the list stays in order of first appearance.
void RecordCookie(std::u16string url, std::u16string name, std::u16string value) {
  for (auto& c : State().cookies) {
    if (c.url == url && c.name == name) {
      c.value = std::move(value);
      return;
    }
  }
  State().cookies.push_back({std::move(url), std::move(name), std::move(value)});
}

void SetScriptResult(std::u16string_view function, const VARIANT& value) {
  // A new slot starts out zeroed, which is VT_EMPTY, so clearing it is valid for new and existing
  // entries alike.
  VARIANT& slot = State().scripted[std::u16string(function)];
  VariantClear(&slot);
  VariantCopy(&slot, &value);
}

bool ScriptedResult(std::u16string_view function, VARIANT* result) {
  auto it = State().scripted.find(std::u16string(function));
  if (it == State().scripted.end()) return false;
  // VariantCopy clears its target first, so result must be an initialised VARIANT. The copy
  // belongs to the caller, who has to clear it.
  return SUCCEEDED(VariantCopy(result, &it->second));
}

ComPtr<IIEHostSink> GetHostSink(IUnknown* webElement) {
  ComPtr<IVuStandInKindState> state;
  IVuStandInKindState* s = KindState(webElement, &state);
  return s ? ComPtr<IIEHostSink>(s->HostSink()) : nullptr;
}

HRESULT AddMemberListNode(IUnknown* list, DWORD uin, const RECT& rect, int iconOffset) {
  ComPtr<IVuStandInKindState> state;
  IVuStandInKindState* s = KindState(list, &state);
  return s ? s->AddNode(uin, rect, iconOffset) : E_INVALIDARG;
}

HRESULT SetSelectedUins(IUnknown* list, const std::vector<DWORD>& uins) {
  ComPtr<IVuStandInKindState> state;
  IVuStandInKindState* s = KindState(list, &state);
  return s ? s->SetSelection(uins) : E_INVALIDARG;
}

std::optional<std::u16string> CellText(IUnknown* list, long row, long column) {
  ComPtr<IVuStandInKindState> state;
  IVuStandInKindState* s = KindState(list, &state);
  return s ? s->CellText(row, column) : std::nullopt;
}

// Sorts a copy of the child list, so the tree itself keeps its order. Without a comparator for the
// given priority the names come back in tree order.
std::vector<std::u16string> SortedItemNames(IUnknown* sortable, bool priority) {
  std::vector<std::u16string> names;
  ElementCore* core = CoreOf(sortable);
  if (!core) return names;
  std::vector<ComPtr<IVuElement>> items = core->Children();
  ComPtr<IVuStandInKindState> state;
  IVuStandInKindState* s = KindState(sortable, &state);
  ComPtr<IKwIUnknownSort> compare;
  if (s && s->Comparator(priority)) s->Comparator(priority)->QueryInterface(IKwIUnknownSort::iid, compare.put_void());
  if (compare) {
    // Insertion: each item goes after every item already placed that it is to follow.
    std::vector<ComPtr<IVuElement>> sorted;
    for (const auto& item : items) {
      // The scan does not stop at the first item that must not be passed; the last one to follow
      // decides. With A and C placed and B to follow only A, at becomes 1 and the result is A, B,
      // C. An item that follows none goes to the front.
      size_t at = 0;
      for (size_t i = 0; i < sorted.size(); ++i) {
        BOOL after = FALSE;
        if (SUCCEEDED(compare->Compare(item.get(), sorted[i].get(), &after)) && after) at = i + 1;
      }
      sorted.insert(sorted.begin() + static_cast<long>(at), item);
    }
    items = std::move(sorted);
  }
  for (const auto& item : items)
    if (ElementCore* c = CoreOf(item.get())) names.push_back(c->Name());
  return names;
}

}  // namespace kw::vu

namespace Util::Vu {

// A failure that was set wins over everything, then come the registered kinds, and only an id
// unknown to both is passed to the platform. That order also prevents a loop, because the
// platform's entry for a kind leads back here.
HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto f = kw::vu::State().failures.find(clsid);
  if (f != kw::vu::State().failures.end()) return f->second;
  for (const auto& k : kw::vu::AllKinds())
    if (k.id == clsid) {
      // Registering may make the vector grow and move its entries, which would destroy the factory
      // while it runs. The copy outlives that, and the loop is left without touching the list
      // again.
      const kw::vu::ElementFactory factory = k.factory;  // a factory may register kinds
      return factory(riid, out);
    }
  // Not a kind of ours: the platform's registry may map the id to a class (a module element class).
  kw::ComPtr<IKwCore> core;
  if (!Util::Core::GetPlatformCore(core.put()) || !core) return CLASS_E_CLASSNOTAVAILABLE;
  return core->CreateObject(clsid, riid, out);
}

}  // namespace Util::Vu
