// Replies of the host's group requests. The result comes first: 0xFFFFFFFE (-2) success,
// 0xFFFFFFFB (-5) time-out, 0xFFFFFFFC (-4) refused with the server's text in "strFailPrompt".
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwGroupSink : IUnknown {
  KW_INTERFACE(IUnknown, "{55A66D8C-604F-49C1-AC23-A16872BE93F7}");
  virtual HRESULT OnCallback(DWORD result, DWORD groupUin, IKwData* data) = 0;  // slot 3
};

// A reply about one member of a group.
struct IKwGroupUserSink : IUnknown {
  KW_INTERFACE(IUnknown, "{8E3F0AAF-AD39-4FCB-B447-E14A3DFCA68D}");
  virtual HRESULT OnCallback(DWORD result, DWORD groupUin, DWORD uin, IKwData* data) = 0;  // slot 3
};
