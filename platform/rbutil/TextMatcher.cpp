/*
 * Offers text matching and group member search through one class, mapped under the text matcher's
 * interface. Match does its own comparison, SearchMembers hands over to the world's search, and
 * EndSearch just leaves a journal line.
 */
#include "kw/rbutil/TextMatcher.h"

#include "kw/basalt/GroupMemberSearch.h"
#include "kw/plinth/Journal.h"

#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"

namespace kw {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

class CTextMatcher : public HostObject<IKwGroupMemberSearch> {
 public:
  // Reports whether the candidate starts with the text, ignoring the case of A to Z: "Alice"
  // matches "al" but not "li". The answer is in match; S_OK by itself doesn't mean a match.
  HRESULT Match(BSTR candidate, BSTR text, BOOL* match) override {
    if (!match) return E_POINTER;
    const std::u16string_view c = BstrView(candidate), t = BstrView(text);
    *match = FALSE;
    // An empty text matches nothing, and the length test keeps c[i] in range in the loop below.
    if (t.empty() || t.size() > c.size()) return S_OK;
    for (size_t i = 0; i < t.size(); ++i)
      if (Lower(c[i]) != Lower(t[i])) return S_OK;
    *match = TRUE;
    return S_OK;
  }
  HRESULT SearchMembers(DWORD groupUin, LPCWSTR keyword, IKwArray** found) override {
    return SearchWorldGroupMembers(groupUin, keyword, found);
  }
  HRESULT EndSearch() override {
    JournalAppend("membersearch.end", "");
    return S_OK;
  }
};

void RegisterTextMatcher() {
  MapService(IKwTextMatcher::iid, [](REFIID riid, void** ppv) -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto matcher = MakeObject<CTextMatcher>();
    if (!matcher) return E_OUTOFMEMORY;
    return matcher->QueryInterface(riid, ppv);
  });
}

const bool registered = [] {
  RegisterTextMatcher();
  // The registration itself serves as the reset hook, so the service is mapped again after each
  // reset.
  RegisterResetHook(RegisterTextMatcher);
  return true;
}();

}  // namespace
}  // namespace kw
