#include "ChatFrame/Group/ChatFramePanel/SubLogicTable.h"

#include "Frame/PlatformCore.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/chatframe/SubLogics.h"

namespace ChatFramePanel {
namespace {

using kw::ComPtr;

// Every row's interface is an IAppChatFrameCtrl with nothing in between that the table needs, so
// the answer of the row's query is held as the control interface.
const SubLogicRow* ProbeSubCtrl(IUnknown* subCtrl, std::span<const SubLogicRow> rows, ComPtr<IAppChatFrameCtrl>* ctrl) {
  for (const SubLogicRow& row : rows) {
    void* answered = nullptr;
    if (SUCCEEDED(subCtrl->QueryInterface(row.subCtrl, &answered)) && answered) {
      *ctrl = kw::Adopt(static_cast<IAppChatFrameCtrl*>(answered));
      return &row;
    }
  }
  return nullptr;
}

// The message area's helper object, which knows the window's chat-frame type; null when the host
// cannot make it.
ComPtr<IUnknown> MakeMsgLogicHelper(IUnknown* chatFrameType) {
  ComPtr<IAppChatMsgLogicHelper> helper;
  if (!CreatePlatformObject(IAppChatMsgLogicHelper::iid, IAppChatMsgLogicHelper::iid, helper.put()) || !helper)
    return nullptr;
  helper->SetChatFrameType(chatFrameType);
  return helper;
}

}  // namespace

HRESULT AttachSubLogic(IUnknown* subCtrl, std::span<const SubLogicRow> rows,
                       const std::function<kw::ComPtr<IUnknown>()>& chatFrameType) {
  if (!subCtrl) return E_NOTIMPL;
  ComPtr<IAppChatFrameCtrl> ctrl;
  const SubLogicRow* row = ProbeSubCtrl(subCtrl, rows, &ctrl);
  if (!row) return E_NOTIMPL;

  ComPtr<IUnknown> type = chatFrameType();
  ComPtr<IUnknown> made;
  if (!CreatePlatformObject(row->logicId, row->logicId, made.put_void()) || !made) return E_FAIL;
  auto logic = made.query<IAppChatFrameLogic>();
  if (!logic) return E_FAIL;
  logic->Init(type.get(), 0);

  if (row->extra == RowExtra::MsgLogicHelper) {
    ComPtr<IUnknown> helper = MakeMsgLogicHelper(type.get());
    auto msgLogic = made.query<IAppChatMsgLogic>();
    if (helper && msgLogic) msgLogic->SetMsgLogicHelper(helper.get());
  } else if (row->extra == RowExtra::SubLogicMode) {
    if (auto subLogic = made.query<IAppChatFrameSubLogicA>()) subLogic->SetMode(0);
  }

  const HRESULT hr = ctrl->SetLogic(made.get());
  if (row->extra != RowExtra::ToolbarCreate) return hr;
  if (auto toolbar = ctrl.query<IAppChatFrameToolbarCtrl>()) toolbar->CreateToolbar();
  return S_OK;
}

}  // namespace ChatFramePanel
