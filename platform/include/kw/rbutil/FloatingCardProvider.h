// The content provider of a floating card: the host's card window asks it for its content element
// and position, and tells it when the card is hidden.
#pragma once

#include "kw/com/Unknown.h"

struct IVuElement;

struct IRbFloatingCardProvider : IUnknown {
  KW_INTERFACE(IUnknown, "{B4A81D0A-B820-4633-9531-43DE0D0F6DBD}");
  virtual HRESULT GetTipContentControl(IUnknown* parent, IVuElement** content) = 0;  // slot 3
  virtual HRESULT GetTipPosParam(DWORD* param) = 0;                                 // slot 4
  virtual HRESULT OnTipHide() = 0;                                                  // slot 5
};
