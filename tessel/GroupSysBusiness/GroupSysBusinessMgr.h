// CKwGroupSysBusinessMgr: turns group operation pushes (command 0x2D, type 11) into a bar with
// links in the group's chat window, keeps the content of each group's last bar to show it again
// whenever the window opens (chat-frame event 15), and forgets it once the user closes that bar
// (event 18). It also answers the tray (message-box icon) and the message list (a system message
// it takes over and hands to the message-box service).
#pragma once

#include <map>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "GroupSysBusiness/IKwGroupSysBusinessMgr.h"
#include "kw/com/ComPtr.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_KwGroupSysBusinessMgr = "{C5C9288A-BBD3-4479-8FEC-329891A718CB}"_guid;

struct ICmdCodec;

class CKwGroupSysBusinessMgr
    : public CModuleObject<IKwGroupSysBusinessMgr, IPlatformComponentEx, IProvideClassInfo> {
 public:
  ~CKwGroupSysBusinessMgr() override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // Handlers.
  HRESULT OnSysDataCome(WORD command, IKwData* routeData, IKwBuffer* packet);
  HRESULT OnChatFrameEvent(DWORD frameId, DWORD eventType, IKwData* data);
  HRESULT IsShowMsgBoxIconByGroup(DWORD value, BOOL* show);
  HRESULT IsDisposeMsgByApp(BSTR category, BSTR subType, BSTR key, DWORD count, BOOL* dispose);

  HRESULT CreateGroupOperationMsgCodec(ICmdCodec** out);
  void WriteGroupBar(DWORD groupUin, IKwData* content);
  HRESULT GetGroupBar(DWORD groupUin, IKwData** content);
  void DropGroupBar(DWORD groupUin, long barId);

 private:
  CSinkHolder<CKwSYSReceiverExt<CKwGroupSysBusinessMgr>> m_sysReceiver{this};
  std::map<DWORD, kw::ComPtr<IKwData>> m_mapBars;  // group uin -> YellowBarContent
  CSinkHolder<CChatFrameExt<CKwGroupSysBusinessMgr>> m_chatFrameExt{this};
  CSinkHolder<CKwTrayMgrExt<CKwGroupSysBusinessMgr>> m_trayExt{this};
  CSinkHolder<CMsgListItemExt<CKwGroupSysBusinessMgr>> m_msgListExt{this};
  bool m_bChatFrameExtRegistered = false;  // registered once however often Connect runs
};
