// The own account's attend content of a group: members and keywords whose messages are let through
// while the group's messages are held back. Answered from the host world: the group's basic
// information fields "arrAttendUins" (DWORD items) and "arrAttendTexts" (text items).
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"

namespace Util::Group {

class CAttendContent {
 public:
  explicit CAttendContent(DWORD groupUin) : m_groupUin(groupUin) {}

  // Attend content applies to the receive settings that hold messages back without blocking them:
  // 2 (no tip) and 4 (message count only).
  static BOOL IsEnableAttendContentMenu(DWORD receiveType);
  // Opens the group's attend-content settings window (journal "attendcontent.show GROUP").
  static HRESULT ShowConfigFrame(DWORD groupUin);

  // A new copy of the attended members (DWORD items) in *out and their count; 0 and an empty list
  // when the group holds none. 0 and *out untouched for a null out.
  DWORD GetUinArray(IKwArrayRead** out) const;
  // The same for the attended keywords (text items).
  DWORD GetTextArray(IKwArrayRead** out) const;

 private:
  DWORD m_groupUin;
};

}  // namespace Util::Group
