// CKwCampusGroupUserTipMgr: the campus groups' front to the host's floating-card service. It passes
// the card operations on, shows a card with itself as the content provider, hands out the one
// campus member card it keeps, and hides the card when the client locks.
#pragma once

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Include/ICampusGroupUserTipMgr.h"
#include "Include/ICampusGroupUserTipWin.h"
#include "kw/com/ComPtr.h"
#include "kw/core/PlatformComponent.h"

// The key the lock listener is registered under.
inline constexpr GUID CampusUserTipLockKey = "{1B13BD1F-2214-4EC2-92BB-F4227A9D25D4}"_guid;

class CKwCampusGroupUserTipMgr
    : public CModuleObject<ICampusGroupUserTipMgr, IPlatformComponent, IProvideClassInfo> {
 public:
  CKwCampusGroupUserTipMgr() = default;
  ~CKwCampusGroupUserTipMgr() override;

  // IFloatingCardMgr
  HRESULT UpdateCardRect(RECT rect) override;
  HRESULT HideCard(BOOL hide) override;
  HRESULT CardOperation5(DWORD first, DWORD second) override;
  HRESULT CardOperation6(DWORD first, DWORD second) override;
  HRESULT CardOperation7(DWORD first, DWORD second) override;
  HRESULT CardOperation8() override;
  // ICampusGroupUserTipMgr
  HRESULT ShowCard(DWORD dwUin, DWORD dwParam, DWORD dwReserved, RECT rcFirst, RECT rcSecond, IKwData* pData) override;

  // IPlatformComponent
  HRESULT Connect() override;
  HRESULT Disconnect() override;

  HRESULT GetTipContentControl(IUnknown* parent, IVuElement** content);
  HRESULT GetTipPosParam(DWORD* param);
  HRESULT OnLockEvent(DWORD eventId, DWORD arg);

 private:
  template <class Call>
  HRESULT Forward(Call&& call);

  // Declared so that they go in the order the manager lets go of them: the provider adapter, the
  // card data, the lock adapter, the card window.
  kw::ComPtr<ICampusGroupUserTipWin> m_cardWin;
  CSinkHolder<MxLock::ExtPoint::CExtension<CKwCampusGroupUserTipMgr>> m_lock{this};
  bool m_lockRegistered = false;
  kw::ComPtr<IKwData> m_cardData;
  CSinkHolder<CRbFloatingCardProvider<CKwCampusGroupUserTipMgr>> m_provider{this};
};
