// The callback of a group feed update request; called at most once per request.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IGroupFeedsUpdateSink : IUnknown {
  KW_INTERFACE(IUnknown, "{DCE7C863-CC3E-4832-BFD9-CC98B17BA469}");
  virtual HRESULT OnUpdateReply(BOOL succeeded, DWORD groupUin, IKwArray* feeds, IKwData* latestTextFeed) = 0;  // slot 3
};
