/*
 * Builds the two view switches of a group chat window and applies the user's choice. Neither state
 * is stored here: BuildMenu asks the window for both, and the handlers act on the window itself.
 * The side bar goes through chat frame events with a data record, while staying on top goes
 * through the window's own interface.
 */
#include "ChatFrame/Group/Advisor/GroupViewSettingMenuAdvisor.h"

#include "Frame/KwDataFlags.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/vu/VuWindow.h"

namespace {

constexpr DWORD kChatTypeGroup = 1;
constexpr DWORD kEventToggleSidebar = 166;
constexpr DWORD kEventQuerySidebar = 168;

kw::ComPtr<IVuWindow> MainWindowOf(DWORD groupUin) {
  kw::ComPtr<IVuElement> frame = Util::ChatSession::GetChatSessionMainWnd(groupUin, kChatTypeGroup);
  kw::ComPtr<IVuWindow> window;
  // Null when the group has no main window or when that element does not offer IVuWindow; both
  // callers handle this.
  if (frame) frame->QueryInterface(IVuWindow::iid, window.put_void());
  return window;
}

}  // namespace

HRESULT CGroupViewSettingMenuAdvisor::BuildMenu(IVuMenu* menu) {
  if (!menu) return S_OK;
  if (m_dwGroupUin == 0) return E_FAIL;

  const CKwStringW sidebarName = Util::Convert::IntToStr(420);
  if (auto item = CreateMenuItem(menu, {sidebarName.GetString(), u"CF_GROUPTOPTOOLBAR_SETTING_SUBBAR", nullptr,
                                        u"GroupToolbarMenuItem_ShowRight"})) {
    // The window answers the query in the record; the mark starts checked when it writes nothing.
    DWORD show = 1;
    kw::ComPtr<IKwData> query;
    if (Util::Data::CreateKwData(query.put()) && query) {
      // The answer is read from the same record right after the call, so the window has to fill in
      // bShow before ChatFrameEvent returns.
      Util::ChatSession::ChatFrameEvent(m_dwGroupUin, kChatTypeGroup, kEventQuerySidebar, query.get());
      ReadKwFlag(query.get(), u"bShow", &show);
    }
    item->SetCheck(show != 0);
    m_vuEvents.AddListener(item.get(), kMenuItemChosenEvent, &CGroupViewSettingMenuAdvisor::OnShowSidebar);
    menu->AppendItem(item.get());
  }

  const CKwStringW topMostName = Util::Convert::IntToStr(421);
  auto item = CreateMenuItem(menu, {topMostName.GetString(), u"CF_GROUPTOPTOOLBAR_SETTING_SUBFOREMOST", nullptr,
                                    u"GroupToolbarMenuItem_TopMost"});
  // The side bar row may already be in the menu, so a missing second item does not fail the
  // submenu.
  if (!item) return S_OK;
  BOOL topMost = FALSE;
  if (auto window = MainWindowOf(m_dwGroupUin)) {
    if (FAILED(window->GetTopMost(&topMost))) topMost = FALSE;
  }
  item->SetCheck(topMost);
  m_vuEvents.AddListener(item.get(), kMenuItemChosenEvent, &CGroupViewSettingMenuAdvisor::OnTopMost);
  menu->AppendItem(item.get());
  return S_OK;
}

HRESULT CGroupViewSettingMenuAdvisor::OnShowSidebar(IKwData* param) {
  kw::ComPtr<IKwData> data(param);
  // Passes on the record of the menu event, or a new one when there is none, so the toggle event
  // always carries a record.
  if (!data && (!Util::Data::CreateKwData(data.put()) || !data)) return 0;
  Util::ChatSession::ChatFrameEvent(m_dwGroupUin, kChatTypeGroup, kEventToggleSidebar, data.get());
  return 0;
}

HRESULT CGroupViewSettingMenuAdvisor::OnTopMost(IKwData*) {
  auto window = MainWindowOf(m_dwGroupUin);
  if (!window) return 0;
  BOOL topMost = FALSE;
  // The switch needs a known state. If the read fails nothing is set, since the initial FALSE
  // would otherwise force the window on top.
  if (SUCCEEDED(window->GetTopMost(&topMost))) window->SetTopMost(!topMost);
  return 0;
}
