// Server pushes: the platform hands every system-data packet to the IKwSYSReceiver sinks it got from
// its components through GetSink. A receiver that does not want the packet answers a failure code;
// delivery to the others goes on.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwSYSReceiver : IUnknown {
  KW_INTERFACE(IUnknown, "{533897A7-574E-4EB1-8FD4-1F0DC034E2C5}");
  // command: the push's command number (0x2D for group web-to-client messages); routeData carries
  // "dwMsgFromUin" (the group uin); packet: the push's bytes.
  virtual HRESULT OnSysDataCome(WORD command, IKwData* routeData, IKwBuffer* packet) = 0;  // slot 3
};
