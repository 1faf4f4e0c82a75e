// Chat-frame types: which chat a window shows. The type GUID is the id of the interface only that
// kind answers: group IRbGroupChatFrameType, discussion IRbDiscussChatFrameType, campus group
// IRbCampusGroupChatFrameType (which answers the group interface too).
#pragma once

#include "kw/chatframe/ChatFrameComponent.h"

namespace ChatFrame {

enum CFChatType : DWORD {
  CFChatType_Group = 1,
  CFChatType_Discuss = 3,
};

enum CFEventType : DWORD {
  CF_GetFocus = 4,
};

}  // namespace ChatFrame

// 7, 8 the type GUID (by value in, copied out).
#define KW_METHODS_IRbChatFrameType(M, D)               \
  M(D, 7, SetTypeGuid, (GUID typeGuid), (typeGuid))     \
  M(D, 8, GetTypeGuid, (GUID * out), (out))

struct IRbChatFrameType : IAppChatFrameComponent {
  KW_INTERFACE(IAppChatFrameComponent, "{AF705184-31D5-4571-B457-2795DF63DF55}");
  KW_DECLARE_METHODS(IRbChatFrameType)
};

// 9 sets the id the type stands for (the host sets it when it makes the type); 10 reads it: the
// group uin of a group or campus type, the discussion id of a discussion type.
#define KW_METHODS_IRbChatFrameTypeEx(M, D)  \
  M(D, 9, SetUin, (DWORD uin), (uin))        \
  M(D, 10, GetUin, (DWORD * out), (out))

struct IRbChatFrameTypeEx : IRbChatFrameType {
  KW_INTERFACE(IRbChatFrameType, "{4322E00D-F41C-4AAE-8A4C-4E024E861C7E}");
  KW_DECLARE_METHODS(IRbChatFrameTypeEx)
};

// 11 the group kind of the window: 1 for a plain group, 2 for a campus group (stand-in values).
#define KW_METHODS_IRbGroupChatFrameType(M, D) M(D, 11, GetGroupKind, (DWORD * out), (out))
#define KW_METHODS_IRbDiscussChatFrameType(M, D)
#define KW_METHODS_IRbCampusGroupChatFrameType(M, D)

struct IRbGroupChatFrameType : IRbChatFrameTypeEx {
  KW_INTERFACE(IRbChatFrameTypeEx, "{CA98F745-7099-433A-8965-77594013246E}");
  KW_DECLARE_METHODS(IRbGroupChatFrameType)
};

struct IRbDiscussChatFrameType : IRbChatFrameTypeEx {
  KW_INTERFACE(IRbChatFrameTypeEx, "{AC130DE5-C7AB-4698-9638-8062F93B27C9}");
};

struct IRbCampusGroupChatFrameType : IRbGroupChatFrameType {
  KW_INTERFACE(IRbGroupChatFrameType, "{99AD410B-0BA6-49B8-950F-DF4605671B23}");
};
