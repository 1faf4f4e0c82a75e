// CGroupTipsMgr: the provider of the group card. It forwards the generic card operations to the
// host's floating-card service, asks it to show a group's card, hands it the card's content (the
// tips window, built once and bound to the group being shown) and takes the card down when the
// client locks.
#pragma once

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "GroupTips/GroupTipsWndLogic.h"
#include "Include/IGroupTipsMgr.h"
#include "kw/core/PlatformComponent.h"

class CGroupTipsMgr : public CModuleObject<IPlatformComponent, IGroupTipsMgr, IProvideClassInfo> {
 public:
  CGroupTipsMgr();
  ~CGroupTipsMgr() override;

  // IPlatformComponent
  HRESULT Connect() override;
  HRESULT Disconnect() override;

  // IFloatingCardMgr, forwarded to the host's service.
  HRESULT UpdateCardRect(RECT rect) override;
  HRESULT HideCard(BOOL hide) override;
  HRESULT CardOperation5(DWORD first, DWORD second) override;
  HRESULT CardOperation6(DWORD first, DWORD second) override;
  HRESULT CardOperation7(DWORD first, DWORD second) override;
  HRESULT CardOperation8() override;
  // IGroupTipsMgr
  HRESULT ShowCard(DWORD dwGroupUin, DWORD param, DWORD reserved, RECT first, RECT second, IUnknown* pCard) override;

  // Handlers.
  HRESULT GetTipContentControl(IUnknown* parent, IVuElement** ppContent);
  HRESULT GetTipPosParam(DWORD* pParam);
  HRESULT OnLockEvent(DWORD eventId, DWORD arg);

 private:
  DWORD m_dwGroupUin = 0;
  kw::ComPtr<IUnknown> m_card;  // held, never called
  kw::ComPtr<IGroupTipsWndLogic> m_wndLogic;
  CSinkHolder<MxLock::ExtPoint::CExtension<CGroupTipsMgr>> m_lockExt{this};
  CSinkHolder<CRbFloatingCardProvider<CGroupTipsMgr>> m_cardProvider{this};
};
