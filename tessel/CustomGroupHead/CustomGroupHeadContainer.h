// CCustomGroupHeadContainer: the head grid, an element class over the framework's standard element.
// Head buttons sit in cells of 51 x 51, six pixels apart and six from the left edge, rows without a
// gap; a click on one hands its record to the sink.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/ICustomGroupHeadContainer.h"
#include "kw/vu/VuDesiredSize.h"
#include "kw/vu/VuKinds.h"

inline constexpr DWORD kHeadButtonClickEvent = 703;

// Where the next head of a grid of width `width` goes; column and row move on as AddHead moves them.
struct HeadCell {
  long x = 0, y = 0;
};
HeadCell NextHeadCell(long width, int cellWidth, int cellHeight, int& column, int& row);

class CCustomGroupHeadContainer
    : public CVuDelegatingBase<IVuElement, ICustomGroupHeadContainer, IVuElementSecond, IVuElementThird,
                               IVuEventSource, IVuDesiredSize, IVuEventListener, IProvideClassInfo> {
 public:
  CCustomGroupHeadContainer();
  ~CCustomGroupHeadContainer() override;

  // IVuElementBase
  HRESULT Create(IVuElement* parent, DWORD flags) override;

  // ICustomGroupHeadContainer
  HRESULT SetSink(ICustomGroupHeadWndLogic* sink, DWORD maxCount) override;
  HRESULT AddHead(IKwData* head) override;
  HRESULT AddHeads(IKwArray* heads) override;
  HRESULT UpdateHeight() override;
  HRESULT GetCount(DWORD* out) override;
  HRESULT Clear() override;

  // IVuDesiredSize
  HRESULT GetDesiredSize(DWORD cx, DWORD cy, SIZE* out) override;

  // IVuEventListener
  HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) override;

 private:
  HRESULT OnButtonEvent(DWORD eventId, IUnknown* element, IKwData* param) { return OnVuEvent(eventId, element, param); }

  ICustomGroupHeadWndLogic* m_pSink = nullptr;
  int m_nCellWidth = 51;
  int m_nCellHeight = 51;
  int m_nColumn = 0;
  int m_nRow = 0;
  DWORD m_dwCount = 0;
  DWORD m_dwMaxCount = 0xFFFFFFFF;
  // The buttons' clicks come through an adapter: a button holding the grid itself would keep the
  // grid and its tree alive for ever.
  CVuEventListenerHelper<CCustomGroupHeadContainer> m_buttonEvents{this};
};
