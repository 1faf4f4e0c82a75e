// The group uin of the chat window a chat-frame part belongs to, taken afresh from the part's
// chat-frame type at each use; 0 when the part has no type or the type is no group type.
#pragma once

#include "kw/chatframe/ChatFrameType.h"
#include "kw/com/ComPtr.h"

// Part: anything with GetChatFrameType(IUnknown**).
template <class Part>
DWORD GetChatFrameGroupUin(Part* part) {
  if (!part) return 0;
  kw::ComPtr<IUnknown> type;
  if (FAILED(part->GetChatFrameType(type.put())) || !type) return 0;
  kw::ComPtr<IRbGroupChatFrameType> groupType;
  if (FAILED(type->QueryInterface(IRbGroupChatFrameType::iid, groupType.put_void())) || !groupType) return 0;
  DWORD uin = 0;
  groupType->GetUin(&uin);
  return uin;
}
