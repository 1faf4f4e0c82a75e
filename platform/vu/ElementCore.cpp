#include <algorithm>

#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/plinth/Secrets.h"
#include "kw/vu/VuKinds.h"

namespace kw::vu {

// Finds the core behind an interface, directly or through one decorator. The result is a bare
// pointer, and the references taken here are gone on return, so the caller must keep the element
// alive while using it.
ElementCore* CoreOf(IUnknown* element) {
  if (!element) return nullptr;
  ComPtr<IVuStandInElement> door;
  if (SUCCEEDED(element->QueryInterface(IVuStandInElement::iid, door.put_void())) && door) return door->GetCore();
  // A decorator: its element object is the inner element.
  ComPtr<IVuElementBase> base;
  if (FAILED(element->QueryInterface(IVuElementBase::iid, base.put_void())) || !base) return nullptr;
  ComPtr<IUnknown> object;
  // An object that names itself as its element object has nothing inside to look at.
  if (FAILED(base->GetElementObject(object.put())) || !object || object.get() == element) return nullptr;
  if (SUCCEEDED(object->QueryInterface(IVuStandInElement::iid, door.put_void())) && door) return door->GetCore();
  return nullptr;
}

// Puts text on one line between quotes, so that a dump stays one line per element. A quote or
// backslash gets a backslash, a newline becomes \n, and other control bytes become hex, such as
// \x09 for a tab. Bytes of multi-byte UTF-8 characters pass unchanged.
std::string QuoteText(std::u16string_view text) {
  std::string out = "\"";
  for (char c : Util::Convert::WSToUtf8(text)) {
    // Where char is signed, such bytes are negative and would pass for control characters without
    // the cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

ElementCore::EventList::~EventList() {
  while (size_) data_[--size_].~EventEntry();
  // The first entries live in a buffer inside the list itself, which must not be given to operator
  // delete.
  if (data_ != reinterpret_cast<EventEntry*>(first_)) ::operator delete(data_);
}

// The entry comes by value, so it stays intact when growing moves the stored ones. A full list
// doubles its room, for example from 4 to 8, and any pointer or reference into it is then stale.
void ElementCore::EventList::push_back(EventEntry entry) {
  if (size_ == room_) {
    const uint32_t room = room_ * 2;
    auto* grown = static_cast<EventEntry*>(::operator new(sizeof(EventEntry) * room));
    for (uint32_t i = 0; i < size_; ++i) {
      new (grown + i) EventEntry(std::move(data_[i]));
      data_[i].~EventEntry();
    }
    if (data_ != reinterpret_cast<EventEntry*>(first_)) ::operator delete(data_);
    data_ = grown;
    room_ = room;
  }
  new (data_ + size_) EventEntry(std::move(entry));
  ++size_;
}

ElementCore::ElementCore(IVuElement* own, std::string kindName) : own_(own), kind_(std::move(kindName)) {}

ElementCore::~ElementCore() {
  // A child that others still hold must not keep a pointer to a parent that is gone.
  for (const auto& c : LiveChildren()) c.core->parent_ = nullptr;
}

// The element as others see it: the decorator while there is one that is not being destroyed, else
// the plain object. The pointer comes without a reference, so callers that run listeners wrap it
// in a ComPtr first.
IVuElement* ElementCore::Public() const {
  if (outer_ && !dying_) {
    ComPtr<IVuElement> e;
    // The outer answers for itself; no reference is kept (it holds us, we must not hold it).
    if (SUCCEEDED(outer_->QueryInterface(IVuElement::iid, e.put_void())) && e) return e.get();
  }
  return own_;
}

// Gives a list with its own references, which stays usable when the tree changes under the caller.
std::vector<ComPtr<IVuElement>> ElementCore::Children() const {
  std::vector<ComPtr<IVuElement>> out;
  out.reserve(children_.size() - closedChildren_);
  for (const auto& c : LiveChildren()) out.push_back(c.element);
  return out;
}

// The walk begins at other itself, so an element counts as its own ancestor and AttachChild also
// refuses to put one into itself.
bool ElementCore::IsAncestorOf(const ElementCore* other) const {
  for (const ElementCore* p = other; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

HRESULT ElementCore::AttachChild(ElementCore* child) {
  if (!child) return E_INVALIDARG;
  // A cycle would keep the tree alive for ever.
  if (child->IsAncestorOf(this)) return E_INVALIDARG;
  if (closed_ || child->closed_) return E_FAIL;
  // Already here: the child keeps its place in the order. Create and AddChild report this as S_OK.
  if (child->parent_ == this) return S_FALSE;
  // Taken before the child leaves its old parent, whose reference may be the last one.
  ComPtr<IVuElement> element(child->Public());
  if (child->parent_) child->parent_->DetachChild(child, true);
  children_.push_back({element, child});
  child->parent_ = this;
  return S_OK;
}

// Unlinks a child from both sides. With release false the list's reference is given up without a
// Release, which is what OnFinalRelease needs.
void ElementCore::DetachChild(ElementCore* child, bool release) {
  const auto live = children_.begin() + static_cast<std::ptrdiff_t>(closedChildren_);
  auto it = std::find_if(live, children_.end(), [&](const Child& c) { return c.core == child; });
  if (it == children_.end()) return;
  child->parent_ = nullptr;
  // Moved out first, so that the reference is dropped on return, when the list is in order again.
  ComPtr<IVuElement> element = std::move(it->element);
  // While all children close, the first live one is just counted as closed instead of erased,
  // which spares moving the rest each time. Entries before closedChildren_ are spent and
  // LiveChildren leaves them out. With three children the count goes 1, 2, 3, and CloseChildren
  // then erases them together.
  if (closingChildren_ && it == live) ++closedChildren_;
  else children_.erase(it);
  // A dying child's last reference is already being dropped.
  if (!release) (void)element.Detach();
}

// ---- element chain ------------------------------------------------------------------------------

HRESULT ElementCore::Create(IVuElement* parent, DWORD flags) {
  if (closed_) return E_FAIL;
  created_ = true;
  // Zero flags leave no property, so the dump shows createFlags just when some were given.
  if (flags) SetNumber("createFlags", flags);
  if (!parent) return S_OK;
  ElementCore* p = CoreOf(parent);
  if (!p) return E_INVALIDARG;
  // An S_FALSE from a repeated attach is a success to the caller.
  const HRESULT hr = p->AttachChild(this);
  return FAILED(hr) ? hr : S_OK;
}

// A second call, even one made by a listener during the first, gets S_FALSE because closed_ is set
// before anything else runs.
HRESULT ElementCore::Close() {
  if (closed_) return S_FALSE;
  closed_ = true;
  // Listeners and the parent may drop the last references while we run.
  ComPtr<IVuElement> self(Public());
  CloseChildren();
  NotifyDestroy(self.get());
  ReleaseResources();
  // Comes last, so that destroy listeners can still ask for the parent and the owner window.
  if (parent_) parent_->DetachChild(this, true);
  return S_OK;
}

void ElementCore::OnFinalRelease() {
  // Our outer (if any) is being destroyed: from here on we are only ourselves.
  dying_ = true;
  // Skipped after an explicit Close, which has done these steps already. Listeners get own_ here,
  // because the outer can no longer be asked.
  if (!closed_) {
    closed_ = true;
    CloseChildren();
    NotifyDestroy(own_);
    ReleaseResources();
  }
  if (parent_) parent_->DetachChild(this, false);
}

void ElementCore::CloseChildren() {
  // A copy, since each child takes itself off children_ while it closes; its references also keep
  // the cores alive through the loop.
  const std::vector<Child> children(LiveChildren().begin(), LiveChildren().end());
  const bool outer = !closingChildren_;
  closingChildren_ = true;
  for (const auto& child : children) child.core->Close();
  // A nested call leaves the clean-up to the one that set the flag, as the outer loop still relies
  // on the count.
  if (!outer) return;
  closingChildren_ = false;
  children_.erase(children_.begin(), children_.begin() + static_cast<std::ptrdiff_t>(closedChildren_));
  closedChildren_ = 0;
}

void ElementCore::NotifyDestroy(IUnknown* self) {
  if (!rare_ || rare_->destroyListeners.empty()) return;
  // A copy, so a listener may remove itself or others without upsetting the loop. One removed this
  // way is still told.
  const auto listeners = rare_->destroyListeners;
  for (const auto& l : listeners) l->OnVuElementDestroy(self);
}

void ElementCore::ReleaseResources() {
  if (rare_ && rare_->onClose) {
    // Taken out before it runs, so that a hook which comes back here does not run twice.
    auto hook = std::move(rare_->onClose);
    rare_->onClose = nullptr;
    hook();
  }
  // Within a running event this only marks the entries, and they leave the list when the outermost
  // event ends.
  DropEventListeners(nullptr, VU_ALL_EVENTS);
  if (rare_) {
    rare_->destroyListeners.clear();
    rare_->messageListeners.clear();
  }
  data_.reset();
}

HRESULT ElementCore::SetOuter(IUnknown* outer) {
  outer_ = outer;
  return S_OK;
}

HRESULT ElementCore::GetElementObject(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = own_;
  own_->AddRef();
  return S_OK;
}

HRESULT ElementCore::BeginAddChildren() {
  ++addingDepth_;
  return S_OK;
}

HRESULT ElementCore::EndAddChildren() {
  // A call without its Begin is reported and does not take the counter below zero. Attaching
  // children does not need the pair; the depth just shows in the dump.
  if (addingDepth_ == 0) return S_FALSE;
  --addingDepth_;
  return S_OK;
}

// Searches depth first and does not consider the element itself. If child A contains an X and A's
// next sibling is also named X, the one inside A is found.
HRESULT ElementCore::FindChild(BSTR name, IVuElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!name) return E_INVALIDARG;
  const std::u16string_view wanted = kw::BstrView(name);
  for (const auto& c : LiveChildren()) {
    if (c.core->name_ == wanted) return c.element.CopyTo(out);
    // S_FALSE counts as success for SUCCEEDED, so out has to be looked at as well.
    if (SUCCEEDED(c.core->FindChild(name, out)) && *out) return S_OK;
  }
  return S_FALSE;
}

namespace {

// The first registration of listener leaves the list; S_FALSE when it had none.
template <class List, class Listener>
HRESULT EraseFirst(List& listeners, Listener* listener) {
  auto it = std::find(listeners.begin(), listeners.end(), listener);
  if (it == listeners.end()) return S_FALSE;
  listeners.erase(it);
  return S_OK;
}

}  // namespace

HRESULT ElementCore::AddDestroyListener(IVuElementDestroyListener* listener) {
  if (!listener) return E_INVALIDARG;
  // After closing nothing would call or clear the list again.
  if (closed_) return E_FAIL;
  Rare().destroyListeners.emplace_back(listener);
  return S_OK;
}

HRESULT ElementCore::RemoveDestroyListener(IVuElementDestroyListener* listener) {
  // Looks at rare_ directly, because Rare() is there for adding and a removal has no use for an
  // empty block.
  return rare_ ? EraseFirst(rare_->destroyListeners, listener) : S_FALSE;
}

HRESULT ElementCore::GetName(BSTR* out) {
  if (!out) return E_POINTER;
  *out = kw::AllocBstr(name_);
  return S_OK;
}

HRESULT ElementCore::SetName(BSTR name) {
  name_ = std::u16string(kw::BstrView(name));
  return S_OK;
}

HRESULT ElementCore::SetStyleName(BSTR style) {
  SetText("style", style);
  return S_OK;
}

HRESULT ElementCore::SetItemData(IKwData* data) {
  data_ = data;
  return S_OK;
}

HRESULT ElementCore::GetItemData(IKwData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // S_FALSE with a null out means that no record is attached.
  if (!data_) return S_FALSE;
  return data_.CopyTo(out);
}

HRESULT ElementCore::Redraw(DWORD) {
  ++redraws_;
  return S_OK;
}

HRESULT ElementCore::GetOwnerWindow(IUnknown** window) {
  if (!window) return E_POINTER;
  *window = nullptr;
  // Starts at the element itself, so a window is its own owner. Public() is asked, which gives the
  // decorator's frame when there is one.
  for (ElementCore* p = this; p; p = p->parent_) {
    ComPtr<IVuFrame> frame;
    if (SUCCEEDED(p->Public()->QueryInterface(IVuFrame::iid, frame.put_void())) && frame) {
      *window = frame.Detach();
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT ElementCore::GetParent(IVuElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!parent_) return S_FALSE;
  *out = parent_->Public();
  (*out)->AddRef();
  return S_OK;
}

HRESULT ElementCore::GetChildCount(long* count) {
  if (!count) return E_POINTER;
  *count = static_cast<long>(LiveChildren().size());
  return S_OK;
}

HRESULT ElementCore::GetChildAt(long index, IVuElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= LiveChildren().size()) return E_INVALIDARG;
  // The index counts live children only, as GetChildCount does, so a child that closes shifts
  // those after it down by one.
  return LiveChildren()[static_cast<size_t>(index)].element.CopyTo(out);
}

// ---- visual element -----------------------------------------------------------------------------

HRESULT ElementCore::SetHidden(BOOL hidden) {
  SetBool("hidden", hidden);
  return S_OK;
}
HRESULT ElementCore::SetEnabled(BOOL enabled) {
  SetBool("enabled", enabled);
  return S_OK;
}
HRESULT ElementCore::SetAutoWidth(BOOL on) {
  SetBool("autoWidth", on);
  return S_OK;
}
HRESULT ElementCore::SetAutoHeight(BOOL on) {
  SetBool("autoHeight", on);
  // Fits at once, since the children may have their sizes already. An element without children
  // keeps its height.
  if (on && !children_.empty()) FitHeightToChildren();
  return S_OK;
}
HRESULT ElementCore::SetTip(BSTR tip) {
  SetText("tip", tip);
  return S_OK;
}
HRESULT ElementCore::SetCursor(BSTR cursor) {
  SetText("cursor", cursor);
  return S_OK;
}
HRESULT ElementCore::SetInactive(BOOL inactive) {
  SetBool("inactive", inactive);
  return S_OK;
}
HRESULT ElementCore::SetLeftOffset(LONG offset) {
  SetNumber("leftOffset", offset);
  return S_OK;
}
HRESULT ElementCore::SetReportId(BSTR reportId) {
  SetText("reportId", reportId);
  return S_OK;
}

HRESULT ElementCore::GetSize(SIZE* out) {
  if (!out) return E_POINTER;
  *out = size_;
  return S_OK;
}

HRESULT ElementCore::SetSize(SIZE size) {
  // Stored before the parent is told, because the parent reads size_ to work out its own height.
  size_ = size;
  SetProp("size", std::to_string(size.cx) + "x" + std::to_string(size.cy));
  if (parent_ && parent_->Prop("autoHeight") == "1") parent_->FitHeightToChildren();
  return S_OK;
}

// Takes the tallest visible child with its vertical margins, not the sum: children of 4+20+6 and
// 0+25+0 give 30. Hidden children do not count, and if all are hidden the height becomes 0.
void ElementCore::FitHeightToChildren() {
  LONG height = 0;
  for (const Child& child : children_) {
    if (!child.core || child.core->Prop("hidden") == "1") continue;
    height = std::max(height, child.core->margins_.top + child.core->size_.cy + child.core->margins_.bottom);
  }
  // Ends the climb: a parent is told through SetSize only when the height really changed.
  if (height == size_.cy) return;
  SetSize(SIZE{size_.cx, height});
}

HRESULT ElementCore::SetPos(LONG x, LONG y) {
  pos_ = POINT{x, y};
  SetProp("pos", std::to_string(x) + "," + std::to_string(y));
  return S_OK;
}

HRESULT ElementCore::GetPos(POINT* out) {
  if (!out) return E_POINTER;
  *out = pos_;
  return S_OK;
}

HRESULT ElementCore::SetMargins(RECT m) {
  // Set before the parent refits, which reads the top and bottom margins.
  margins_ = m;
  if (parent_ && parent_->Prop("autoHeight") == "1") parent_->FitHeightToChildren();
  SetProp("margins", "(" + std::to_string(m.left) + "," + std::to_string(m.top) + "," + std::to_string(m.right) +
                         "," + std::to_string(m.bottom) + ")");
  return S_OK;
}

HRESULT ElementCore::GetMargins(RECT* out) {
  if (!out) return E_POINTER;
  *out = margins_;
  return S_OK;
}

HRESULT ElementCore::SetWidthLimit(LONG limit) {
  widthLimit_ = limit;
  SetNumber("widthLimit", limit);
  return S_OK;
}

HRESULT ElementCore::GetWidthLimit(LONG* out) {
  if (!out) return E_POINTER;
  *out = widthLimit_;
  return S_OK;
}

HRESULT ElementCore::SetAnchor(BSTR anchor) {
  SetText("anchor", anchor);
  return S_OK;
}

HRESULT ElementCore::SetFocusable(BOOL on) {
  SetBool("focusable", on);
  return S_OK;
}

HRESULT ElementCore::SetStyleFlag(BOOL on) {
  SetBool("styleFlag", on);
  return S_OK;
}

// Without a rectangle of its own the element is taken to sit at the origin, whatever SetPos said:
// a size of 100x20 gives 0,0,100,20.
RECT ElementCore::ScreenRect() const {
  if (hasRect_) return rect_;
  return RECT{0, 0, size_.cx, size_.cy};
}

HRESULT ElementCore::GetScreenRect(RECT* out) {
  if (!out) return E_POINTER;
  *out = ScreenRect();
  return S_OK;
}

// ---- element ------------------------------------------------------------------------------------

HRESULT ElementCore::Layout() {
  ++layouts_;
  return S_OK;
}

HRESULT ElementCore::IsVisible(BOOL* visible) {
  if (!visible) return E_POINTER;
  *visible = FALSE;
  // One hidden ancestor is enough to make the element invisible, unlike IsHidden, which looks at
  // the element alone.
  for (const ElementCore* e = this; e; e = e->parent_)
    if (e->Prop("hidden") == "1") return S_OK;
  *visible = TRUE;
  return S_OK;
}

HRESULT ElementCore::GetHwnd(HWND* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An element inside a window answers the window's handle; a window answers its own (its kind).
  for (ElementCore* e = parent_; e; e = e->parent_) {
    ComPtr<IVuFrame> frame;
    // Asks the plain object and not a decorator, and leaves the answer to the nearest window
    // above. With none, the result is S_OK and a null handle.
    if (SUCCEEDED(e->Own()->QueryInterface(IVuFrame::iid, frame.put_void())) && frame) return frame->GetHwnd(out);
  }
  return S_OK;
}

HRESULT ElementCore::Destroy() { return Close(); }

HRESULT ElementCore::SetAutoSize(BOOL on) {
  SetBool("autoSize", on);
  return S_OK;
}

HRESULT ElementCore::UpdateLayout() {
  ++layouts_;
  return S_OK;
}

HRESULT ElementCore::Update() {
  // The count is kept as a property: the first call writes 1, and a stored 3 becomes 4.
  SetNumber("updates", Prop("updates") ? std::stoll(*Prop("updates")) + 1 : 1);
  return S_OK;
}

HRESULT ElementCore::Invalidate(DWORD) {
  ++invalidates_;
  return S_OK;
}

HRESULT ElementCore::SetLayoutMode(DWORD mode) {
  SetNumber("layoutMode", mode);
  return S_OK;
}

HRESULT ElementCore::AddChild(IVuElement* child, DWORD) {
  // A null child or a foreign object has no core and ends as E_INVALIDARG.
  ElementCore* c = CoreOf(child);
  if (!c) return E_INVALIDARG;
  const HRESULT hr = AttachChild(c);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT ElementCore::SetFloating(BOOL on) {
  SetBool("floating", on);
  return S_OK;
}

// ---- event and message sources ------------------------------------------------------------------

HRESULT ElementCore::AddEventListener(DWORD eventId, IVuEventListener* listener) {
  if (!listener) return E_INVALIDARG;
  if (closed_) return E_FAIL;
  // Kept as often as it is added, so that a second registration shows.
  eventListeners_.push_back({ComPtr<IVuEventListener>(listener), eventId});
  return S_OK;
}

HRESULT ElementCore::RemoveEventListener(IVuEventListener* listener, DWORD eventId) {
  return listener ? DropEventListeners(listener, eventId) : S_FALSE;
}

// Removes every registration that matches; a null listener stands for all listeners and
// VU_ALL_EVENTS for all ids. Entries already marked do not match, so removing one twice during an
// event gives S_FALSE the second time.
HRESULT ElementCore::DropEventListeners(IVuEventListener* listener, DWORD eventId) {
  const auto matches = [&](const EventEntry& e) {
    return e.removedAt == 0 && (!listener || e.listener.get() == listener) &&
           (eventId == VU_ALL_EVENTS || e.eventId == eventId);
  };
  if (!raising_) {
    // Out of the list first, released after: a listener's end may call back into the element.
    std::vector<ComPtr<IVuEventListener>> gone;
    for (auto& e : eventListeners_)
      if (matches(e)) gone.push_back(std::move(e.listener));
    // The move above left the matched entries empty, and that is how they are recognised here.
    eventListeners_.EraseIf([](const EventEntry& e) { return !e.listener; });
    return gone.empty() ? S_FALSE : S_OK;
  }
  // An event is running: marked now, taken out when the outermost event ends.
  const uint32_t stamp = removalStamp_ + 1;
  size_t dropped = 0;
  for (auto& e : eventListeners_) {
    if (!matches(e)) continue;
    e.removedAt = stamp;
    ++dropped;
  }
  // A call that matched nothing must not use up a stamp or ask for a clean-up.
  if (dropped) {
    removalStamp_ = stamp;
    removedWhileRaising_ = true;
  }
  return dropped ? S_OK : S_FALSE;
}

HRESULT ElementCore::AddMessageListener(IVuMessageListener* listener) {
  if (!listener) return E_INVALIDARG;
  if (closed_) return E_FAIL;
  Rare().messageListeners.emplace_back(listener);
  return S_OK;
}

HRESULT ElementCore::RemoveMessageListener(IVuMessageListener* listener) {
  return rare_ ? EraseFirst(rare_->messageListeners, listener) : S_FALSE;
}

// Returns how many listeners were called. The caller must hold the element, since the counter is
// touched after the listener returns.
int ElementCore::RaiseTo(DWORD eventId, IVuElement* self, IKwData* param) {
  // Most elements have one listener: called here, with nothing but the core to keep across it.
  if (eventListeners_.size() != 1) return RaiseToEach(eventId, self, param);
  const EventEntry& e = eventListeners_[0];
  // Even a single entry may be marked, when a listener removed itself and the event is raised
  // again from inside.
  if (e.eventId != eventId || RemovedBefore(e, removalStamp_)) return 0;
  ++raising_;
  // The entry is not read after this call: a listener added meanwhile can move the whole array.
  e.listener->OnVuEvent(eventId, self, param);
  if (--raising_ == 0 && removedWhileRaising_) DropMarkedListeners();
  return 1;
}

int ElementCore::RaiseToEach(DWORD eventId, IVuElement* self, IKwData* param) {
  // Listeners may add or remove others while the event runs: those added are past the end seen
  // here, those removed stay in the list (marked) until the outermost event ends, so each entry
  // read below is still held by the list.
  const size_t end = eventListeners_.size();
  // Lets RemovedBefore tell earlier removals from those made while this event runs: with 2 here, a
  // listener that removes another marks it 3.
  const uint32_t raisedAt = removalStamp_;
  ++raising_;
  int count = 0;
  for (size_t i = 0; i < end; ++i) {
    // Fetched anew by index on each turn, and the listener copied out, because a call may grow and
    // move the array.
    const EventEntry& e = eventListeners_[i];
    if (e.eventId != eventId || RemovedBefore(e, raisedAt)) continue;
    IVuEventListener* const listener = e.listener.get();
    ++count;
    listener->OnVuEvent(eventId, self, param);
  }
  // Only the outermost event takes marked entries out; an inner one would shift the indexes of the
  // loops around it.
  if (--raising_ == 0 && removedWhileRaising_) DropMarkedListeners();
  return count;
}

int ElementCore::RaiseEventOnHeldObject(DWORD eventId, IKwData* param) {
  if (closed_) return 0;
  // A plain element is the object the caller holds; a decorated one is seen as its outer, which
  // needs a reference of its own.
  if (outer_) return RaiseEvent(eventId, param);
  return RaiseTo(eventId, own_, param);
}

namespace {

// An element reached through a decorator, or no element.
__attribute__((noinline)) int RaiseEventThroughElementObject(IUnknown* element, DWORD eventId, IKwData* param) {
  // A null or foreign element gives -1, which is distinct from 0 for an element where nobody
  // listened.
  ElementCore* core = CoreOf(element);
  if (!core) return -1;
  ComPtr<IUnknown> keep(element);
  return core->RaiseEvent(eventId, param);
}

}  // namespace

// The host's raising lives here, so that the core's raising and the listener walk are one call.
int RaiseEvent(IUnknown* element, DWORD eventId, IKwData* param) {
  // A plain element: the reference its own interface gives keeps it through the event.
  ComPtr<IVuStandInElement> door;
  if (element && SUCCEEDED(element->QueryInterface(IVuStandInElement::iid, door.put_void())) && door)
    return door->GetCore()->RaiseEventOnHeldObject(eventId, param);
  return RaiseEventThroughElementObject(element, eventId, param);
}

int ElementCore::RaiseEvent(DWORD eventId, IKwData* param) {
  if (closed_) return 0;
  // The element as others see it is held through the event: a listener may close it.
  ComPtr<IVuElement> self(Public());
  return RaiseTo(eventId, self.get(), param);
}

void ElementCore::DropMarkedListeners() {
  // Flag and stamp go back to zero together with the last marked entry, so later events start from
  // a clean count.
  removedWhileRaising_ = false;
  removalStamp_ = 0;
  std::vector<ComPtr<IVuEventListener>> gone;
  for (auto& entry : eventListeners_)
    if (entry.removedAt != 0) gone.push_back(std::move(entry.listener));
  eventListeners_.EraseIf([](const EventEntry& entry) { return entry.removedAt != 0; });
  // Released last: a listener's end may call back into the element.
}

// The message is a copy here, so changes that listeners make to it are lost; RaiseMessageRecord
// works on the caller's own record and shows them.
BOOL ElementCore::RaiseMessage(VUMSG msg, DWORD wParam, DWORD lParam, DWORD extra) {
  return RaiseMessageRecord(&msg, wParam, lParam, extra);
}

// Offers the message in two rounds, first PreMessage to all listeners, then OnMessage to all. The
// first to set handled ends it, so one that does so in the first round keeps the message from
// every OnMessage.
BOOL ElementCore::RaiseMessageRecord(VUMSG* record, DWORD wParam, DWORD lParam, DWORD extra) {
  VUMSG& msg = *record;
  if (closed_) return FALSE;
  ComPtr<IVuElement> self(Public());
  if (!rare_ || rare_->messageListeners.empty()) return FALSE;
  // A copy, so listeners can come and go during the message; both rounds see the same ones.
  const auto listeners = rare_->messageListeners;
  BOOL handled = FALSE;
  for (const auto& l : listeners) {
    l->PreMessage(self.get(), &msg, wParam, lParam, extra, &handled);
    if (handled) return TRUE;
  }
  for (const auto& l : listeners) {
    l->OnMessage(self.get(), &msg, wParam, lParam, extra, &handled);
    if (handled) return TRUE;
  }
  return FALSE;
}

// ---- property bag and dump ----------------------------------------------------------------------

void ElementCore::SetProp(const std::string& key, std::string value) { props_[key] = std::move(value); }
void ElementCore::SetText(const std::string& key, BSTR text) { props_[key] = QuoteText(kw::BstrView(text)); }
void ElementCore::SetBool(const std::string& key, BOOL value) { props_[key] = value ? "1" : "0"; }
void ElementCore::SetNumber(const std::string& key, long long value) { props_[key] = std::to_string(value); }
void ElementCore::RemoveProp(const std::string& key) { props_.erase(key); }

std::optional<std::string> ElementCore::Prop(const std::string& key) const {
  auto it = props_.find(key);
  if (it == props_.end()) return std::nullopt;
  return it->second;
}

// Appends one line for the element and then its live children, two spaces deeper per level.
// Counters appear only when not zero. A hidden link item at depth 1 that listens to event 0x100
// gives: LinkItem "more" hidden=1 events=[256], after two spaces.
void ElementCore::Dump(std::string* out, int depth) const {
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += kind_ + " " + QuoteText(name_);
  if (outer_ && !dying_) line += " decorated";
  for (const auto& [k, v] : props_) line += " " + k + "=" + v;
  if (addingDepth_) line += " adding=" + std::to_string(addingDepth_);
  if (redraws_) line += " redraws=" + std::to_string(redraws_);
  if (invalidates_) line += " invalidates=" + std::to_string(invalidates_);
  if (layouts_) line += " layouts=" + std::to_string(layouts_);
  // An attached record may hold an address with the sign in it: the tree shows it masked.
  if (data_) line += " data=" + kw::MaskSecrets(kw::DumpKwData(data_.get()));
  if (rare_ && rare_->describe) {
    const std::string extra = rare_->describe();
    if (!extra.empty()) line += " " + extra;
  }
  // Registrations removed by a running event are gone already for everyone else.
  std::string events;
  for (const auto& e : eventListeners_) {
    if (e.removedAt != 0) continue;
    if (!events.empty()) events += ", ";
    events += std::to_string(e.eventId);
  }
  if (!events.empty()) line += " events=[" + events + "]";
  if (rare_ && !rare_->destroyListeners.empty())
    line += " destroyListeners=" + std::to_string(rare_->destroyListeners.size());
  if (rare_ && !rare_->messageListeners.empty())
    line += " messageListeners=" + std::to_string(rare_->messageListeners.size());
  *out += line + "\n";
  for (const auto& c : LiveChildren()) c.core->Dump(out, depth + 1);
}

}  // namespace kw::vu
