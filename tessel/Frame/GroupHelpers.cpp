/*
 * Answers small questions about groups, members, dates and dictionary texts by asking platform
 * services anew on each call; nothing is cached between calls. Each lookup runs as a chain in
 * which the first failing step returns the empty or zero answer.
 */
#include "Frame/GroupHelpers.h"

#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Include/IGroupSpaceI18NDictMgr.h"
#include "kw/basalt/Group.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/GroupObjects.h"

CKwStringW GetGroupMemberShowName(DWORD groupUin, DWORD memberUin, const CKwStringW& fallback) {
  CKwStringW name = Util::Group::GetGroupMemShowName(groupUin, memberUin);
  if (!name.IsEmpty()) return name;
  if (!fallback.IsEmpty()) return fallback;
  // Member 12345 without a show name or fallback is shown as "12345".
  name.Format(u"%lu", memberUin);
  return name;
}

BOOL IsSysHeadIndex4(DWORD groupUin) { return Util::Group::CHead(groupUin).GetSysHeadIndex() == 4 ? TRUE : FALSE; }

CKwStringW FormatDateText(INT64 time, BOOL withDashes) {
  SYSTEMTIME local;
  kw::UtcToLocalTime(time, &local);  // leaves every field zero when the time has no local form
  CKwStringW text;
  // 5 March 2024 gives "2024-03-05" with dashes and "20240305" without.
  NLS::GetDate(text, &local, 0, withDashes ? u"yyyy-MM-dd" : u"yyyyMMdd");
  return text;
}

// A result of 0 may be the stored value or a failed lookup; the caller cannot tell which.
BYTE GetAdminMaxNum(DWORD groupUin) {
  kw::ComPtr<IKwData> info;
  if (!Util::Group::GetGroupBasicInfo(groupUin, info.put()) || !info) return 0;
  BYTE count = 0;
  if (FAILED(info->GetByte(u"cAdminMaxNum", &count))) return 0;
  return count;
}

CKwStringW GetServiceText(DWORD id) {
  kw::ComPtr<IGroupSpaceI18NDictMgr> dict = GetService<IGroupSpaceI18NDictMgr>();
  if (!dict) return CKwStringW();
  BSTR text = nullptr;
  const HRESULT hr = dict->LookupString(id, &text);
  CKwStringW result;
  // The text is copied into result before the BSTR is freed, so the returned string does not
  // depend on it.
  if (SUCCEEDED(hr)) result = kw::BstrView(text);
  SysFreeString(text);  // also a text a failing lookup may have left
  return result;
}

BYTE GetAdminCount(DWORD groupUin) {
  kw::ComPtr<IKwGroupListService> service;
  if (!GetGroupListService(service.put()) || !service) return 0;
  kw::ComPtr<IKwGroup> group;
  if (FAILED(service->GetGroup(groupUin, group.put())) || !group) return 0;
  kw::ComPtr<IKwArray> members;
  if (FAILED(group->GetMemberList(members.put())) || !members) return 0;
  long count = 0;
  if (FAILED(members->GetCount(&count))) return 0;
  BYTE admins = 0;
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwData> member;
    // An unreadable member is skipped and the count goes on.
    if (FAILED(members->GetData(i, member.put())) || !member) continue;
    BYTE identity = 0;
    // Only bit 0 decides: identity 0x03 counts, 0x02 does not.
    if (SUCCEEDED(member->GetByte(u"cGroupMemIdentity", &identity)) && (identity & 0x01)) ++admins;
  }
  return admins;
}
