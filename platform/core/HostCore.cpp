/*
 * Keeps the host's tables of objects, services, components and extension points, and serves them
 * to module code through one IKwCore object. The Map, Add and Set calls fill the shared CoreState;
 * objects are made later, when CreateObject, QueryService or StartComponents needs them. Kept
 * instances that are platform components are connected once made and disconnected in reverse order
 * by StopComponents. Code called from here may call back and change the tables, so makers,
 * dispatchers and lists are copied out before such calls. ResetCore, run as a platform reset hook,
 * stops the components and empties everything.
 */
#include "kw/core/HostCore.h"

#include <utility>

#include "CoreState.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace core_detail {

CoreState& State() {
  // Never destroyed: module objects held here must not be released during static destruction,
  // when the module may already be unloaded. The host empties it with ResetPlatform.
  static CoreState* state = new CoreState();
  return *state;
}

// Gives one shared instance per clsid, made on first request. Services and components mapped to
// the same clsid therefore get the same object, and it is connected once.
HRESULT EnsureModuleInstance(REFCLSID clsid, ComPtr<IUnknown>* out) {
  out->reset();
  for (const auto& inst : State().instances) {
    if (inst.clsid == clsid) {
      *out = inst.object;
      return S_OK;
    }
  }
  ComPtr<IUnknown> object;
  KW_RETURN_IF_FAILED(CreateModuleObject(clsid, IUnknown::iid, object.put_void()));
  if (!object) return E_NOINTERFACE;
  // Kept before Connect, so that a component asking for itself during Connect finds this instance.
  State().instances.push_back({clsid, object});
  if (auto component = object.query<IPlatformComponent>()) {
    // Listed before Connect runs, so components made during that call come later in the list and
    // are disconnected first. If A's Connect makes B, the list is A, B and the stop order is B, A.
    State().connected.push_back(component);
    component->Connect();
  }
  *out = object;
  return S_OK;
}

// Module makers go through the shared instance table. A factory makes another object on each call,
// so the caller has to store the result if it wants the same one again.
HRESULT MakeKeptInstance(const Maker& maker, ComPtr<IUnknown>* out) {
  out->reset();
  if (maker.isModule) return EnsureModuleInstance(maker.clsid, out);
  if (!maker.factory) return E_UNEXPECTED;
  ComPtr<IUnknown> object;
  KW_RETURN_IF_FAILED(maker.factory(IUnknown::iid, object.put_void()));
  if (!object) return E_NOINTERFACE;
  if (auto component = object.query<IPlatformComponent>()) {
    State().connected.push_back(component);
    component->Connect();
  }
  *out = object;
  return S_OK;
}

}  // namespace core_detail

using namespace core_detail;

namespace {

bool g_available = true;
// When set, GetPlatformCore hands this out instead of the host's own core.
ComPtr<IKwCore> g_installed;
bool g_inNestedReset = false;

// Creates the point when it is absent. Code that only asks about a point uses find instead, so
// that a question does not declare it.
PointState& Point(REFIID point) { return State().points[point]; }

// Holds no state of its own; everything is in State(). A reset can thus empty the core while
// pointers to it stay valid.
class CHostCore : public ComObject<NoModuleLock, IKwCore> {
 public:
  // The result is not kept here: each call runs the maker again.
  HRESULT CreateObject(REFCLSID id, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto it = State().objects.find(id);
    if (it == State().objects.end()) return CLASS_E_CLASSNOTAVAILABLE;
    const Maker maker = it->second;  // the factory may change the manifest
    if (maker.isModule) return CreateModuleObject(maker.clsid, riid, out);
    if (!maker.factory) return E_UNEXPECTED;
    return maker.factory(riid, out);
  }

  // Makes the service on first request and keeps it in its entry; later requests only query that
  // instance.
  HRESULT QueryService(REFGUID service, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto it = State().services.find(service);
    if (it == State().services.end()) return E_NOINTERFACE;
    ComPtr<IUnknown> instance = it->second.instance;
    // GUID_NULL means that the service id is also the id of the interface to hand out.
    const IID handOut = it->second.handOut == GUID_NULL ? service : it->second.handOut;
    if (!instance) {
      const Maker maker = it->second.maker;
      KW_RETURN_IF_FAILED(MakeKeptInstance(maker, &instance));
      // Connect may have reached this service already; the first instance kept stays the one.
      auto again = State().services.find(service);
      // The entry is looked up afresh because making the instance may have changed the map; after
      // a reset during Connect, for example, it is gone.
      if (again == State().services.end()) return E_UNEXPECTED;
      if (again->second.instance)
        instance = again->second.instance;
      else
        again->second.instance = instance;
    }
    return instance->QueryInterface(handOut, out);
  }

  HRESULT GetExtPoint(REFIID point, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A point exists once it was declared, configured or given a registration or static extension.
    // Asking for any other one fails and does not add it.
    if (State().points.find(point) == State().points.end()) return E_FAIL;
    return CreateExtPointObject(point, out);
  }

  HRESULT RegisterSink(REFIID point, REFGUID key, IKwData* filter, IUnknown* sink) override {
    if (!sink) return E_POINTER;
    auto& regs = Point(point).registrations;
    // One registration per (point, key, sink): asking again only replaces the filter.
    for (auto& r : regs) {
      if (r.key == key && SameObject(r.sink.get(), sink)) {
        // The old filter is released on return, when the new one is already in place, so code run
        // by that release sees the updated entry.
        ComPtr<IKwData> previous = std::exchange(r.filter, ComPtr<IKwData>(filter));
        return S_OK;
      }
    }
    regs.push_back({key, ComPtr<IKwData>(filter), ComPtr<IUnknown>(sink)});
    return S_OK;
  }

  // S_FALSE means that nothing was registered under the key. A sink registered under two keys
  // loses only the one named here, while UnregisterSink removes both.
  HRESULT UnregisterByKey(REFIID point, REFGUID key) override {
    return RemoveWhere(point, [&](const SinkRegistration& r) { return r.key == key; });
  }

  HRESULT UnregisterSink(REFIID point, IUnknown* sink) override {
    if (!sink) return E_POINTER;
    return RemoveWhere(point, [&](const SinkRegistration& r) { return SameObject(r.sink.get(), sink); });
  }

  // The journal line is written before the dispatcher is looked up, so an event that nobody
  // handles is recorded too and returns S_OK. With an empty name and null data the line ends in ""
  // null.
  HRESULT FireEvent(REFIID point, REFGUID key, BSTR name, IUnknown* data) override {
    const std::u16string_view nameText = BstrView(name);
    std::string line = GuidToString(point) + " " + GuidToString(key) + " ";
    line += nameText.empty() ? std::string("\"\"") : Util::Convert::WSToUtf8(nameText);
    line += " " + DescribeEventData(data);
    JournalAppend("core.fire", line);

    // A copy, so the dispatcher may be replaced, or the point dropped, while it runs.
    EventDispatcher dispatcher;
    if (auto it = State().points.find(point); it != State().points.end()) dispatcher = it->second.dispatcher;
    if (!dispatcher) return S_OK;
    ComPtr<IUnknown> keep(data);  // the dispatcher may drop the caller's last other reference
    return dispatcher(FiredEvent{point, key, std::u16string(nameText), data});
  }

  HRESULT GetMarkupParam(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = AllocBstr(State().markupParam);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  template <class Pred>
  HRESULT RemoveWhere(REFIID point, Pred pred) {
    auto it = State().points.find(point);
    if (it == State().points.end()) return S_FALSE;
    auto& regs = it->second.registrations;
    std::vector<SinkRegistration> removed;  // released after the list is consistent again
    for (auto r = regs.begin(); r != regs.end();) {
      if (pred(*r)) {
        // Moved out first, so erase destroys an emptied entry and no sink is released while the
        // loop still walks the list.
        removed.push_back(std::move(*r));
        r = regs.erase(r);
      } else {
        ++r;
      }
    }
    return removed.empty() ? S_FALSE : S_OK;
  }
};

IKwCore* HostCoreObject() {
  // Lives for the process: module code may ask for the core at any time, even during teardown.
  static CHostCore* core = [] {
    auto* c = new CHostCore();
    // This reference is never given back, so balanced AddRef and Release calls by users cannot
    // destroy the core.
    c->AddRef();
    return c;
  }();
  return core;
}

void ResetCore() {
  // Must come before the swap: components still find their services and instances while they
  // disconnect.
  StopComponents();
  CoreState old;
  std::swap(old, State());
  ComPtr<IKwCore> installed = std::move(g_installed);
  g_available = true;
  // Worked out now because the release below empties old. Plain mappings and components that were
  // never started do not count.
  const bool heldObjects = !old.instances.empty() || !old.standInComponents.empty() || !old.points.empty() ||
                           !old.services.empty() ||
                           !old.componentSinks.empty() || installed;
  // Released with the state already empty, so that a destructor that calls the core finds a
  // consistent, empty one.
  old = CoreState();
  installed.reset();
  // What those objects did while going may have reached areas that were reset before this one.
  if (heldObjects && !g_inNestedReset) {
    // ResetPlatform runs this hook again; the flag limits that to one extra pass instead of
    // endless recursion.
    g_inNestedReset = true;
    ResetPlatform();
    g_inNestedReset = false;
  }
}

// Registers the hook during static initialization; the constant exists only to run that call.
const bool registered = (RegisterResetHook(ResetCore), true);

}  // namespace

// Affects new GetPlatformCore calls only; core pointers already handed out keep working.
void SetCoreAvailable(bool available) { g_available = available; }
bool IsCoreAvailable() { return g_available; }
// Takes a reference to the given core. Null returns to the host's own, which GetHostCore yields in
// either case, without adding a reference.
void InstallCore(IKwCore* core) { g_installed = core; }
IKwCore* GetHostCore() { return HostCoreObject(); }

// The provider is part of the state, so a reset drops it and it has to be set again before module
// objects can be made.
void SetClassProvider(ClassProvider provider) { State().provider = std::move(provider); }

// Asks the provider for the class factory and lets that create the object, without aggregation. A
// provider that succeeds but gives no factory counts as an unknown class.
HRESULT CreateModuleObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const ClassProvider provider = State().provider;
  if (!provider) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<IClassFactory> factory;
  KW_RETURN_IF_FAILED(provider(clsid, IClassFactory::iid, factory.put_void()));
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  return factory->CreateInstance(nullptr, riid, ppv);
}

void MapObject(REFGUID ownId, REFCLSID moduleClsid) { State().objects[ownId] = Maker{true, moduleClsid, {}}; }
void MapObject(REFGUID ownId, ObjectFactory factory) {
  State().objects[ownId] = Maker{false, GUID_NULL, std::move(factory)};
}

// Mapping a service again replaces the whole entry, the kept instance included. The next
// QueryService uses the new maker, though a clsid that already has a shared instance yields that
// one.
void MapService(REFGUID service, REFCLSID moduleClsid, const IID& handOut) {
  State().services[service] = ServiceEntry{Maker{true, moduleClsid, {}}, handOut, nullptr};
}
void MapService(REFGUID service, ObjectFactory factory, const IID& handOut) {
  State().services[service] = ServiceEntry{Maker{false, GUID_NULL, std::move(factory)}, handOut, nullptr};
}

// Only records the component; StartComponents makes it, in the order added. The empty factory
// tells it to use the clsid.
void AddComponent(REFCLSID moduleClsid, std::vector<IID> sinkIids) {
  State().components.push_back({moduleClsid, std::move(sinkIids), {}});
}
void AddComponent(ObjectFactory factory, std::vector<IID> sinkIids) {
  State().components.push_back({GUID_NULL, std::move(sinkIids), std::move(factory)});
}

void AddStaticExtension(REFIID point, REFCLSID moduleClsid, IKwData* filter) {
  Point(point).statics.push_back({Maker{true, moduleClsid, {}}, ComPtr<IKwData>(filter), nullptr});
}
void AddStaticExtension(REFIID point, ObjectFactory factory, IKwData* filter) {
  Point(point).statics.push_back({Maker{false, GUID_NULL, std::move(factory)}, ComPtr<IKwData>(filter), nullptr});
}

// The lookup alone creates the point; one that exists keeps its registrations and settings.
void DeclareExtPoint(REFIID point) { Point(point); }
void SetFilterPredicate(REFIID point, FilterPredicate predicate) { Point(point).predicate = std::move(predicate); }
void SetEventDispatcher(REFIID point, EventDispatcher dispatcher) { Point(point).dispatcher = std::move(dispatcher); }
void SetMarkupParam(std::u16string_view text) { State().markupParam = std::u16string(text); }

// A failure does not stop the run: later components still start and the first failure is returned.
// If the second of three fails with E_FAIL, the third is started and the result is E_FAIL.
HRESULT StartComponents() {
  HRESULT first = S_OK;
  // A copy, since Connect may add components; those added now wait for the next call.
  const std::vector<Component> components = State().components;
  for (const auto& c : components) {
    ComPtr<IUnknown> object;
    HRESULT hr = c.factory ? MakeKeptInstance(Maker{false, GUID_NULL, c.factory}, &object)
                           : EnsureModuleInstance(c.clsid, &object);
    // Factory-made objects are not in the instance table, so this list keeps them alive.
    if (SUCCEEDED(hr) && c.factory) State().standInComponents.push_back(object);
    if (FAILED(hr)) {
      if (SUCCEEDED(first)) first = hr;
      continue;
    }
    if (c.sinkIids.empty()) continue;
    auto ex = object.query<IPlatformComponentEx>();
    if (!ex) {
      if (SUCCEEDED(first)) first = E_NOINTERFACE;
      continue;
    }
    for (const IID& iid : c.sinkIids) {
      ComPtr<IUnknown> sink;
      hr = ex->GetSink(iid, 0, 0, sink.put());
      if (SUCCEEDED(hr) && sink) {
        State().componentSinks.push_back({iid, sink});
      } else if (SUCCEEDED(first)) {
        // A GetSink that succeeds but gives no sink is reported as E_NOINTERFACE.
        first = FAILED(hr) ? hr : E_NOINTERFACE;
      }
    }
  }
  return first;
}

// Each component leaves the list before its Disconnect, so a nested call cannot disconnect it
// twice. Looping until the list is empty also covers components connected meanwhile.
void StopComponents() {
  auto& connected = State().connected;
  while (!connected.empty()) {
    ComPtr<IPlatformComponent> component = std::move(connected.back());
    connected.pop_back();
    component->Disconnect();
  }
}

std::vector<ComPtr<IUnknown>> GetComponentSinks(REFIID sinkIid) {
  std::vector<ComPtr<IUnknown>> out;
  for (const auto& s : State().componentSinks)
    if (s.iid == sinkIid) out.push_back(s.sink);
  return out;
}

// Returns a copy that holds its own references, so the caller can call sinks that register or
// unregister while it iterates.
std::vector<SinkRegistration> GetRegistrations(REFIID point) {
  auto it = State().points.find(point);
  if (it == State().points.end()) return {};
  return it->second.registrations;
}

std::string DescribeEventData(IUnknown* data) {
  if (!data) return "null";
  ComPtr<IKwDataRead> record;
  if (SUCCEEDED(data->QueryInterface(IKwDataRead::iid, record.put_void())) && record) return DumpKwData(record.get());
  return "object";
}

// Only looks up: it never creates an instance, and factory-made objects are not found here.
ComPtr<IUnknown> GetModuleInstance(REFCLSID moduleClsid) {
  for (const auto& inst : State().instances)
    if (inst.clsid == moduleClsid) return inst.object;
  return nullptr;
}

}  // namespace kw

namespace Util::Core {

// On TRUE the caller owns a reference and must release it. While the core is unavailable the
// answer is FALSE with a null pointer, even if another core is installed.
BOOL GetPlatformCore(IKwCore** core) {
  if (!core) return FALSE;
  *core = nullptr;
  if (!kw::IsCoreAvailable()) return FALSE;
  IKwCore* current = kw::g_installed ? kw::g_installed.get() : kw::HostCoreObject();
  current->AddRef();
  *core = current;
  return TRUE;
}

}  // namespace Util::Core
