// Group calls of the IM libraries, answered from the host world (kw/basalt/World.h). A group the
// world does not hold gives the empty or zero answer.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

namespace Util::Group {

// The displayed group code of a group uin, and back; 0 when unknown.
DWORD GetCodeByUin(DWORD groupUin);
DWORD GetUinByCode(DWORD groupCode);

// TRUE with a new copy of the group's basic information record; FALSE, *info null, when the group
// is unknown (or info is null).
BOOL GetGroupBasicInfo(DWORD groupUin, IKwData** info);

// The member's show name in the group (card name, else nickname); empty when the group or the
// member is unknown or has no name.
CKwStringW GetGroupMemShowName(DWORD groupUin, DWORD memberUin);
// The account text shown for a member or contact: the member's "strAccountValue" when the world
// gives one, else the uin in decimal.
CKwStringW GetGroupMemAccountValue(DWORD groupUin, DWORD memberUin);
// Image files of a member's head and of the role icons: "sysres:Head\UIN.png" and
// "sysres:GroupConfig\Manager.png", "...ShareHolder.png", "...Owner.png".
CKwStringW GetGroupMemHeadFile(DWORD groupUin, DWORD memberUin);
CKwStringW GetManagerHeadFile(DWORD groupUin);
CKwStringW GetShareHolderHeadFile(DWORD groupUin);
CKwStringW GetOwnerHeadFile(DWORD groupUin);

// TRUE for a campus (school) group.
BOOL IsCampusGroup(DWORD groupUin);

// A group's basic information.
class CBasicInfo {
 public:
  CBasicInfo() = default;
  explicit CBasicInfo(DWORD groupUin) : m_groupUin(groupUin) {}
  // The group's class value ("dwGroupClassEx" of its basic information, 0 when absent or unknown).
  DWORD GetClassValue() const;
  // The group's name for a name type; type 0 is the group's own name. Empty when the group is
  // unknown or for another type.
  static CKwStringW GetName(DWORD groupUin, DWORD nameType);
  // TRUE for a group the world holds.
  static BOOL IsValidate(DWORD groupUin);
  // The group's uin and displayed code (either out may be null); E_FAIL for an unknown group.
  static HRESULT GetIds(DWORD groupUin, DWORD* uin, DWORD* code);
  // The group's level flags ("dwLevelFlag", 0 when absent or unknown).
  static DWORD GetLevelFlags(DWORD groupUin);

 private:
  DWORD m_groupUin = 0;
};

// A group's head picture settings.
class CHead {
 public:
  explicit CHead(DWORD groupUin) : m_groupUin(groupUin) {}
  // The index of the system head picture the group uses; 0 when unknown.
  DWORD GetSysHeadIndex() const;
  // The system head picture's files, as keyed paths: the small one follows the group's level
  // ("dwLevelFlag" of its basic information, 0 when absent),
  //   "sysres:GroupHead\Sys<index>_16_L<level>.png" and "sysres:GroupHead\Sys<index>_32.png".
  // An unknown group has index and level 0.
  CKwStringW GetSysHeadIcon16FileByLevel() const;
  CKwStringW GetSysHeadIcon32File() const;
  // The group's head picture: its 32-pixel system head (flags unread). FALSE, file empty, for an
  // unknown group.
  BOOL GetHeadFile(CKwStringW& file, DWORD flags) const;
  // The settings windows' head calls (kw/basalt/GroupSettings.h).
  BOOL CanChangeHead() const;
  static BOOL GetSysDefaultHeadFile(DWORD level, CKwStringW& file, DWORD flags);
  static BOOL GetLevelTagFile(DWORD level, CKwStringW& tag, CKwStringW& second);
  // The group's level flags ("dwLevelFlag" of its basic information, 0 when absent or unknown).
  DWORD GetLevelFlags() const;
  // System head wFace (1 and up) as a keyed path, "sysres:GroupHead\Sys<wFace>_40.png"; size is
  // accepted and not used. FALSE, path untouched, for 0.
  static BOOL GetSysHeadFile(DWORD wFace, CKwStringW& path, DWORD size);

 private:
  DWORD m_groupUin;
};

}  // namespace Util::Group
