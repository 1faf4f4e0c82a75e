// Discussion groups: the platform's discussion-event point and the reply sink of discussion requests.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwDiscussEvent : IUnknown {
  KW_INTERFACE(IUnknown, "{123D0179-9381-4A01-A8B2-901D3A2EFEE2}");
  // Event 104 with a discussion id: that discussion is gone.
  virtual HRESULT OnDiscussEvent(DWORD eventId, DWORD param1, DWORD discussId, DWORD param2, DWORD param3) = 0;  // slot 3
  virtual HRESULT OnDiscussSysMsgNotifyEvent(DWORD eventId, DWORD param1, DWORD discussId, DWORD param2,
                                             DWORD param3) = 0;                                               // slot 4
  virtual HRESULT OnDiscussMsg(DWORD discussId, IKwArray* msgArray, DWORD param1, DWORD param2) = 0;          // slot 5
};

struct IKwDiscussSink : IUnknown {
  KW_INTERFACE(IUnknown, "{276E2A91-8981-42A8-96BD-7FE2E15BBE9C}");
  virtual HRESULT OnCallback(LONG result, DWORD discussId, IKwData* data) = 0;  // slot 3
};
