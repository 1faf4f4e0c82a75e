// The head grid of the custom group head chooser: an element holding square head buttons left to
// right in rows, which reports the clicked head to its sink.
#pragma once

#include "Include/ICustomGroupHeadWndLogic.h"
#include "kw/plinth/KwData.h"
#include "kw/vu/VuElement.h"

inline constexpr CLSID CLSID_CustomGroupHeadContainer = "{0C215995-23EA-44A7-9BE9-F48337F45CE6}"_guid;

struct ICustomGroupHeadContainer : IVuElement {
  KW_INTERFACE(IVuElement, "{40BBF1E9-D6D0-4989-B0B7-8DA97F9166D4}");
  // maxCount 0xFFFFFFFF: no limit. The sink is not held.
  virtual HRESULT SetSink(ICustomGroupHeadWndLogic* sink, DWORD maxCount) = 0;
  // E_FAIL when the grid is full.
  virtual HRESULT AddHead(IKwData* head) = 0;
  virtual HRESULT AddHeads(IKwArray* heads) = 0;
  // Height = (row + 1) x cell height; the width stays.
  virtual HRESULT UpdateHeight() = 0;
  virtual HRESULT GetCount(DWORD* out) = 0;
  // Removes every head button; the next head goes to the top-left cell.
  virtual HRESULT Clear() = 0;
};
