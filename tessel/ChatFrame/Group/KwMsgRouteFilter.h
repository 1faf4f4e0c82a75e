// CKwMsgRouteFilter<T>: the data-route filter through which an owner decides how an incoming
// message behaves. For the message routes it asks the owner's handler about each behaviour flag
// that is still undecided and writes 1 under the flags the handler decides, in the kind the host
// gave the flag (a DWORD when it was absent); every route is then
// handed on to the next filter through the route center, whatever was decided.
//
// It has the adapter layout (SinkAdapter.h) with one handler, held in a CSinkHolder; detached, it
// decides nothing but still hands the data on, so the filters after it are not cut off.
#pragma once

#include <typeinfo>

#include "Frame/KwDataFlags.h"
#include "Frame/PerfScope.h"
#include "Frame/PlatformCore.h"
#include "Frame/SinkAdapter.h"
#include "kw/plinth/KwString.h"
#include "kw/services/DataRouteCenter.h"
#include "kw/services/DataRouteFilter.h"

// The behaviour flags of an incoming message, in the order they are asked about.
inline constexpr const char16_t* kMsgBehaviorFlags[] = {
    u"bMsgBehavior_PlaySound",
    u"bMsgBehavior_ShowTip",
    u"bMsgBehavior_Dispose",
    u"bMsgBehavior_AddTray",
};

// The routes whose messages get their flags decided here, tested in this order.
inline constexpr const char16_t* kMsgRoutes[] = {u"buddy", u"group", u"discuss", u"system", u"mobile"};

template <class T>
class CKwMsgRouteFilter : public CSinkAdapterBase<IKwDataRouteFilter, T> {
 public:
  // Fixed source positions of the filter's perf records: the platform header's path text and the
  // lines its records carry. Not __FILE__/__LINE__: readers of the records match on these.
  static constexpr const char16_t* kHeaderPath = u"Kernel/include/MsgRoute";
  static constexpr int kLineDoMsgRoute = 80;
  static constexpr int kLineOnMsgRoute = 28;

  // (route name, subtype, key, flag name, decided, route data): the handler sets *decided to a
  // non-zero value for a flag it decides.
  using OnMsgRoute_Handler = HRESULT (T::*)(LPCWSTR route, LPCWSTR subtype, LPCWSTR key, LPCWSTR flagName,
                                            BOOL* decided, IKwData* routeData);
  OnMsgRoute_Handler m_pfnOnMsgRoute = nullptr;

  void SetOnMsgRoute(OnMsgRoute_Handler handler) { m_pfnOnMsgRoute = handler; }
  void ClearHandlers() { m_pfnOnMsgRoute = nullptr; }

  HRESULT OnRouteData(BSTR route, IKwData* routeData, IKwData* behaviour) override {
    if (!routeData || !behaviour) return E_NOINTERFACE;
    // The filter may be released by what it calls; it stays alive until it has handed the data on.
    kw::ComPtr<IKwDataRouteFilter> keep(this);
    const CKwStringW key = Util::Data::GetKwDataStr(routeData, u"key");
    const CKwStringW subtype = Util::Data::GetKwDataStr(routeData, u"subtype");
    const std::u16string_view name = kw::BstrView(route);
    for (const char16_t* messageRoute : kMsgRoutes) {
      if (name == messageRoute) {
        const CKwStringW routeName(name);
        DoMsgRoute(routeName, subtype, key, routeData, behaviour);
        break;
      }
    }
    kw::ComPtr<IDataRouteCenter> center;
    if (!GetPlatformService(IDataRouteCenter::iid, center.put()) || !center) return E_FAIL;
    const CKwStringW routeName(name);
    return center->PassOnRouteData(routeName, routeData, behaviour);
  }

  // Asks the handler about every flag of the behaviour record that is still 0 (or absent).
  HRESULT DoMsgRoute(LPCWSTR route, LPCWSTR subtype, LPCWSTR key, IKwData* routeData, IKwData* behaviour) {
    CKwStringW name;
    name.Format(u"*.DoMsgRoute<%s-%s-%s>", route, subtype, key);
    CPerfRecordScope scope(kHeaderPath, kLineDoMsgRoute, 1, FunctionText(u"DoMsgRoute"), name);
    if (!behaviour) return S_OK;
    for (const char16_t* flag : kMsgBehaviorFlags) {
      DWORD value = 0;
      const KwFlagKind kind = ReadKwFlag(behaviour, flag, &value);
      if (value != 0) continue;
      BOOL decided = FALSE;
      OnMsgRoute(route, subtype, key, flag, &decided, routeData);
      if (decided) WriteKwFlag(behaviour, flag, kind, 1);
    }
    return S_OK;
  }

  // The handler's answer for one flag; 0 and nothing decided when detached.
  HRESULT OnMsgRoute(LPCWSTR route, LPCWSTR subtype, LPCWSTR key, LPCWSTR flagName, BOOL* decided,
                     IKwData* routeData) {
    T* const owner = this->m_pOwner;
    const OnMsgRoute_Handler handler = m_pfnOnMsgRoute;
    if (!owner || !handler) return S_OK;
    CPerfRecordScope scope(kHeaderPath, kLineOnMsgRoute, 1, FunctionText(u"OnMsgRoute"),
                           CKwStringW(u"*.OnMsgRoute") + WrapInAngleBrackets(flagName));
    return (owner->*handler)(route, subtype, key, flagName, decided, routeData);
  }

 private:
  static CKwStringW FunctionText(const char16_t* method) {
    return SinkAdapterDetail::FunctionText("CKwMsgRouteFilter", typeid(T), method);
  }
};
