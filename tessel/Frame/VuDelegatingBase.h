// CVuDelegatingBase: the base of the chat-window parts, chat sessions and element classes that
// decorate an object the platform supplies for an id (a host default object, or another class of
// this module). The base makes the inner object with that id, tells it its outer (this object, no
// reference taken), forwards every operation the class does not override, and releases the inner
// once when the object goes.
//
//   class CMyPanelLogic
//       : public CVuDelegatingBase<IAppChatFramePanelLogic,        // the decorated interface
//                                  IMyPanelLogic, IProvideClassInfo> {  // what the class answers
//    public:
//     CMyPanelLogic() : CVuDelegatingBase(IAppChatFramePanelLogic::iid) {}
//     HRESULT GetMinSize(BOOL withSidebar, SIZE* size) override;  // the only override
//   };
//
// Inner: the decorated interface; the object of the given id is asked for that id and held as an
// Inner (the id names Inner or an interface built on it). Element classes (Inner built on
// IVuElementBase) make it with Util::Vu::CreateObject and tell it the outer through slot 12; all
// others use CreatePlatformObject and slot 3. Creation may fail: the object is still built, with
// no inner.
//
// Itfs: the interfaces the class answers (the CModuleObject list, its own interface first). Every
// slot of Inner's chain from 3 (from 7 for the IDispatch-based element chain) forwards to the same
// slot of the inner object with the same arguments, E_FAIL without an inner. Each listed secondary
// interface of the forwarding table (IVuElementSecond, IVuElementThird, IVuEventSource,
// IAppChatView, IAppChatFrameEventHandler, IAppChatFrame, IRbChatSessionSecond) forwards its slots
// from 7 through a QueryInterface of the inner (E_FAIL without an inner or when the inner does not
// answer it; the reference is released after the call). A secondary that is not in the table is
// the class's to implement. QueryInterface, AddRef and Release are the class's own.
//
// The forwarders are generated from each interface's method list (kw/vu/VuMethods.h) in
// Frame/VuForwarders.h.
//
// Construction: the inner is made and told its outer while this object has no reference yet. Work
// that makes the inner call back into this object (an element decorator attaching itself to a
// parent, anything that queries this object) belongs in FinalConstruct, which runs with the first
// reference held; a QueryInterface answered during the constructor would release the object.
// GetInner() gives the inner object (no reference), null when it was not made.
#pragma once

#include <type_traits>
#include <utility>

#include "Frame/Module.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuElement.h"

namespace VuDelegation {

// Makes the object of id, asked for id: through Util::Vu::CreateObject for elements, else through
// CreatePlatformObject. *out null on failure.
HRESULT CreateInner(REFCLSID id, bool element, void** out);

// Forwarder layers, one specialisation per interface (Frame/VuForwarders.h). Layer<Base> derives
// from Base and implements the interface's own methods.
template <class Itf>
struct PrimaryLayer;
template <class Itf>
struct ViaLayer;
template <class Itf>
inline constexpr bool kHasViaLayer = false;

}  // namespace VuDelegation

// The state and the forwarding rule; the generated layers sit on top of it.
template <class Inner, class... Itfs>
class CVuDelegatingCore : public CModuleObject<Itfs...> {
 public:
  static constexpr bool kElementChain = std::is_base_of_v<IVuElementBase, Inner>;
  static_assert(kElementChain || std::is_base_of_v<IUnknown, Inner>, "the decorated interface is a COM interface");

 protected:
  explicit CVuDelegatingCore(REFCLSID innerId) {
    void* made = nullptr;
    if (SUCCEEDED(VuDelegation::CreateInner(innerId, kElementChain, &made)) && made) {
      inner_ = static_cast<Inner*>(made);
      // No reference for the outer: outer and inner must not keep each other alive.
      inner_->SetOuter(this->Identity());
    }
  }
  ~CVuDelegatingCore() override {
    if (inner_) inner_->Release();
  }

 public:
  // Forward_Slot<N>: slot N of the inner object with the same arguments, its result unchanged.
  template <int Slot, class Call>
  HRESULT Forward_Slot(Call&& call) {
    if (!inner_) return E_FAIL;
    return call(inner_);
  }
  // ForwardVia<I, N>: slot N of the inner's I.
  template <class I, int Slot, class Call>
  HRESULT ForwardVia(Call&& call) {
    if (!inner_) return E_FAIL;
    I* via = nullptr;
    if (FAILED(inner_->QueryInterface(I::iid, reinterpret_cast<void**>(&via))) || !via) return E_FAIL;
    const HRESULT hr = call(via);
    via->Release();
    return hr;
  }

  // The inner object (no reference added), null when it was not made.
  Inner* GetInner() const { return inner_; }
  // For an override that also passes the call on: CallInner(&IAppChatFramePanelLogic::
  // InitChatFrameItems, items) is the inner's answer, E_FAIL without an inner.
  template <class I, class... P, class... A>
  HRESULT CallInner(HRESULT (I::*method)(P...), A&&... args) {
    static_assert(std::is_base_of_v<I, Inner>, "a method of the decorated interface");
    if (!inner_) return E_FAIL;
    return (static_cast<I*>(inner_)->*method)(std::forward<A>(args)...);
  }

 protected:
  Inner* inner_ = nullptr;  // one reference
};

namespace VuDelegation {

// Inner's chain, base interfaces nearest the core.
template <class Itf, class Base>
struct PrimaryChain {
  using type = typename PrimaryLayer<Itf>::template Layer<typename PrimaryChain<typename Itf::base_interface, Base>::type>;
};
template <class Base>
struct PrimaryChain<IUnknown, Base> {
  using type = Base;
};
template <class Base>
struct PrimaryChain<IDispatch, Base> {
  using type = Base;
};

template <bool Has, class I, class Base>
struct MaybeVia {
  using type = Base;
};
template <class I, class Base>
struct MaybeVia<true, I, Base> {
  using type = typename ViaLayer<I>::template Layer<Base>;
};

// The secondary layers of the listed interfaces that are in the forwarding table.
template <class Base, class... Is>
struct ViaChain {
  using type = Base;
};
template <class Base, class I, class... Rest>
struct ViaChain<Base, I, Rest...> {
  using type = typename MaybeVia<kHasViaLayer<I>, I, typename ViaChain<Base, Rest...>::type>::type;
};

template <class Inner, class... Itfs>
using Stack =
    typename PrimaryChain<Inner, typename ViaChain<CVuDelegatingCore<Inner, Itfs...>, Itfs...>::type>::type;

}  // namespace VuDelegation

namespace VuDelegation {

template <class Base, bool Element>
class ElementObjectAccess : public Base {
 public:
  using Base::Base;
};

// Element classes: the helper beside slot 13 of the same name.
template <class Base>
class ElementObjectAccess<Base, true> : public Base {
 public:
  using Base::Base;
  using Base::GetElementObject;

  // The class's own element interface: its slot 13 (forwarded, or the class's override) queried
  // for IVuElement; no reference is handed out (the object holds the inner element, so the pointer
  // stays valid while it lives). Null when a step gives nothing.
  IVuElement* GetElementObject() {
    IVuElementBase* self = this;
    kw::ComPtr<IUnknown> object;
    if (FAILED(self->GetElementObject(object.put())) || !object) return nullptr;
    kw::ComPtr<IVuElement> element;
    if (FAILED(object->QueryInterface(IVuElement::iid, element.put_void())) || !element) return nullptr;
    return element.get();
  }
};

}  // namespace VuDelegation

template <class Inner, class... Itfs>
class CVuDelegatingBase
    : public VuDelegation::ElementObjectAccess<VuDelegation::Stack<Inner, Itfs...>,
                                               CVuDelegatingCore<Inner, Itfs...>::kElementChain> {
  using Base = VuDelegation::ElementObjectAccess<VuDelegation::Stack<Inner, Itfs...>,
                                                 CVuDelegatingCore<Inner, Itfs...>::kElementChain>;

 protected:
  explicit CVuDelegatingBase(REFCLSID innerId) : Base(innerId) {}
  CVuDelegatingBase() : Base(Inner::iid) {}
};

#include "Frame/VuForwarders.h"
