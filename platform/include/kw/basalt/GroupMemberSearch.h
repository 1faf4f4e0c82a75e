// Group member search and contact details of the IM libraries, answered from the host world.
//
// The member search finds the members of a group whose show name, nickname or account text holds
// the keyword (letters compared case-insensitively, full-width and half-width forms apart). A found
// item is a record {dwUin, strText:"" , nHitContent, strImage}: nHitContent 0 for the show name, 1
// for the nickname, 4 for the account. Journal lines: "membersearch.search GROUP \"KEYWORD\" ->
// [UIN, ...]" and "membersearch.end".
//
// The contact details of a uin: "strNickname" (the world's nickname of the member, contact or
// account) and, from the fields of the uin's member records in the world, "cstrRealname",
// "strRealName", "strPhone", "strEmail" and the record "1" ({strWorkPhone, strWorkEmail}).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"
#include "kw/rbutil/TextMatcher.h"

// The text matcher's id and first slot (kw/rbutil/TextMatcher.h): one interface, one service.
struct IKwGroupMemberSearch : IKwTextMatcher {
  KW_INTERFACE(IKwTextMatcher, "{7B62C6B4-7341-4A5C-822A-3DEB725C5729}");
  // A new list of the found items (empty when nothing matches); E_INVALIDARG for a null keyword,
  // E_POINTER for a null out.
  virtual HRESULT SearchMembers(DWORD groupUin, LPCWSTR keyword, IKwArray** found) = 0;  // slot 9
  virtual HRESULT EndSearch() = 0;                                                          // slot 12
};

struct IKwContactInfoService : IUnknown {
  KW_INTERFACE(IUnknown, "{F81FCE98-6539-4070-B1EE-7B6BE2ADD1BB}");
  // A new record of the uin's details; E_FAIL for a uin the world does not know.
  virtual HRESULT GetContactInfo(DWORD uin, DWORD flags, IKwData** info) = 0;  // slot 3
};

namespace Util::Group {

// A member's value-added flags, long nickname and level; 0 or empty here.
DWORD GetGroupMemVASFlag(DWORD groupUin, DWORD memberUin);
CKwStringW GetGroupMemLongNickname(DWORD groupUin, DWORD memberUin);
DWORD GetGroupMemMxLevel(DWORD groupUin, DWORD memberUin);

}  // namespace Util::Group

namespace kw {

// Maps the contact details service to the stand-in (done at load and after every reset).
void RegisterGroupMemberSearch();

// The member search of the world's group, as the search service answers it.
HRESULT SearchWorldGroupMembers(DWORD groupUin, LPCWSTR keyword, IKwArray** found);

}  // namespace kw
