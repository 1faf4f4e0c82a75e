/*
 * Forwards card operations to the floating-card service and supplies the content of the campus
 * member card. ShowCard keeps the caller's record in m_cardData and hands the service m_provider,
 * whose callback GetTipContentControl makes the card window on first use and points it at the
 * stored member. Connect has to run before a card is shown, because it sets the handlers of the
 * provider and lock adapters. A lock event hides the card along the same forwarding path that
 * callers use.
 */
#include "CampusGroup/CampusGroupUserTipMgr.h"

#include "Frame/DataReport.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "kw/rbutil/FloatingCardMgr.h"
#include "kw/services/MxLockExtension.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupUserTipMgr, CKwCampusGroupUserTipMgr);

using kw::ComPtr;

namespace {
constexpr LPCWSTR kPerfSource = u"App/Tessel/CampusGroup/CampusGroupUserTipMgr";
}  // namespace

CKwCampusGroupUserTipMgr::~CKwCampusGroupUserTipMgr() = default;

// The host's answer is not passed on: the card operations always succeed for the caller.
template <class Call>
HRESULT CKwCampusGroupUserTipMgr::Forward(Call&& call) {
  // The service is looked up on each call and no reference is kept; when there is none, the
  // operation does nothing.
  ComPtr<IFloatingCardMgr> host = GetService<IFloatingCardMgr>();
  if (host) call(host.get());
  return S_OK;
}

HRESULT CKwCampusGroupUserTipMgr::UpdateCardRect(RECT rect) {
  return Forward([&](IFloatingCardMgr* host) { host->UpdateCardRect(rect); });
}
HRESULT CKwCampusGroupUserTipMgr::HideCard(BOOL hide) {
  return Forward([&](IFloatingCardMgr* host) { host->HideCard(hide); });
}
HRESULT CKwCampusGroupUserTipMgr::CardOperation5(DWORD first, DWORD second) {
  return Forward([&](IFloatingCardMgr* host) { host->CardOperation5(first, second); });
}
HRESULT CKwCampusGroupUserTipMgr::CardOperation6(DWORD first, DWORD second) {
  return Forward([&](IFloatingCardMgr* host) { host->CardOperation6(first, second); });
}
HRESULT CKwCampusGroupUserTipMgr::CardOperation7(DWORD first, DWORD second) {
  return Forward([&](IFloatingCardMgr* host) { host->CardOperation7(first, second); });
}
HRESULT CKwCampusGroupUserTipMgr::CardOperation8() {
  return Forward([&](IFloatingCardMgr* host) { host->CardOperation8(); });
}

// The record must carry a nonzero dwGroupID, otherwise E_FAIL leaves the previously stored card
// data in place. A missing host still counts as success, with the record already stored.
HRESULT CKwCampusGroupUserTipMgr::ShowCard(DWORD dwUin, DWORD dwParam, DWORD, RECT rcFirst, RECT rcSecond,
                                           IKwData* pData) {
  if (!pData) return E_FAIL;
  DWORD group = 0;
  pData->GetDWord(u"dwGroupID", &group);
  if (group == 0) return E_FAIL;
  // The uin is written into the caller's own record, which is then held by reference and not
  // copied, so the caller sees the added field.
  pData->SetDWord(u"dwUin", dwUin);
  // Stored before the host is asked to show the card, because GetTipContentControl reads the
  // member from here when the host calls back.
  m_cardData = pData;

  ComPtr<IFloatingCardMgr> host = GetService<IFloatingCardMgr>();
  if (!host) return S_OK;
  ComPtr<IFloatingCardMgrEx> hostEx;
  if (FAILED(host->QueryInterface(IFloatingCardMgrEx::iid, hostEx.put_void())) || !hostEx) return S_OK;
  hostEx->ShowCard(dwParam, rcFirst, rcSecond, m_provider.GetInterface());
  return S_OK;
}

HRESULT CKwCampusGroupUserTipMgr::Connect() {
  m_lock->SetOnEvent(&CKwCampusGroupUserTipMgr::OnLockEvent);
  m_provider->SetGetTipContentControl(&CKwCampusGroupUserTipMgr::GetTipContentControl);
  m_provider->SetGetTipPosParam(&CKwCampusGroupUserTipMgr::GetTipPosParam);
  // A second Connect keeps the one registration.
  if (!m_lockRegistered)
    m_lockRegistered =
        RegisterPlatformSink(IMxLockExtension::iid, CampusUserTipLockKey, nullptr, m_lock.GetInterface()) != FALSE;
  return S_OK;
}

HRESULT CKwCampusGroupUserTipMgr::Disconnect() {
  UnregisterPlatformSink(IMxLockExtension::iid, m_lock.GetInterface());
  m_lockRegistered = false;
  return S_OK;
}

HRESULT CKwCampusGroupUserTipMgr::GetTipContentControl(IUnknown* parent, IVuElement** content) {
  if (!content) return E_POINTER;
  *content = nullptr;
  // One window serves all members. It is kept only once it has been made, so a failed attempt is
  // repeated at the next request.
  if (!m_cardWin) {
    ComPtr<ICampusGroupUserTipWin> made;
    if (!CreatePlatformObject(ICampusGroupUserTipWin::iid, ICampusGroupUserTipWin::iid, made.put()) || !made)
      return E_FAIL;
    ComPtr<IVuElement> parentElement;
    if (parent) parent->QueryInterface(IVuElement::iid, parentElement.put_void());
    // The card does not read its creation record, so none is passed through the flags word.
    made->Create(parentElement.get(), 0);
    m_cardWin = made;
  }
  if (m_cardData) {
    DWORD group = 0, uin = 0;
    m_cardData->GetDWord(u"dwGroupID", &group);
    m_cardData->GetDWord(u"dwUin", &uin);
    m_cardWin->ShowMember(group, uin);
  }
  // The caller gets a reference of its own through Detach, while m_cardWin keeps the window for
  // the next card.
  ComPtr<IVuElement> handed(m_cardWin.get());
  *content = handed.Detach();
  OnReportLiteral(kPerfSource, __LINE__, u"CKwCampusGroupUserTipMgr::GetTipContentControl",
                  u"A0B33989-0A4C-4EE9-A6FC-9777DB99D973");
  OnReportLiteral(kPerfSource, __LINE__, u"CKwCampusGroupUserTipMgr::GetTipContentControl",
                  u"04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D");
  return S_OK;
}

HRESULT CKwCampusGroupUserTipMgr::GetTipPosParam(DWORD* param) {
  if (!param) return 1;
  *param = 2;
  return S_OK;
}

// Event 0 hides the card. Event 1 is accepted without bringing the card back, and other ids are
// answered with E_FAIL.
HRESULT CKwCampusGroupUserTipMgr::OnLockEvent(DWORD eventId, DWORD) {
  if (eventId == 0) {
    HideCard(1);
    return S_OK;
  }
  if (eventId == 1) return S_OK;
  return E_FAIL;
}
