// CGroupSpaceMsgMgr: turns the group space messages the server pushes (command 0x2D, type 14) into
// chat messages in the group's chat window. One reader per message, shown strictly in arrival order
// once its pictures are in; the home-page refresh event after every accepted push; clicks on the
// messages' links open the jump page through the data-route filter.
#pragma once

#include <deque>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Include/IGroupSpaceMsgMgr.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_GroupSpaceMsgMgr = "{2983DE13-18EF-42CF-B42B-F7C7CA896A1C}"_guid;

class CGroupSpaceMsgReader;

class CGroupSpaceMsgMgr : public CModuleObject<IGroupSpaceMsgMgr, IPlatformComponentEx, IProvideClassInfo> {
 public:
  CGroupSpaceMsgMgr();
  ~CGroupSpaceMsgMgr() override;

  // IGroupSpaceMsgMgr
  HRESULT CheckMsgQueue2Show() override;
  HRESULT ShowMsg(IKwBuffer* pXml, DWORD dwGroupUin) override;
  HRESULT SetDumpXml(BOOL bDump) override;

  // IPlatformComponentEx
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // Handlers.
  HRESULT OnSysDataCome(WORD wCmd, IKwData* pRouteData, IKwBuffer* pPacket);
  HRESULT OnRouteData(BSTR pszRouteName, IKwData* pData, IKwData* pState);

  // The jump URL of a link click, before it is opened (for tests).
  static CKwStringW BuildJumpUrl(const CKwStringW& target, DWORD groupUin);

 private:
  CSinkHolder<CKwDataRouteFilterExt<CGroupSpaceMsgMgr>> m_routeFilter{this};
  CSinkHolder<CKwSYSReceiverExt<CGroupSpaceMsgMgr>> m_sysReceiver{this};
  std::deque<CGroupSpaceMsgReader*> m_queue;  // owned, oldest first
  BOOL m_bDumpXml = FALSE;
};
