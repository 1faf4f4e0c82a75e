/*
 * Answers questions about groups and their members by looking them up in the world model and
 * turning what is found into numbers, texts, records or resource paths. Nothing is cached, so a
 * changed world shows at the next call. When a lookup fails, the plain getters return 0, FALSE or
 * an empty string rather than an error. The CHead methods start from m_groupUin, and both icon
 * path builders take their picture number from GetSysHeadIndex.
 */
#include "kw/basalt/Group.h"

#include "kw/basalt/World.h"

namespace Util::Group {

DWORD GetCodeByUin(DWORD groupUin) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  // Zero stands for an unknown group as well as for a known group whose code is not known yet.
  return group && group->codeKnown ? group->code : 0;
}

DWORD GetUinByCode(DWORD groupCode) {
  const kw::WorldGroup* group = kw::FindWorldGroupByCode(groupCode);
  return group ? group->uin : 0;
}

// On success the caller owns one reference to the record. On failure a non-null info has been set
// to null.
BOOL GetGroupBasicInfo(DWORD groupUin, IKwData** info) {
  if (!info) return FALSE;
  *info = nullptr;
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  if (!group) return FALSE;
  kw::ComPtr<IKwData> record = kw::MakeGroupBasicInfoRecord(*group);
  if (!record) return FALSE;
  *info = record.Detach();
  return TRUE;
}

CKwStringW GetGroupMemShowName(DWORD groupUin, DWORD memberUin) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  if (!group) return CKwStringW();
  const kw::WorldMember* member = group->FindMember(memberUin);
  if (!member) return CKwStringW();
  return CKwStringW(kw::WorldMemberShowName(*group, *member));
}

CKwStringW GetGroupMemAccountValue(DWORD groupUin, DWORD memberUin) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  const kw::WorldMember* member = group ? group->FindMember(memberUin) : nullptr;
  // The stored account text wins only if it can be read and is not empty. Otherwise, even for an
  // unknown group or member, the number itself is used, so 10001 gives "10001".
  if (member && member->extra) {
    CKwBSTR text;
    if (SUCCEEDED(member->extra->GetStr(u"strAccountValue", text.put())) && !text.View().empty())
      return CKwStringW(text.View());
  }
  CKwStringW text;
  text.Format(u"%lu", memberUin);
  return text;
}

CKwStringW GetGroupMemHeadFile(DWORD, DWORD memberUin) {
  CKwStringW file;
  file.Format(u"sysres:Head\\%lu.png", memberUin);
  return file;
}
CKwStringW GetManagerHeadFile(DWORD) { return CKwStringW(u"sysres:GroupConfig\\Manager.png"); }
CKwStringW GetShareHolderHeadFile(DWORD) { return CKwStringW(u"sysres:GroupConfig\\ShareHolder.png"); }
CKwStringW GetOwnerHeadFile(DWORD) { return CKwStringW(u"sysres:GroupConfig\\Owner.png"); }

BOOL IsCampusGroup(DWORD groupUin) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  return group && group->campus ? TRUE : FALSE;
}

DWORD CHead::GetSysHeadIndex() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  return group ? group->sysHeadIndex : 0;
}

CKwStringW CBasicInfo::GetName(DWORD groupUin, DWORD nameType) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  // Only name type 0 is answered; another type gives an empty string even for a known group.
  if (!group || nameType != 0) return CKwStringW();
  return CKwStringW(group->name);
}

CKwStringW CHead::GetSysHeadIcon16FileByLevel() const {
  // Stays 0 when the group or its extra fields are missing. Index 3 with level 2 gives
  // Sys3_16_L2.png.
  DWORD level = 0;
  if (const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin); group && group->extra)
    group->extra->GetDWord(u"dwLevelFlag", &level);
  CKwStringW path;
  path.Format(u"sysres:GroupHead\\Sys%lu_16_L%lu.png", GetSysHeadIndex(), level);
  return path;
}

DWORD CHead::GetLevelFlags() const {
  DWORD level = 0;
  if (const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin); group && group->extra)
    group->extra->GetDWord(u"dwLevelFlag", &level);
  return level;
}

BOOL CHead::GetSysHeadFile(DWORD wFace, CKwStringW& path, DWORD /*size*/) {
  // Face 0 is refused with path left as it was; face 5 gives Sys5_40.png.
  if (wFace == 0) return FALSE;
  path.Format(u"sysres:GroupHead\\Sys%lu_40.png", wFace);
  return TRUE;
}

CKwStringW CHead::GetSysHeadIcon32File() const {
  CKwStringW path;
  path.Format(u"sysres:GroupHead\\Sys%lu_32.png", GetSysHeadIndex());
  return path;
}

BOOL CHead::GetHeadFile(CKwStringW& file, DWORD) const {
  file = CKwStringW();
  // Without this check an unknown group would get the path for index 0, just like a known group
  // whose index is 0.
  if (!kw::FindWorldGroup(m_groupUin)) return FALSE;
  file = GetSysHeadIcon32File();
  return TRUE;
}


}  // namespace Util::Group
