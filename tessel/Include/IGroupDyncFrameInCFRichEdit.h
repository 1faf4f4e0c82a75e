// The chat window's latest-feed element: an element that, once created under the chat window's
// extension element, shows a group's latest text feed and its new album pictures.
#pragma once

#include "Include/IGroupChatFrameDyncExtMgr.h"
#include "kw/vu/VuElement.h"

// ShowLatestDync(group): binds the element to the group and shows what is new; E_INVALIDARG for 0.
#define KW_METHODS_IGroupDyncFrameInCFRichEdit(M, D) M(D, 173, ShowLatestDync, (DWORD dwGroupUin), (dwGroupUin))

struct IGroupDyncFrameInCFRichEdit : IVuElement {
  KW_INTERFACE(IVuElement, "{0CA01594-63B4-474D-A211-31156A1E2BEB}");
  KW_DECLARE_METHODS(IGroupDyncFrameInCFRichEdit)
};
static_assert(IGroupDyncFrameInCFRichEdit::iid == IID_IGroupDyncFrameInCFRichEdit);

inline constexpr CLSID CLSID_GroupChatFrameDyncExtMgr = "{220EE977-F4C6-428C-9662-CC5FEA7A4049}"_guid;
inline constexpr CLSID CLSID_GroupDyncFrameInCFRichEdit = "{FCDFABF3-9C5D-4CBD-88BC-F2B9FA0877F6}"_guid;
