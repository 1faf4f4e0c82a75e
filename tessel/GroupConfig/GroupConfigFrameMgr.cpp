#include "GroupConfig/GroupConfigFrameMgr.h"

#include "Frame/ObjectMap.h"
#include "Frame/PerfScope.h"
#include "GroupConfig/GroupConfigFrame.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupConfigFrameMgr, CGroupConfigFrameMgr);

HRESULT CGroupConfigFrameMgr::MakeDefaultWindow(IGroupConfigFrame** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto wnd = kw::MakeObject<CGroupConfigFrame>();
  if (!wnd) return E_OUTOFMEMORY;
  return wnd->QueryInterface(IGroupConfigFrame::iid, reinterpret_cast<void**>(out));
}

HRESULT CGroupConfigFrameMgr::ShowGroupConfigFrame(IKwData* request) {
  if (!request) return E_FAIL;
  CPerfRecordScope scope(u"" __FILE__, __LINE__, 1, u"CGroupConfigFrameMgr::ShowGroupConfigFrame",
                         u"*.CGroupConfigFrameMgr::ShowGroupConfigFrame");
  DWORD groupUin = 0;
  request->GetDWord(GroupConfigFrameRequest::dwGroupSvrID, &groupUin);
  // A window whose Create failed shows nothing and would keep every later request for its group
  // from opening one: it is dropped, as the other window managers drop theirs.
  auto showPage = [request](IGroupConfigFrame* wnd) { wnd->ShowPage(request); };
  ShowOrMake(groupUin, [&](IGroupConfigFrame* wnd) { return wnd->Create(request, this); }, showPage, showPage);
  return S_OK;
}

HRESULT CGroupConfigFrameMgr::ForwardGroupEvent(IGroupConfigFrame* wnd, DWORD eventId, DWORD groupUin,
                                                IKwData* data) {
  return wnd->OnGroupEvent(eventId, groupUin, data);
}
