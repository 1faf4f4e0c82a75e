// The receive-setting readers of CMsgPrevent that the report and menu code asks for.
#include "kw/basalt/MsgPrevent.h"
#include "kw/basalt/World.h"

namespace {

// The stored type is not known, so the getters are tried in turn as DWORD, BOOL and BYTE, and the
// first that succeeds decides: a stored DWORD 0 answers FALSE at once. An unknown group, or one
// without extra fields, also reads as FALSE.
BOOL GroupFlag(DWORD groupUin, LPCWSTR key) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  if (!group || !group->extra) return FALSE;
  DWORD value = 0;
  if (SUCCEEDED(group->extra->GetDWord(key, &value))) return value != 0;
  BOOL flag = FALSE;
  if (SUCCEEDED(group->extra->GetBool(key, &flag))) return flag != FALSE;
  BYTE byte = 0;
  if (SUCCEEDED(group->extra->GetByte(key, &byte))) return byte != 0;
  return FALSE;
}

}  // namespace

namespace Util::Group {

DWORD CMsgPrevent::GetSelfConfigType() const { return GetMsgRecvType(); }

BOOL CMsgPrevent::IsForbidPic() const { return GroupFlag(m_groupUin, u"bForbidPic"); }

BOOL CMsgPrevent::IsSaveToServer() const { return GroupFlag(m_groupUin, u"bSaveToServer"); }

}  // namespace Util::Group
