#include "GroupConfig/GroupConfigFrameMgr.h"

#include "Frame/ObjectMap.h"
#include "Frame/PerfScope.h"
#include "GroupConfig/GroupConfigFrame.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupConfigFrameMgr, CGroupConfigFrameMgr);

namespace {

HRESULT MakeConfigFrame(IGroupConfigFrame** out) {
  auto wnd = kw::MakeObject<CGroupConfigFrame>();
  if (!wnd) return E_OUTOFMEMORY;
  return wnd->QueryInterface(IGroupConfigFrame::iid, reinterpret_cast<void**>(out));
}

}  // namespace

CGroupConfigFrameMgr::WindowMaker& CGroupConfigFrameMgr::MakeWindow() {
  static WindowMaker maker = &MakeConfigFrame;
  return maker;
}

HRESULT CGroupConfigFrameMgr::ShowGroupConfigFrame(IKwData* request) {
  if (!request) return E_FAIL;
  CPerfRecordScope scope(u"" __FILE__, __LINE__, 1, u"CGroupConfigFrameMgr::ShowGroupConfigFrame",
                         u"*.CGroupConfigFrameMgr::ShowGroupConfigFrame");
  DWORD groupUin = 0;
  request->GetDWord(GroupConfigFrameRequest::dwGroupSvrID, &groupUin);
  if (kw::ComPtr<IGroupConfigFrame> open = m_windows.Find(groupUin)) {
    open->ShowPage(request);
    return S_OK;
  }
  kw::ComPtr<IGroupConfigFrame> wnd;
  if (FAILED(MakeWindow()(wnd.put())) || !wnd) return S_OK;
  // A window that could not be built shows nothing and would keep every later request for its
  // group from opening one: it is dropped, as the other window managers drop theirs.
  if (FAILED(wnd->Create(request, this))) return S_OK;
  m_windows.Store(groupUin, wnd);
  wnd->ShowPage(request);
  return S_OK;
}

HRESULT CGroupConfigFrameMgr::ForwardGroupEvent(IGroupConfigFrame* wnd, DWORD eventId, DWORD groupUin,
                                                IKwData* data) {
  return wnd->OnGroupEvent(eventId, groupUin, data);
}
