// Group helpers shared by the chat windows, feeds and tips: member display names, date texts,
// administrator counts and texts of the group space dictionary. None reports an error: a missing
// service, record or field gives the empty or zero answer.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

// The member's show name in the group; when it has none, fallback; when that is empty too, the
// member uin in decimal.
CKwStringW GetGroupMemberShowName(DWORD groupUin, DWORD memberUin, const CKwStringW& fallback);

// TRUE when the group uses system head picture 4.
BOOL IsSysHeadIndex4(DWORD groupUin);

// The local calendar date of a time (seconds since 1970 UTC) as "yyyy-MM-dd" with dashes, else
// "yyyyMMdd". A time that has no local calendar form gives zero fields ("0000-00-00").
CKwStringW FormatDateText(INT64 time, BOOL withDashes);

// The group's maximum number of administrators ("cAdminMaxNum" of its basic information).
BYTE GetAdminMaxNum(DWORD groupUin);

// The text of id in the group space dictionary; empty when the service or the text is missing.
CKwStringW GetServiceText(DWORD id);

// How many members of the group have the administrator bit (bit 0 of "cGroupMemIdentity"). The
// count is a byte, as the callers keep it.
BYTE GetAdminCount(DWORD groupUin);
