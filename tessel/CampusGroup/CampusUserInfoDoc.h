// The member info document the campus server sends for one member of one campus group, read into
// the member record: the title and album photo lists (newest first), the validity span and the
// document's time stamp.
#pragma once

#include <functional>

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

// One queued member info download. Two requests are the same when uin, group and code match.
struct CampusUserRequest {
  DWORD dwUin = 0;
  DWORD dwGroupID = 0;
  DWORD dwGroupCode = 0;
  DWORD dwLastUpdateTime = 0;
  bool SameAs(const CampusUserRequest& o) const {
    return dwUin == o.dwUin && dwGroupID == o.dwGroupID && dwGroupCode == o.dwGroupCode;
  }
};

// Called for each album photo read, with its address and cache file name; never fails the reading.
using CampusAlbumPrefetch = std::function<void(const CKwStringW& url, const CKwStringW& saveName)>;

// 32 hexadecimal digits: MD5 of the address in UTF-16LE.
CKwStringW CampusPhotoSaveName(const CKwStringW& url);

// Reads the document at path (a keyed path) for request into record. false, and record untouched,
// when the file is missing, not XML, over the loader's limits or breaks a rule of the format.
bool ReadCampusUserInfoFile(LPCWSTR path, const CampusUserRequest& request, IKwData* record,
                            const CampusAlbumPrefetch& prefetch);
