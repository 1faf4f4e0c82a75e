// How the account receives the messages of a group or a discussion, answered from the host world
// (kw/basalt/World.h: a group's "msgRecvType", a discussion's "msgType").
#pragma once

#include "kw/com/Types.h"

namespace Util::Group {

// A group's message receive setting.
class CMsgPrevent {
 public:
  explicit CMsgPrevent(DWORD groupUin) : m_groupUin(groupUin) {}
  // kw::kMsgRecvNotify (1) receives the group's messages with a tip and a tray entry; 0 for a
  // group the world does not hold.
  DWORD GetMsgRecvType() const;
  // The own receive setting (GROUPMSG_RECEIVETYPE, 0 to 4): the group's "msgRecvType"; 0 for a
  // group the world does not hold.
  DWORD GetSelfConfigType() const;
  // TRUE when the group's basic information holds a non-zero "bForbidPic" (pictures blocked).
  BOOL IsForbidPic() const;
  // TRUE when the group's basic information holds a non-zero "bSaveToServer" (the receive setting
  // is kept on the server).
  BOOL IsSaveToServer() const;
  // The group's join verification option: its basic information's "cGroupOption"; 0 when absent
  // (kw/basalt/GroupSettings.h).
  DWORD GetOptionType() const;

 private:
  DWORD m_groupUin;
};

// A discussion's message type; its low byte 1 (kw::kMsgRecvNotify) receives the messages with a
// tip and a tray entry. 0 for a discussion the world does not hold.
DWORD GetDiscussMsgType(DWORD discussId);

}  // namespace Util::Group
