/*
 * Handles a few group and chat settings: the picture ban is read through CMsgPrevent and written
 * to the group's extra record in the world, while ShowConfigFrame and WriteMsgTipInChatSession
 * just leave journal lines.
 */
#include "kw/rbutil/GroupMsgSetting.h"

#include <string>

#include "kw/basalt/MsgPrevent.h"
#include "kw/basalt/World.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwData.h"
#include "kw/rbutil/AttendContent.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuElementImpl.h"

namespace Util::Group {

BOOL IsGroupForbidPic(DWORD groupUin) { return CMsgPrevent(groupUin).IsForbidPic(); }

HRESULT SetGroupForbidPic(DWORD groupUin, BOOL forbid) {
  kw::WorldGroup* group = kw::FindMutableWorldGroup(groupUin);
  if (!group) return E_FAIL;
  // A group may have no extra record yet, so one is made at the first write and stays with the
  // group.
  if (!group->extra && (!Util::Data::CreateKwData(group->extra.put()) || !group->extra)) return E_OUTOFMEMORY;
  // Whatever kind the flag was stored as, the reader looks at the number first.
  const HRESULT hr = group->extra->SetDWord(u"bForbidPic", forbid ? 1 : 0);
  if (FAILED(hr)) return hr;
  // Written after the store succeeded, so a failed change leaves no line.
  kw::JournalAppend("group.forbidpic", std::to_string(groupUin) + (forbid ? " 1" : " 0"));
  return S_OK;
}

HRESULT CAttendContent::ShowConfigFrame(DWORD groupUin) {
  kw::JournalAppend("attendcontent.show", std::to_string(groupUin));
  return S_OK;
}

}  // namespace Util::Group

namespace Util::ChatSession {

HRESULT WriteMsgTipInChatSession(DWORD uin, DWORD sessionType, int iconIndex, LPCWSTR text, DWORD) {
  // Null text is refused, while an empty string still gets its line. The unnamed last parameter
  // has no effect.
  if (!text) return E_INVALIDARG;
  kw::JournalAppend("chattip.line", kw::chat::ChatTypeName(sessionType) + " " + std::to_string(uin) + " " +
                                        std::to_string(iconIndex) + " " + kw::vu::QuoteText(text));
  return S_OK;
}

}  // namespace Util::ChatSession
