/*
 * Implements the element kinds that stand in for a UI toolkit: buttons, bars, menus, images, a
 * rich edit, a member list and a web element. Setters mostly record their argument as a property
 * on the element's core, where it can be read back, while popups, navigation, scripts and cookies
 * also append journal lines. RegisterBuiltInKinds ties interface ids to factories and has to run
 * before these kinds can be created through them. ClickWebLink and ChooseMenuItem play the user:
 * one drives a web element's advised sinks, the other walks the menu that TrackPopup last stored
 * in a shared slot.
 */
#include "Kinds.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMenuHost.h"
#include "kw/vu/VuWindow.h"
#include "kw/vu/VuElementExtHost.h"
#include "kw/vu/VuDesiredSize.h"
#include "kw/vu/WebBrowserEvents.h"
#include "kw/plinth/KwDataBuild.h"

namespace kw::vu {
namespace {

std::string Utf8(BSTR text) { return Util::Convert::WSToUtf8(kw::BstrView(text)); }

// A kind with the host-readable state door, its answers empty unless the kind has that state.
template <class Kind, class... Extra>
class CKindWithState : public CVuElementImpl<Kind, IVuStandInKindState, Extra...> {
 public:
  using CVuElementImpl<Kind, IVuStandInKindState, Extra...>::CVuElementImpl;
  // A kind overrides just the answers it has state for: the tool bar and the menu override
  // Comparator, the web element HostSink, the member list AddNode and SetSelection.
  IUnknown* Comparator(bool) override { return nullptr; }
  IIEHostSink* HostSink() override { return nullptr; }
  HRESULT AddNode(DWORD, const RECT&, int) override { return E_NOTIMPL; }
  HRESULT SetSelection(const std::vector<DWORD>&) override { return E_NOTIMPL; }
};

// For a kind with no methods of its own beyond the common element ones. Its name comes in at run
// time, since one template serves whatever interface PlainFactory is given.
template <class Kind>
class CPlainKind : public CVuElementImpl<Kind> {
 public:
  explicit CPlainKind(std::string name) : CVuElementImpl<Kind>(std::move(name)) {}
};

class CVuButton : public CVuElementImpl<IVuButton> {
 public:
  CVuButton() : CVuElementImpl("Button") {}
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
  HRESULT SetIcon(BSTR path) override {
    core_.SetText("icon", path);
    return S_OK;
  }
  HRESULT SetState(DWORD state) override {
    core_.SetNumber("state", state);
    return S_OK;
  }
  // A button that was never told otherwise counts as enabled: a missing property reads as "1", and
  // just the exact value "0" gives FALSE.
  HRESULT IsEnabled(BOOL* enabled) override {
    if (!enabled) return E_POINTER;
    *enabled = core_.Prop("enabled").value_or("1") != "0" ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT SetToggle(BOOL on) override {
    core_.SetBool("toggle", on);
    return S_OK;
  }
  // The default is the reverse of IsEnabled: with no SetToggle before it, the property is missing,
  // reads as "0" and the answer is FALSE.
  HRESULT GetToggle(BOOL* on) override {
    if (!on) return E_POINTER;
    *on = core_.Prop("toggle").value_or("0") == "1" ? TRUE : FALSE;
    return S_OK;
  }
};

class CVuDropDownButton : public CVuElementImpl<IVuDropDownButton> {
 public:
  CVuDropDownButton() : CVuElementImpl("DropDownButton") {}
  HRESULT SetIcon(BSTR path) override {
    core_.SetText("icon", path);
    return S_OK;
  }
  HRESULT SetState(DWORD state) override {
    core_.SetNumber("state", state);
    return S_OK;
  }
};

class CVuToolBar : public CKindWithState<IVuToolBar, IVuSortable, IVuPrioritySortable> {
 public:
  CVuToolBar() : CKindWithState("ToolBar") {
    // A closed element can still be referenced from outside, so the comparators are dropped at
    // close and not left until destruction.
    core_.SetOnClose([this] {
      sort_.reset();
      priority_.reset();
    });
  }
  HRESULT AddItem(IVuElement* item, DWORD flags) override { return core_.AddChild(item, flags); }
  HRESULT GetItemCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(core_.Children().size());
    return S_OK;
  }
  HRESULT GetItem(long index, IVuElement** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto items = core_.Children();
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // a huge number. With three items the valid indexes are 0 to 2.
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return E_INVALIDARG;
    return items[static_cast<size_t>(index)].CopyTo(out);
  }
  HRESULT SetComparator(IUnknown* comparator) override {
    // The comparator is held and reported through Comparator, but the items are not reordered
    // here. Passing null removes it and turns the property to false.
    sort_ = comparator;
    core_.SetBool("sortComparator", comparator != nullptr);
    return S_OK;
  }
  HRESULT SetPriorityComparator(IUnknown* comparator) override {
    priority_ = comparator;
    core_.SetBool("priorityComparator", comparator != nullptr);
    return S_OK;
  }
  IUnknown* Comparator(bool priority) override { return priority ? priority_.get() : sort_.get(); }

 private:
  ComPtr<IUnknown> sort_;
  ComPtr<IUnknown> priority_;
};

class CVuMenu;

class CVuMenuItem : public CVuElementImpl<IVuMenuItem> {
 public:
  CVuMenuItem() : CVuElementImpl("MenuItem") {
    core_.SetOnClose([this] { subMenu_.reset(); });
  }
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
  HRESULT SetIcon(BSTR path) override {
    core_.SetText("icon", path);
    return S_OK;
  }
  HRESULT SetCheck(BOOL checked) override {
    core_.SetBool("checked", checked);
    return S_OK;
  }
  HRESULT SetSubMenu(IVuMenu* subMenu) override {
    // The reference in subMenu_ is what JournalMenuItems and ChooseMenuItem follow. The property
    // holds just the menu's name as it was at this call, so a later rename of the menu does not
    // reach it.
    subMenu_ = subMenu;
    ElementCore* sub = CoreOf(subMenu);
    if (sub)
      core_.SetProp("subMenu", QuoteText(sub->Name()));
    else
      core_.RemoveProp("subMenu");
    return S_OK;
  }
  HRESULT SetSeparator(BOOL separator) override {
    core_.SetBool("separator", separator);
    return S_OK;
  }
  IVuMenu* SubMenu() const { return subMenu_.get(); }

 private:
  ComPtr<IVuMenu> subMenu_;
};

// The slot for the menu last shown by TrackPopup. It is a local static so that it exists from
// first use, whatever order the program's static objects are built in. It owns a reference, so the
// menu outlives its caller's release until the slot is emptied or overwritten.
ComPtr<IVuMenu>& LastMenu() {
  static ComPtr<IVuMenu> menu;
  return menu;
}
// The comma expression runs the registration during static initialization and then yields true;
// the variable exists to give that call a place to run. The hook empties the slot, so a menu does
// not carry over a reset.
const bool lastMenuReset = (kw::RegisterResetHook([] { LastMenu().reset(); }), true);

// One journal line per item, submenus under their item.
void JournalMenuItems(ElementCore* menu, int depth) {
  // TrackPopup starts at depth 1, so at most eight levels are written. The limit also ends the
  // recursion when a submenu leads back to a menu above it.
  if (!menu || depth > 8) return;
  for (const auto& item : menu->Children()) {
    ElementCore* c = CoreOf(item.get());
    if (!c) continue;
    // Two spaces per level: items of the tracked menu start after two spaces, those of its
    // submenus after four.
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    if (c->Prop("separator") == "1") {
      kw::JournalAppend("vu.menu", line + "-");
      continue;
    }
    line += QuoteText(c->Name());
    // The subMenu property is left out because the submenu's own items follow as indented lines.
    for (const auto& [key, value] : c->Props())
      if (key != "subMenu") line += " " + key + "=" + value;
    kw::JournalAppend("vu.menu", line);
    // A child that is some other kind of element gives null here; it still has its line, but no
    // submenu is looked for.
    auto* menuItem = dynamic_cast<CVuMenuItem*>(c->Own());
    if (menuItem && menuItem->SubMenu()) JournalMenuItems(CoreOf(menuItem->SubMenu()), depth + 1);
  }
}

class CVuMenu : public CKindWithState<IVuMenu, IVuSortable> {
 public:
  CVuMenu() : CKindWithState("Menu") {
    core_.SetOnClose([this] { sort_.reset(); });
  }
  // The new item belongs to no menu yet: the caller receives the one reference and has to pass the
  // item to AppendItem for it to show up in TrackPopup.
  HRESULT CreateItem(IVuMenuItem** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto item = kw::MakeObject<CVuMenuItem>();
    if (!item) return E_OUTOFMEMORY;
    *out = item.Detach();
    return S_OK;
  }
  HRESULT AppendItem(IVuMenuItem* item) override { return core_.AddChild(item, 0); }
  // Shows nothing and does not wait for a choice: it journals the menu, remembers it and returns.
  // The choice comes later through ChooseMenuItem. At 10, 20 with items A, a separator and B, and
  // no anchor, the first line reads: track 10 20 [A, -, B], with the names in their quoted form.
  HRESULT TrackPopup(IVuElement* anchor, LONG x, LONG y) override {
    std::string text = "track " + std::to_string(x) + " " + std::to_string(y);
    if (ElementCore* a = CoreOf(anchor)) text += " anchor " + QuoteText(a->Name());
    text += " [";
    bool first = true;
    for (const auto& item : core_.Children()) {
      ElementCore* c = CoreOf(item.get());
      if (!c) continue;
      if (!first) text += ", ";
      first = false;
      text += c->Prop("separator") == "1" ? std::string("-") : QuoteText(c->Name());
    }
    text += "]";
    kw::JournalAppend("vu.menu", text);
    JournalMenuItems(&core_, 1);
    // The count grows with each popup of this menu, so showing the same menu twice leaves a
    // visible change in its properties.
    core_.SetNumber("tracked", ++tracked_);
    LastMenu() = this;
    return S_OK;
  }
  HRESULT SetComparator(IUnknown* comparator) override {
    sort_ = comparator;
    core_.SetBool("sortComparator", comparator != nullptr);
    return S_OK;
  }
  // A menu implements IVuSortable but not IVuPrioritySortable, so a question about the priority
  // comparator gets null.
  IUnknown* Comparator(bool priority) override { return priority ? nullptr : sort_.get(); }

 private:
  ComPtr<IUnknown> sort_;
  int tracked_ = 0;
};

// A panel wants the size it has.
class CVuPanel : public CVuElementImpl<IVuPanel, IVuDesiredSize> {
 public:
  CVuPanel() : CVuElementImpl("Panel") {}
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
  HRESULT GetDesiredSize(DWORD, DWORD, SIZE* size) override {
    if (!size) return E_POINTER;
    return core_.GetSize(size);
  }
};

class CVuImage : public CVuElementImpl<IVuImage> {
 public:
  CVuImage() : CVuElementImpl("Image") {}
  // SetImageFile records a path but does not touch "applied"; that property takes the current
  // image here. After a second SetImageFile without Apply the two properties differ. With no image
  // set, a pair of quotes is stored.
  HRESULT Apply() override {
    core_.SetProp("applied", core_.Prop("image").value_or("\"\""));
    return S_OK;
  }
  HRESULT SetImageFile(BSTR path) override {
    core_.SetText("image", path);
    return S_OK;
  }
  HRESULT SetImageState(DWORD state) override {
    core_.SetNumber("imageState", state);
    return S_OK;
  }
  HRESULT SetScaleFlag(BOOL on) override {
    core_.SetBool("scale", on);
    return S_OK;
  }
};

class CVuHeadButton : public CVuElementImpl<IVuHeadButton> {
 public:
  CVuHeadButton() : CVuElementImpl("HeadButton") {}
  HRESULT Apply() override {
    core_.SetProp("applied", core_.Prop("image").value_or("\"\""));
    return S_OK;
  }
  HRESULT SetImageFile(BSTR path) override {
    core_.SetText("image", path);
    return S_OK;
  }
  HRESULT SetImageState(DWORD state) override {
    core_.SetNumber("imageState", state);
    return S_OK;
  }
  HRESULT SetScaleFlag(BOOL on) override {
    core_.SetBool("scale", on);
    return S_OK;
  }
  HRESULT SetUserData(IKwData* data) override {
    userData_ = data;
    return S_OK;
  }
  HRESULT GetUserData(IKwData** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Having no data is not an error: S_FALSE passes a SUCCEEDED test, so a caller must check the
    // pointer as well.
    if (!userData_) return S_FALSE;
    return userData_.CopyTo(out);
  }
  HRESULT SetHeadFrame(BOOL on) override {
    core_.SetBool("headFrame", on);
    return S_OK;
  }
  HRESULT SetHeadSize(int size) override {
    core_.SetNumber("headSize", size);
    return S_OK;
  }
  HRESULT SetDecoration(DWORD flags) override {
    // Kept as upper-case hex without padding, so flags of 26 become 0x1A. A 32-bit value needs at
    // most eight digits and a terminator, which fits the buffer.
    core_.SetProp("decoration", "0x" + [flags] {
      char text[16];
      std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(flags));
      return std::string(text);
    }());
    return S_OK;
  }

 private:
  ComPtr<IKwData> userData_;
};

class CVuElementExtHost : public CVuElementImpl<IVuPanel, IVuRichEditExtHost> {
 public:
  CVuElementExtHost() : CVuElementImpl("ElementExtHost") {}
  // The host is its own container: the caller gets this element's public interface with a
  // reference added, and must release it.
  HRESULT GetContainer(IVuElement** container) override {
    if (!container) return E_POINTER;
    *container = core_.Public();
    (*container)->AddRef();
    return S_OK;
  }
  HRESULT SetAutoResize(BOOL on) override {
    core_.SetBool("autoResize", on);
    return S_OK;
  }
  HRESULT SetVisible(BOOL on) override {
    core_.SetBool("visible", on);
    return S_OK;
  }
  HRESULT SetWidth(LONG width) override {
    core_.SetNumber("width", width);
    return S_OK;
  }
};

class CVuRichEdit : public CVuElementImpl<IVuRichEdit> {
 public:
  // Writes the initial selection at once, so the "sel" property reads (0,0) even before the first
  // SetSel.
  CVuRichEdit() : CVuElementImpl("RichEdit") { ShowSel(); }
  HRESULT UpdateCaret(LONG flags) override {
    core_.SetNumber("caretFlags", flags);
    return S_OK;
  }
  HRESULT MoveCaret(LONG line, LONG pos, BOOL show) override {
    core_.SetProp("caret", "(" + std::to_string(line) + "," + std::to_string(pos) + "," + std::to_string(show) + ")");
    return S_OK;
  }
  HRESULT GetRect(RECT* out) override {
    if (!out) return E_POINTER;
    *out = core_.ScreenRect();
    return S_OK;
  }
  HRESULT GetSel(LONG* start, LONG* end) override {
    if (!start || !end) return E_POINTER;
    *start = start_;
    *end = end_;
    return S_OK;
  }
  // Both ends are kept as given, without a check against any text or against each other, and
  // GetSel returns the same pair.
  HRESULT SetSel(LONG start, LONG end) override {
    start_ = start;
    end_ = end;
    ShowSel();
    return S_OK;
  }
  HRESULT CreateElementExtHost(BSTR resourceNamespace, GUID type, DWORD flags, IUnknown** host) override {
    if (!host) return E_POINTER;
    *host = nullptr;
    auto h = kw::MakeObject<CVuElementExtHost>();
    if (!h) return E_OUTOFMEMORY;
    // The properties are set before Create, so they are already in place when the host is attached
    // under this edit.
    ElementCore* hc = h->GetCore();
    hc->SetText("namespace", resourceNamespace);
    hc->SetProp("type", kw::GuidToString(type));
    hc->SetNumber("flags", flags);
    // On failure the early return leaves the out pointer null, and the local reference lets go of
    // the half-made host. Ownership passes to the caller by Detach after this point.
    KW_RETURN_IF_FAILED(h->Create(core_.Public(), 0));
    *host = static_cast<IVuPanel*>(h.Detach());
    return S_OK;
  }

 private:
  void ShowSel() { core_.SetProp("sel", "(" + std::to_string(start_) + "," + std::to_string(end_) + ")"); }
  LONG start_ = 0;
  LONG end_ = 0;
};

// A fixed snapshot of one member's rectangle and icon offset. It has no setters; the list changes
// a member by putting a new node in its place.
class CVuMemberListNode : public kw::HostObject<IVuMemberListNode> {
 public:
  CVuMemberListNode(const RECT& rect, int offset) : rect_(rect), offset_(offset) {}
  HRESULT GetRect(RECT* out) override {
    if (!out) return E_POINTER;
    *out = rect_;
    return S_OK;
  }
  HRESULT GetIconOffset(int* offset) override {
    if (!offset) return E_POINTER;
    *offset = offset_;
    return S_OK;
  }

 private:
  RECT rect_;
  int offset_;
};

class CVuMemberList : public CKindWithState<IVuMemberList> {
 public:
  CVuMemberList() : CKindWithState("MemberList") {
    core_.SetOnClose([this] { nodes_.clear(); });
    // Builds the list's state as text when asked, leaving out empty parts. With nodes 9 and 7 and
    // 9 selected, it gives nodes=[7, 9] selected=[9]: nodes come in the map's ascending order, the
    // selection in the order it was set. The space between the parts is added just when both are
    // there.
    core_.SetDescribe([this] {
      std::string s;
      if (!nodes_.empty()) {
        s = "nodes=[";
        bool first = true;
        for (const auto& [uin, node] : nodes_) {
          s += (first ? "" : ", ") + std::to_string(uin);
          first = false;
        }
        s += "]";
      }
      if (!selected_.empty()) {
        s += std::string(s.empty() ? "" : " ") + "selected=[";
        for (size_t i = 0; i < selected_.size(); ++i) s += (i ? ", " : "") + std::to_string(selected_[i]);
        s += "]";
      }
      return s;
    });
  }
  HRESULT FindNodeByUin(DWORD uin, IUnknown** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    auto it = nodes_.find(uin);
    // An unknown uin is answered with S_FALSE and a null node, so testing with FAILED alone does
    // not tell it from a hit.
    if (it == nodes_.end()) return S_FALSE;
    *node = static_cast<IVuMemberListNode*>(it->second.get());
    (*node)->AddRef();
    return S_OK;
  }
  // An empty selection still yields a new array, with nothing in it; the caller owns the array.
  HRESULT GetSelectedUins(IKwArray** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComPtr<IKwArray> list;
    if (!Util::Data::CreateKwArray(list.put()) || !list) return E_OUTOFMEMORY;
    for (DWORD uin : selected_) list->AppendDWord(uin);
    *out = list.Detach();
    return S_OK;
  }
  HRESULT ActivateContactPage(DWORD page) override {
    core_.SetNumber("contactPage", page);
    return S_OK;
  }
  HRESULT AddNode(DWORD uin, const RECT& rect, int iconOffset) override {
    auto node = kw::MakeObject<CVuMemberListNode>(rect, iconOffset);
    if (!node) return E_OUTOFMEMORY;
    // A second AddNode for the same uin replaces the first node. Whoever still holds the earlier
    // one keeps seeing its old rectangle.
    nodes_[uin] = node;
    return S_OK;
  }
  HRESULT SetSelection(const std::vector<DWORD>& uins) override {
    // Replaces the whole selection. The uins are not matched against the nodes, so one without a
    // node can be selected too.
    selected_ = uins;
    return S_OK;
  }

 private:
  std::map<DWORD, ComPtr<CVuMemberListNode>> nodes_;
  std::vector<DWORD> selected_;
};

// The stand-in side of a browser object: its advised event sinks.
struct IVuStandInBrowser : IUnknown {
  KW_INTERFACE(IUnknown, "{C4A1D7E2-5B83-4F19-9E6C-2D8B0A3F7C51}");  // stand-in id
  // The sink is held from here until Close, which drops all of them together. The returned cookie
  // counts up from 1.
  virtual DWORD Advise(IKwWebBrowserEvents* events) = 0;
  virtual void Close() = 0;
  // BeforeNavigate2 to every sink with dispatch as the navigating browser; the sinks called.
  virtual int FireBeforeNavigate(IDispatch* dispatch, std::u16string_view url, bool* cancelled) = 0;
  // NavigateComplete2, then DocumentComplete, to every sink, the element's own browser navigating.
  virtual void FireComplete(std::u16string_view url) = 0;
  // A link of the page is followed: the next Navigate is the link's, and its BeforeNavigate2 answer
  // is kept (the sinks called, whether one cancelled) and journaled as the link's line.
  virtual void BeginLinkClick(std::u16string_view url) = 0;
  virtual void NoteBeforeNavigate(int sinks, bool cancelled) = 0;
  // Ends what BeginLinkClick started and returns the number of sinks called and whether one
  // cancelled.
  virtual std::pair<int, bool> EndLinkClick() = 0;
};

// The browser object handed out by CVuWeb, which can outlive the element that made it. It reads
// the address through a pointer into the element, so the element has to call Close before that
// string goes away. A browser made with a null pointer reports an empty address.
class CVuBrowser : public kw::HostObject<IWebBrowser2, IVuStandInBrowser> {
 public:
  explicit CVuBrowser(std::u16string* location) : location_(location) {}
  HRESULT GetLocationURL(BSTR* url) override {
    if (!url) return E_POINTER;
    *url = SysAllocString(location_ ? location_->c_str() : u"");
    return *url ? S_OK : E_OUTOFMEMORY;
  }
  DWORD Advise(IKwWebBrowserEvents* events) override {
    sinks_.emplace_back(events);
    return ++cookies_;
  }
  void Close() override {
    sinks_.clear();
    location_ = nullptr;
  }
  int FireBeforeNavigate(IDispatch* dispatch, std::u16string_view url, bool* cancelled) override {
    // A sink may advise or close while it is called: call the ones there now.
    const auto sinks = sinks_;
    int called = 0;
    for (const auto& sink : sinks) {
      VARIANT address;
      VariantInit(&address);
      address.vt = VT_BSTR;
      // Every sink gets a fresh copy of the address, so one that changes it does not affect the
      // next. The length is passed because a view need not end in a null; VariantClear frees the
      // string afterwards.
      address.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
      VARIANT empty;
      VariantInit(&empty);
      VARIANT_BOOL cancel = VARIANT_FALSE;
      sink->BeforeNavigate2(dispatch, &address, &empty, &empty, &empty, &cancel);
      VariantClear(&address);
      ++called;
      // The flag is raised but not lowered here, so the caller must start it at false. A cancel
      // does not end the loop: with three sinks and the first one cancelling, all three are called
      // and the result is 3.
      if (cancel != VARIANT_FALSE) *cancelled = true;
    }
    return called;
  }
  void FireComplete(std::u16string_view url) override {
    const auto sinks = sinks_;
    // Passed as the navigating browser so that a sink can compare it with the browser it advised
    // and tell the page itself from a frame.
    IDispatch* self = static_cast<IWebBrowser2*>(this);
    for (const auto& sink : sinks) {
      VARIANT address;
      VariantInit(&address);
      address.vt = VT_BSTR;
      address.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
      sink->NavigateComplete2(self, &address);
      sink->DocumentComplete(self, &address);
      VariantClear(&address);
    }
  }
  void BeginLinkClick(std::u16string_view url) override {
    link_ = std::u16string(url);
    // Clears the previous click's answer, so a click whose Navigate asks nobody ends as zero
    // sinks, not cancelled.
    last_ = {0, false};
  }
  void NoteBeforeNavigate(int sinks, bool cancelled) override {
    // Navigate reports here on each call that has a browser object; just one made during a link
    // click counts. Resetting link_ below makes it the first such report that is kept.
    if (!link_) return;
    last_ = {sinks, cancelled};
    kw::JournalAppend("web.link", Util::Convert::WSToUtf8(*link_) + (cancelled ? " -> cancelled" : " -> goes on"));
    link_.reset();
  }
  std::pair<int, bool> EndLinkClick() override {
    link_.reset();
    return last_;
  }

 private:
  std::u16string* location_;  // the element's address, null once the element closed
  std::vector<ComPtr<IKwWebBrowserEvents>> sinks_;
  DWORD cookies_ = 0;
  std::optional<std::u16string> link_;
  std::pair<int, bool> last_{0, false};
};

class CVuWeb : public CKindWithState<IVuIE> {
 public:
  CVuWeb() : CKindWithState("Web") {
    // Closing blocks loads still waiting in the loop through closed_, and cuts the browser's
    // pointer to url_, since callers may hold the browser longer than the element.
    core_.SetOnClose([this] {
      closed_ = true;
      sink_.reset();
      if (browser_) browser_->Close();
    });
  }
  ~CVuWeb() override {
    // Covers an element destroyed without being closed: the browser would otherwise keep a pointer
    // to the destroyed url_. A repeated Close changes nothing.
    if (browser_) browser_->Close();
  }
  HRESULT GetWebBrowser(IWebBrowser2** browser) override {
    if (!browser) return E_POINTER;
    *browser = nullptr;
    // Made on first request and then shared, so sinks advised through separate GetWebBrowser calls
    // all end up on the same object. Until someone asks for it, Navigate has no sinks to call.
    if (!browser_) browser_ = kw::MakeObject<CVuBrowser>(&url_);
    if (!browser_) return E_OUTOFMEMORY;
    *browser = static_cast<IWebBrowser2*>(browser_.get());
    (*browser)->AddRef();
    return S_OK;
  }
  HRESULT SetRestrictedMode(BOOL restricted) override {
    restricted_ = restricted != FALSE;
    core_.SetBool("restricted", restricted_);
    kw::JournalAppend("web.restricted", restricted_ ? "on" : "off");
    return S_OK;
  }
  // As a browser does: the advised sinks hear BeforeNavigate2 at once and may cancel; the page then
  // loads after the call has returned, from the loop, and only then does the location change, with
  // NavigateComplete2, DocumentComplete and the host sink's OnDocComplete. A later Navigate replaces
  // one that has not completed yet.
  HRESULT Navigate(BSTR url, DWORD flags) override {
    // Copied because the posted task runs after the caller may have freed its BSTR.
    const std::u16string address(kw::BstrView(url));
    bool cancelled = false;
    int sinks = 0;
    if (browser_) {
      sinks = browser_->FireBeforeNavigate(static_cast<IWebBrowser2*>(browser_.get()), address, &cancelled);
      // Reported before the cancelled return, so a link click learns its answer in both cases.
      browser_->NoteBeforeNavigate(sinks, cancelled);
    }
    // A cancelled navigation succeeds as a call but takes no ticket, so an earlier load that is
    // still waiting goes on to complete.
    if (cancelled) return S_OK;
    std::string text = Utf8(url);
    if (flags) text += " flags " + std::to_string(flags);
    if (restricted_) text += " restricted";
    kw::JournalAppend("web.navigate", text);
    // The ticket is how a later Navigate replaces an earlier one. Two calls in a row take 1 and 2;
    // when the first task runs it finds navigations_ at 2 and returns, and the second completes.
    const DWORD ticket = ++navigations_;
    std::weak_ptr<int> alive = alive_;
    kw::PostTask([this, alive, ticket, address] {
      // The order matters: alive_ dies with the element, so it must be tested before closed_ and
      // navigations_, which are members of it.
      if (alive.expired() || closed_ || ticket != navigations_) return;
      // The address changes before the events go out, so a sink that asks the browser or the
      // element for its location while it is called gets the new page.
      url_ = address;
      BSTR shown = kw::AllocBstr(address);
      core_.SetText("url", shown);
      SysFreeString(shown);
      ComPtr<CVuWeb> hold(this);  // a sink may close the element while it hears the end
      if (browser_) browser_->FireComplete(address);
      // A local reference keeps the sink alive for the call even if it replaces or clears itself
      // through SetHostSink. It is read after the browser's sinks ran, so a close made by one of
      // them is respected.
      if (ComPtr<IIEHostSink> sink = sink_) sink->OnDocComplete();
    });
    return S_OK;
  }
  HRESULT GetLocationURL(BSTR* url) override {
    if (!url) return E_POINTER;
    *url = SysAllocString(url_.c_str());
    return *url ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT SetHostSink(IIEHostSink* sink) override {
    sink_ = sink;
    core_.SetBool("hostSink", sink != nullptr);
    return S_OK;
  }
  HRESULT CallScript(BSTR name, long count, BSTR* args, VARIANT* result) override {
    if (kw::BstrView(name).empty() || count < 0) return E_INVALIDARG;
    if (count > 0 && !args) return E_POINTER;
    std::string text = Utf8(name) + "(";
    for (long i = 0; i < count; ++i) text += (i ? ", " : "") + QuoteText(kw::BstrView(args[i]));
    text += ")";
    kw::JournalAppend("web.script", text);
    // The call is journaled whether or not a result is wanted. The caller's VARIANT must be
    // initialized, because VariantClear frees what it holds before the scripted answer is put in.
    if (result) {
      VariantClear(result);
      ScriptedResult(kw::BstrView(name), result);
    }
    return S_OK;
  }
  HRESULT SetCookie(BSTR url, BSTR name, BSTR value) override {
    // A cookie needs a name; without one it is neither journaled nor recorded. An empty url or
    // value is let through.
    if (kw::BstrView(name).empty()) return E_INVALIDARG;
    kw::JournalAppend("web.cookie", Utf8(url) + " " + Utf8(name) + "=" + Utf8(value));
    RecordCookie(std::u16string(kw::BstrView(url)), std::u16string(kw::BstrView(name)),
                 std::u16string(kw::BstrView(value)));
    return S_OK;
  }
  IIEHostSink* HostSink() override { return sink_.get(); }

 private:
  ComPtr<IIEHostSink> sink_;
  ComPtr<CVuBrowser> browser_;
  std::u16string url_;
  bool restricted_ = false;
  bool closed_ = false;
  DWORD navigations_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted completions check it
};

// The lambda keeps the pointer, not a copy of the text, so the name must outlive the factory, as a
// string literal does. The caller's reference comes from QueryInterface; if that fails, the local
// reference is the last one and the object goes away.
template <class Kind>
ElementFactory PlainFactory(const char* name) {
  return [name](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = kw::MakeObject<CPlainKind<Kind>>(name);
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<Kind*>(obj.get())->QueryInterface(riid, out);
  };
}

}  // namespace

void RegisterBuiltInKinds() {
  // The static initializer makes the registrations happen once, however often the function is
  // called.
  static const bool done = [] {
    RegisterElementKind(IVuElement::iid, "Element", PlainFactory<IVuElement>("Element"));
    RegisterElementKind(IVuPanel::iid, "Panel", FactoryOf<CVuPanel, IVuPanel>());
    RegisterElementKind(IVuHeadButton::iid, "HeadButton", FactoryOf<CVuHeadButton, IVuHeadButton>());
    RegisterElementKind(IVuButton::iid, "Button", FactoryOf<CVuButton, IVuButton>());
    RegisterElementKind(IVuDropDownButton::iid, "DropDownButton", FactoryOf<CVuDropDownButton, IVuDropDownButton>());
    RegisterElementKind(IVuToolBar::iid, "ToolBar", FactoryOf<CVuToolBar, IVuToolBar>());
    RegisterElementKind(IVuMenu::iid, "Menu", FactoryOf<CVuMenu, IVuMenu>());
    RegisterElementKind(IVuMenuItem::iid, "MenuItem", FactoryOf<CVuMenuItem, IVuMenuItem>());
    RegisterElementKind(IVuImage::iid, "Image", FactoryOf<CVuImage, IVuImage>());
    RegisterElementKind(IVuRichEdit::iid, "RichEdit", FactoryOf<CVuRichEdit, IVuRichEdit>());
    RegisterElementKind(IVuMemberList::iid, "MemberList", FactoryOf<CVuMemberList, IVuMemberList>());
    // One web element answers both ids.
    RegisterElementKind(IVuWebBrowser::iid, "Web", FactoryOf<CVuWeb, IVuIE>());
    RegisterElementKind(IVuIE::iid, "Web", FactoryOf<CVuWeb, IVuIE>());
    RegisterExtElementKind();
    RegisterOtherWebKind();
    RegisterContactItemKind();
    RegisterFormKinds();
    RegisterDialogKinds();
    RegisterNoticeKinds();
    RegisterTabKinds();
    return true;
  }();
  (void)done;
}

// Returns a reference of the caller's own, or null when no popup was tracked, an item has been
// chosen since, or a reset came between.
ComPtr<IVuMenu> LastTrackedMenu() { return LastMenu(); }

LinkClick ClickWebLink(IUnknown* webElement, std::u16string_view url, bool fromFrame) {
  LinkClick click;
  ComPtr<IVuIE> web;
  // Any early return hands back the LinkClick as it was constructed, for instance when the element
  // is not a web element.
  if (!webElement || FAILED(webElement->QueryInterface(IVuIE::iid, web.put_void())) || !web) return click;
  ComPtr<IWebBrowser2> browser;
  ComPtr<IVuStandInBrowser> events;
  if (FAILED(web->GetWebBrowser(browser.put())) || !browser ||
      FAILED(browser->QueryInterface(IVuStandInBrowser::iid, events.put_void())) || !events)
    return click;
  // A frame of the page navigates with its own browser object.
  ComPtr<CVuBrowser> frame;
  IDispatch* navigating = browser.get();
  if (fromFrame) {
    // The frame browser has no address and no sinks. It serves as a different identity: the page's
    // sinks are called, but with this object as the navigating browser.
    frame = kw::MakeObject<CVuBrowser>(nullptr);
    if (!frame) return click;
    navigating = static_cast<IWebBrowser2*>(frame.get());
  }
  if (fromFrame) {
    click.sinks = events->FireBeforeNavigate(navigating, url, &click.cancelled);
    kw::JournalAppend("web.link", Util::Convert::WSToUtf8(url) + " (frame)" +
                                      (click.cancelled ? " -> cancelled" : " -> goes on"));
    return click;
  }
  // The page's own link navigates the element: its Navigate asks the sinks.
  events->BeginLinkClick(url);
  BSTR address = kw::AllocBstr(url);
  // The sinks are asked inside this call, so the answer is ready when it returns, although the
  // page itself completes later from the loop. Asking through Navigate also keeps a cancelled link
  // from loading.
  web->Navigate(address, 0);
  SysFreeString(address);
  std::tie(click.sinks, click.cancelled) = events->EndLinkClick();
  return click;
}

// Follows a path of item names separated by slashes through the last tracked menu and raises event
// 102 on the item at its end, returning what RaiseEvent gives. For File/#2 the first round finds
// File and moves to its submenu, the second takes the second item there. If a step fails the
// result is -1 and the menu stays tracked.
int ChooseMenuItem(std::u16string_view path) {
  const ComPtr<IVuMenu> root = LastMenu();  // held while the item's listeners run
  ComPtr<IVuMenu> menu = root;
  std::u16string_view rest = path;
  while (menu) {
    const size_t slash = rest.find(u'/');
    const std::u16string_view name = rest.substr(0, slash);
    ElementCore* core = CoreOf(menu.get());
    if (!core) return -1;
    ComPtr<IVuElement> found;
    // "#N" is the N-th item (from 1), for items without a name.
    size_t position = 0;
    if (name.size() > 1 && name[0] == u'#') {
      // Builds the number digit by digit: for #12 it goes 1, then 1 * 10 + 2 = 12. Zero means no
      // position, so #0 is refused below, while a lone # is looked up as a name.
      for (char16_t ch : name.substr(1)) position = (ch >= u'0' && ch <= u'9') ? position * 10 + (ch - u'0') : 0;
      if (position == 0) return -1;
    }
    size_t index = 0;
    for (const auto& item : core->Children()) {
      ElementCore* c = CoreOf(item.get());
      // Counted for every child, separators included, so #N follows the order in which items were
      // added.
      ++index;
      // The scan does not stop at a match, so among items of the same name the last one is taken.
      if (c && (position ? index == position : c->Name() == name)) found = item;
    }
    if (!found) return -1;
    if (slash == std::u16string_view::npos) {
      // A popup closes once an item is chosen.
      LastMenu().reset();
      // The slot is already empty when the event goes out, so a listener that opens another popup
      // leaves that one tracked. The item itself stays alive through found.
      ComPtr<IKwData> param = kw::MakeRecord({{u"name", std::u16string(CoreOf(found.get())->Name())}});
      return RaiseEvent(found.get(), 102, param.get());
    }
    auto* menuItem = dynamic_cast<CVuMenuItem*>(CoreOf(found.get())->Own());
    // An item without a submenu makes menu null, which ends the loop with -1 when the path still
    // has names left.
    menu = menuItem ? ComPtr<IVuMenu>(menuItem->SubMenu()) : ComPtr<IVuMenu>();
    rest = rest.substr(slash + 1);
  }
  return -1;
}

}  // namespace kw::vu

namespace Util::IEEvent {

HRESULT AdviseWebBrowser(IWebBrowser2* browser, IKwWebBrowserEvents* events, IUnknown** connection, DWORD& cookie) {
  // Cleared before the checks, so a caller that passes a connection reads null after any failure.
  // The cookie is written just on success.
  if (connection) *connection = nullptr;
  if (!browser || !events) return E_INVALIDARG;
  kw::ComPtr<kw::vu::IVuStandInBrowser> target;
  if (FAILED(browser->QueryInterface(kw::vu::IVuStandInBrowser::iid, target.put_void())) || !target)
    return E_NOINTERFACE;
  cookie = target->Advise(events);
  if (connection) {
    // The advise outlives this object, as the platform's own does.
    auto made = kw::MakeObject<kw::HostObject<IUnknown>>();
    // The object is a token with no tie to the sink: releasing it does not end the advise, which
    // lasts until the browser is closed.
    if (made) made->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(connection));
  }
  return S_OK;
}

}  // namespace Util::IEEvent
