// The server side of the group objects' requests (IKwGroup in kw/rbutil/GroupObjects.h): every
// request waits in one queue until a test or scenario answers it, with any result code (-2
// success, -4 refused with "strFailPrompt", -5 time-out, ...) and record, or never. Each request is
// journaled when it is made: "group.request #N NAME GROUP[ UIN][ DATA]".
//
// A request the server refuses for the account's role (a card of another member changed by a plain
// member) does not wait: it is answered -4 with the refusal text from the loop, after the call has
// returned, and journaled as "group.refused #N NAME GROUP".
#pragma once

#include <string>
#include <vector>

#include "kw/basalt/GroupSinks.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

namespace kw {

struct GroupRequestInfo {
  int id = 0;
  std::string name;
  DWORD groupUin = 0;
  DWORD uin = 0;     // the member of a member request, else 0
  std::string data;  // the request's cards or record, canonical text; empty when none
};

// The refusal text of the stand-in server.
inline constexpr const char16_t* kGroupRefusalText = u"You have no right to do this in the group.";

// For the group objects.
HRESULT QueueGroupRequest(std::string name, DWORD groupUin, DWORD uin, IKwGroupSink* sink, IKwGroupUserSink* userSink,
                          IUnknown* data);
HRESULT QueueGroupRefusal(std::string name, DWORD groupUin, IKwGroupSink* sink, IUnknown* data);

// The next request named name cannot be sent: it answers code at once (a failure HRESULT), queues
// nothing and is journaled "group.sendfail NAME GROUP".
void FailNextGroupRequest(std::string name, HRESULT code);

// The waiting requests, oldest first.
std::vector<GroupRequestInfo> PendingGroupRequests();
// Answers request id (0: the oldest) with result and record (may be null): the request leaves the
// queue before its sink is called. false when there is no such request. A SetBasicInfo answered -2
// applies its record to the world's group first (its name, memo and further fields).
bool AnswerGroupRequest(int id, DWORD result, IKwData* record);

}  // namespace kw
