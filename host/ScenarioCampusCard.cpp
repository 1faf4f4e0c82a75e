// The campus member card in scenarios: window messages raised on the elements of the floating card
// shown now (the pointer over and off the head, the card's own queries), with what the listeners
// answered through the message record.
#include <cstdio>
#include <string>

#include "Include/ICampusGroupUserTipMgr.h"
#include "Include/ICampusGroupUserTipWin.h"
#include "Scenario.h"
#include "kw/rbutil/FloatingCardHost.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

// Sixteen characters are enough: "0x", at most eight digits for 32 bits and the closing zero take
// eleven. The cast matches the argument to %X, as DWORD is an unsigned long on Windows. 102 gives
// "0x66".
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

const bool registered = [] {
  RegisterScenarioInterface("ICampusGroupUserTipMgr", ICampusGroupUserTipMgr::iid);
  RegisterScenarioInterface("ICampusGroupUserTipWin", ICampusGroupUserTipWin::iid);

  RegisterScenarioCommand(
      {"card-message", "card-message NAME MESSAGE [VALUE]", 2, 3, {}},
      {"Raises window message MESSAGE on the element NAME of the shown card (the card's own name for "
       "the card), with VALUE as its eighth word, and prints the three words the listeners answered.",
       "any number number", "", "card-message UserHeadImage 0x66"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        kw::ComPtr<IVuElement> content = kw::FloatingCardContent();
        if (!content) throw ScenarioError("no card is shown (run the loop after the hover, with advance 0)");
        kw::ComPtr<IVuElement> target;
        BSTR name = nullptr;
        content->GetName(&name);
        // The comparison has to come before SysFreeString, because the view reads the string's own
        // memory.
        const bool self = kw::BstrView(name) == args.WideText(0);
        SysFreeString(name);
        if (self) {
          // The card's own name selects the content element itself, since the other branch looks
          // among its children.
          target = content;
        } else {
          BSTR bs = kw::AllocBstr(args.WideText(0));
          // The result code is not looked at; a child that isn't found leaves target empty, and
          // the test below turns that into the error.
          content->FindChild(bs, target.put());
          SysFreeString(bs);
        }
        if (!target) throw ScenarioError("no element '" + args.Text(0) + "' in the card");
        VUMSG msg;
        msg.message = args.Dword(1);
        // VALUE travels in the record's time field. Without it the field keeps what VUMSG starts
        // with.
        if (args.Has(2)) msg.time = args.Dword(2);
        // The listeners answer by writing into this same record, so msg.out is read after the call
        // and from the same msg.
        kw::vu::RaiseMessageRecord(target.get(), &msg);
        ctx.Print("message " + Hex(msg.message) + " on " + args.Text(0) + ": answered " + std::to_string(msg.out[0]) +
                  " " + std::to_string(msg.out[1]) + " " + std::to_string(msg.out[2]));
      });
  return true;
}();

}  // namespace
}  // namespace host
