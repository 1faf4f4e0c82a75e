/*
 * Connects the host's floating card to the group tip window. Connect creates the window logic,
 * sets the callbacks and registers for lock events. ShowCard stores the group and hands the host a
 * content provider; the host gets the content through GetTipContentControl, which creates the
 * window on first use and binds the stored group. The remaining card calls are passed on to the
 * host and succeed even when there is none. Disconnect removes the callbacks and the registration,
 * after which content requests fail.
 */
#include "GroupTips/GroupTipsMgr.h"

#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/Result.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupTipsMgr, CGroupTipsMgr);

namespace {

using kw::ComPtr;

constexpr GUID kLockExtKey = "{B6319478-6351-4C12-A7B4-D7EE6E52CD0D}"_guid;
constexpr DWORD kClientLocks = 0;
constexpr DWORD kClientUnlocks = 1;

// The host's own service: the module's managers answer the same id, so it is never looked up
// through them.
ComPtr<IFloatingCardMgr> HostCardMgr() {
  ComPtr<IFloatingCardMgr> host;
  if (!GetPlatformService(IFloatingCardMgr::iid, host.put())) return nullptr;
  return host;
}

}  // namespace

CGroupTipsMgr::CGroupTipsMgr() = default;

// The lock sink and the card provider are handed to other objects, so both are detached before the
// members they lead to are released.
CGroupTipsMgr::~CGroupTipsMgr() {
  m_lockExt.Detach();
  m_cardProvider.Detach();
  m_wndLogic = nullptr;
  m_card = nullptr;
}

HRESULT CGroupTipsMgr::Connect() {
  m_wndLogic = nullptr;
  CreateGroupTipsWndLogic(m_wndLogic.put());
  // The callbacks are set before the registration below, so the first lock event already finds its
  // handler.
  m_lockExt->SetOnEvent(&CGroupTipsMgr::OnLockEvent);
  m_cardProvider->SetGetTipContentControl(&CGroupTipsMgr::GetTipContentControl);
  m_cardProvider->SetGetTipPosParam(&CGroupTipsMgr::GetTipPosParam);
  // One registration per owner: a second Connect replaces the first.
  UnregisterPlatformSink(IMxLockExtension::iid, m_lockExt.GetInterface());
  RegisterPlatformSink(IMxLockExtension::iid, kLockExtKey, nullptr, m_lockExt.GetInterface());
  return S_OK;
}

HRESULT CGroupTipsMgr::Disconnect() {
  m_cardProvider.ClearHandlers();
  m_wndLogic = nullptr;
  UnregisterPlatformSink(IMxLockExtension::iid, m_lockExt.GetInterface());
  return S_OK;
}

HRESULT CGroupTipsMgr::UpdateCardRect(RECT rect) {
  if (auto host = HostCardMgr()) host->UpdateCardRect(rect);
  return S_OK;
}
HRESULT CGroupTipsMgr::HideCard(BOOL hide) {
  if (auto host = HostCardMgr()) host->HideCard(hide);
  return S_OK;
}
HRESULT CGroupTipsMgr::CardOperation5(DWORD first, DWORD second) {
  if (auto host = HostCardMgr()) host->CardOperation5(first, second);
  return S_OK;
}
HRESULT CGroupTipsMgr::CardOperation6(DWORD first, DWORD second) {
  if (auto host = HostCardMgr()) host->CardOperation6(first, second);
  return S_OK;
}
HRESULT CGroupTipsMgr::CardOperation7(DWORD first, DWORD second) {
  if (auto host = HostCardMgr()) host->CardOperation7(first, second);
  return S_OK;
}
HRESULT CGroupTipsMgr::CardOperation8() {
  if (auto host = HostCardMgr()) host->CardOperation8();
  return S_OK;
}

HRESULT CGroupTipsMgr::ShowCard(DWORD dwGroupUin, DWORD param, DWORD, RECT first, RECT second, IUnknown* pCard) {
  // The group has to be stored before the host is called, because the provider callback takes no
  // group and reads it from here.
  m_dwGroupUin = dwGroupUin;
  if (m_card.get() != pCard) m_card = ComPtr<IUnknown>(pCard);
  auto host = HostCardMgr();
  if (!host) return S_OK;
  ComPtr<IFloatingCardMgrEx> hostEx;
  if (FAILED(host->QueryInterface(IFloatingCardMgrEx::iid, hostEx.put_void())) || !hostEx) return S_OK;
  hostEx->ShowCard(param, first, second, m_cardProvider.GetInterface());
  return S_OK;
}

// The window is created once and reused, but every call binds it again, so a card shown for
// another group gets that group's content. Fails if Connect has not run.
HRESULT CGroupTipsMgr::GetTipContentControl(IUnknown* parent, IVuElement** ppContent) {
  if (ppContent) *ppContent = nullptr;
  if (!m_wndLogic) return E_FAIL;
  BOOL created = FALSE;
  m_wndLogic->IsCreated(&created);
  if (!created) {
    ComPtr<IVuElement> parentElement;
    if (parent) parent->QueryInterface(IVuElement::iid, parentElement.put_void());
    RETURN_HR_IF_FAILED(E_FAIL, m_wndLogic->Create(parentElement.get(), 0));
  }
  ComPtr<IVuElement> root;
  m_wndLogic->GetRootElement(root.put());
  if (!root) return E_FAIL;
  m_wndLogic->BindAccountToTips(m_dwGroupUin);
  // The output pointer is checked only here, so a call without one still creates and binds the
  // window before it returns E_POINTER.
  if (!ppContent) return E_POINTER;
  *ppContent = root.Detach();
  return S_OK;
}

HRESULT CGroupTipsMgr::GetTipPosParam(DWORD* pParam) {
  if (!pParam) return S_FALSE;
  *pParam = 0;
  return S_OK;
}

// Locking hides the card. Unlocking is accepted but does not bring it back, and any other event
// gives E_FAIL.
HRESULT CGroupTipsMgr::OnLockEvent(DWORD eventId, DWORD) {
  if (eventId == kClientLocks) {
    HideCard(TRUE);
    return S_OK;
  }
  return eventId == kClientUnlocks ? S_OK : E_FAIL;
}
