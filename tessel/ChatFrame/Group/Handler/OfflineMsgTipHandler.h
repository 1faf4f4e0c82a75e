// COfflineMsgTipHandler: shows one bar in a group chat window when messages arrive that were sent
// before the user logged in, with an item that opens the group's chat log. The chat-message logic
// makes one per window, attaches its message-area control and hands it every received message.
#pragma once

#include "Frame/Module.h"
#include "kw/plinth/KwData.h"

inline constexpr CLSID CLSID_OfflineMsgTipHandler = "{B101EBD1-7ACE-4B81-95E3-0B1AE2B6B04A}"_guid;

struct IOfflineMsgTipHandler : IDispatch {
  KW_INTERFACE(IDispatch, "{742C6F7B-7A60-44C3-BCE9-D963913E9123}");
  // 7 the window's message-area control (IAppChatMsgCtrl), held with a reference.
  virtual HRESULT Attach(IUnknown* control) = 0;
  // 8 lets the control go.
  virtual HRESULT Detach() = 0;
  // 9 a received message record ({iMsgData: {dwMsgTime}, ...}).
  virtual HRESULT OnRecvMessage(IKwData* message) = 0;
};

class COfflineMsgTipHandler : public CModuleObject<IOfflineMsgTipHandler, IProvideClassInfo> {
 public:
  COfflineMsgTipHandler() = default;
  ~COfflineMsgTipHandler() override;

  // IOfflineMsgTipHandler
  HRESULT Attach(IUnknown* control) override;
  HRESULT Detach() override;
  HRESULT OnRecvMessage(IKwData* message) override;

 private:
  // Sends the bar to the first ancestor of the control that is a chat window's view.
  void ShowBar(IKwData* bar);

  IUnknown* m_pControl = nullptr;  // one reference, null when detached
  BOOL m_bShown = FALSE;           // a bar was shown for the current run of older messages
};
