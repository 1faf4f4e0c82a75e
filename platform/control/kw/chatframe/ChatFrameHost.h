// The host's and the tests' side of the chat-frame stand-in: its default objects, how to make
// chat-frame types and items objects, and the record of the calls the default objects received.
//
// The default objects, each a plain host object that a module class decorates (its outer is kept
// without a reference; its QueryInterface never goes to the outer):
//
//   id (class id = interface id)                made with             answers
//   IRbGroupChatFrameType {CA98F745-...}        CreatePlatformObject  group type chain
//   IRbDiscussChatFrameType {AC130DE5-...}      CreatePlatformObject  discussion type chain
//   IRbCampusGroupChatFrameType {99AD410B-...}  CreatePlatformObject  campus type (CreateCampusChatFrameType),
//                                                                     until the module's campus type is built
//   IRbChatSession {8579A315-...}               CreatePlatformObject  IRbChatSession, IRbChatSessionSecond,
//                                                                     IAppChatFrameEventHandler
//   IAppChatFramePanelLogic {75EE565D-...}      CreatePlatformObject  the panel logic chain
//   IAppChatFramePanelCtrl {7C90AC24-...}       Util::Vu::CreateObject the panel control (an element) with
//                                                                     IAppChatView, IAppChatFrameEventHandler,
//                                                                     IAppChatFrame
//   IAppGroupProfileCtrlLogic {7B49438E-...}    CreatePlatformObject  profile logic chain
//   IAppGroupChatMsgLogic {B6587CEC-...}        CreatePlatformObject  message logic chain, IAppChatFrameEventHandler
//   IAppGroupToolbarCtrlLogic {92F6774C-...}    CreatePlatformObject  tool-bar logic chain, IAppChatFrameEventHandler
//   IAppGroupChatFramePromptCtrlLogic {52AEC8D6-...} CreatePlatformObject prompt logic chain
//   IAppGroupSideBarLogic {8FEFF115-...}        CreatePlatformObject  side-bar logic chain
//   IAppGroupQuickbarLogic {07EB090A-...}       CreatePlatformObject  quick-bar logic chain
//   IAppChatFrameSubLogicA {8EEBB124-...}, IAppChatFrameSubLogicB {CC6DF75C-...},
//   IAppChatMsgLogicHelper {BFA25289-...}       CreatePlatformObject  their interface
//   the sub-controls of kw/chatframe/SubCtrls.h Util::Vu::CreateObject elements with IAppChatFrameCtrl
//
// They are in the core's manifest from the start and again after every kw::ResetPlatform(); a test
// that wants one to be missing maps its id to a failing factory (kw::MapObject) or, for elements,
// uses kw::vu::SetCreateFailure.
//
// Call log: every call a default object receives, one line "Object.Method(args)", for example
//   "PanelLogic.GetMinSize(1)", "FrameType.SetTypeGuid({CA98F745-7099-433A-8965-77594013246E})",
//   "PanelCtrl.HandleEvent(137, {bActivate:0})", "SideBarLogic.Create(\"side\", 0)"
// (objects as their name in quotes or "null", records in their canonical text). Chat-frame events
// that reach a window or a session are also journaled: "chatframe.event view 101 {...}" and
// "chatframe.event session 100 {...}".
#pragma once

#include <string>
#include <vector>

#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/ChatSession.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/com/ComPtr.h"

namespace kw::chatframe {

// Maps every default object in the core's manifest (and the element kinds in the UI framework
// stand-in). Done when the library loads and after each reset; calling it again is harmless.
void RegisterDefaultObjects();

// The kind in which the default panel control writes the side-bar state "bShow" when the window is
// asked (event 168). Hosts differ: a DWORD (the default, again after every reset), a BOOL or an INT.
enum class FlagKind { DWord, Bool, Int };
void SetSidebarStateKind(FlagKind kind);

// A new chat-frame type of the host: chat type 1 (group) or 3 (discussion), for uin (the group uin
// or the discussion id). E_INVALIDARG for another chat type.
HRESULT CreateChatFrameType(DWORD chatType, DWORD uin, REFIID riid, void** out);
// A campus-group type as the host would have it (answers IRbCampusGroupChatFrameType and the group
// chain; type GUID {99AD410B-...}), for tests of callers that need one.
HRESULT CreateCampusChatFrameType(DWORD groupUin, REFIID riid, void** out);

// A new items object (what the window gives its panel logic); its state is read back with
// ItemsText: "title=... small=... large=..." (texts quoted, unset ones left out).
HRESULT CreateChatFrameItems(IAppChatFrameItems** out);
std::string ItemsText(IAppChatFrameItems* items);

// The call log (emptied on reset and by ClearCallLog).
const std::vector<std::string>& CallLog();
// The lines of one object ("PanelLogic", "Session", ...), in order.
std::vector<std::string> CallLog(const std::string& object);
void ClearCallLog();

}  // namespace kw::chatframe
