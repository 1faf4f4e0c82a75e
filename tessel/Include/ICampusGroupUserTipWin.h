// The campus member card: the content of the floating card shown for a member of a campus group.
// Made by its own id (CreatePlatformObject with the IID as class and interface), created once with
// IVuElement::Create, then told which member to show; one card serves one member at a time.
#pragma once

#include "kw/vu/VuElement.h"

struct ICampusGroupUserTipWin : IVuElement {
  KW_INTERFACE(IVuElement, "{B97008AE-10C9-4498-ADC0-C8AAD63A3946}");
  // Fills the card for the member; nothing changes for the pair shown already. E_FAIL when the
  // extension panel or its host cannot be made (the card is filled all the same).
  virtual HRESULT ShowMember(DWORD dwGroupID, DWORD dwUin) = 0;
};

inline constexpr CLSID CLSID_KwCampusGroupUserTipWin = "{9D7BBCD8-485A-4F3C-A109-0C2FA19AA60E}"_guid;
inline constexpr CLSID CLSID_KwCampusGroupUserTipMgr = "{BF9CDD83-C71A-465C-9C2A-937912F2FE91}"_guid;
// The message ids the card answers; their meaning is the framework's.
inline constexpr DWORD kCampusCardPanelHeightMsg = 0x44D;
inline constexpr DWORD kCampusCardQueryMsg = 0x323;
inline constexpr DWORD kCampusCardMouseEnterMsg = 0x66;
inline constexpr DWORD kCampusCardMouseLeaveMsg = 0x67;
