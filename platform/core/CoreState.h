// The host core's state, shared by the core's source files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kw/core/HostCore.h"
#include "kw/core/PlatformComponent.h"

namespace kw::core_detail {

// Who makes an object: a module class through the provider, or a stand-in factory.
struct Maker {
  bool isModule = false;
  CLSID clsid{};
  ObjectFactory factory;
};

struct ServiceEntry {
  Maker maker;
  IID handOut{};
  ComPtr<IUnknown> instance;
};

struct StaticExtension {
  Maker maker;
  ComPtr<IKwData> filter;
  ComPtr<IUnknown> instance;
};

struct PointState {
  std::vector<StaticExtension> statics;
  std::vector<SinkRegistration> registrations;
  FilterPredicate predicate;
  EventDispatcher dispatcher;
};

struct Component {
  CLSID clsid{};
  std::vector<IID> sinkIids;
  ObjectFactory factory;  // set for a stand-in component (clsid unused)
};

struct ComponentSink {
  IID iid{};
  ComPtr<IUnknown> sink;
};

struct ModuleInstance {
  CLSID clsid{};
  ComPtr<IUnknown> object;
};

struct CoreState {
  ClassProvider provider;
  std::map<GUID, Maker> objects;
  std::map<GUID, ServiceEntry> services;
  std::vector<Component> components;
  std::vector<ComponentSink> componentSinks;
  std::vector<ModuleInstance> instances;                 // in creation order
  std::vector<ComPtr<IUnknown>> standInComponents;      // stand-in components made by StartComponents
  std::vector<ComPtr<IPlatformComponent>> connected;     // in connection order
  std::map<GUID, PointState> points;
  std::u16string markupParam;
};

CoreState& State();

// The instance of a module class, made (and connected when it is a component) on first need.
HRESULT EnsureModuleInstance(REFCLSID clsid, ComPtr<IUnknown>* out);
// Makes a maker's object for a role that keeps one instance: module classes are shared by CLSID,
// stand-in objects are connected when they answer IPlatformComponent.
HRESULT MakeKeptInstance(const Maker& maker, ComPtr<IUnknown>* out);

// The point's list for a GetExtensionList call.
HRESULT BuildExtensionList(REFIID point, IUnknown* filter, IKwExtensionList** list);
HRESULT CreateExtPointObject(REFIID point, void** out);

// Default filter predicate: both records present and equal field by field.
bool RecordsEqual(IKwDataRead* a, IKwDataRead* b);

}  // namespace kw::core_detail
