// The description of a group picture that the group file center fetches, filled from a picture
// item of a received message.
#pragma once

#include "kw/com/ComPtr.h"
#include "kw/com/Guid.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

// The platform's description of a group picture, filled from a picture item.
struct tagGroupPicInfo {
  DWORD dwReserved1 = 0;
  DWORD dwReserved2 = 0;
  DWORD dwFileId = 0;       // the three words a fetch passes on
  DWORD dwFileSize = 0;
  DWORD dwServerIp = 0;
  DWORD dwCookie = 0;       // the request cookie
  BYTE md5[16] = {};        // passed by address
  CKwBSTR strFileName;
  CKwBSTR strUrl;
  CKwBSTR strExt;
  GUID guidPic = GUID_NULL;
};

namespace Util::Group {

// Fills info from a picture item of "arGroupPicInfo" ({guidPic, dwFileId, dwFileSize, dwServerIp,
// strFileName}); FALSE when the item has no "guidPic".
BOOL TranslateGroupPicData(IKwData* item, tagGroupPicInfo* info);

}  // namespace Util::Group

namespace kw {

// Tests: the next n translations fail as a malformed item would; reset by kw::ResetPlatform().
void FailNextGroupPicTranslations(int n);

}  // namespace kw
