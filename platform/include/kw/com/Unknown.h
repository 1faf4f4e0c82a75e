// The base interfaces. Interfaces are structs of pure virtual methods in slot order, with no virtual
// destructor; each carries its IID and its base interface, from which QueryInterface is derived.
//
//   struct IKwSYSReceiver : IUnknown {
//     KW_INTERFACE(IUnknown, "{533897A7-574E-4EB1-8FD4-1F0DC034E2C5}");
//     virtual HRESULT OnSysDataCome(...) = 0;  // slot 3
//   };
#pragma once

#include "kw/com/Guid.h"
#include "kw/com/HResult.h"

#define KW_INTERFACE(BaseInterface, iidText) \
  using base_interface = BaseInterface;      \
  static constexpr GUID iid = kw::ParseGuid(iidText)

// The IID of an interface type.
#define KW_IID(I) (I::iid)

struct IUnknown {
  using base_interface = void;
  static constexpr GUID iid = kw::ParseGuid("{00000000-0000-0000-C000-000000000046}");

  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;  // slot 0
  virtual ULONG AddRef() = 0;                                   // slot 1
  virtual ULONG Release() = 0;                                  // slot 2

  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(Q::iid, reinterpret_cast<void**>(pp));
  }
};

inline constexpr IID IID_IUnknown = IUnknown::iid;

struct IClassFactory : IUnknown {
  KW_INTERFACE(IUnknown, "{00000001-0000-0000-C000-000000000046}");
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;  // slot 3
  virtual HRESULT LockServer(BOOL lock) = 0;                                   // slot 4
};

inline constexpr IID IID_IClassFactory = IClassFactory::iid;

// Type information is never available here (no type library is built); the declarations exist so
// that the IDispatch slots have their real shape.
struct ITypeInfo;

struct DISPPARAMS;
struct EXCEPINFO;
struct tagVARIANT;
using VARIANT = tagVARIANT;

struct IDispatch : IUnknown {
  KW_INTERFACE(IUnknown, "{00020400-0000-0000-C000-000000000046}");
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;                                    // slot 3
  virtual HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** ppTInfo) = 0;           // slot 4
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                DISPID* dispids) = 0;                                     // slot 5
  virtual HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;        // slot 6
};

inline constexpr IID IID_IDispatch = IDispatch::iid;

struct IProvideClassInfo : IUnknown {
  KW_INTERFACE(IUnknown, "{B196B283-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT GetClassInfo(ITypeInfo** ppTI) = 0;  // slot 3
};

inline constexpr IID IID_IProvideClassInfo = IProvideClassInfo::iid;
