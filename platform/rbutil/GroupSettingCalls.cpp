/*
 * Answers group and contact setting queries from the world's groups and a table of contact flags,
 * and journals page openings without creating a window. SetContactFlags fills the table that
 * IsFlagValid reads, and a reset empties it. For an unknown group the lookups return FALSE, zero
 * or E_FAIL.
 */
#include "kw/rbutil/GroupSettingCalls.h"

#include <map>
#include <string>

#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupGrade.h"
#include "kw/basalt/World.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/GroupUrl.h"
#include "kw/rbutil/SignAndUrl.h"

namespace {

// Maps a uin to its 32 flag bits; a uin without an entry has no flag set.
std::map<DWORD, DWORD>& Flags() {
  static auto* flags = new std::map<DWORD, DWORD>();
  return *flags;
}

const bool registered = (kw::RegisterResetHook([] { Flags().clear(); }), true);

}  // namespace

namespace Util::URL {

HRESULT OpenUrlWithWnd(LPCWSTR url, DWORD modifyLevel, LPCWSTR target, int width, int height, LPCWSTR title,
                       IUnknown** window, DWORD, LPCWSTR iconPath, DWORD, IUnknown*) {
  // The out pointer is cleared before the address is checked, so the caller finds null there on
  // refusal and on success alike.
  if (window) *window = nullptr;
  if (!url || !*url) return E_INVALIDARG;
  // Recorded with the other opened pages; the journal line says it was a window of its own.
  kw::JournalAppend("url.openwnd", Util::Convert::WSToUtf8(url) + " level " + std::to_string(modifyLevel) + " size " +
                                       std::to_string(width) + "x" + std::to_string(height) + " title \"" +
                                       Util::Convert::WSToUtf8(title ? title : u"") + "\" icon \"" +
                                       Util::Convert::WSToUtf8(iconPath ? iconPath : u"") + "\"");
  (void)target;
  return S_OK;
}

}  // namespace Util::URL

namespace Util::Contact {

BOOL IsFlagValid(DWORD uin, DWORD flag) {
  auto it = Flags().find(uin);
  // The flag is a bit index, not a mask: with bits 0x5, flags 0 and 2 are valid and flag 1 is not.
  // The range test has to come before the shift, since shifting a DWORD by 32 or more is
  // undefined.
  return it != Flags().end() && flag < 32 && (it->second >> flag & 1) ? TRUE : FALSE;
}

}  // namespace Util::Contact

namespace Util::Group {

BOOL CBasicInfo::IsValidate(DWORD groupUin) { return kw::FindWorldGroup(groupUin) ? TRUE : FALSE; }

// Either out pointer may be null, and neither is written when the group is unknown.
HRESULT CBasicInfo::GetIds(DWORD groupUin, DWORD* uin, DWORD* code) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  if (!group) return E_FAIL;
  if (uin) *uin = group->uin;
  if (code) *code = group->code;
  return S_OK;
}

DWORD CBasicInfo::GetLevelFlags(DWORD groupUin) {
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  DWORD flags = 0;
  // Set back to 0 on failure, so the result doesn't depend on what the getter left in the
  // variable.
  if (group && group->extra && FAILED(group->extra->GetDWord(u"dwLevelFlag", &flags))) flags = 0;
  return flags;
}

DWORD CBasicInfo::GetClassValue() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  DWORD value = 0;
  if (group && group->extra && FAILED(group->extra->GetDWord(u"dwGroupClassEx", &value))) value = 0;
  return value;
}

// Keeps the low four bits, so level flags 0x23 give grade type 3.
DWORD CGroupGrade::GetGradeType(DWORD levelFlags) { return levelFlags & 0x0F; }

}  // namespace Util::Group

namespace Util::Group::URL {

HRESULT JumpGroupUrl(DWORD dwGroupUin, DWORD pageType) {
  kw::JournalAppend("url.jump", std::to_string(dwGroupUin) + " " + std::to_string(pageType));
  return S_OK;
}

}  // namespace Util::Group::URL

namespace kw {

// Replaces the whole set of bits for the uin; flags set earlier are not merged in.
void SetContactFlags(DWORD uin, DWORD bits) { Flags()[uin] = bits; }

}  // namespace kw
