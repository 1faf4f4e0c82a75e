// CMenuAdvisor: the base of the chat window's menu advisors, small objects that know one group and
// fill a popup menu the caller made with items whose choice (menu event 102) comes back to them.
#pragma once

#include "kw/com/ComPtr.h"
#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuKinds.h"

inline constexpr DWORD kMenuItemChosenEvent = 102;

class CMenuAdvisor {
 public:
  virtual ~CMenuAdvisor() = default;
  // Fills the given, already created popup menu.
  virtual HRESULT BuildMenu(IVuMenu* menu) = 0;

  HRESULT SetGroupUin(DWORD groupUin) {
    m_dwGroupUin = groupUin;
    return 0;
  }
  DWORD GetGroupUin() const { return m_dwGroupUin; }

 protected:
  DWORD m_dwGroupUin = 0;
};

// One item as an advisor's row gives it; null texts are not set.
struct MenuItemRow {
  LPCWSTR name = nullptr;
  LPCWSTR textKey = nullptr;     // string-bundle key of the text
  LPCWSTR icon = nullptr;        // path
  LPCWSTR reportIdKey = nullptr; // key given to KwLoadReportId
  int check = -1;                // -1: not set
};

// Makes the item of a row (not yet appended); null when CreateItem fails, so the caller skips it.
kw::ComPtr<IVuMenuItem> CreateMenuItem(IVuMenu* menu, const MenuItemRow& row);
// An item with a submenu the advisor fills, appended to the menu. A submenu whose advisor fails is
// left out, not shown empty: nothing is appended and the advisor's result is returned.
HRESULT AppendSubMenu(IVuMenu* menu, const MenuItemRow& row, CMenuAdvisor& advisor);
// A separator item appended to the menu.
HRESULT AppendMenuSeparator(IVuMenu* menu);

// Counts a click of a setting-menu item in the group's tool bar report (nothing without the service).
void ReportGroupSettingMenuClick(DWORD groupUin, BYTE clickType);

// Shows an advisor's menu: a new menu object, Create(0, 0), BuildMenu, then TrackPopup at (x, y)
// next to anchor; the menu is released after. Nothing is shown when the menu cannot be made.
HRESULT ShowAdvisorMenu(CMenuAdvisor& advisor, IVuElement* anchor, LONG x, LONG y);
