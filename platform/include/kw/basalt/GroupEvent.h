// The platform's group-event point: group events, group system notifications and group messages
// for display reach every extension registered here.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwGroupEvent : IUnknown {
  KW_INTERFACE(IUnknown, "{2DE693C5-930E-4BA5-B81A-7CB14496BFD2}");
  virtual HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data) = 0;  // slot 3
  // The module hands slots 4 and 6 on or ignores them and never reads their arguments.
  virtual HRESULT OnGroupSysMsgNotifyEvent(DWORD eventId, DWORD groupUin, IKwData* data) = 0;  // slot 4
  virtual HRESULT OnGroupMsg(DWORD groupUin, IKwArray* msgArray) = 0;  // slot 5: messages to display
  virtual HRESULT OnGroupMsgSent(DWORD param) = 0;                     // slot 6
};
