#include "kw/rbutil/AttendContent.h"

#include "kw/basalt/World.h"
#include "kw/com/ComPtr.h"

namespace {

DWORD CopyList(DWORD groupUin, LPCWSTR key, IKwArrayRead** out) {
  if (!out) return 0;
  kw::ComPtr<IKwArray> copy;
  if (!Util::Data::CreateKwArray(copy.put())) return 0;
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  kw::ComPtr<IKwArray> stored;
  if (group && group->extra && SUCCEEDED(group->extra->GetArray(key, stored.put())) && stored)
    stored->CopyTo(copy.get());
  long count = 0;
  copy->GetCount(&count);
  *out = copy.Detach();
  return count > 0 ? static_cast<DWORD>(count) : 0;
}

}  // namespace

namespace Util::Group {

BOOL CAttendContent::IsEnableAttendContentMenu(DWORD receiveType) {
  return receiveType == 2 || receiveType == 4;
}

DWORD CAttendContent::GetUinArray(IKwArrayRead** out) const { return CopyList(m_groupUin, u"arrAttendUins", out); }

DWORD CAttendContent::GetTextArray(IKwArrayRead** out) const { return CopyList(m_groupUin, u"arrAttendTexts", out); }

}  // namespace Util::Group
