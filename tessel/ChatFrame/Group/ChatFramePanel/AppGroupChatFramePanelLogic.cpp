#include "ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelLogic.h"

#include "Frame/DataReport.h"
#include "ChatFrame/Group/ChatFramePanel/SubLogicTable.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/ModuleConfig.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupChatFramePanelLogic, CAppGroupChatFramePanelLogic);

namespace {

using kw::ComPtr;

constexpr DWORD kGroupEventInfoChanged = 3;

// Fixed source positions of this file's perf records: the module's path text and line that the
// records carry whatever line the call sits at here. Not __FILE__/__LINE__: readers of the records
// match on these.
constexpr LPCWSTR kPerfSource = u"App/Tessel/ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelLogic";
constexpr int kPerfLineWindowReport = 51;

using ChatFramePanel::RowExtra;
using ChatFramePanel::SubLogicRow;

// Probed in this order: a control answering two of them gets the first one's logic.
const SubLogicRow kSubLogics[] = {
    {IAppChatFrameProfileCtrl::iid, "{43D2949F-B086-43AF-A331-67B6833A3CC0}"_guid, RowExtra::None},
    {IAppChatMsgCtrl::iid, "{40F547C7-CB0F-4D94-9CD3-63EC719927BF}"_guid, RowExtra::MsgLogicHelper},
    {IAppChatFrameToolbarCtrl::iid, "{0F9BFE15-D838-40E6-8AED-F1748F229CC5}"_guid, RowExtra::ToolbarCreate},
    {IAppChatFrameSubCtrlA::iid, IAppChatFrameSubLogicA::iid, RowExtra::SubLogicMode},
    {IAppChatFrameSubCtrlB::iid, IAppChatFrameSubLogicB::iid, RowExtra::None},
    {IAppChatFramePromptCtrl::iid, "{9066095E-5596-44F7-990A-936D99018EC9}"_guid, RowExtra::None},
    {IAppChatFrameSideBarCtrl::iid, "{DAA18A47-3553-4447-8834-5DC1705DF30A}"_guid, RowExtra::None},
};

// The "platform" / "GroupAIOCfg" record; null when the configuration has none.
ComPtr<IKwDataRead> ReadAioConfig() {
  ComPtr<IKwDataRead> record;
  if (!ModuleConfig::GetConfigFieldData(u"platform", u"GroupAIOCfg", record.put())) return nullptr;
  return record;
}

// Width and height from two DWORD keys of the record; 0 for a key it does not hold.
HRESULT ReadSize(LPCWSTR widthKey, LPCWSTR heightKey, SIZE* size) {
  if (!size) return E_POINTER;
  ComPtr<IKwDataRead> record = ReadAioConfig();
  if (!record) return E_FAIL;
  DWORD width = 0;
  DWORD height = 0;
  record->GetDWord(widthKey, &width);
  record->GetDWord(heightKey, &height);
  size->cx = static_cast<LONG>(width);
  size->cy = static_cast<LONG>(height);
  return S_OK;
}

}  // namespace

CAppGroupChatFramePanelLogic::CAppGroupChatFramePanelLogic() : CVuDelegatingBase(IAppChatFramePanelLogic::iid) {
  m_groupEvent->SetOnGroupEvent(&CAppGroupChatFramePanelLogic::OnGroupEvent);
}

CAppGroupChatFramePanelLogic::~CAppGroupChatFramePanelLogic() {
  if (m_bGroupEventRegistered) UnregisterPlatformSink(IKwGroupEvent::iid, m_groupEvent.GetInterface());
  m_groupEvent.Detach();
}

HRESULT CAppGroupChatFramePanelLogic::InitChatFrameItems(IAppChatFrameItems* items) {
  if (!items) return E_POINTER;
  const HRESULT hr = CallInner(&IAppChatFramePanelLogic::InitChatFrameItems, items);
  // One registration however often the items are given: a second one would rename the window
  // twice per event and outlive the single unregistration.
  if (!m_bGroupEventRegistered)
    m_bGroupEventRegistered = RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, m_groupEvent.GetInterface());

  const DWORD uin = GetGroupUin();
  items->SetTitle(CKwBSTR(Util::Group::CBasicInfo::GetName(uin, 0)));
  const Util::Group::CHead head(uin);
  items->SetSmallIcon(CKwBSTR(head.GetSysHeadIcon16FileByLevel()));
  items->SetLargeIcon(CKwBSTR(head.GetSysHeadIcon32File()));
  if (uin != 0) {
    OnReportLiteral(kPerfSource, kPerfLineWindowReport, u"CAppGroupChatFramePanelLogic::InitChatFrameItems", u"035C3ED9-DA58-4F2B-A3F0-4EA22D30C4EB");
  }
  return hr;
}

HRESULT CAppGroupChatFramePanelLogic::AttachLogic(IUnknown* subCtrl) {
  return ChatFramePanel::AttachSubLogic(subCtrl, kSubLogics, [this] {
    ComPtr<IUnknown> type;
    GetChatFrameType(type.put());
    return type;
  });
}

HRESULT CAppGroupChatFramePanelLogic::SetPanelMode(DWORD) { return E_NOTIMPL; }

HRESULT CAppGroupChatFramePanelLogic::GetMinSize(BOOL withSidebar, SIZE* size) {
  if (withSidebar) return ReadSize(u"GroupMinWidthWithSidebar", u"GroupMinHeightWithSidebar", size);
  return ReadSize(u"GroupMinWidthWithHiddenSidebar", u"GroupMinHeightWithHiddenSidebar", size);
}

HRESULT CAppGroupChatFramePanelLogic::GetDefaultSize(BOOL, SIZE* size) {
  return ReadSize(u"GroupDefaultWidthWithSidebar", u"GroupDefaultHeightWithSidebar", size);
}

HRESULT CAppGroupChatFramePanelLogic::GetSidebarDefaultSize(SIZE* size) {
  return ReadSize(u"SidebarDefaultWidth", u"SidebarDefaultHeight", size);
}

HRESULT CAppGroupChatFramePanelLogic::OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData*) {
  const DWORD uin = GetGroupUin();
  if (groupUin != uin) return E_FAIL;
  if (eventId != kGroupEventInfoChanged) return S_OK;
  ComPtr<IAppChatFrameItems> items;
  if (FAILED(GetChatFrameItems(items.put())) || !items) return E_FAIL;
  items->SetTitle(CKwBSTR(Util::Group::CBasicInfo::GetName(uin, 0)));
  return S_OK;
}

DWORD CAppGroupChatFramePanelLogic::GetGroupUin() {
  ComPtr<IUnknown> type;
  if (FAILED(GetChatFrameType(type.put())) || !type) return 0;
  auto groupType = type.query<IRbGroupChatFrameType>();
  DWORD uin = 0;
  if (!groupType || FAILED(groupType->GetUin(&uin))) return 0;
  return uin;
}
