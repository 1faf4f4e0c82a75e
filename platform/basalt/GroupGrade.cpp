/*
 * Turns a group level into display texts and image paths. GetGroupLevelIconInfo reads the level
 * from the group's basic info record, while the CGroupGrade methods get it from the caller.
 */
#include "kw/basalt/GroupGrade.h"

#include <string>

#include "kw/basalt/Group.h"
#include "kw/com/ComPtr.h"

namespace Util::Group {
namespace {

std::u16string Decimal(DWORD value) {
  const std::string text = std::to_string(value);
  // Decimal digits are ASCII, so widening each char gives the right UTF-16 text.
  return std::u16string(text.begin(), text.end());
}

}  // namespace

HRESULT GetGroupLevelIconInfo(DWORD groupUin, DWORD kind, CKwStringW* imagePath, CKwStringW* tip) {
  if (!imagePath || !tip) return E_POINTER;
  kw::ComPtr<IKwData> info;
  if (!GetGroupBasicInfo(groupUin, info.put()) || !info) return E_FAIL;
  // Level 3 with kind 1 gives Level3_1.png and the tip "Group level 3".
  DWORD level = 0;
  info->GetDWord(u"dwLevelFlag", &level);
  *imagePath = CKwStringW((u"sysres:GroupLevel\\Level" + Decimal(level) + u"_" + Decimal(kind) + u".png").c_str());
  *tip = CKwStringW((u"Group level " + Decimal(level)).c_str());
  return S_OK;
}

CKwStringW CGroupGrade::GetPropText(DWORD levelFlag) {
  if (levelFlag == 0) return CKwStringW(u"Ordinary group");
  return CKwStringW((u"Level " + Decimal(levelFlag) + u" group").c_str());
}

CKwStringW CGroupGrade::GetMiniCardImageFile(DWORD levelFlag) {
  return CKwStringW((u"sysres:GroupGrade\\MiniCard" + Decimal(levelFlag) + u".png").c_str());
}

}  // namespace Util::Group
