/*
 * Plugs the attend-content window into the per-group window keeping of the base class: Show hands
 * the base the steps that create or show a window, MakeDefaultWindow makes the object, and
 * ForwardGroupEvent passes events on.
 */
#include "GroupAttendContent/GroupAttendContentFrameMgr.h"

#include "Frame/ObjectMap.h"
#include "GroupAttendContent/GroupAttendContentFrame.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupAttendContentFrameMgr, CGroupAttendContentFrameMgr);

HRESULT CGroupAttendContentFrameMgr::MakeDefaultWindow(IGroupAttendContentFrame** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto wnd = kw::MakeObject<CGroupAttendContentFrame>();
  if (!wnd) return E_OUTOFMEMORY;
  // QueryInterface adds the caller's reference; the local one is released on return.
  return wnd->QueryInterface(IGroupAttendContentFrame::iid, reinterpret_cast<void**>(out));
}

HRESULT CGroupAttendContentFrameMgr::Show(DWORD groupUin) {
  auto show = [](IGroupAttendContentFrame* wnd) { wnd->Show(); };
  ShowOrMake(groupUin, [&](IGroupAttendContentFrame* wnd) { return wnd->Create(groupUin, this); }, show, show);
  return S_OK;
}

HRESULT CGroupAttendContentFrameMgr::ForwardGroupEvent(IGroupAttendContentFrame* wnd, DWORD eventId, DWORD groupUin,
                                                       IKwData*) {
  return wnd->OnGroupEvent(eventId, groupUin);
}
