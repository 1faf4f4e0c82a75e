// The group space message service: queues space messages for the group chat windows and shows
// them in arrival order once their pictures are in. A platform service (GetPlatformService with its
// IID); the message reader asks it for the next showing.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IGroupSpaceMsgMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{8314EFDD-172F-4BE8-AA5F-8856EACC1EA0}");
  // Shows every queued message that can be shown, up to the first one still waiting. S_OK.
  virtual HRESULT CheckMsgQueue2Show() = 0;  // slot 3
  // Queues one message XML for a group without a push: S_OK queued, S_FALSE refused XML, E_FAIL for
  // a null XML or a group number that is no valid account.
  virtual HRESULT ShowMsg(IKwBuffer* xml, DWORD groupUin) = 0;  // slot 4
  // Whether each accepted push's XML is written to "GlobalSysTemp:\GroupSpaceMsg.xml". S_OK.
  virtual HRESULT SetDumpXml(BOOL dump) = 0;  // slot 5
};
