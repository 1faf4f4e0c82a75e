// The group space text dictionary: short user texts by number, in the client's language. A
// platform service (GetPlatformService with its IID).
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"

struct IGroupSpaceI18NDictMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{11D3F9A1-1FF9-4E51-B59D-A5A0AB045C8A}");
  // Takes no arguments and answers E_NOTIMPL.
  virtual HRESULT Reserved() = 0;  // slot 3
  // The text of id as a new BSTR the caller frees. E_INVALIDARG for id 0 or a null out; E_FAIL
  // when no dictionary can be loaded or the id has no text.
  virtual HRESULT LookupString(DWORD id, BSTR* text) = 0;  // slot 4
};
