// The group dynamic-information manager: each group's pushed dynamic information with its read
// state, and each group's feeds, downloaded on request and served by feed category. A platform
// service (GetPlatformService with its IID).
#pragma once

#include "Include/IGroupDyncEvt.h"
#include "Include/IGroupFeedsUpdateSink.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

// Feed categories of GetGroupFeeds and GetLatestFeedTime; 9 and above match nothing.
namespace GroupFeedCategory {
inline constexpr DWORD All = 0;
inline constexpr DWORD Album = 1;     // "up", "cp", "upn", "cpn", "ci"
inline constexpr DWORD Share = 2;     // "su", "sd"
inline constexpr DWORD Activity = 3;  // "ca", "ja", "ba"
inline constexpr DWORD Bbs = 4;       // "cb", "rb"
inline constexpr DWORD Vote = 5;      // "cv"
inline constexpr DWORD Impress = 6;   // "im"
inline constexpr DWORD Sign = 7;      // "si"
inline constexpr DWORD ChatLog = 8;   // "ct", "cu"
inline constexpr DWORD Count = 9;
}  // namespace GroupFeedCategory

// Origins of a feeds request (sent as "FROM").
inline constexpr DWORD kGroupFeedsFromTips = 1;
inline constexpr DWORD kGroupFeedsFromChatFrame = 2;

struct IGroupDyncInfoMgr : IDispatch {
  KW_INTERFACE(IDispatch, "{60D7AD18-9968-45E1-AB60-8860C9B30762}");
  // *pbUpdate TRUE while the group's dynamic information is newer than its read time. E_INVALIDARG
  // for uin 0 or no store, E_POINTER for a null out, E_FAIL when the group has no record.
  virtual HRESULT IsGroupUpdateDyncInfo(DWORD dwGroupUin, BOOL* pbUpdate) = 0;              // slot 7
  virtual HRESULT SetGroupDyncInfoRead(DWORD dwGroupUin) = 0;                               // slot 8
  virtual HRESULT GetDyncInfoContent(DWORD dwGroupUin, BSTR* pbstrContent) = 0;             // slot 9
  // Always S_OK. One download per group at a time; every sink of a request already queued for
  // the group is told the one answer (null sinks allowed).
  virtual HRESULT UpdateGroupFeeds(DWORD dwGroupUin, DWORD dwFrom, IGroupFeedsUpdateSink* pSink) = 0;  // slot 10
  // A new list of the stored records of the category, in stored order, at most dwMaxCount (0: all).
  virtual HRESULT GetGroupFeeds(DWORD dwGroupUin, DWORD nCategory, IKwArray** ppFeeds, DWORD dwMaxCount) = 0;  // slot 11
  // The "timestamp" of the first stored record of the category, 0 when there is none.
  virtual HRESULT GetLatestFeedTime(DWORD dwGroupUin, DWORD nCategory, DWORD* pdwTime) = 0;  // slot 12
  virtual HRESULT GetLatestTextFeed(DWORD dwGroupUin, IKwData** ppFeed) = 0;                 // slot 13
  virtual HRESULT ClearLatestTextFeed(DWORD dwGroupUin) = 0;                                 // slot 14
};
