/*
 * Serves the member card manager by journaling calls and showing nothing: UpdateCardRect, HideCard
 * and ShowCard leave a cards.member line, while the numbered operations just return S_OK. The
 * objects keep no state, so it does not matter which one a caller holds. The mapping is made at
 * load and repeated by the reset hook.
 */
#include "kw/rbutil/GroupMemTipMgr.h"

#include <string>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

namespace kw {
namespace {

class CGroupMemTipMgr : public HostObject<IGroupMemTipMgr> {
 public:
  HRESULT UpdateCardRect(RECT rect) override {
    JournalAppend("cards.member", "UpdateCardRect" + RectText(rect));
    return S_OK;
  }
  HRESULT HideCard(BOOL hide) override {
    JournalAppend("cards.member", "HideCard(" + std::to_string(hide) + ")");
    return S_OK;
  }
  HRESULT CardOperation5(DWORD, DWORD) override { return S_OK; }
  HRESULT CardOperation6(DWORD, DWORD) override { return S_OK; }
  HRESULT CardOperation7(DWORD, DWORD) override { return S_OK; }
  HRESULT CardOperation8() override { return S_OK; }
  HRESULT ShowCard(DWORD memberUin, DWORD param, DWORD reserved, RECT anchor, RECT item, IKwData* extra) override {
    // The values are written in parameter order, and a missing extra record appears as the word
    // null.
    JournalAppend("cards.member", "ShowCard(" + std::to_string(memberUin) + ", " + std::to_string(param) + ", " +
                                      std::to_string(reserved) + ", anchor " + RectText(anchor) + ", item " +
                                      RectText(item) + ", " + (extra ? DumpKwData(extra) : std::string("null")) + ")");
    return S_OK;
  }
};

const bool registered = [] {
  RegisterGroupMemTipMgr();
  RegisterResetHook(RegisterGroupMemTipMgr);
  return true;
}();

}  // namespace

// Writes left, top, right, bottom without spaces, so a card at 10,20 that is 100 wide and 40 high
// gives (10,20,110,60). The floating card host uses the same format.
std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

void RegisterGroupMemTipMgr() {
  MapService(IGroupMemTipMgr::iid, [](REFIID riid, void** ppv) {
    auto mgr = MakeObject<CGroupMemTipMgr>();
    if (!mgr) return E_OUTOFMEMORY;
    return static_cast<IGroupMemTipMgr*>(mgr.get())->QueryInterface(riid, ppv);
  });
}

}  // namespace kw
