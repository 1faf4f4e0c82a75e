// CGroupMsgConfigMenuAdvisor: the message-setting menu of a group: how the own account receives the
// group's messages (five receive types), whether its pictures are blocked, and the attend-content
// settings. Shown as a submenu of the group setting menu and from the quick bar's button.
#pragma once

#include "ChatFrame/Group/Advisor/MenuAdvisor.h"
#include "Frame/VuEventListenerHelper.h"

// The receive type an item number (415 to 419) stands for.
inline BYTE ReceiveTypeOfItem(long number) { return static_cast<BYTE>(number + 97); }

// The tip key written when the receive type becomes newType (empty: no tip).
LPCWSTR ReceiveTypeTipKey(DWORD newType, DWORD oldType);

class CGroupMsgConfigMenuAdvisor : public CMenuAdvisor {
 public:
  CGroupMsgConfigMenuAdvisor() = default;
  ~CGroupMsgConfigMenuAdvisor() override = default;

  HRESULT BuildMenu(IVuMenu* menu) override;

  DWORD GetReceiveType();
  void SetReceiveType(long number);

  HRESULT OnReceiveTypeItem(IKwData* param);
  HRESULT OnForbidPic(IKwData* param);
  HRESULT OnAttendContent(IKwData* param);

 private:
  CVuEventListenerHelper<CGroupMsgConfigMenuAdvisor> m_vuEvents{this};
};
