// Sink adapters: the small COM object through which the platform calls a component. One adapter class
// per (adapter family, owner class T); it implements the family's interface and turns each call into a
// call of a member function of T (the handler). The adapter holds its owner without owning it; the
// owner cuts the link (CSinkHolder, SinkHolder.h), after which every call returns S_OK and reaches
// nothing, however long the platform keeps its reference.
//
// A family is written once, as its interface's methods in slot order (SinkAdapters.h):
//
//   KW_SINK_ADAPTER_BEGIN(CKwTimerCallback, IKwTimerCallback, "common/include/ITimer")
//     KW_SINK_METHOD(OnTimer, (DWORD id), (id))
//   KW_SINK_ADAPTER_END()
//
// which gives, for each method M, the handler type M_Handler (HRESULT (T::*)(args)), its field
// m_pfnM, the setter SetM(&T::Handler) and the interface method itself, plus ClearHandlers().
//
// Each call of M: with no owner or no handler, S_OK and nothing else (no out-argument is written, no
// perf record). Otherwise the handler runs inside a CPerfTransScope named "*.COMSINK-" + M +
// "<Addr-0x...>" (the handler's code address in lower-case hex), at level 2 with threshold 50, filed
// under the family's header path and the line of M, with the function text
// "Family<class Owner>::M"; the handler's result is returned unchanged.
//
// Adapters hold the module lock while they live (CModuleObject). QueryInterface answers IUnknown, the
// family's interface and, for IDispatch-based families, IDispatch.
#pragma once

#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "Frame/Module.h"
#include "Frame/PerfScope.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwString.h"

namespace SinkAdapterDetail {

// The code address a member-function pointer holds: its first word (for a virtual member function
// this is the virtual-table offset mark the ABI stores, equally stable for that handler).
template <class Pmf>
uintptr_t CodeAddress(Pmf pmf) {
  static_assert(sizeof(Pmf) >= sizeof(uintptr_t), "a member-function pointer starts with its code word");
  uintptr_t address = 0;
  std::memcpy(&address, &pmf, sizeof address);
  return address;
}

// "*.COMSINK-" + method + "<Addr-0x" + lower-case hex + ">".
CKwStringW PerfName(const char16_t* method, uintptr_t codeAddress);
// family + "<class " + owner class name + ">::" + method.
CKwStringW FunctionText(const char* family, const std::type_info& owner, const char16_t* method);
// The owner's class name as written in the source (namespaces kept, an anonymous one dropped).
CKwStringW ClassName(const std::type_info& type);

}  // namespace SinkAdapterDetail

template <class Itf, class T>
class CSinkAdapterBase : public CModuleObject<Itf> {
 public:
  using interface_type = Itf;
  using owner_type = T;

  T* GetOwner() const { return m_pOwner; }
  void SetOwner(T* owner) { m_pOwner = owner; }
  Itf* GetInterface() { return this; }

 protected:
  // The attached path of every method: the adapter keeps itself alive through the call, so that a
  // handler that destroys its owner (and with it the holder's reference) returns into a live object.
  template <class Call>
  HRESULT CallHandler(const char16_t* header, int line, const CKwStringW& function, const char16_t* method,
                      uintptr_t codeAddress, Call&& call) {
    kw::ComPtr<Itf> keep(static_cast<Itf*>(this));
    CPerfTransScope scope(header, line, 2, function, SinkAdapterDetail::PerfName(method, codeAddress), u"", 50);
    return call();
  }

  T* m_pOwner = nullptr;  // not owned
};

#define KW_SINK_ADAPTER_BEGIN(Family, Itf, header) KW_SINK_ADAPTER_BEGIN_NAMED(Family, Itf, header, #Family)

// For a family whose name in the function text is qualified (MxLock::ExtPoint::CExtension).
#define KW_SINK_ADAPTER_BEGIN_NAMED(Family, Itf, header, familyText)                         \
  template <class T>                                                                         \
  class Family : public CSinkAdapterBase<Itf, T> {                                           \
   public:                                                                                   \
    static constexpr const char16_t* kHeaderPath = u"" header;                               \
    static constexpr const char* kFamilyName = familyText;                                   \
                                                                                             \
   private:                                                                                  \
    enum : int { kFirstSlot_ = __COUNTER__ };                                                \
    template <int I>                                                                         \
    struct Slot_ {};                                                                         \
                                                                                             \
   public:

// One interface method, in slot order: its name, its parameter list and the same names as arguments.
#define KW_SINK_METHOD(Name, params, args)                                                          \
 public:                                                                                            \
  using Name##_Handler = HRESULT (T::*) params;                                                     \
  Name##_Handler m_pfn##Name = nullptr;                                                             \
  void Set##Name(Name##_Handler handler) { m_pfn##Name = handler; }                                 \
  HRESULT Name params override {                                                                    \
    T* const owner = this->m_pOwner;                                                                \
    const Name##_Handler handler = m_pfn##Name;                                                     \
    if (!owner || !handler) return S_OK;                                                            \
    static const CKwStringW function = SinkAdapterDetail::FunctionText(kFamilyName, typeid(T), u"" #Name); \
    return this->CallHandler(kHeaderPath, __LINE__, function, u"" #Name,                            \
                             SinkAdapterDetail::CodeAddress(handler),                               \
                             [&]() -> HRESULT { return (owner->*handler) args; });                  \
  }                                                                                                 \
                                                                                                    \
 private:                                                                                           \
  void ClearSlot_(Slot_<__COUNTER__ - kFirstSlot_ - 1>) { m_pfn##Name = nullptr; }                  \
                                                                                                    \
 public:

#define KW_SINK_ADAPTER_END()                                                      \
 public:                                                                           \
  /* Every handler back to null; the owner stays (an owner's Disconnect). */       \
  void ClearHandlers() { ClearAll_(std::make_integer_sequence<int, kSlotCount_>{}); } \
                                                                                   \
 private:                                                                          \
  enum : int { kSlotCount_ = __COUNTER__ - kFirstSlot_ - 1 };                      \
  template <int... I>                                                              \
  void ClearAll_(std::integer_sequence<int, I...>) {                               \
    (ClearSlot_(Slot_<I>{}), ...);                                                 \
  }                                                                                \
  }
