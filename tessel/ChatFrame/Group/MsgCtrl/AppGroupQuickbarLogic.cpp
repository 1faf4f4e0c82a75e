/*
 * Wraps the host's quick bar: Init lets the inner logic build the strip, then reads the group
 * number from the chat frame type, passes it to the menu advisor and hooks the two buttons it
 * looks up by name. From then on the object only reacts: group events redraw the setting button's
 * icon, and button clicks open a menu or send a report. The handlers depend on the group number
 * and button that Init stored, so Init has to run first.
 */
#include "ChatFrame/Group/MsgCtrl/AppGroupQuickbarLogic.h"

#include "Frame/DataReport.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/VuElementHelpers.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/com/Bstr.h"
#include "kw/vu/VuKinds.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupQuickbarLogic, CAppGroupQuickbarLogic);

namespace {

constexpr DWORD kEventButtonClick = 4099;
constexpr DWORD kEventMessageView = 322;
constexpr DWORD kGroupEventInfoChanged = 3;

// The perf record of the message-view report carries this source position whatever line it is at.
constexpr LPCWSTR kPerfSource = u"App/Tessel/ChatFrame/Group/MsgCtrl/AppGroupQuickbarLogic";
constexpr int kPerfLineMessageView = 96;

}  // namespace

CAppGroupQuickbarLogic::CAppGroupQuickbarLogic() : CVuDelegatingBase(IAppGroupQuickbarLogic::iid) {}

CAppGroupQuickbarLogic::~CAppGroupQuickbarLogic() {
  // The platform drops the sink before its handlers are cleared and the holder detached, so no
  // group event is sent to an object that is being taken down.
  if (m_bGroupEventRegistered) UnregisterPlatformSink(IKwGroupEvent::iid, m_groupEvent.GetInterface());
  m_groupEvent.ClearHandlers();
  m_groupEvent.Detach();
  m_msgSettingButton = nullptr;
  m_vuEvents.RemoveAll();
}

HRESULT CAppGroupQuickbarLogic::Init(IUnknown* element, IUnknown* chatFrameType) {
  // The inner result is kept and returned at the end; the setup below runs even when the inner
  // call fails.
  const HRESULT hr = CallInner(&IAppChatFrameQuickbarLogic::Init, element, chatFrameType);

  kw::ComPtr<IVuElement> root;
  if (element) element->QueryInterface(IVuElement::iid, root.put_void());
  kw::ComPtr<IRbChatFrameTypeEx> type;
  // If the type can't give a number, m_dwGroupUin keeps its earlier value, 0 on a first Init.
  if (chatFrameType && SUCCEEDED(chatFrameType->QueryInterface(IRbChatFrameTypeEx::iid, type.put_void())) && type) {
    DWORD uin = 0;
    if (SUCCEEDED(type->GetUin(&uin))) m_dwGroupUin = uin;
  }
  m_advisor.SetGroupUin(m_dwGroupUin);

  if (root) {
    kw::ComPtr<IVuElement> button;
    if (GetElementByName<IVuElement>(root.get(), CKwBSTR(kQuickbarMsgSettingButton), button.put()) && button) {
      // Kept because the icon update and the popup's position both need the button later.
      m_msgSettingButton = button;
      m_vuEvents.AddListener(button.get(), kEventButtonClick, &CAppGroupQuickbarLogic::OnMsgSettingButton);
    }
    m_vuEvents.AddListenerByName(root.get(), kQuickbarMessageViewButton, kEventMessageView,
                                 &CAppGroupQuickbarLogic::OnMessageView);
  }

  // Set before registering, so an event that comes at once finds its handler.
  m_groupEvent->SetOnGroupEvent(&CAppGroupQuickbarLogic::OnGroupEvent);
  // One registration however often the host calls Init.
  if (!m_bGroupEventRegistered)
    m_bGroupEventRegistered = RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, m_groupEvent.GetInterface());
  return hr;
}

HRESULT CAppGroupQuickbarLogic::OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData*) {
  // The registration passes no filter, so events of other groups arrive here too and are turned
  // away.
  if (groupUin != m_dwGroupUin) return E_NOTIMPL;
  if (eventId == kGroupEventInfoChanged) UpdateMsgSettingButton();
  return S_OK;
}

void CAppGroupQuickbarLogic::UpdateMsgSettingButton() {
  if (!m_msgSettingButton) return;
  const Util::Group::CMsgPrevent prevent(m_dwGroupUin);
  const DWORD type = prevent.GetSelfConfigType();
  // Either reason is enough: type 3 with pictures allowed gives screen2, and so does type 1 with
  // pictures forbidden; type 1 with pictures allowed gives screen1.
  const bool heldBack = type == 2 || type == 3 || type == 4 || prevent.IsForbidPic();
  const CKwStringW path = PathKeySysres() + (heldBack ? u"ChatFrame\\MidToolbar\\aio_quickbar_screen2.png"
                                                      : u"ChatFrame\\MidToolbar\\aio_quickbar_screen1.png");
  kw::ComPtr<IVuButton> button;
  if (SUCCEEDED(m_msgSettingButton->QueryInterface(IVuButton::iid, button.put_void())) && button) {
    button->SetIcon(CKwBSTR(path));
    button->SetState(0);
  }
  m_msgSettingButton->Redraw(0);
}

HRESULT CAppGroupQuickbarLogic::OnMsgSettingButton(IKwData*) {
  kw::ComPtr<IVuMenu> menu;
  if (!CreatePlatformObject(IVuMenu::iid, IVuMenu::iid, menu.put_void()) || !menu) return 0;
  if (FAILED(menu->Create(nullptr, 0))) return 0;
  m_advisor.BuildMenu(menu.get());
  // The popup opens at the button's lower left corner; without a button the rectangle stays zero
  // and the menu opens at 0,0.
  RECT rect{};
  if (m_msgSettingButton) m_msgSettingButton->GetScreenRect(&rect);
  menu->TrackPopup(m_msgSettingButton.get(), rect.left, rect.bottom);
  return 0;
}

HRESULT CAppGroupQuickbarLogic::OnMessageView(IKwData*) {
  OnReportLiteral(kPerfSource, kPerfLineMessageView, u"CAppGroupQuickbarLogic::OnMessageView", u"0x80004ec");
  return 0;
}
