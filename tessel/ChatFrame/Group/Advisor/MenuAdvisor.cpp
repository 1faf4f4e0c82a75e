/*
 * Holds the steps the menu advisors share: making items, hanging a submenu under an item, counting
 * clicks and showing a finished menu. Both paths that open a menu create it first, let the advisor
 * fill it, and use it only if BuildMenu succeeded.
 */
#include "ChatFrame/Group/Advisor/MenuAdvisor.h"

#include "Include/IGroupToolbarReport.h"
#include "Frame/BundleString.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "kw/basalt/Group.h"
#include "kw/com/Bstr.h"
#include "kw/rbutil/ChatSessionCalls.h"

kw::ComPtr<IVuMenuItem> CreateMenuItem(IVuMenu* menu, const MenuItemRow& row) {
  kw::ComPtr<IVuMenuItem> item;
  if (!menu || FAILED(menu->CreateItem(item.put())) || !item) return nullptr;
  // Fields left null are skipped, so a caller can set them itself afterwards, such as a text that
  // is not in the bundle.
  if (row.name) item->SetName(CKwBSTR(row.name));
  if (row.textKey) item->SetText(CKwBSTR(LoadBundleString(row.textKey)));
  if (row.icon) item->SetIcon(CKwBSTR(row.icon));
  if (row.reportIdKey) item->SetReportId(CKwBSTR(KwLoadReportId(row.reportIdKey)));
  if (row.check >= 0) item->SetCheck(row.check);
  return item;
}

HRESULT AppendSubMenu(IVuMenu* menu, const MenuItemRow& row, CMenuAdvisor& advisor) {
  kw::ComPtr<IVuMenu> sub;
  if (!CreatePlatformObject(IVuMenu::iid, IVuMenu::iid, sub.put()) || !sub) return E_FAIL;
  sub->Create(nullptr, 0);
  // The submenu is filled before its parent item exists, so a failure leaves the parent menu
  // untouched.
  const HRESULT hr = advisor.BuildMenu(sub.get());
  if (FAILED(hr)) return hr;
  kw::ComPtr<IVuMenuItem> item = CreateMenuItem(menu, row);
  if (!item) return E_FAIL;
  item->SetSubMenu(sub.get());
  return menu->AppendItem(item.get());
}

HRESULT AppendMenuSeparator(IVuMenu* menu) {
  kw::ComPtr<IVuMenuItem> item;
  if (!menu || FAILED(menu->CreateItem(item.put())) || !item) return E_FAIL;
  item->SetSeparator(TRUE);
  return menu->AppendItem(item.get());
}

void ReportGroupSettingMenuClick(DWORD groupUin, BYTE clickType) {
  kw::ComPtr<IGroupToolbarReport> report;
  if (!GetGroupToolbarReport(report.put()) || !report) return;
  // The report is kept under the group code, so the number is converted first.
  report->AddGroupButtonCount(Util::Group::GetCodeByUin(groupUin), clickType);
}

HRESULT ShowAdvisorMenu(CMenuAdvisor& advisor, IVuElement* anchor, LONG x, LONG y) {
  kw::ComPtr<IVuMenu> menu;
  if (!CreatePlatformObject(IVuMenu::iid, IVuMenu::iid, menu.put()) || !menu) return E_FAIL;
  menu->Create(nullptr, 0);
  const HRESULT hr = advisor.BuildMenu(menu.get());
  if (FAILED(hr)) return hr;
  return menu->TrackPopup(anchor, x, y);
}
