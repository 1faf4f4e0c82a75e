/*
 * Keeps two lists per group, user numbers and texts, and gives out copies of them. Setters store a
 * copy in a process-wide map and write it to the journal; getters look in that map first and fall
 * back to the group's data in the world. A platform reset empties the map, so the world's lists
 * show through again.
 */
#include "kw/rbutil/AttendContent.h"

#include "kw/basalt/World.h"
#include "kw/com/ComPtr.h"
#include "kw/com/HResult.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

#include <map>
#include <string>

namespace {

// Lists stored since the last reset, by (group, key); they stand in for the world's.
std::map<std::pair<DWORD, std::u16string>, kw::ComPtr<IKwArray>>& Stored() {
  // Allocated once and not deleted, so the map is still usable while other statics are destroyed
  // at exit.
  static auto* stored = new std::map<std::pair<DWORD, std::u16string>, kw::ComPtr<IKwArray>>();
  return *stored;
}

const bool registered = (kw::RegisterResetHook([] { Stored().clear(); }), true);

HRESULT StoreList(DWORD groupUin, LPCWSTR key, IKwArray* list, const char* journal) {
  kw::ComPtr<IKwArray> copy;
  if (!Util::Data::CreateKwArray(copy.put())) return E_OUTOFMEMORY;
  // A null list is stored as an empty one, which still hides the world's list.
  if (list) KW_RETURN_IF_FAILED(list->CopyTo(copy.get()));
  kw::JournalAppend(journal, std::to_string(groupUin) + " " + kw::DumpKwArray(copy.get()));
  Stored()[{groupUin, key}] = copy;
  return S_OK;
}

DWORD CopyList(DWORD groupUin, LPCWSTR key, IKwArrayRead** out) {
  if (!out) return 0;
  kw::ComPtr<IKwArray> copy;
  if (!Util::Data::CreateKwArray(copy.put())) return 0;
  const kw::WorldGroup* group = kw::FindWorldGroup(groupUin);
  kw::ComPtr<IKwArray> stored;
  const auto it = Stored().find({groupUin, key});
  if (it != Stored().end())
    it->second->CopyTo(copy.get());
  else if (group && group->extra && SUCCEEDED(group->extra->GetArray(key, stored.put())) && stored)
    stored->CopyTo(copy.get());
  long count = 0;
  copy->GetCount(&count);
  *out = copy.Detach();
  // The count is 0 for an empty list as well as for a failure. Once the copy is made, out receives
  // it either way, and the caller owns that reference.
  return count > 0 ? static_cast<DWORD>(count) : 0;
}

}  // namespace

namespace Util::Group {

BOOL CAttendContent::IsEnableAttendContentMenu(DWORD receiveType) {
  return receiveType == 2 || receiveType == 4;
}

DWORD CAttendContent::GetUinArray(IKwArrayRead** out) const { return CopyList(m_groupUin, u"arrAttendUins", out); }

DWORD CAttendContent::GetTextArray(IKwArrayRead** out) const { return CopyList(m_groupUin, u"arrAttendTexts", out); }

HRESULT CAttendContent::SetUinArray(IKwArray* uins) { return StoreList(m_groupUin, u"arrAttendUins", uins, "attend.uins"); }

HRESULT CAttendContent::SetTextArray(IKwArray* texts) {
  return StoreList(m_groupUin, u"arrAttendTexts", texts, "attend.texts");
}

}  // namespace Util::Group
