// Scenario commands around the group system business:
//   chat-frame-event UIN EVENT [RECORD]   the chat-frame framework tells every chat-frame event
//                                         extension (IChatFrameExt) of an event of the window UIN,
//                                         as it does when a window opens (15) or a bar closes (18)
// and the names of the sinks the business component serves, for core-component.
#include <string>
#include <vector>

#include "Scenario.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataText.h"
#include "kw/rbutil/MsgListItemExt.h"
#include "kw/services/TrayMgrExt.h"

namespace host {
namespace {

[[maybe_unused]] const bool registered = [] {
  RegisterScenarioInterface("IKwTrayMgrExt", IKwTrayMgrExt::iid);
  RegisterScenarioInterface("IMsgListItemExt", IMsgListItemExt::iid);
  RegisterScenarioCommand(
      {"chat-frame-event", "chat-frame-event UIN EVENT [RECORD]", 2, 3, {}},
      {"Sends a chat-frame event to every chat-frame extension, as the framework does.", "number number record", "",
       "chat-frame-event 5001 15 {nChatFrameType:1}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD uin = args.Dword(0);
        const DWORD eventType = args.Dword(1);
        kw::ComPtr<IKwData> data = args.Has(2) ? args.Record(2) : nullptr;
        const auto exts = kw::CollectExtensionsOf<IChatFrameExt>(kw::GetHostCore(), IChatFrameExt::iid);
        ctx.Print("OnEvent(" + std::to_string(uin) + ", " + std::to_string(eventType) + ", " +
                  (data ? kw::DumpKwData(data.get()) : std::string("null")) + "): " + std::to_string(exts.size()) +
                  (exts.size() == 1 ? " extension" : " extensions"));
        size_t n = 0;
        for (const auto& ext : exts)
          ctx.Print("  extension " + std::to_string(++n) + " -> " +
                    FormatHresult(ext->OnEvent(uin, eventType, data.get())));
      });
  return true;
}();

}  // namespace
}  // namespace host
