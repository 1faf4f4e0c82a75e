// The chat window's latest-feed element in scenarios: clicks on its parts inside a group window's
// message area.
#include <string>

#include "Scenario.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

using kw::ComPtr;

// The event number this command passes to RaiseEvent for the named part.
constexpr DWORD kClick = 1;

// The lambda runs while the program's static objects are set up, so the command exists before a
// scenario is read; the bool only gives that run a place.
const bool registered = [] {
  RegisterScenarioCommand({"latest-feed-click", "latest-feed-click group UIN NAME", 3, 3, {}},
                          {"Clicks the named part (stMemName, stTitle) of the latest-feed element in a group window.",
                           "any number any", "", "latest-feed-click group 5001 stTitle"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            args.Choice(0, {"group"});
                            const DWORD uin = args.Dword(1);
                            kw::chat::OpenChat chat;
                            // A chat can be found and still have no view, and both cases end in
                            // the same error.
                            if (!kw::chat::FindOpenChat(ChatFrame::CFChatType_Group, uin, &chat) || !chat.view)
                              throw ScenarioError("no open window of group " + args.Text(1));
                            auto area = kw::vu::FindByPath(chat.view.get(), u"MsgCtrl");
                            if (!area) throw ScenarioError("the window has no built message area");
                            ComPtr<IVuElement> part;
                            // The call's result is not looked at: a part that stays null is what
                            // tells that the name was not found in the area.
                            area->FindChild(CKwBSTR(Util::Convert::Utf8ToWS(args.Text(2))), part.put());
                            if (!part) throw ScenarioError("the message area shows no '" + args.Text(2) + "'");
                            // The number printed is what RaiseEvent returns, so a click nobody
                            // listens to still leaves a line.
                            ctx.Print("listeners told: " + std::to_string(kw::vu::RaiseEvent(part.get(), kClick)));
                          });
  return true;
}();

}  // namespace
}  // namespace host
