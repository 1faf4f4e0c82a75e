// Attaching a logic to each sub-control of a chat window's panel, by a table of (sub-control
// interface, logic id). The group panel logic owns the algorithm; the discussion panel logic runs
// it over its own table.
#pragma once

#include <functional>
#include <span>

#include "kw/com/ComPtr.h"
#include "kw/com/Guid.h"

namespace ChatFramePanel {

// What a row does besides Init and SetLogic.
enum class RowExtra { None, MsgLogicHelper, ToolbarCreate, SubLogicMode };

struct SubLogicRow {
  IID subCtrl;   // the interface the sub-control answers
  GUID logicId;  // the object made for it with CreatePlatformObject(id, id)
  RowExtra extra;
};

// Rows are probed in order: a control answering two of them gets the first one's logic. A null
// sub-control or one no row serves: E_NOTIMPL; a logic that cannot be made or does not answer
// IAppChatFrameLogic: E_FAIL. The chat-frame type is asked for only once a row matched.
HRESULT AttachSubLogic(IUnknown* subCtrl, std::span<const SubLogicRow> rows,
                       const std::function<kw::ComPtr<IUnknown>()>& chatFrameType);

}  // namespace ChatFramePanel
