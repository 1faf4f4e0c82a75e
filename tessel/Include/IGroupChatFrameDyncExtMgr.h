// The chat window's side of the group feeds: per-group read times, the display check a group chat
// window makes when it opens, and the latest-feed element it creates through an element extension.
// A platform service (GetPlatformService with its IID).
#pragma once

#include "Include/IDyncDisplayCheckSink.h"
#include "kw/com/Unknown.h"

struct IGroupChatFrameDyncExtMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{34A49F6C-D301-4968-BCC7-133C109EC849}");
  // E_FAIL for uin 0 or time 0; otherwise the store's result of writing "dwTextReadTS".
  virtual HRESULT SetTextReadTS(DWORD groupUin, DWORD time) = 0;    // slot 3
  // E_FAIL for uin 0, a null out or no stored record. Callers set *time to 0 first.
  virtual HRESULT GetTextReadTS(DWORD groupUin, DWORD* time) = 0;   // slot 4
  virtual HRESULT SetAlbumReadTS(DWORD groupUin, DWORD time) = 0;   // slot 5: key "dwAlbumReadTS"
  virtual HRESULT GetAlbumReadTS(DWORD groupUin, DWORD* time) = 0;  // slot 6
  // E_INVALIDARG for uin 0; S_FALSE, and no answer to this request, when the group already has a
  // pending check (one per group until the own account goes offline); otherwise keeps the sink
  // (null allowed) and has the group's feeds updated: S_OK. The sink later hears
  // OnCheckDyncDisplayResult(uin, TRUE) when the feeds hold something new; never FALSE.
  virtual HRESULT CheckDyncDisplay(DWORD groupUin, IDyncDisplayCheckSink* sink) = 0;  // slot 7
};

// The element extension through which the chat window asks the manager for its latest-feed
// element, the element the chat-message logic creates for it, and the element created inside.
inline constexpr GUID ELEMENTEXT_GroupLatestDync = "{83CF92DF-803E-4CA0-BB16-0F9F3B768496}"_guid;
inline constexpr GUID ID_GroupLatestDyncExtElement = "{9B6C475B-96A1-4C9C-9294-F8B1F3E5609F}"_guid;
inline constexpr GUID IID_IGroupDyncFrameInCFRichEdit = "{0CA01594-63B4-474D-A211-31156A1E2BEB}"_guid;

// LatestDyncElementProps: the properties record of that element-extension element.
namespace LatestDyncElementProps {
inline constexpr const char16_t* bsType = u"bsType";                    // text: kTypeValue
inline constexpr const char16_t* interfaceCFType = u"interfaceCFType";  // the IRbGroupChatFrameType
inline constexpr const char16_t* kTypeValue = u"strGroupLatestDync";
}  // namespace LatestDyncElementProps
