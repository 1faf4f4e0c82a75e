// CGroupAttendContentFrameMgr: keeps the one attend-content window of every group that has one
// open, and passes the group's events to it.
#pragma once

#include <map>

#include "Frame/Module.h"
#include "Include/IGroupAttendContentFrameMgr.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/com/ComPtr.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_GroupAttendContentFrameMgr = "{AEDF8C91-8078-4E69-96B2-A4ACF22D4F21}"_guid;

class CGroupAttendContentFrameMgr
    : public CModuleObject<IGroupAttendContentFrameMgr, IPlatformComponentEx, IKwGroupEvent, IProvideClassInfo> {
 public:
  // IGroupAttendContentFrameMgr
  HRESULT Show(DWORD groupUin) override;
  HRESULT OnWndClosed(DWORD groupUin) override;
  // IPlatformComponentEx
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }
  HRESULT GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) override;
  // IKwGroupEvent
  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data) override;
  HRESULT OnGroupSysMsgNotifyEvent(DWORD, DWORD, IKwData*) override { return S_OK; }
  HRESULT OnGroupMsg(DWORD, IKwArray*) override { return S_OK; }
  HRESULT OnGroupMsgSent(DWORD) override { return S_OK; }

 private:
  std::map<DWORD, kw::ComPtr<IGroupAttendContentFrame>> m_mapFrames;
};
