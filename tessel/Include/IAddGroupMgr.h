// The add-group window's component: the client hands it a group found by a search, and it sends
// the join request (with a validation step where the group wants one). Made by its CLSID.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IAddGroupMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{90256F95-0A7D-47A3-9818-4C3170A56581}");
  // S_FALSE for a null record; E_FAIL when the group's window could not be shown; else S_OK.
  virtual HRESULT AddGroup(IKwData* finger) = 0;  // slot 3
};

// GroupFingerRecord: the record AddGroup takes.
namespace GroupFingerRecord {
inline constexpr const char16_t* strGroupName = u"strGroupName-GroupFinger";
inline constexpr const char16_t* dwGroupSvrId = u"dwGroupSvrId-GroupFinger";      // the group uin
inline constexpr const char16_t* dwGroupLocalId = u"dwGroupLocalId-GroupFinger";  // the number shown
inline constexpr const char16_t* dwGroupClass = u"dwGroupClass-GroupFinger";
inline constexpr const char16_t* cGroupOption = u"cGroupOption-GroupFinger";      // BYTE: kOption* below
inline constexpr const char16_t* dwGroupLevel = u"dwGroupLevel-GroupFinger";
inline constexpr const char16_t* dwGroupOwnerUin = u"dwGroupOwnerUin-GroupFinger";
inline constexpr const char16_t* strGroupType = u"strGroupType-GroupFinger";
inline constexpr const char16_t* strNickname = u"strNickname";                    // the creator's nickname
inline constexpr const char16_t* strFingerMemo = u"strFingerMemo-GroupFinger";
inline constexpr const char16_t* cAccountType = u"cAccountType";                  // BYTE: 2 uses strAccountValue
inline constexpr const char16_t* strAccountValue = u"strAccountValue";
inline constexpr BYTE kOptionAnyone = 1;
inline constexpr BYTE kOptionValidated = 2;
inline constexpr BYTE kOptionNobody = 3;
}  // namespace GroupFingerRecord
