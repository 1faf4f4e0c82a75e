/*
 * Sets up a discussion window's title, icon and starting size on top of what the host's panel
 * logic does, and supplies the sizes and sub-control logics asked for later. The size methods
 * share one reader that turns pairs of configuration keys into a SIZE. Setup runs the host's logic
 * first, then fills the frame items, then announces the initial size to the view as an event.
 * Sub-controls are matched against a fixed table that the shared attach helper walks.
 */
#include "ChatFrame/Discuss/AppDiscussChatFramePanelLogic.h"

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "Frame/BundleString.h"
#include "ChatFrame/Group/ChatFramePanel/SubLogicTable.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/DiscussName.h"
#include "kw/chatframe/DiscussParts.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/ModuleConfig.h"

TESSEL_OBJECT_ENTRY(CLSID_AppDiscussChatFramePanelLogic, CAppDiscussChatFramePanelLogic);

namespace {

using kw::ComPtr;

using ChatFramePanel::RowExtra;
using ChatFramePanel::SubLogicRow;

// Probed in this order: a control answering two of them gets the first one's logic.
const SubLogicRow kSubLogics[] = {
    {IAppChatFrameProfileCtrl::iid, "{A36B9100-63F5-4C8E-8995-DD2F3A56B406}"_guid, RowExtra::None},
    {IAppChatMsgCtrl::iid, "{691F492A-93D3-41D3-A199-63690111598E}"_guid, RowExtra::MsgLogicHelper},
    {IAppChatFrameToolbarCtrl::iid, IAppDiscussToolbarCtrlLogic::iid, RowExtra::ToolbarCreate},
    {IAppChatFrameSubCtrlA::iid, IAppChatFrameSubLogicA::iid, RowExtra::SubLogicMode},
    {IAppChatFrameSubCtrlB::iid, IAppChatFrameSubLogicB::iid, RowExtra::None},
    {IAppChatFramePromptCtrl::iid, IAppGroupChatFramePromptCtrlLogic::iid, RowExtra::None},
    {IAppChatFrameSideBarCtrl::iid, "{9749CEB3-0BCB-4A04-94F0-9F5FFF2C69D2}"_guid, RowExtra::None},
};

// Width and height from two DWORD keys of the "platform" / "DiscussAIOCfg" record, 0 for a key it
// does not hold; E_FAIL and size untouched without the record.
HRESULT ReadSize(LPCWSTR widthKey, LPCWSTR heightKey, SIZE* size) {
  if (!size) return E_POINTER;
  ComPtr<IKwDataRead> record;
  if (!ModuleConfig::GetConfigFieldData(u"platform", u"DiscussAIOCfg", record.put()) || !record) return E_FAIL;
  DWORD width = 0;
  DWORD height = 0;
  // The results of both reads are ignored, so a record holding only the width still gives S_OK,
  // with a height of 0.
  record->GetDWord(widthKey, &width);
  record->GetDWord(heightKey, &height);
  size->cx = static_cast<LONG>(width);
  size->cy = static_cast<LONG>(height);
  return S_OK;
}

}  // namespace

CAppDiscussChatFramePanelLogic::CAppDiscussChatFramePanelLogic() : CVuDelegatingBase(IAppChatFramePanelLogic::iid) {}

HRESULT CAppDiscussChatFramePanelLogic::InitChatFrameItems(IAppChatFrameItems* items) {
  if (!items) return E_POINTER;
  // The host's setup runs first, so the icons and title set below come after whatever it puts into
  // the items. Its result is kept and returned at the end.
  const HRESULT hr = CallInner(&IAppChatFramePanelLogic::InitChatFrameItems, items);

  const CKwBSTR icon(PathKeyPlatformResMisc() + u"basic_discuss_little.ico");
  items->SetLargeIcon(icon);
  items->SetSmallIcon(icon);
  CKwStringW name = Util::Group::GetDiscussName(GetChatFrameDiscussId(Identity()));
  // A discussion without a known name gets the default text from the string bundle.
  if (name.IsEmpty()) name = LoadBundleString(u"CF_OUT_Discuss");
  items->SetTitle(CKwBSTR(name));

  ComPtr<IUnknown> view;
  GetChatView(view.put());
  auto handler = view ? view.query<IAppChatFrameEventHandler>() : ComPtr<IAppChatFrameEventHandler>();
  // Without an event handler on the view the size cannot be announced. By now the icons and title
  // are already set, so E_FAIL does not mean that nothing was done.
  if (!handler) return E_FAIL;

  // Both sizes start at zero, because the results of the two calls below are not checked.
  SIZE sidebar{0, 0};
  SIZE frame{0, 0};
  GetSidebarSize(&sidebar);
  GetFrameSize(TRUE, &frame);
  // The side bar adds to the width only: a frame of 600 by 500 with a side bar of 150 by 400 gives
  // 750 by 500.
  const SIZE initial{frame.cx + sidebar.cx, frame.cy};
  ComPtr<IAppChatFrameInitialSize> notice;
  if (CreatePlatformObject(IAppChatFrameInitialSize::iid, IAppChatFrameInitialSize::iid, notice.put()) && notice) {
    notice->SetFlag(0);
    notice->SetSize(initial);
  }
  handler->HandleEventEx(notice.get(), 0, 0);
  return hr;
}

HRESULT CAppDiscussChatFramePanelLogic::AttachLogic(IUnknown* subCtrl) {
  // The helper gets the chat frame type through a callback instead of a ready value. The callback
  // yields null if the type cannot be had.
  return ChatFramePanel::AttachSubLogic(subCtrl, kSubLogics, [this] {
    ComPtr<IUnknown> type;
    GetChatFrameType(type.put());
    return type;
  });
}

// Answers directly and does not pass the call to the host's logic.
HRESULT CAppDiscussChatFramePanelLogic::OnPanelCreated() { return E_NOTIMPL; }

HRESULT CAppDiscussChatFramePanelLogic::GetMinSize(BOOL withSidebar, SIZE* size) {
  if (withSidebar) return ReadSize(u"DiscussMinWidthWithNoSidebar", u"DiscussMinHeightWithNoSidebar", size);
  return ReadSize(u"DiscussMinWidthWithHiddenSidebar", u"DiscussMinHeightWithHiddenSidebar", size);
}

// The flag is ignored: the same pair of keys serves a window with and without a side bar.
HRESULT CAppDiscussChatFramePanelLogic::GetDefaultSize(BOOL, SIZE* size) {
  return ReadSize(u"DiscussDefaultWidthWithSidebar", u"DiscussDefaultHeightWithSidebar", size);
}

HRESULT CAppDiscussChatFramePanelLogic::GetSidebarDefaultSize(SIZE* size) {
  return ReadSize(u"SidebarDefaultWidth", u"SidebarDefaultHeight", size);
}
