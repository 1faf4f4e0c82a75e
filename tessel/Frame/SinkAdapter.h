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
// "<Addr-0x...>" (the lower-case hex address of the code the handler runs on its owner: the
// function itself, or for a virtual one its final overrider), at level 2 with threshold 50, filed
// under the family's header path and the line of M, with the function text
// "Family<class Owner>::M"; the handler's result is returned unchanged. With perf records off the
// handler is called at once: no site, no record, and no reference (nothing of the adapter is read
// after the handler starts, so a handler that ends the adapter returns safely).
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
#include "kw/plinth/Perf.h"

namespace SinkAdapterDetail {

// The address of the code a member-function pointer runs on this owner. A pointer to a virtual
// member function holds a virtual-table offset, not code, so that one is looked up in the owner's
// table: the final overrider, which differs between unrelated handlers.
template <class T, class Pmf>
uintptr_t CodeAddress(const T* owner, Pmf pmf) {
  struct Representation {
    uintptr_t ptr;
    ptrdiff_t adj;
  } rep;
  static_assert(sizeof(Pmf) == sizeof(Representation), "a member-function pointer is a code word and an adjustment");
  std::memcpy(&rep, &pmf, sizeof rep);
#if defined(__arm__) || defined(__aarch64__)
  // The ARM variant marks a virtual function in the adjustment's low bit; ptr is the plain offset.
  const bool isVirtual = (rep.adj & 1) != 0;
  const ptrdiff_t adjust = rep.adj >> 1;
  const uintptr_t offset = rep.ptr;
#else
  const bool isVirtual = (rep.ptr & 1) != 0;
  const ptrdiff_t adjust = rep.adj;
  const uintptr_t offset = rep.ptr - 1;
#endif
  if (!isVirtual || !owner) return rep.ptr;
  const char* self = reinterpret_cast<const char*>(owner) + adjust;
  const char* table = nullptr;
  std::memcpy(&table, self, sizeof table);
  uintptr_t code = 0;
  std::memcpy(&code, table + offset, sizeof code);
  return code;
}

// The perf site of one handler, found again only when the handler's code address changes.
struct SiteCache {
  uintptr_t address = 0;
  const kw::PerfSite* site = nullptr;
};
const kw::PerfSite* HandlerSite(const char16_t* header, int line, const CKwStringW& function, const char16_t* method,
                                uintptr_t codeAddress);

// Records a transaction of a site around a call.
class SiteTrans {
 public:
  SiteTrans(const kw::PerfSite& site, int threshold)
      : m_site(site), m_nThreshold(threshold), m_hTrans(Util::Perf::RecordTransBegin(site)) {}
  ~SiteTrans() { Util::Perf::RecordTransEnd(m_hTrans, m_site, m_nThreshold); }
  SiteTrans(const SiteTrans&) = delete;
  SiteTrans& operator=(const SiteTrans&) = delete;

 private:
  const kw::PerfSite& m_site;
  const int m_nThreshold;
  const INT64 m_hTrans;
};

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
  // The recorded path of every method: the adapter keeps itself alive through the call, so that a
  // handler that destroys its owner (and with it the holder's reference) returns into a live object
  // whose end record is still to be written. The records are those of a CPerfTransScope with the
  // site's texts, threshold 50.
  template <class Call>
  HRESULT CallHandler(const char16_t* header, int line, const CKwStringW& function, const char16_t* method,
                      uintptr_t codeAddress, SinkAdapterDetail::SiteCache* cache, Call&& call) {
    kw::ComPtr<Itf> keep(static_cast<Itf*>(this));
    if (!cache->site || cache->address != codeAddress)
      *cache = {codeAddress, SinkAdapterDetail::HandlerSite(header, line, function, method, codeAddress)};
    SinkAdapterDetail::SiteTrans trans(*cache->site, 50);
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
    /* Detached: out at once, before anything of the attached path is set up. */                    \
    if (!this->m_pOwner || !m_pfn##Name) return S_OK;                                               \
    /* Records off: the recorder would drop both, so neither the site nor the records are made,  */ \
    /* and nothing of the adapter is touched once the handler runs: no reference is needed.      */ \
    if (!Util::Perf::Recording()) {                                                                 \
      T* const owner = this->m_pOwner;                                                              \
      return (owner->*m_pfn##Name) args;                                                            \
    }                                                                                               \
    return Name##Attached_ args;                                                                    \
  }                                                                                                 \
                                                                                                    \
 private:                                                                                           \
  __attribute__((noinline)) HRESULT Name##Attached_ params {                                        \
    T* const owner = this->m_pOwner;                                                                \
    const Name##_Handler handler = m_pfn##Name;                                                     \
    static const CKwStringW function = SinkAdapterDetail::FunctionText(kFamilyName, typeid(T), u"" #Name); \
    return this->CallHandler(kHeaderPath, __LINE__, function, u"" #Name,                            \
                             SinkAdapterDetail::CodeAddress(owner, handler), &m_site##Name,         \
                             [&]() -> HRESULT { return (owner->*handler) args; });                  \
  }                                                                                                 \
  SinkAdapterDetail::SiteCache m_site##Name;                                                        \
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
