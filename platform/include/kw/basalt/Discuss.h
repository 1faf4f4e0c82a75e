// Creating a discussion: the request goes to the server, the answer comes later through the
// caller's callback. Here the request waits until a test or a scenario answers it.
//
// Journal lines:
//   "discuss.create #1 <request> self 10001"          a request is waiting (numbered from 1)
//   "discuss.create <request> self 10001 -> 0x80004005 \"text\""  a request refused at once
//   "discuss.reply #1 -2 <result>"                    the waiting request #1 is answered
#pragma once

#include <string>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

namespace Util::Group {

// Asks for a new discussion made from request (the caller's record, passed on whole) for the
// account selfUin. S_OK: exactly one answer comes later through callback->OnCallback(code,
// result): -2 with {"dwDisUin": the new discussion id}, any other code a failure whose result may
// hold "strFailPrompt". A failure code: nothing was asked, errorText may hold the reason (it is
// not cleared otherwise) and the callback is never called. E_INVALIDARG for a null request or
// callback.
HRESULT CreateDiscuss(IKwData* request, IKwCallback* callback, CKwStringW& errorText, DWORD selfUin);

}  // namespace Util::Group

namespace kw {

struct DiscussRequest {
  DWORD number = 0;          // 1, 2, ... since the last reset
  ComPtr<IKwData> request;   // a copy of the record as it was asked
  DWORD selfUin = 0;
};

// The requests that wait for their answer, oldest first.
std::vector<DiscussRequest> PendingDiscussRequests();

// Answers the waiting request number (0: the oldest) with code and result: it leaves the queue
// first, then its callback is called once. false when there is no such request.
bool CompleteCreateDiscuss(LONG code, IKwData* result, DWORD number = 0);

// Test seam: CreateDiscuss refuses every request with hr (a failure code) and errorText until
// reset; S_OK ends it.
void SetCreateDiscussFailure(HRESULT hr, std::u16string errorText = {});

// Drops every waiting request without answering it (the module is about to go away).
void DropDiscussRequests();

}  // namespace kw
