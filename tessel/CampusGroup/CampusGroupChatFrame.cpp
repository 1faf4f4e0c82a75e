/*
 * Specialises the group chat window for campus groups by wrapping the ordinary group objects and
 * overriding a few calls. The frame type is restamped with the campus type GUID, the panel logic
 * chooses a campus logic for the profile control and reads its minimum size from configuration,
 * and the profile logic supplies the title. Calls not overridden here are left to the delegating
 * base.
 */
#include "CampusGroup/CampusGroupChatFrame.h"

#include "ChatFrame/Group/ChatFramePanel/SubLogicTable.h"
#include "Frame/BundleString.h"
#include "Frame/ObjectMap.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/plinth/ModuleConfig.h"

TESSEL_OBJECT_ENTRY(CLSID_CampusGroupChatFrameType, CCampusGroupChatFrameType);
TESSEL_OBJECT_ENTRY(CLSID_AppCampusGroupChatFramePanelLogic, CAppCampusGroupChatFramePanelLogic);
TESSEL_OBJECT_ENTRY(CLSID_AppCampusGroupProfileCtrlLogic, CAppCampusGroupProfileCtrlLogic);

namespace {

using kw::ComPtr;

// Only the profile area gets a campus logic; the group panel logic serves every other area.
const ChatFramePanel::SubLogicRow kCampusSubLogics[] = {
    {IAppChatFrameProfileCtrl::iid, IAppCampusGroupProfileCtrlLogic::iid, ChatFramePanel::RowExtra::None},
};

}  // namespace

CCampusGroupChatFrameType::CCampusGroupChatFrameType() : CVuDelegatingBase(IRbGroupChatFrameType::iid) {
  // Without an inner object there is nothing to mark, so construction still finishes but no type
  // GUID is set.
  if (GetInner()) GetInner()->SetTypeGuid(IRbCampusGroupChatFrameType::iid);
}

CAppCampusGroupChatFramePanelLogic::CAppCampusGroupChatFramePanelLogic()
    : CVuDelegatingBase(ID_AppGroupChatFramePanelLogic) {}

HRESULT CAppCampusGroupChatFramePanelLogic::AttachLogic(IUnknown* subCtrl) {
  ComPtr<IUnknown> profile;
  if (subCtrl) subCtrl->QueryInterface(IAppChatFrameProfileCtrl::iid, profile.put_void());
  // A null control, or one without the profile interface, takes this path to the wrapped group
  // logic.
  if (!profile) return CallInner(&IAppChatFramePanelLogic::AttachLogic, subCtrl);
  // A campus profile logic that cannot be made leaves the profile control alone (E_FAIL).
  return ChatFramePanel::AttachSubLogic(subCtrl, kCampusSubLogics, [this] {
    ComPtr<IUnknown> type;
    GetChatFrameType(type.put());
    return type;
  });
}

HRESULT CAppCampusGroupChatFramePanelLogic::GetMinSize(BOOL withSidebar, SIZE* size) {
  ComPtr<IKwDataRead> record;
  // The record is checked before the pointer, so a null size gives E_POINTER only when the
  // configuration exists.
  if (!ModuleConfig::GetConfigFieldData(u"platform", kCampusGroupAIOCfg, record.put()) || !record) return E_FAIL;
  if (!size) return E_POINTER;
  DWORD width = 0;
  DWORD height = 0;
  record->GetDWord(withSidebar ? u"GroupMinWidthWithSidebar" : u"GroupMinWidthWithHiddenSidebar", &width);
  record->GetDWord(withSidebar ? u"GroupMinHeightWithSidebar" : u"GroupMinHeightWithHiddenSidebar", &height);
  size->cx = static_cast<LONG>(width);
  size->cy = static_cast<LONG>(height);
  return S_OK;
}

CAppCampusGroupProfileCtrlLogic::CAppCampusGroupProfileCtrlLogic()
    : CVuDelegatingBase("{43D2949F-B086-43AF-A331-67B6833A3CC0}"_guid) {}

HRESULT CAppCampusGroupProfileCtrlLogic::GetGroupTitle(BSTR* title) {
  if (!title) return E_POINTER;
  *title = SysAllocString(LoadBundleString(u"AIO_Campus_Title"));
  // The caller owns the returned string and frees it with SysFreeString.
  return *title ? S_OK : E_OUTOFMEMORY;
}
