// The host registry's rows for the parts of the module's chat windows: the own ids the group
// chat-frame manager creates with CreatePlatformObject(id, id).
//
// The chat sessions are the module's classes. A panel control, panel logic or sub-control logic is
// the module's class once the module serves it; until then (its class not built:
// CLASS_E_CLASSNOTAVAILABLE) the row makes the host's default object of the same kind, queried for
// its own interface.
//
// Each part made through a row is journaled: "chatframe.create {05D5EABE-...} module" or
// "chatframe.create {EEBE1BAE-...} host default" (nothing when it cannot be made).
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/chatframe/DiscussLogics.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"

namespace {

struct ModuleRow {
  GUID ownId;
  CLSID moduleClsid;
  IID hostDefault;  // GUID_NULL: the module's class only
};

const ModuleRow kRows[] = {
    // CAppGroupChatSession, CAppDiscussChatSession
    {"{05D5EABE-F0BE-4115-862C-F8156FDAEEF7}"_guid, "{D2D4AE85-1618-4F79-B634-09A39FA91EC4}"_guid, GUID_NULL},
    {"{B6214A7F-5642-44FF-91CC-54326A5EA1B1}"_guid, "{13D3D51F-A128-4E77-8108-D2F282AE7CF8}"_guid, GUID_NULL},
    // CAppGroupChatFramePanelCtrl, CAppGroupChatFramePanelLogic
    {"{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6}"_guid, "{02B8B66E-B532-4737-84CC-A272C05BBBE8}"_guid,
     IAppChatFramePanelCtrl::iid},
    {"{87518BFE-9436-4F7B-ACB0-05E80B50215D}"_guid, "{9525122B-5E01-4F46-BAC3-A2A8CA5E96C1}"_guid,
     IAppChatFramePanelLogic::iid},
    // CAppCampusGroupChatFramePanelLogic
    {"{4F0992D0-801E-4FE7-BEE1-BA65A5906F57}"_guid, "{4C0A1E9F-8941-41C7-AD9D-196C90F88298}"_guid,
     IAppChatFramePanelLogic::iid},
    // CAppCampusGroupProfileCtrlLogic, which the campus panel logic gives the profile area
    {"{08B63059-EB8D-47A7-8C79-699BF9BD6393}"_guid, "{7854AFD1-1625-46AE-AF3F-7A6241D871CF}"_guid, GUID_NULL},
    // CAppDiscussChatFramePanelCtrl, CAppDiscussChatFramePanelLogic
    {"{2395498F-AEB9-408B-90BA-CCF25182B62A}"_guid, "{5ED6F438-1C6C-4696-AD4B-4BB5EC6AFB7F}"_guid,
     IAppChatFramePanelCtrl::iid},
    {"{6868039D-6B94-4F49-B49E-0DA1D239A2F5}"_guid, "{385022E2-593B-4440-8FFE-0501CE979B57}"_guid,
     IAppChatFramePanelLogic::iid},
    // CAppGroupChatFramePromptCtrlLogic
    {"{9066095E-5596-44F7-990A-936D99018EC9}"_guid, "{DD66E404-DBFB-4215-A02D-600A7EAE289E}"_guid,
     IAppGroupChatFramePromptCtrlLogic::iid},
    // The other logics the group panel logic attaches to a window's sub-controls:
    // CAppGroupProfileCtrlLogic, CAppGroupChatMsgLogic, CAppGroupToolbarCtrlLogic, CAppGroupSideBarLogic
    {"{43D2949F-B086-43AF-A331-67B6833A3CC0}"_guid, "{ED04DBA4-1135-43AC-8C14-C0749D905EB3}"_guid,
     IAppGroupProfileCtrlLogic::iid},
    {"{40F547C7-CB0F-4D94-9CD3-63EC719927BF}"_guid, "{5A435EE4-D69D-4C26-A34B-3AD7AFF4CBCA}"_guid,
     IAppGroupChatMsgLogic::iid},
    {"{0F9BFE15-D838-40E6-8AED-F1748F229CC5}"_guid, "{2DD56145-C4F0-46BD-91B2-B4EE85D1B456}"_guid,
     IAppGroupToolbarCtrlLogic::iid},
    {"{DAA18A47-3553-4447-8834-5DC1705DF30A}"_guid, "{3A8B9710-12D8-45DE-A8B4-A3787D495F42}"_guid,
     IAppGroupSideBarLogic::iid},
    // The logics the discussion panel logic attaches: CAppDiscussProfileLogic, CAppDiscussChatMsgLogic,
    // CAppDiscussSidebarLogic.
    {"{A36B9100-63F5-4C8E-8995-DD2F3A56B406}"_guid, "{30A866AB-B5F1-4C96-92DA-2BCF181A4443}"_guid,
     IAppDiscussProfileCtrlLogic::iid},
    {"{691F492A-93D3-41D3-A199-63690111598E}"_guid, "{946DDA46-6B5A-44B0-B999-D0110C9C68A0}"_guid,
     IAppDiscussChatMsgLogic::iid},
    {"{9749CEB3-0BCB-4A04-94F0-9F5FFF2C69D2}"_guid, "{9272BE74-060C-4C65-B8CC-868C7D835ADA}"_guid,
     IAppDiscussSideBarLogic::iid},
    // CKwCampusGroupDynInfoCtrl, the content of a campus group's side-bar tab.
    {"{6A6E38B1-6526-495B-8F47-856E7D2038F0}"_guid, "{E8C0B72C-1F4D-432B-BFE6-1511485032B1}"_guid, GUID_NULL},
    // CAppGroupQuickbarLogic, which the group chat-message logic makes for its quick bar.
    {"{8832270A-1D0E-4F67-8C1B-84870076E049}"_guid, "{A107ADC0-0C9C-4AA5-9842-7856435405EC}"_guid,
     IAppGroupQuickbarLogic::iid},
};

HRESULT Made(const ModuleRow& row, const char* who, HRESULT hr) {
  if (SUCCEEDED(hr)) kw::JournalAppend("chatframe.create", kw::GuidToString(row.ownId) + " " + who);
  return hr;
}

void MapRows() {
  for (const ModuleRow& row : kRows) {
    kw::MapObject(row.ownId, [row](REFIID riid, void** ppv) {
      const HRESULT hr = kw::CreateModuleObject(row.moduleClsid, riid, ppv);
      if (hr != CLASS_E_CLASSNOTAVAILABLE || row.hostDefault == GUID_NULL) return Made(row, "module", hr);
      kw::ComPtr<IKwCore> core;
      if (!Util::Core::GetPlatformCore(core.put())) return E_FAIL;
      return Made(row, "host default", core->CreateObject(row.hostDefault, row.hostDefault, ppv));
    });
  }
}

// At load and after every reset, which empties the manifest first (the core's hook runs earlier).
const bool registered = [] {
  MapRows();
  kw::RegisterResetHook(MapRows);
  return true;
}();

}  // namespace
