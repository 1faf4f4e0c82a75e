/*
 * Keeps a group head choice in a keyed record that it shares by pointer and never caches, so a
 * getter answers with what the record holds at that moment. Each setter writes the custom flag,
 * image path and head type together, and the getters fall back to a neutral answer when the record
 * or a key is absent.
 */
#include "CustomGroupHead/GroupHeadRecord.h"

#include <string>

#include "kw/basalt/Group.h"
#include "kw/plinth/FS.h"

GroupHeadRecord::GroupHeadRecord(IKwData* record) : m_spRecord(record) {}

GroupHeadRecord::~GroupHeadRecord() = default;

BOOL GroupHeadRecord::GetImagePath(CKwStringW& path) const {
  if (!m_spRecord) return FALSE;
  std::u16string text;
  if (!Util::Data::GetKwDataStr(m_spRecord.get(), u"strImageFilePath", text)) return FALSE;
  path = text;
  return FS::IsFileExist(path);
}

BOOL GroupHeadRecord::IsCustomHead() const {
  if (!m_spRecord) return FALSE;
  BYTE custom = 0;
  if (FAILED(m_spRecord->GetByte(u"cUseCustomFace", &custom))) custom = 0;
  return custom != 0 ? TRUE : FALSE;
}

WORD GroupHeadRecord::GetGroupFace() const {
  // SetListedHead and SetLocalHead leave "wGroupFace" as it was, so the custom test keeps an old
  // system index from being answered for a custom head.
  if (!m_spRecord || IsCustomHead()) return 0;
  WORD face = 0;
  if (FAILED(m_spRecord->GetWord(u"wGroupFace", &face))) face = 0;
  return face;
}

DWORD GroupHeadRecord::GetHeadType() const {
  if (!m_spRecord) return kHeadTypeUnknown;
  DWORD type = kHeadTypeUnknown;
  if (FAILED(m_spRecord->GetDWord(u"dwHeadType", &type))) return kHeadTypeUnknown;
  // Works as a range check because the known types run from 0 to 2: a stored 2 comes back as is, a
  // stored 7 becomes kHeadTypeUnknown.
  return type <= kHeadTypeLocal ? type : kHeadTypeUnknown;
}

void GroupHeadRecord::SetSystemHead(DWORD dwGroupUin, WORD wFace) {
  if (!m_spRecord) return;
  CKwStringW path;
  // Face 0 takes the default picture chosen by the group's level flags; dwGroupUin matters only in
  // this case.
  if (wFace == 0) {
    Util::Group::CHead head(dwGroupUin);
    Util::Group::CHead::GetSysDefaultHeadFile(head.GetLevelFlags(), path, 0);
  } else {
    Util::Group::CHead::GetSysHeadFile(wFace, path, 0);
  }
  m_spRecord->SetByte(u"cUseCustomFace", 0);
  m_spRecord->SetWord(u"wGroupFace", wFace);
  m_spRecord->SetStr(u"strImageFilePath", path);
  m_spRecord->SetDWord(u"dwHeadType", kHeadTypeSystem);
}

void GroupHeadRecord::SetListedHead(const CKwStringW& path) {
  if (!m_spRecord) return;
  m_spRecord->SetByte(u"cUseCustomFace", 1);
  m_spRecord->SetStr(u"strImageFilePath", path);
  m_spRecord->SetDWord(u"dwHeadType", kHeadTypeListed);
}

void GroupHeadRecord::SetLocalHead(const CKwStringW& path) {
  if (!m_spRecord) return;
  m_spRecord->SetByte(u"cUseCustomFace", 1);
  m_spRecord->SetStr(u"strImageFilePath", path);
  m_spRecord->SetDWord(u"dwHeadType", kHeadTypeLocal);
}
