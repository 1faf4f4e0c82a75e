// The message list's question to the module: does it take a message of this category, sub type and
// key away from the list.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"

struct IMsgListItemExt : IUnknown {
  KW_INTERFACE(IUnknown, "{DA3AB775-8984-4D01-8D50-08A57956E771}");
  virtual HRESULT IsDisposeMsgByOther(BSTR category, BSTR subType, BSTR key, DWORD count, BOOL* dispose) = 0;  // slot 3
};
