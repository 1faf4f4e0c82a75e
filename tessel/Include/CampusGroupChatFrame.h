// Ids of the campus-group chat window's parts, which the group chat-frame manager creates by id
// (CreatePlatformObject with the same GUID as class and interface).
#pragma once

#include "kw/chatframe/ChatFramePanel.h"
#include "kw/chatframe/ChatFrameType.h"

// The campus panel logic: a group panel logic ({87518BFE-...}) with its own GetMinSize (from
// the module configuration "platform" / "CampusGroupAIOCfg"; E_FAIL without it) and AttachLogic
// (the profile area {F10F560A-...} gets the campus profile logic).
inline constexpr CLSID CLSID_AppCampusGroupChatFramePanelLogic = "{4C0A1E9F-8941-41C7-AD9D-196C90F88298}"_guid;
struct IAppCampusGroupChatFramePanelLogic : IAppChatFramePanelLogic {
  KW_INTERFACE(IAppChatFramePanelLogic, "{4F0992D0-801E-4FE7-BEE1-BA65A5906F57}");
};

// The campus chat-frame type: the host's group type with the type GUID of
// IRbCampusGroupChatFrameType (its own id).
inline constexpr CLSID CLSID_CampusGroupChatFrameType = "{75577C8B-4A19-418C-B794-E2B953B3009C}"_guid;

// The logics the campus panel logic works with.
inline constexpr GUID ID_AppGroupChatFramePanelLogic = "{87518BFE-9436-4F7B-ACB0-05E80B50215D}"_guid;
inline constexpr GUID ID_AppCampusGroupProfileCtrlLogic = "{08B63059-EB8D-47A7-8C79-699BF9BD6393}"_guid;

// The module configuration record of campus windows' minimum sizes.
inline constexpr const char16_t* kCampusGroupAIOCfg = u"CampusGroupAIOCfg";
