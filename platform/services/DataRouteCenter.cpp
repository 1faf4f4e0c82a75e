/*
 * Sends a route's data through a chain of filters, where a filter decides whether the next one
 * runs. RouteData builds the chain and calls its first filter; that filter calls PassOnRouteData
 * from inside OnRouteData to reach the next. The stack of running filters tells PassOnRouteData
 * which chain it is in and how far along. A chain whose last filter passes on, or an empty one,
 * finishes in End; a filter that does not pass on stops the walk there.
 */
#include "kw/services/DataRouteCenter.h"

#include <memory>
#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/DataRouteFilter.h"

namespace kw {
namespace {

// A chain deeper than this is a filter that keeps starting routes from inside itself.
constexpr size_t kMaxDepth = 256;

using Chain = std::vector<ComPtr<IKwDataRouteFilter>>;

// A registration with no filter record, or with no "route" key in it, serves every route. With the
// key, the text must match exactly, and a value that cannot be read as text matches nothing.
bool ServesRoute(IKwData* filter, std::u16string_view route) {
  if (!filter) return true;
  BOOL has = FALSE;
  if (FAILED(filter->HasKey(u"route", &has)) || !has) return true;
  std::u16string wanted;
  return Util::Data::GetKwDataStr(filter, u"route", wanted) && wanted == route;
}

// Component sinks come first and are not checked against the route; registrations follow, if their
// filter record accepts it.
Chain ChainOf(std::u16string_view route) {
  Chain chain;
  auto add = [&](const ComPtr<IUnknown>& sink) {
    ComPtr<IKwDataRouteFilter> filter;
    if (sink && SUCCEEDED(sink->QueryInterface(IKwDataRouteFilter::iid, filter.put_void())) && filter)
      chain.push_back(filter);
  };
  for (const auto& sink : GetComponentSinks(IKwDataRouteFilter::iid)) add(sink);
  for (const auto& r : GetRegistrations(IKwDataRouteFilter::iid))
    if (ServesRoute(r.filter.get(), route)) add(r.sink);
  return chain;
}

std::string Text(LPCWSTR route) { return Util::Convert::WSToUtf8(route); }
std::string Record(IKwData* data) { return data ? DumpKwData(data) : std::string("null"); }

class CDataRouteCenter : public HostObject<IDataRouteCenter> {
 public:
  HRESULT RouteData(LPCWSTR route, IKwData* routeData, IKwData* routeState) override {
    if (!route) return E_INVALIDARG;
    JournalAppend("route.data", Text(route) + " " + Record(routeData) + " " + Record(routeState));
    auto chain = std::make_shared<Chain>(ChainOf(route));
    return Step(chain, 0, route, routeData, routeState);
  }

  HRESULT PassOnRouteData(LPCWSTR route, IKwData* routeData, IKwData* routeState) override {
    if (!route) return E_INVALIDARG;
    JournalAppend("route.pass", Text(route));
    if (running_.empty()) return End(route, routeData, routeState);
    // A copy, not a reference: Step pushes onto running_, which may move its elements while the
    // chain is still in use.
    const Running current = running_.back();
    // With filters A and B, RouteData runs A at index 0, A's pass runs B at 1, and B's pass asks
    // for 2, which is past the end and goes to End.
    return Step(current.chain, current.index + 1, route, routeData, routeState);
  }

 private:
  struct Running {
    std::shared_ptr<Chain> chain;  // shared by every filter of one entry
    size_t index = 0;
  };

  HRESULT Step(const std::shared_ptr<Chain>& chain, size_t index, LPCWSTR route, IKwData* routeData,
               IKwData* routeState) {
    if (index >= chain->size()) return End(route, routeData, routeState);
    // Checked before the name is allocated, so this return has nothing to free.
    if (running_.size() >= kMaxDepth) return E_FAIL;
    // The route's name goes to the filters as a BSTR of their own.
    BSTR name = AllocBstr(route);
    const ComPtr<IKwDataRouteFilter> filter = (*chain)[index];
    // The entry must be on the stack for exactly as long as the filter runs. A nested RouteData
    // pushes its own entries above it and pops them, so this filter can still pass on afterwards.
    running_.push_back({chain, index});
    const HRESULT hr = filter->OnRouteData(name, routeData, routeState);
    running_.pop_back();
    SysFreeString(name);
    return hr;
  }

  static HRESULT End(LPCWSTR route, IKwData* routeData, IKwData* routeState) {
    JournalAppend("route.end", Text(route) + " " + Record(routeData) + " " + Record(routeState));
    return S_OK;
  }

  std::vector<Running> running_;
};

const bool registered = [] {
  RegisterDataRouteCenter();
  RegisterResetHook(RegisterDataRouteCenter);
  return true;
}();

}  // namespace

void RegisterDataRouteCenter() {
  MapService(IDataRouteCenter::iid, [](REFIID riid, void** ppv) {
    auto center = MakeObject<CDataRouteCenter>();
    if (!center) return E_OUTOFMEMORY;
    return center->QueryInterface(riid, ppv);
  });
}

}  // namespace kw
