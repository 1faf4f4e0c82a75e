// The host side of the platform core: the manifest that says which class answers which id, the
// class provider through which module classes are made, the core switch for "no core" tests, and
// the hooks through which the rest of the stand-in sees registrations and fired events.
//
// Everything here is one per process and is emptied by kw::ResetPlatform(): the manifest, the
// registrations, the services and module instances (disconnected, then released), the provider,
// the dispatchers and predicates; the core is switched back on and the markup text is empty again.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/core/Core.h"

namespace kw {

// Makes a module class: the form of the module's DllGetClassObject (the host wraps the dlopen'd
// module's export, unit tests pass the module's own function).
using ClassProvider = std::function<HRESULT(REFCLSID clsid, REFIID riid, void** ppv)>;
// Makes a stand-in object and queries it for riid.
using ObjectFactory = std::function<HRESULT(REFIID riid, void** ppv)>;
// Whether a registration whose filter record is `registered` (null when none) passes the filter
// record `query` given to GetExtensionList.
using FilterPredicate = std::function<bool(IKwData* query, IKwData* registered)>;

struct FiredEvent {
  IID point;
  GUID key;
  std::u16string name;
  IUnknown* data;  // as fired (often an IKwData), valid during the dispatch only
};
// Delivers a fired event; its result is FireEvent's result.
using EventDispatcher = std::function<HRESULT(const FiredEvent& event)>;

struct SinkRegistration {
  GUID key;                  // GUID_NULL: no key
  ComPtr<IKwData> filter;    // null: no filter record
  ComPtr<IUnknown> sink;
};

// ---- The core switch --------------------------------------------------------------------------

// Off: Util::Core::GetPlatformCore answers nothing. On by default.
void SetCoreAvailable(bool available);
bool IsCoreAvailable();
// Replaces the core that GetPlatformCore hands out (a test's fake); null puts the host core back.
void InstallCore(IKwCore* core);
// The host's own core, whatever is installed (no reference added).
IKwCore* GetHostCore();

// ---- Module classes ---------------------------------------------------------------------------

void SetClassProvider(ClassProvider provider);
// Through the provider's class factory, not aggregated. CLASS_E_CLASSNOTAVAILABLE without one.
HRESULT CreateModuleObject(REFCLSID clsid, REFIID riid, void** ppv);

// ---- The manifest -----------------------------------------------------------------------------

// CreateObject(id, riid): each call makes a new object. A later mapping of an id replaces the
// earlier one. An id that is not mapped gives CLASS_E_CLASSNOTAVAILABLE (a module CLSID is not an
// id unless it is mapped as one).
void MapObject(REFGUID ownId, REFCLSID moduleClsid);
void MapObject(REFGUID ownId, ObjectFactory factory);

// QueryService(service): the service is made on its first query, connected with
// IPlatformComponent::Connect when it answers that, kept, and queried for handOut (the service
// id itself unless given). A module class is one instance in every role (service, component,
// static extension).
void MapService(REFGUID service, REFCLSID moduleClsid, const IID& handOut = GUID_NULL);
void MapService(REFGUID service, ObjectFactory factory, const IID& handOut = GUID_NULL);

// A manager component the host makes and connects at StartComponents, with the sink interfaces
// it then asks it for through IPlatformComponentEx::GetSink.
void AddComponent(REFCLSID moduleClsid, std::vector<IID> sinkIids = {});
// The same for a stand-in component (a host-side test component, not one of the module's classes):
// made by the factory at StartComponents, connected when it answers IPlatformComponent, kept.
void AddComponent(ObjectFactory factory, std::vector<IID> sinkIids = {});

// Extensions the platform's registry provides for a point: listed before every registration, in
// the order added, each made on the first list that needs it and then kept.
void AddStaticExtension(REFIID point, REFCLSID moduleClsid, IKwData* filter = nullptr);
void AddStaticExtension(REFIID point, ObjectFactory factory, IKwData* filter = nullptr);

// A point exists (GetExtPoint answers it) once it is declared, has a manifest entry (static
// extension, predicate, dispatcher) or has had a registration.
void DeclareExtPoint(REFIID point);
// How a filter record given to GetExtensionList matches a registration's filter record on this
// point. Default: both records present and equal field by field.
void SetFilterPredicate(REFIID point, FilterPredicate predicate);
// Who delivers the events fired on this point; with none, FireEvent only records the event.
void SetEventDispatcher(REFIID point, EventDispatcher dispatcher);
// The text GetMarkupParam answers (empty by default).
void SetMarkupParam(std::u16string_view text);

// ---- Start and stop ---------------------------------------------------------------------------

// Makes and connects every manifest component in order, then asks each for its sink interfaces.
// Goes on past a failure and returns the first failure code (S_OK when all went well).
HRESULT StartComponents();
// Disconnects every module instance the core connected, last connected first. Instances stay held.
void StopComponents();

// ---- What the rest of the stand-in reads -------------------------------------------------------

// The sinks the components handed out for sinkIid, in manifest order.
std::vector<ComPtr<IUnknown>> GetComponentSinks(REFIID sinkIid);
// The registrations of a point, in registration order (static extensions not included).
std::vector<SinkRegistration> GetRegistrations(REFIID point);
// The registered sinks of a point under key (GUID_NULL: those registered without a key), queried
// for I; those that do not answer I are left out.
template <class I>
std::vector<ComPtr<I>> GetRegisteredSinks(REFIID point, REFGUID key) {
  std::vector<ComPtr<I>> out;
  for (const auto& r : GetRegistrations(point)) {
    if (r.key != key) continue;
    ComPtr<I> p;
    if (r.sink && SUCCEEDED(r.sink->QueryInterface(I::iid, p.put_void())) && p) out.push_back(p);
  }
  return out;
}
// The extensions of point that answer I, in list order, collected before any is called: the walk
// the platform's own callers make (a failing item ends it, a null one is skipped). Empty without a
// core, a point or a list.
template <class I>
std::vector<ComPtr<I>> CollectExtensionsOf(IKwCore* core, REFIID point) {
  std::vector<ComPtr<I>> out;
  ComPtr<IKwExtPoint> p;
  if (!core || FAILED(core->GetExtPoint(point, p.put_void())) || !p) return out;
  ComPtr<IKwExtensionList> list;
  if (FAILED(p->GetExtensionList(nullptr, list.put())) || !list) return out;
  long count = 0;
  list->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwExtension> item;
    if (FAILED(list->GetItem(i, IKwExtension::iid, item.put_void()))) break;
    ComPtr<I> ext;
    if (item && SUCCEEDED(item->QueryExtension(I::iid, ext.put_void())) && ext) out.push_back(ext);
  }
  return out;
}

// The module instance of a class that the core made for a service, component or static extension.
ComPtr<IUnknown> GetModuleInstance(REFCLSID moduleClsid);

// The journal text of an event's data: "null", the record's canonical text, or "object".
std::string DescribeEventData(IUnknown* data);

}  // namespace kw
