// How the stand-in's elements are built, for the libraries that add element kinds (the chat-frame
// stand-in's panel control and sub-controls). An element kind is
//
//   class CVuButton : public kw::vu::CVuElementImpl<IVuButton> {
//    public:
//     CVuButton() : CVuElementImpl("Button") {}
//     HRESULT SetText(BSTR text) override { core_.SetText("text", text); return S_OK; }
//     ...
//   };
//
// CVuElementImpl implements the element chain, IVuEventSource, IVuElementSecond and
// IVuElementThird through one ElementCore, which holds the element's state: the property bag, the
// children (held) and the parent (not held), the listeners and the outer object of a decorator.
// A kind that builds children of its own does so in FinalConstruct: attaching a child queries the
// parent, which needs the reference the constructor does not have yet.
//
// The tree holds each child as others see it (a decorator, when one set itself as outer), so a
// decorated element lives as long as its place in the tree; closing an element drops the place.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuElement.h"

namespace kw::vu {

class ElementCore;

// The stand-in's own door to an element's core; an element that is not the stand-in's (a module
// decorator) is reached through its element object (slot 13).
struct IVuStandInElement : IUnknown {
  KW_INTERFACE(IUnknown, "{3B8E5D21-6C4F-4A07-9E13-2F6D8B0C7A45}");  // stand-in id
  // Read beside the door's own table, with no call: every raised event asks for it.
  ElementCore* GetCore() const { return doorCore_; }

 protected:
  ElementCore* doorCore_ = nullptr;  // set by the element object; lives as long as it
};

// The core of any element (a decorator's through its element object); null for anything else.
// The pointer is valid while the element lives.
ElementCore* CoreOf(IUnknown* element);

// "text" for u"text", with quote, backslash and control characters escaped.
std::string QuoteText(std::u16string_view text);

class ElementCore {
  // An event registration. One that goes while an event runs on the element stays in the list,
  // marked with the stamp of its removal, until the outermost event ends: a running event still
  // reaches every listener it had when raised, with no reference of its own taken per listener.
  struct EventEntry {
    ComPtr<IVuEventListener> listener;
    DWORD eventId = 0;
    uint32_t removedAt = 0;  // 0 while registered
  };
  // Removed before an event raised at stamp: not one of that event's listeners.
  static bool RemovedBefore(const EventEntry& e, uint32_t stamp) { return e.removedAt != 0 && e.removedAt <= stamp; }

  // The registrations in order, the first held in place (most elements have one or two
  // listeners): an event on it reads no other block.
  class EventList {
   public:
    EventList() = default;
    ~EventList();
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    size_t size() const { return size_; }
    EventEntry& operator[](size_t i) { return data_[i]; }
    EventEntry* begin() { return data_; }
    EventEntry* end() { return data_ + size_; }
    const EventEntry* begin() const { return data_; }
    const EventEntry* end() const { return data_ + size_; }
    void push_back(EventEntry entry);
    // Removes, in place and in order, every entry pred holds for.
    template <class Pred>
    void EraseIf(Pred pred) {
      size_t kept = 0;
      for (size_t i = 0; i < size_; ++i) {
        if (pred(data_[i])) continue;
        if (kept != i) data_[kept] = std::move(data_[i]);
        ++kept;
      }
      while (size_ > kept) data_[--size_].~EventEntry();
    }

   private:
    EventEntry* data_ = reinterpret_cast<EventEntry*>(first_);
    uint32_t size_ = 0;
    uint32_t room_ = 1;
    alignas(EventEntry) unsigned char first_[sizeof(EventEntry)];
  };

  // What every raised event reads, together at the front (one cache line; the element object
  // places the core on a line of its own).
  IVuElement* own_;
  IUnknown* outer_ = nullptr;  // not held: the outer holds us
  EventList eventListeners_;
  // The last removal's stamp, back to 0 when the outermost event ends (no mark outlives it).
  uint32_t removalStamp_ = 0;
  int raising_ = 0;  // events running on the element, nested ones included
  bool closed_ = false;
  bool dying_ = false;
  bool removedWhileRaising_ = false;
  bool created_ = false;

 public:
  ElementCore(IVuElement* own, std::string kindName);
  ~ElementCore();
  ElementCore(const ElementCore&) = delete;
  ElementCore& operator=(const ElementCore&) = delete;

  // ---- the element chain and the secondary interfaces (same names and arguments) ----
#define KW_VU_CORE_DECL(D, slot, name, params, args) HRESULT name params;
  KW_FOR_EACH_METHOD(IVuElementBase, KW_VU_CORE_DECL, _)
  KW_FOR_EACH_METHOD(IVuVisualElement, KW_VU_CORE_DECL, _)
  KW_FOR_EACH_METHOD(IVuElement, KW_VU_CORE_DECL, _)
  KW_FOR_EACH_METHOD(IVuEventSource, KW_VU_CORE_DECL, _)
  KW_FOR_EACH_METHOD(IVuElementSecond, KW_VU_CORE_DECL, _)
#undef KW_VU_CORE_DECL

  // ---- for kinds ----
  // The element as others see it: the outer object's IVuElement when a decorator set itself as
  // outer, else the element itself. No reference is added.
  IVuElement* Public() const;
  IVuElement* Own() const { return own_; }
  const std::string& KindName() const { return kind_; }
  const std::u16string& Name() const { return name_; }
  bool IsClosed() const { return closed_; }
  ElementCore* ParentCore() const { return parent_; }
  // Children in order, as others see them.
  std::vector<ComPtr<IVuElement>> Children() const;
  // Attaches child under this element (a child that has a parent moves there from it).
  HRESULT AttachChild(ElementCore* child);

  // The property bag: values as the tree prints them.
  void SetProp(const std::string& key, std::string value);
  void SetText(const std::string& key, BSTR text);  // stored quoted
  void SetBool(const std::string& key, BOOL value);
  void SetNumber(const std::string& key, long long value);
  void RemoveProp(const std::string& key);
  std::optional<std::string> Prop(const std::string& key) const;
  const std::map<std::string, std::string>& Props() const { return props_; }

  void SetScreenRect(const RECT& rect) { rect_ = rect; hasRect_ = true; }
  RECT ScreenRect() const;
  IKwData* ItemData() const { return data_.get(); }

  // The kind's own resources, released when the element closes (or dies without closing).
  void SetOnClose(std::function<void()> hook) { Rare().onClose = std::move(hook); }
  // Extra text for the tree line (kinds with state that is not a property, such as a menu's items).
  void SetDescribe(std::function<std::string()> describe) { Rare().describe = std::move(describe); }

  // ---- for the host ----
  // Calls every listener of eventId in registration order; returns how many were called.
  int RaiseEvent(DWORD eventId, IKwData* param);
  // The same, for a caller that holds the element object itself through the event (the host's
  // raising, in this library only: called directly).
  __attribute__((visibility("hidden"), always_inline)) inline int RaiseEventOnHeldObject(DWORD eventId,
                                                                                         IKwData* param);
  // PreMessage to every message listener, then OnMessage; TRUE when a listener handled it.
  BOOL RaiseMessage(VUMSG msg, DWORD wParam, DWORD lParam, DWORD extra);
  // The same on the caller's record, which then holds what the listeners wrote into it.
  BOOL RaiseMessageRecord(VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra);
  // One line: kind, name and state; then the children, each two spaces further in.
  void Dump(std::string* out, int depth) const;
  // Called from the element object's FinalRelease.
  void OnFinalRelease();

 private:
  // Not exported, and made part of each raising path (all in one file).
  __attribute__((visibility("hidden"), always_inline)) inline int RaiseTo(DWORD eventId, IVuElement* self,
                                                                          IKwData* param);
  // The walk over two or more listeners (or none).
  __attribute__((visibility("hidden"), noinline)) int RaiseToEach(DWORD eventId, IVuElement* self, IKwData* param);
  // The outermost event has ended: the registrations it marked as removed go.
  __attribute__((noinline, cold)) void DropMarkedListeners();
  // Every registration of listener (of eventId, or of any id) goes; S_FALSE when there was none.
  HRESULT DropEventListeners(IVuEventListener* listener, DWORD eventId);
  void NotifyDestroy(IUnknown* self);
  void ReleaseResources();
  void DetachChild(ElementCore* child, bool release);
  bool IsAncestorOf(const ElementCore* other) const;
  // An element whose markup or caller asked for autoHeight takes the height of its content: the
  // lowest bottom edge (top margin, height, bottom margin) of its shown children.
  void FitHeightToChildren();

  struct Child {
    ComPtr<IVuElement> element;  // as others see it
    ElementCore* core;
  };

  std::string kind_;
  std::u16string name_;
  std::map<std::string, std::string> props_;
  ComPtr<IKwData> data_;
  SIZE size_{};
  POINT pos_{};
  RECT margins_{};
  LONG widthLimit_ = 0;
  RECT rect_{};
  bool hasRect_ = false;
  bool closingChildren_ = false;
  int addingDepth_ = 0;
  int redraws_ = 0;      // Redraw: drawn at once
  int invalidates_ = 0;  // Invalidate: marked to be drawn with the next paint
  int layouts_ = 0;
  // Children detached while the element closes them leave from the front: they are counted in
  // closedChildren_ and erased in one go afterwards, so a wide element closes in linear time.
  std::vector<Child> children_;
  size_t closedChildren_ = 0;
  std::span<const Child> LiveChildren() const {
    return {children_.data() + closedChildren_, children_.size() - closedChildren_};
  }
  void CloseChildren();
  ElementCore* parent_ = nullptr;  // not held
  // What few elements have: their kind's hooks, destroy and message listeners. Made on first use,
  // so that a plain element of a wide tree carries one pointer for them.
  struct RareState {
    std::function<void()> onClose;
    std::function<std::string()> describe;
    std::vector<ComPtr<IVuElementDestroyListener>> destroyListeners;
    std::vector<ComPtr<IVuMessageListener>> messageListeners;
  };
  std::unique_ptr<RareState> rare_;
  RareState& Rare() {
    if (!rare_) rare_ = std::make_unique<RareState>();
    return *rare_;
  }
};

// The element object: the chain of Kind, the three secondary interfaces and the stand-in door,
// each method handed to core_. Extra: further interfaces the kind answers.
template <class Kind, class... Extra>
class CVuElementImpl
    : public kw::UiHostObject<Kind, IVuElementSecond, IVuElementThird, IVuEventSource, IVuStandInElement, Extra...> {
  using Base = kw::UiHostObject<Kind, IVuElementSecond, IVuElementThird, IVuEventSource, IVuStandInElement, Extra...>;

 public:
  explicit CVuElementImpl(std::string kindName) : core_(static_cast<Kind*>(this), std::move(kindName)) {
    this->doorCore_ = &core_;
  }

#define KW_VU_IMPL_BY_CORE(D, slot, name, params, args) \
  HRESULT name params override { return core_.name args; }
  KW_FOR_EACH_METHOD(IVuElementBase, KW_VU_IMPL_BY_CORE, _)
  KW_FOR_EACH_METHOD(IVuVisualElement, KW_VU_IMPL_BY_CORE, _)
  KW_FOR_EACH_METHOD(IVuElement, KW_VU_IMPL_BY_CORE, _)
  KW_FOR_EACH_METHOD(IVuEventSource, KW_VU_IMPL_BY_CORE, _)
  KW_FOR_EACH_METHOD(IVuElementSecond, KW_VU_IMPL_BY_CORE, _)
#undef KW_VU_IMPL_BY_CORE

  // Every raised event asks for the stand-in door: it is answered before the interface lists are
  // walked. Anything else, and an aggregated element, goes the usual way.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IVuStandInElement::iid && !this->OuterUnknown()) {
      *ppv = static_cast<IVuStandInElement*>(this);
      this->InternalAddRef();
      return S_OK;
    }
    return Base::QueryInterface(riid, ppv);
  }
  void FinalRelease() override { core_.OnFinalRelease(); }

 protected:
  // On a cache line of its own: an event reads the object's first line and the core's first.
  alignas(64) ElementCore core_;
};

}  // namespace kw::vu
