// The host's floating-card service (kw/rbutil/FloatingCardMgr.h, the service IFloatingCardMgr that
// also answers IFloatingCardMgrEx) and the client lock point, as hosts and tests drive them.
//
// The card window: one host element (a Panel named "FloatingCard"), made at the first show and kept
// until reset, so a provider's content is created once inside it. ShowCard keeps the provider and
// shows the card from the loop (a later ShowCard before that replaces the provider); showing asks
// the provider for its content (GetTipContentControl(card window, &content)) and position
// (GetTipPosParam), then sends the content window message 0x456 with value 1 (a display period
// starts). Hiding (HideCard with a non-zero word, LeaveFloatingCard, a new show) sends 0x456 with
// value 0 to the content shown and tells its provider OnTipHide.
//
// Journal (category "cards.host"): "ShowCard(PARAM, first (l,t,r,b), second (l,t,r,b))",
// "shown content NAME pos N" or "no content 0x........", "message 0x456 VALUE", "OnTipHide",
// "HideCard(N)", "UpdateCardRect(l,t,r,b)", "CardOperationN(A, B)".
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Types.h"
#include "kw/vu/VuElement.h"

namespace kw {

inline constexpr DWORD kFloatingCardShowMessage = 0x456;

// Maps the service (done at load and after every reset).
void RegisterFloatingCardHost();
// Off: GetPlatformService of the service answers nothing (until reset). withEx false: the service
// does not answer IFloatingCardMgrEx.
void SetFloatingCardHostAvailable(bool available, bool withEx = true);
// The card window (null before the first show) and the content shown now (null when none).
ComPtr<IVuElement> FloatingCardWindow();
ComPtr<IVuElement> FloatingCardContent();
// The mouse leaves the card: it hides as after HideCard(1). FALSE when no card was shown.
BOOL LeaveFloatingCard();
// Fires the client lock point: OnEvent(eventId, 0) on every IMxLockExtension registered on it, in
// registration order; their results.
std::vector<HRESULT> FireClientLock(DWORD eventId);

}  // namespace kw
