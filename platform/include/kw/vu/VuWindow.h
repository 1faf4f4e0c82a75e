// The window interface of a top-level window element (a chat window's "ChatFrame"): whether it stays
// on top of other windows. Setting it is journaled as "vu.window topmost \"ChatFrame\" 1".
#pragma once

#include "kw/vu/VuElement.h"

struct IVuWindow : IUnknown {
  KW_INTERFACE(IUnknown, "{070D8469-C7A1-489A-ADCD-B234CE528731}");
  virtual HRESULT GetTopMost(BOOL* topMost) = 0;  // stand-in slot 3
  virtual HRESULT SetTopMost(BOOL topMost) = 0;   // stand-in slot 4
  // The widths of the window's frame: left, top, right, bottom (0 until set; the host sets them).
  virtual HRESULT GetFrameEdges(int* e0, int* e1, int* e2, int* e3) = 0;  // stand-in slot 5
  virtual HRESULT SetFrameEdges(int e0, int e1, int e2, int e3) = 0;      // stand-in slot 6
};
