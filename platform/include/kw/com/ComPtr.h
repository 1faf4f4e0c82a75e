// The one smart pointer for interfaces: holds one reference, receives out-arguments with put(),
// hands a reference on with Detach() or CopyTo().
#pragma once

#include <cstddef>
#include <utility>

#include "kw/com/Unknown.h"

namespace kw {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference on p.
  ComPtr(T* p) : p_(p) { AddRefIf(); }
  ComPtr(const ComPtr& o) : p_(o.p_) { AddRefIf(); }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  ComPtr(const ComPtr<U>& o) : p_(o.get()) { AddRefIf(); }
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& o) {
    if (this != &o) ComPtr(o).swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) ComPtr(std::move(o)).swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Releases what is held and returns the slot for an out-argument.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  IUnknown** put_unknown() { return reinterpret_cast<IUnknown**>(put()); }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Takes over a reference the caller owns.
  void Attach(T* p) {
    reset();
    p_ = p;
  }
  // Gives up the reference without releasing it.
  [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }
  void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  // Stores a new reference in *out (null when empty).
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  template <class U>
  HRESULT CopyTo(REFIID riid, U** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p_) return E_NOINTERFACE;
    return p_->QueryInterface(riid, reinterpret_cast<void**>(out));
  }

  template <class Q>
  HRESULT As(ComPtr<Q>* out) const {
    if (!out) return E_POINTER;
    out->reset();
    if (!p_) return E_NOINTERFACE;
    return p_->QueryInterface(Q::iid, out->put_void());
  }
  template <class Q>
  ComPtr<Q> query() const {
    ComPtr<Q> q;
    As(&q);
    return q;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }
  friend bool operator==(const ComPtr& a, const T* b) { return a.p_ == b; }

 private:
  void AddRefIf() {
    if (p_) p_->AddRef();
  }
  T* p_ = nullptr;
};

// COM identity: two interface pointers name the same object when their IUnknowns are equal.
bool SameObject(IUnknown* a, IUnknown* b);

// Adopts a reference the caller already owns.
template <class T>
ComPtr<T> Adopt(T* p) {
  ComPtr<T> c;
  c.Attach(p);
  return c;
}

}  // namespace kw
