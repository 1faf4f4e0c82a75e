/*
 * Copies the picture fields of a data item into a tagGroupPicInfo. A shared counter can make the
 * next translations fail on request, and the reset hook sets it back to 0.
 */
#include "kw/basalt/GroupPic.h"

#include "kw/plinth/Platform.h"

namespace {

int& Failures() {
  static int n = 0;
  return n;
}

const bool registered = [] {
  kw::RegisterResetHook([] { Failures() = 0; });
  return true;
}();

}  // namespace

namespace Util::Group {

BOOL TranslateGroupPicData(IKwData* item, tagGroupPicInfo* info) {
  if (!item || !info) return FALSE;
  // Calls with null arguments do not use up a requested failure. After a request for 2, the next
  // two valid calls return FALSE.
  if (Failures() > 0) {
    --Failures();
    return FALSE;
  }
  GUID id = GUID_NULL;
  // The GUID is the one required field. It is read before info is cleared, so a failure leaves
  // info unchanged.
  if (FAILED(item->GetGuid(u"guidPic", &id))) return FALSE;
  *info = tagGroupPicInfo{};
  info->guidPic = id;
  item->GetDWord(u"dwFileId", &info->dwFileId);
  item->GetDWord(u"dwFileSize", &info->dwFileSize);
  item->GetDWord(u"dwServerIp", &info->dwServerIp);
  info->strFileName = Util::Data::GetKwDataStr(item, u"strFileName");
  return TRUE;
}

}  // namespace Util::Group

namespace kw {

void FailNextGroupPicTranslations(int n) { Failures() = n < 0 ? 0 : n; }

}  // namespace kw
