// The group settings windows' service: one window per group. A platform service
// (GetPlatformService with its IID).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IGroupConfigFrameMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{93475FA2-8704-464F-A7BE-C68391C1C109}");
  // E_FAIL for a null request. Otherwise hands the request to the open window of its group
  // ("dwGroupSvrID") or opens one with it: S_OK.
  virtual HRESULT ShowGroupConfigFrame(IKwData* request) = 0;  // slot 3
  // A window tells that it has closed: the manager forgets the group's window. S_OK always.
  virtual HRESULT OnWndClosed(DWORD groupUin) = 0;  // slot 4
};

// GroupConfigFrameRequest: the request record of ShowGroupConfigFrame.
namespace GroupConfigFrameRequest {
inline constexpr const char16_t* dwGroupSvrID = u"dwGroupSvrID";  // DWORD: the group uin
inline constexpr const char16_t* nPage = u"nPage";                // int: a page below
inline constexpr const char16_t* nMode = u"nMode";                // int: kModeNormal from the chat window
inline constexpr const char16_t* dwMemUin = u"dwMemUin";          // DWORD: the member to select, 0 for none
inline constexpr int kPageGroupInfo = 1;
inline constexpr int kPageMembers = 2;
inline constexpr int kPageOwnCard = 3;
inline constexpr int kPageMsgSettings = 4;
inline constexpr int kModeNormal = 1;
inline constexpr int kModeAddGroup = 2;  // a group being joined, filled from the request
}  // namespace GroupConfigFrameRequest
