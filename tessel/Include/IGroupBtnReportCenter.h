// Click reports of group buttons: a click type 0 to 20 becomes a fixed usage report id that every
// report extension receives at once. Reached as a platform service by its IID.
#pragma once

#include "kw/com/Unknown.h"

struct IGroupBtnReportCenter : IUnknown {
  KW_INTERFACE(IUnknown, "{9F0467A4-AFD9-438B-B02F-38E1F4C02FA7}");
  // S_OK in every case; a type outside 0 to 20 reports nothing.
  virtual HRESULT AddClickDataCount(int clickType) = 0;  // slot 3
};

inline constexpr GUID SID_GroupBtnReportCenter = IGroupBtnReportCenter::iid;
