// The campus member info service: per (campus group, member) a record with the member's campus
// titles and album photos, and the member's cached head image, card page and album photos. Service
// GUID = IID. New data is announced on ICampusGroupUserInfoEvt.
#pragma once

#include "Include/ICampusGroupUserInfoEvt.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct ICampusGroupUserInfoMgr : IDispatch {
  KW_INTERFACE(IDispatch, "{C0BB5F93-44B3-4181-9EF4-91EB6AD68DDF}");
  // The record as it is now (null when none), and a download when it is missing, expired or forced.
  virtual HRESULT GetUserInfo(DWORD dwGroupUin, DWORD dwUin, IKwData** ppUserInfo, BOOL bForceRefresh) = 0;  // slot 7
  virtual HRESULT GetUserHead(DWORD dwGroupUin, DWORD dwUin, BSTR* pbstrPath, BOOL bForceRefresh) = 0;       // slot 8
  virtual HRESULT GetUserAlbumPhoto(DWORD dwGroupUin, DWORD dwUin, DWORD dwIndex, BSTR* pbstrPath,
                                    BOOL bForceRefresh) = 0;                                                  // slot 9
  virtual HRESULT GetCardInfoIE(DWORD dwGroupUin, DWORD dwUin, BSTR* pbstrPath, BOOL bForceRefresh) = 0;     // slot 10
};
