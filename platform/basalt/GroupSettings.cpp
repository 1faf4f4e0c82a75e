/*
 * Works out group settings, the user's rights over a group's head picture, and picture paths. Much
 * of this comes from the optional extra record of a group or member, so the readers have an answer
 * ready for when the record or a field is missing. The rights build on each other: CanUploadHead
 * falls back on CanChangeHead, which looks at the user's own membership.
 */
#include "kw/basalt/GroupSettings.h"

#include <string>

#include "kw/basalt/Contact.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/basalt/World.h"

namespace {

std::u16string Decimal(DWORD value) {
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

namespace Util::Account {

CKwStringW GetAccountName(DWORD uin) { return CKwStringW(Decimal(uin).c_str()); }

}  // namespace Util::Account

namespace Util::Group {

CKwStringW GetGroupClassName(DWORD groupClass) {
  // Class 0 has no name; class 4 gives "Class 4".
  if (!groupClass) return CKwStringW();
  return CKwStringW((u"Class " + Decimal(groupClass)).c_str());
}

BOOL IsUinShareHolder(DWORD groupUin, DWORD uin) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  const kw::WorldMember* member = group ? group->FindMember(uin) : nullptr;
  if (!member || !member->extra) return FALSE;
  BOOL holder = FALSE;
  // The flag may be stored as a BOOL or as a number, so a failed BOOL read is followed by a DWORD
  // read. If neither works, value stays 0 and the answer is FALSE.
  if (FAILED(member->extra->GetBool(u"bShareHolder", &holder))) {
    DWORD value = 0;
    member->extra->GetDWord(u"bShareHolder", &value);
    holder = value ? TRUE : FALSE;
  }
  return holder ? TRUE : FALSE;
}

// FALSE means that no remark could be read, with text emptied. A stored but empty remark gives
// TRUE.
BOOL CRemark::GetName(DWORD groupUin, CKwStringW& text) {
  text = CKwStringW();
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  if (!group || !group->extra) return FALSE;
  BSTR remark = nullptr;
  if (FAILED(group->extra->GetStr(u"strRemark", &remark))) return FALSE;
  text = CKwStringW(remark ? remark : u"");
  // The string from GetStr belongs to this method, so it is freed once its text has been copied.
  SysFreeString(remark);
  return TRUE;
}

DWORD CMsgPrevent::GetOptionType() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  if (!group) return 0;
  // The option is read from the same kind of record that GetGroupBasicInfo hands out, so both give
  // the same value.
  kw::ComPtr<IKwData> info = kw::MakeGroupBasicInfoRecord(*group);
  BYTE option = 0;
  if (info) info->GetByte(u"cGroupOption", &option);
  return option;
}

BOOL CHead::CanChangeHead() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  const kw::WorldMember* self = group ? group->FindMember(Util::Contact::GetSelfUin()) : nullptr;
  if (!self) return FALSE;
  // The owner passes by role, others by the lowest identity bit: identity 3 passes, 2 does not.
  return self->role == kw::GroupRole::Owner || (self->Identity() & 0x01) ? TRUE : FALSE;
}

namespace {

// A flag of the group's extra fields, read as BOOL or DWORD; fallback when absent.
BOOL ExtraFlag(const kw::WorldGroup& group, const char16_t* key, BOOL fallback) {
  if (!group.extra) return fallback;
  BOOL flag = FALSE;
  if (SUCCEEDED(group.extra->GetBool(key, &flag))) return flag ? TRUE : FALSE;
  DWORD value = 0;
  if (SUCCEEDED(group.extra->GetDWord(key, &value))) return value ? TRUE : FALSE;
  return fallback;
}

}  // namespace

// For a known group the caller gets its own array, empty with count 0 when there is no history.
// The entries are copied into it, so the group's array is not handed out.
long CHead::GetHistoryArray(IKwArray** out) const {
  if (!out) return 0;
  *out = nullptr;
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  if (!group || !Util::Data::CreateKwArray(out)) return 0;
  kw::ComPtr<IKwArray> history;
  if (group->extra && SUCCEEDED(group->extra->GetArray(u"arHeadHistory", history.put())) && history)
    history->CopyTo(*out);
  long count = 0;
  (*out)->GetCount(&count);
  return count;
}

BOOL CHead::CanUploadHead() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  // A stored flag overrides the role, so a stored FALSE denies even the owner. CanChangeHead
  // counts only when the flag is absent.
  return group ? ExtraFlag(*group, u"bCanUploadHead", CanChangeHead()) : FALSE;
}

BOOL CHead::CanUseSrvPushHead() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  return group ? ExtraFlag(*group, u"bCanUseSrvPushHead", FALSE) : FALSE;
}

CKwStringW GetGroupHeadFile(DWORD groupUin, DWORD flags) {
  CKwStringW file;
  // The result can be ignored because GetHeadFile empties the file for an unknown group.
  CHead(groupUin).GetHeadFile(file, flags);
  return file;
}

BOOL CHead::GetSysDefaultHeadFile(DWORD level, CKwStringW& file, DWORD) {
  file = CKwStringW((u"sysres:GroupHead\\Default_L" + Decimal(level) + u".png").c_str());
  return TRUE;
}

BOOL CHead::GetLevelTagFile(DWORD level, CKwStringW& tag, CKwStringW& second) {
  second = CKwStringW();
  // Level 0 has no tag, which still counts as success; level 2 gives Tag_L2.png.
  tag = level ? CKwStringW((u"sysres:GroupHead\\Tag_L" + Decimal(level) + u".png").c_str()) : CKwStringW();
  return TRUE;
}

}  // namespace Util::Group
