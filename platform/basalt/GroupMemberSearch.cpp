/*
 * Searches the members of a world group by keyword and serves contact details through a contact
 * info service. The search returns one record per matching member and journals the numbers found.
 * The service merges what the account, the contact list and the groups know about one number. The
 * service is mapped during static initialisation and mapped again by the reset hook.
 */
#include "kw/basalt/GroupMemberSearch.h"

#include <string>

#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  // Only A to Z are folded; other letters must match exactly.
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// The keyword must already be lowered, since only the text is folded here.
bool Holds(std::u16string_view text, const std::u16string& lowerKeyword) {
  return !text.empty() && LowerAscii(text).find(lowerKeyword) != std::u16string::npos;
}

HRESULT SearchWorldGroupMembersImpl(DWORD groupUin, LPCWSTR keyword, IKwArray** found) {
  if (!found) return E_POINTER;
  *found = nullptr;
  if (!keyword) return E_INVALIDARG;
  ComPtr<IKwArray> list;
  if (!Util::Data::CreateKwArray(list.put()) || !list) return E_OUTOFMEMORY;
  const std::u16string key = LowerAscii(keyword);
  std::string uins;
  const WorldGroup* group = FindWorldGroup(groupUin);
  // An empty keyword would be found in every non-empty text, so it is left out. Like an unknown
  // group, it gives an empty list with S_OK.
  if (group && !key.empty()) {
    for (const WorldMember& member : group->members) {
      // The first match decides the code: show name, then nick, then number. Keyword "12" for a
      // member shown as "Anna" with number 51234 gives 4.
      int hit = -1;
      if (Holds(WorldMemberShowName(*group, member), key))
        hit = 0;
      else if (Holds(member.nick, key))
        hit = 1;
      else if (Holds(Util::Convert::DWordToStr(member.uin).View(), key))
        hit = 4;
      if (hit < 0) continue;
      ComPtr<IKwData> item;
      if (!Util::Data::CreateKwData(item.put()) || !item) return E_OUTOFMEMORY;
      item->SetDWord(u"dwUin", member.uin);
      item->SetStr(u"strText", u"");
      item->SetInt(u"nHitContent", hit);
      item->SetStr(u"strImage", u"");
      list->AppendData(item.get());
      uins += (uins.empty() ? "" : ", ") + std::to_string(member.uin);
    }
  }
  JournalAppend("membersearch.search", std::to_string(groupUin) + " \"" + Util::Convert::WSToUtf8(keyword) +
                                           "\" -> [" + uins + "]");
  *found = list.Detach();
  return S_OK;
}

class CContactInfoService : public HostObject<IKwContactInfoService> {
 public:
  HRESULT GetContactInfo(DWORD uin, DWORD, IKwData** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    const World& world = CurrentWorld();
    std::u16string nick;
    bool known = false;
    // The nickname comes from the account first, then the contact, then the first group member
    // entry that has one. The test for 0 keeps an account without a number from matching a query
    // for 0.
    if (world.account.uin == uin && uin != 0) {
      nick = world.account.nick;
      known = true;
    }
    if (const WorldContact* contact = FindWorldContact(uin)) {
      if (nick.empty()) nick = contact->nick;
      known = true;
    }
    ComPtr<IKwData> record;
    if (!Util::Data::CreateKwData(record.put()) || !record) return E_OUTOFMEMORY;
    for (const WorldGroup& group : world.groups) {
      const WorldMember* member = group.FindMember(uin);
      if (!member) continue;
      known = true;
      if (nick.empty()) nick = member->nick;
      // The extra fields from every group with this member are gathered in one record, in the
      // order of the world's groups.
      if (member->extra) member->extra->CopyTo(record.get());
    }
    if (!known) return E_FAIL;
    // Written after the copies, so the nickname chosen above replaces one that came with the extra
    // fields.
    record->SetStr(u"strNickname", nick.c_str());
    *info = record.Detach();
    return S_OK;
  }
};

template <class T, class I>
ObjectFactory Factory() {
  return [](REFIID riid, void** ppv) -> HRESULT {
    auto obj = MakeObject<T>();
    if (!obj) return E_OUTOFMEMORY;
    // QueryInterface takes the caller's own reference. The local one goes on return, so a refused
    // interface also frees the object.
    return static_cast<I*>(obj.get())->QueryInterface(riid, ppv);
  };
}

const bool registered = [] {
  RegisterGroupMemberSearch();
  RegisterResetHook(RegisterGroupMemberSearch);
  return true;
}();

}  // namespace

void RegisterGroupMemberSearch() {
  MapService(IKwContactInfoService::iid, Factory<CContactInfoService, IKwContactInfoService>());
}

HRESULT SearchWorldGroupMembers(DWORD groupUin, LPCWSTR keyword, IKwArray** found) {
  return SearchWorldGroupMembersImpl(groupUin, keyword, found);
}

}  // namespace kw

namespace Util::Group {

// These answers are fixed and do not consult the world.
DWORD GetGroupMemVASFlag(DWORD, DWORD) { return 0; }
CKwStringW GetGroupMemLongNickname(DWORD, DWORD) { return CKwStringW(); }
DWORD GetGroupMemMxLevel(DWORD, DWORD) { return 0; }

}  // namespace Util::Group
