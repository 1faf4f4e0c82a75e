#include "kw/basalt/GroupPic.h"

namespace Util::Group {

BOOL TranslateGroupPicData(IKwData* item, tagGroupPicInfo* info) {
  if (!item || !info) return FALSE;
  GUID id = GUID_NULL;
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
