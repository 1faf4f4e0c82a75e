// Object bases that implement IUnknown for a list of interfaces. QueryInterface answers each listed
// interface and all of its ancestors; IUnknown is the first listed interface, which keeps COM
// identity. The lock policy decides whether a live object counts toward the module lock: module
// objects count, stand-in objects do not.
//
// IDispatch and IProvideClassInfo slots are implemented here for every object that lists an
// interface deriving from them; with no type library they answer TYPE_E_LIBNOTREGISTERED.
//
// Aggregation: an object created with an outer IUnknown delegates its interfaces' IUnknown methods
// to the outer and lives by a separate non-delegating IUnknown (InnerUnknown()). Only then is the
// non-delegating IUnknown handed out; a plain object has one IUnknown, whichever way it is asked.
// A class that cannot live inside an outer object says so with
//   static constexpr bool kAggregatable = false;
// and CreateInstance answers CLASS_E_NOAGGREGATION for it.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Unknown.h"
#include "kw/com/Variant.h"

namespace kw {

struct NoModuleLock {
  static void Lock() {}
  static void Unlock() {}
};

// Counts live stand-in objects, for leak checks in tests.
long LiveHostObjectCount();
void AdjustLiveHostObjects(long delta);

struct CountedHostObject {
  static void Lock() { AdjustLiveHostObjects(1); }
  static void Unlock() { AdjustLiveHostObjects(-1); }
};

// A stand-in object that lives on the UI thread only (an element): its count needs no atomic
// operations. A policy says so with `using RefCount = ULONG;`.
struct UiThreadHostObject : CountedHostObject {
  using RefCount = ULONG;
};

namespace detail {

template <class Policy>
struct RefCountOf {
  using type = std::atomic<ULONG>;
};
template <class Policy>
  requires requires { typename Policy::RefCount; }
struct RefCountOf<Policy> {
  using type = typename Policy::RefCount;
};

template <class I>
constexpr bool InterfaceMatches(REFIID riid) {
  if constexpr (std::is_void_v<I>) {
    return false;
  } else {
    if (riid == I::iid) return true;
    return InterfaceMatches<typename I::base_interface>(riid);
  }
}

template <class I>
void AppendInterfaceIds(std::vector<IID>& out) {
  if constexpr (!std::is_void_v<I>) {
    bool known = false;
    for (const IID& iid : out) known = known || iid == I::iid;
    if (!known) out.push_back(I::iid);
    AppendInterfaceIds<typename I::base_interface>(out);
  }
}

template <class First, class... Rest>
struct FirstOf {
  using type = First;
};

}  // namespace detail

template <class LockPolicy, class... Itfs>
class ComObject : public Itfs... {
  static_assert(sizeof...(Itfs) > 0, "an object answers at least one interface");
  using Primary = typename detail::FirstOf<Itfs...>::type;

 public:
  static constexpr bool kAggregatable = true;

  // Every interface the list answers: each listed interface and its ancestors, IUnknown included.
  static std::vector<IID> InterfaceIds() {
    std::vector<IID> ids;
    (detail::AppendInterfaceIds<Itfs>(ids), ...);
    return ids;
  }

  ComObject() { LockPolicy::Lock(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() { LockPolicy::Unlock(); }

  // Runs once after construction, with the object held; a failure destroys the object.
  virtual HRESULT FinalConstruct() { return S_OK; }
  // Runs once when the last reference goes, before destruction.
  virtual void FinalRelease() {}

  HRESULT QueryInterface(REFIID riid, void** ppv) {
    if (outer_) return outer_->QueryInterface(riid, ppv);
    return InternalQueryInterface(riid, ppv);
  }
  ULONG AddRef() {
    if (outer_) return outer_->AddRef();
    return InternalAddRef();
  }
  ULONG Release() {
    if (outer_) return outer_->Release();
    return InternalRelease();
  }
  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(Q::iid, reinterpret_cast<void**>(pp));
  }

  // IDispatch: no type library is registered.
  HRESULT GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo) *ppTInfo = nullptr;
    return TYPE_E_LIBNOTREGISTERED;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return TYPE_E_LIBNOTREGISTERED; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return TYPE_E_LIBNOTREGISTERED;
  }
  // IProvideClassInfo.
  HRESULT GetClassInfo(ITypeInfo** ppTI) {
    if (ppTI) *ppTI = nullptr;
    return TYPE_E_LIBNOTREGISTERED;
  }

  HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IUnknown::iid) {
      *ppv = outer_ ? static_cast<void*>(&inner_) : static_cast<void*>(Identity());
    } else {
      (TryInterface<Itfs>(riid, ppv) || ...);
      if (!*ppv) return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
  }
  ULONG InternalAddRef() { return ++refs_; }
  ULONG InternalRelease() {
    const ULONG n = --refs_;
    if (n == 0) [[unlikely]] DestroyAtLastRelease();
    return n;
  }
  ULONG RefCount() const { return refs_; }

  IUnknown* Identity() { return static_cast<Primary*>(this); }
  IUnknown* InnerUnknown() { return &inner_; }
  IUnknown* OuterUnknown() const { return outer_; }
  void SetOuterUnknown(IUnknown* outer) { outer_ = outer; }

 private:
  // Out of line: a release that leaves the object alive is a decrement and a test.
  __attribute__((noinline)) void DestroyAtLastRelease() {
    // Guards against a re-entrant AddRef/Release pair inside FinalRelease destroying twice.
    refs_ = 1;
    FinalRelease();
    delete this;
  }

  template <class I>
  bool TryInterface(REFIID riid, void** ppv) {
    if (!detail::InterfaceMatches<I>(riid)) return false;
    *ppv = static_cast<I*>(this);
    return true;
  }

  struct Inner : IUnknown {
    explicit Inner(ComObject* s) : self(s) {}
    // IUnknown is this non-delegating one only inside an outer object (InternalQueryInterface).
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return self->InternalQueryInterface(riid, ppv); }
    ULONG AddRef() override { return self->InternalAddRef(); }
    ULONG Release() override { return self->InternalRelease(); }
    ComObject* self;
  };

  typename detail::RefCountOf<LockPolicy>::type refs_{0};
  IUnknown* outer_ = nullptr;  // not owned: the outer owns us
  Inner inner_{this};
};

template <class... Itfs>
using HostObject = ComObject<CountedHostObject, Itfs...>;
template <class... Itfs>
using UiHostObject = ComObject<UiThreadHostObject, Itfs...>;

// Creates T and returns it held; null when construction or FinalConstruct fails.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
  T* raw = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!raw) return nullptr;
  ComPtr<T> p(raw);
  if (FAILED(raw->FinalConstruct())) return nullptr;
  return p;
}

// The class-factory form: creates T (aggregated inside outer when given) and queries it for riid.
// The object is destroyed when the query fails.
template <class T>
HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && (!T::kAggregatable || riid != IUnknown::iid)) return CLASS_E_NOAGGREGATION;
  T* raw = new (std::nothrow) T();
  if (!raw) return E_OUTOFMEMORY;
  raw->SetOuterUnknown(outer);
  IUnknown* lifetime = raw->InnerUnknown();
  lifetime->AddRef();
  HRESULT hr = raw->FinalConstruct();
  if (SUCCEEDED(hr)) hr = lifetime->QueryInterface(riid, ppv);
  lifetime->Release();
  return hr;
}

}  // namespace kw
