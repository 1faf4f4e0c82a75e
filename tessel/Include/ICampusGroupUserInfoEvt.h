// The campus member info manager's event point.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

// Tells listeners that one kind of a member's campus data has changed, naming the group and member
// so a listener can pick out its own.
struct ICampusGroupUserInfoEvt : IDispatch {
  KW_INTERFACE(IDispatch, "{324C027E-3C5C-49FD-9B43-5251520A49DA}");
  // IDispatch fills slots 0 to 6, so declaration order sets these numbers; inserting or reordering
  // methods breaks already built callers.
  virtual HRESULT OnCampusGroupUserInfoUpdate(DWORD groupId, DWORD uin, IKwData* data) = 0;        // slot 7
  virtual HRESULT OnCampusGroupUserAlbumUpdate(DWORD groupId, DWORD uin, IKwData* data) = 0;       // slot 8
  virtual HRESULT OnCampusGroupUserHeadUpdate(DWORD groupId, DWORD uin, IKwData* data) = 0;        // slot 9
  virtual HRESULT OnCampusGroupUserCardInfoIEUpdate(DWORD groupId, DWORD uin, IKwData* data) = 0;  // slot 10
};
