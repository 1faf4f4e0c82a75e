// The stand-in's side of the add-group window's requests (kw/rbutil/AddGroupServices.h): joining a group at once
// or with a request, the validation key of a group that wants a validated request, and the contact
// information window. Requests wait until the host (a test or a scenario) answers them, oldest
// first per kind, and are journaled when they go out:
//   "group.join <uin>", "group.joinrequest <uin> strJoinMsg:\"...\" bufSignagure:<n> bytes"
//   (the key's bytes are never written out), "validate.bind <localId> <kind> <window name>",
//   "validate.request <localId> <kind>", "contactinfo.show <uin>".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Types.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/KwData.h"
#include "kw/rbutil/AddGroupServices.h"

namespace kw {

// Kinds of waiting requests.
inline constexpr const char* kRequestJoin = "join";
inline constexpr const char* kRequestJoinRequest = "joinrequest";
inline constexpr const char* kRequestValidate = "validate";

struct PendingGroupRequest {
  std::string kind;
  DWORD key = 0;              // the group uin (join kinds) or the group's number (validation)
  ComPtr<IKwData> request;    // SendJoinRequest's record, as it was sent
};

HRESULT QueueJoinGroup(DWORD groupUin, IKwCallbackKey* callback);
HRESULT QueueJoinRequest(DWORD groupUin, IKwData* request, IKwCallbackKey* callback);

// The waiting requests of a kind, oldest first.
std::vector<PendingGroupRequest> PendingGroupRequests(const std::string& kind);
// Answers the oldest waiting request of the kind with result and data (null: none); the callback's
// answer, or nullopt when none waits.
std::optional<HRESULT> AnswerGroupRequest(const std::string& kind, LONG result, IKwData* data);
// From now on RequestValidateInfo answers code at once (0: it takes requests again).
void RefuseValidateInfo(HRESULT code);
// The next send of the kind (kRequestJoin, kRequestJoinRequest, kRequestValidate) cannot go out: it
// answers code at once, queues nothing and is journaled "group.sendfail KIND KEY" (the validation
// request after its "validate.request" line, as its service logs the ask first).
void FailNextJoinSend(const std::string& kind, HRESULT code);

// Maps the three services in the core's manifest (done when the library loads and after each reset).
void RegisterAddGroupServices();

}  // namespace kw
