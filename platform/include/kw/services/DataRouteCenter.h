// The data-route center: route data (an incoming message on the "group" route, a link click on the
// "strLinkRouteName" route, ...) goes through the filter chain of its route, each filter handing it
// on to the next with PassOnRouteData, and after the last filter to the route's end.
//
// The chain of a route, fixed when the data enters: the IKwDataRouteFilter sinks the manifest's
// components handed out (kw::AddComponent, in manifest order), then the sinks registered on the
// IKwDataRouteFilter point (RegisterPlatformSink) in registration order whose filter record's
// "route" is the route's name, or which have no record or no "route" in it. The record's "level"
// is kept as given and does not change the order.
//
// Journal lines: "route.data <route> <data> <state>" when data enters, "route.pass <route>" for
// every pass-on, "route.end <route> <data> <state>" when data leaves the last filter (records in
// their canonical text, as they are at that moment).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IDataRouteCenter : IUnknown {
  KW_INTERFACE(IUnknown, "{ABC5EE50-D991-4EE0-A96B-3512397EDBA1}");
  // Stand-in: data enters the route; the first filter of the chain gets it. What the filter (or,
  // with no filter, the route's end: S_OK) answers. E_INVALIDARG for a null route name.
  virtual HRESULT RouteData(LPCWSTR route, IKwData* routeData, IKwData* routeState) = 0;
  // Slot 5, called from inside a filter's OnRouteData: the filter after that one gets the data (as
  // passed here), or the route's end after the last one. Called when no filter is running, the data
  // goes to the route's end.
  virtual HRESULT PassOnRouteData(LPCWSTR route, IKwData* routeData, IKwData* routeState) = 0;  // slot 5
};

namespace kw {

// Maps the center in the core's manifest (done when the library loads and after each reset).
void RegisterDataRouteCenter();

}  // namespace kw
