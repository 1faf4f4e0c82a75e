// The notification bars above a group chat window's message area: their records and the
// chat-frame events around them.
//
//   BlueBarRecord     {strText, nIconIndex:2, parrSubItems:[item texts], nLifetime:5000}: the data
//                     of event 101, which shows a bar with clickable items for a while.
//   BlueBarTipRecord  {nIconIndex:2, strText, bCloseButton:1, parrSubItems:[link texts],
//                     parrSubLinks:[their URLs]}: a bar with links and a close button, shown with
//                     Util::ChatSession::WriteTipInChatSession, which answers the bar's id (the
//                     writer keeps it under "nBlueBarID").
//   BlueBarItemClick  {strId, strText}: a click on a bar item, handed to the prompt logic.
#pragma once

#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

namespace BlueBar {

// Chat-frame events about bars.
inline constexpr DWORD kEventShowBar = 101;       // module to window, data a BlueBarRecord
inline constexpr DWORD kEventRewriteBar = 15;     // host to IChatFrameExt, data {nChatFrameType}
inline constexpr DWORD kEventBarClosed = 18;      // host to IChatFrameExt, data {nBlueBarID}

inline constexpr DWORD kIconIndex = 2;
// The id of a bar that was not shown (WriteTipInChatSession without a window), and of none.
inline constexpr int kNoBarId = -1;
inline constexpr DWORD kLifetimeMs = 5000;

// Record keys, shared with the host and the group system business.
inline constexpr LPCWSTR kText = u"strText";
inline constexpr LPCWSTR kIconIndexKey = u"nIconIndex";
inline constexpr LPCWSTR kSubItems = u"parrSubItems";
inline constexpr LPCWSTR kSubLinks = u"parrSubLinks";
inline constexpr LPCWSTR kLifetime = u"nLifetime";
inline constexpr LPCWSTR kCloseButton = u"bCloseButton";
inline constexpr LPCWSTR kBlueBarId = u"nBlueBarID";
inline constexpr LPCWSTR kChatFrameType = u"nChatFrameType";
inline constexpr LPCWSTR kClickId = u"strId";
inline constexpr LPCWSTR kClickText = u"strText";

// A new BlueBarRecord with text and the clickable items in display order.
HRESULT MakeBlueBarRecord(LPCWSTR text, const std::vector<CKwStringW>& items, IKwData** out);

// A new BlueBarTipRecord: links[i] is the text of a link inside text, urls[i] its URL. E_INVALIDARG
// when the two lists differ in length.
HRESULT MakeBlueBarTipRecord(LPCWSTR text, const std::vector<CKwStringW>& links, const std::vector<CKwStringW>& urls,
                             IKwData** out);

// "nChatFrameType" of event 15's data and "nBlueBarID" of event 18's data (an int or a DWORD); -1
// when the data or the field is missing.
int ReadChatFrameType(IKwDataRead* data);
int ReadBlueBarId(IKwDataRead* data);
// TRUE with *id when the data holds "nBlueBarID" (an int or a DWORD); *id untouched otherwise.
bool FindBlueBarId(IKwDataRead* data, int* id);

}  // namespace BlueBar
