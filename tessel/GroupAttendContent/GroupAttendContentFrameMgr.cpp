#include "GroupAttendContent/GroupAttendContentFrameMgr.h"

#include "Frame/ObjectMap.h"
#include "GroupAttendContent/GroupAttendContentFrame.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupAttendContentFrameMgr, CGroupAttendContentFrameMgr);

HRESULT CGroupAttendContentFrameMgr::Show(DWORD groupUin) {
  const auto it = m_mapFrames.find(groupUin);
  if (it != m_mapFrames.end()) {
    const kw::ComPtr<IGroupAttendContentFrame> frame = it->second;  // held: the call may close it
    frame->Show();
    return S_OK;
  }
  kw::ComPtr<IGroupAttendContentFrame> frame(kw::MakeObject<CGroupAttendContentFrame>().get());
  if (!frame) return S_OK;
  // A window that could not be built is dropped; the next request tries again.
  if (FAILED(frame->Create(groupUin, this))) return S_OK;
  m_mapFrames[groupUin] = frame;
  frame->Show();
  return S_OK;
}

HRESULT CGroupAttendContentFrameMgr::OnWndClosed(DWORD groupUin) {
  m_mapFrames.erase(groupUin);
  return S_OK;
}

HRESULT CGroupAttendContentFrameMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!IsEqualGUID(riid, IKwGroupEvent::iid)) return E_NOINTERFACE;
  if (!ppSink) return E_POINTER;
  *ppSink = static_cast<IKwGroupEvent*>(this);
  (*ppSink)->AddRef();
  return S_OK;
}

HRESULT CGroupAttendContentFrameMgr::OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData*) {
  const auto it = m_mapFrames.find(groupUin);
  if (it == m_mapFrames.end()) return S_OK;
  const kw::ComPtr<IGroupAttendContentFrame> frame = it->second;
  frame->OnGroupEvent(eventId, groupUin);
  return S_OK;
}
