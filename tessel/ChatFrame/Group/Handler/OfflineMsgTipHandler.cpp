/*
 * Watches the time of received messages and puts up a bar when a run of older ones begins.
 * OnRecvMessage makes the decision, m_bShown carries it from one message to the next, and ShowBar
 * climbs from the attached control to the chat frame that displays the bar. Until Attach has
 * supplied a control, messages are ignored and do not change the state.
 */
#include "ChatFrame/Group/Handler/OfflineMsgTipHandler.h"

#include "ChatFrame/Group/BlueBar.h"
#include "Frame/BundleString.h"
#include "Frame/ObjectMap.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/LoginServerTime.h"
#include "kw/vu/VuElement.h"

TESSEL_OBJECT_ENTRY(CLSID_OfflineMsgTipHandler, COfflineMsgTipHandler);

COfflineMsgTipHandler::~COfflineMsgTipHandler() { Detach(); }

HRESULT COfflineMsgTipHandler::Attach(IUnknown* control) {
  if (control == m_pControl) return S_OK;
  if (control) control->AddRef();
  IUnknown* old = m_pControl;
  // The new control is referenced and stored before the old one is released, so code run by that
  // Release already sees the new state.
  m_pControl = control;
  if (old) old->Release();
  return S_OK;
}

HRESULT COfflineMsgTipHandler::Detach() {
  IUnknown* old = m_pControl;
  m_pControl = nullptr;
  if (old) old->Release();
  return S_OK;
}

HRESULT COfflineMsgTipHandler::OnRecvMessage(IKwData* message) {
  if (!message || !m_pControl) return S_OK;
  // The window that hears the bar may let the message logic, and with it this handler, go.
  kw::ComPtr<IUnknown> keep(Identity());
  kw::ComPtr<IKwData> msgData;
  if (FAILED(message->GetData(u"iMsgData", msgData.put())) || !msgData) return S_OK;
  DWORD msgTime = 0;
  msgData->GetDWord(u"dwMsgTime", &msgTime);
  const DWORD now = Util::Time::GetLoginServerTime();
  // With a login time of 1000, messages at 900 and 950 give one bar, one at 1000 ends the run, and
  // one at 990 then gives a new bar. A missing time, read as 0, also ends the run.
  if (msgTime == 0 || msgTime >= now) {
    m_bShown = FALSE;
    return S_OK;
  }
  // One bar per run of older messages.
  if (m_bShown) return S_OK;

  kw::ComPtr<IKwData> bar;
  if (SUCCEEDED(BlueBar::MakeBlueBarRecord(LoadBundleString(u"GROUP_BLUEBAR_OFFLINE_MSG"),
                                           {CKwStringW(LoadBundleString(u"GROUP_BLUEBAR_MORE_MSG"))}, bar.put())))
    ShowBar(bar.get());
  // Set even if the bar could not be made or no frame was found, so a failure is not retried
  // within the same run.
  m_bShown = TRUE;
  return S_OK;
}

void COfflineMsgTipHandler::ShowBar(IKwData* bar) {
  kw::ComPtr<IVuElement> control;
  if (FAILED(m_pControl->QueryInterface(IVuElement::iid, control.put_void())) || !control) return;
  // The control itself is not a candidate; the next parent is taken before the current one goes.
  kw::ComPtr<IVuElement> current;
  control->GetParent(current.put());
  while (current) {
    kw::ComPtr<IAppChatFrame> frame;
    if (SUCCEEDED(current->QueryInterface(IAppChatFrame::iid, frame.put_void())) && frame) {
      auto handler = current.query<IAppChatFrameEventHandler>();
      if (handler) handler->HandleEvent(BlueBar::kEventShowBar, bar);
      return;
    }
    kw::ComPtr<IVuElement> parent;
    if (FAILED(current->GetParent(parent.put()))) break;
    current = std::move(parent);
  }
}
