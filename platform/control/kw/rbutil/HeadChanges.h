// The stand-in's side of the head change service (kw/rbutil/GroupHeadChangeService.h). Requests are
// journaled when they are made ("head.change <group> custom \"<path>\"", "head.change <group> sys
// <face>") and wait, oldest first, until the host (a test or a scenario) answers them. A refusal
// scripted beforehand answers the next request at once and queues nothing ("head.refused ...").
// Answers are journaled too ("head.result <group> <result>").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kw/com/HResult.h"
#include "kw/com/Types.h"

namespace kw {

struct PendingHeadChange {
  DWORD groupUin = 0;
  bool custom = false;
  std::u16string imageFile;  // a custom head's file as sent
  WORD face = 0;             // a system head's index
};

std::vector<PendingHeadChange> PendingHeadChanges();
// Answers the oldest waiting request (of group groupUin when not 0) with result: it leaves the
// queue before its sink is called. The sink's answer, or nullopt when none waits.
std::optional<HRESULT> AnswerHeadChange(LONG result, DWORD groupUin = 0);
// The next request is refused at once with code (a negative HRESULT); S_OK takes requests again.
void RefuseNextHeadChange(HRESULT code);
// Without the service (false) GetPlatformService finds none; it is mapped again on reset.
void SetHeadChangeServiceAvailable(bool available);

}  // namespace kw
