// The host's head change service: sends a group's new head to the server. Each accepted request
// (a result that is not negative) calls its sink's OnCallback once, later, with the server's result
// (-2 or -6 done, anything else failed) and the group number as the key. The stand-in's side
// (waiting requests, scripted results): kw/rbutil/HeadChanges.h.
#pragma once

#include "kw/com/Types.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/Callback.h"

struct IGroupHeadChangeService : IUnknown {
  KW_INTERFACE(IUnknown, "{B766B747-D89F-4F97-B5D3-4ABC78327EC6}");
  // The service's first two operations are not used by the module; the stand-in answers E_NOTIMPL.
  virtual HRESULT Reserved1() = 0;  // slot 3
  virtual HRESULT Reserved2() = 0;  // slot 4
  // An image file becomes the group's head.
  virtual HRESULT ChangeCustomHead(DWORD dwGroupUin, BSTR bstrImageFile, IKwCallbackKey* sink) = 0;  // slot 5
  // System head wGroupFace becomes the group's head.
  virtual HRESULT ChangeSysHead(DWORD dwGroupUin, WORD wGroupFace, IKwCallbackKey* sink) = 0;  // slot 6
};
