/*
 * Keeps a queue of requests to create a discussion and answers them later. CreateDiscuss copies
 * the request and queues it with its callback, and CompleteCreateDiscuss takes one out and runs
 * that callback. SetCreateDiscussFailure makes later calls fail at once instead of being queued.
 * Queue, numbering and failure share one state object, which the reset hook empties.
 */
#include <cstdio>
#include <deque>
#include <string>

#include "kw/basalt/Discuss.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/basalt/World.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

struct Pending {
  kw::DiscussRequest request;
  kw::ComPtr<IKwCallback> callback;
};

struct DiscussState {
  std::deque<Pending> pending;
  // Raised before use, so the first request is number 1 and 0 stays free to mean "the oldest" in
  // CompleteCreateDiscuss.
  DWORD lastNumber = 0;
  HRESULT failure = S_OK;
  std::u16string failureText;
};

DiscussState& State() {
  // Never destroyed: the callbacks it may hold belong to libraries that can go first at exit.
  static DiscussState* state = new DiscussState();
  return *state;
}

void Reset() {
  // The callbacks are released after the state is empty, so that a release that calls back here
  // finds a consistent state.
  std::deque<Pending> dropped;
  dropped.swap(State().pending);
  State() = DiscussState();
  dropped.clear();
}

const bool registered = (kw::RegisterResetHook(Reset), true);

std::string HexCode(HRESULT hr) {
  char text[16];
  // Eight hex digits, as in 0x80004005, take 10 characters plus the terminator, which fits the
  // buffer.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

namespace Util::Group {

DWORD CMsgPrevent::GetMsgRecvType() const {
  const kw::WorldGroup* group = kw::FindWorldGroup(m_groupUin);
  return group ? group->msgRecvType : 0;
}

DWORD GetDiscussMsgType(DWORD discussId) {
  const kw::WorldDiscussion* discussion = kw::FindWorldDiscussion(discussId);
  return discussion ? discussion->msgType : 0;
}

HRESULT CreateDiscuss(IKwData* request, IKwCallback* callback, CKwStringW& errorText, DWORD selfUin) {
  if (!request || !callback) return E_INVALIDARG;
  kw::ComPtr<IKwData> copy;
  // The queue keeps a copy, so fields the caller sets on its record afterwards do not alter the
  // pending request.
  if (!Util::Data::CreateKwData(copy.put()) || FAILED(request->CopyTo(copy.get()))) return E_OUTOFMEMORY;
  const std::string asked = kw::DumpKwData(copy.get()) + " self " + std::to_string(selfUin);
  DiscussState& state = State();
  // A set failure applies to every call until it is cleared or reset. Such a call uses up no
  // number, and only this path writes errorText.
  if (FAILED(state.failure)) {
    errorText = state.failureText;
    kw::JournalAppend("discuss.create", asked + " -> " + HexCode(state.failure) + " \"" +
                                            Util::Convert::WSToUtf8(state.failureText) + "\"");
    return state.failure;
  }
  Pending pending;
  pending.request.number = ++state.lastNumber;
  pending.request.request = copy;
  pending.request.selfUin = selfUin;
  pending.callback = callback;
  state.pending.push_back(std::move(pending));
  kw::JournalAppend("discuss.create", "#" + std::to_string(state.lastNumber) + " " + asked);
  return S_OK;
}

}  // namespace Util::Group

namespace kw {

std::vector<DiscussRequest> PendingDiscussRequests() {
  std::vector<DiscussRequest> out;
  for (const Pending& p : State().pending) out.push_back(p.request);
  return out;
}

bool CompleteCreateDiscuss(LONG code, IKwData* result, DWORD number) {
  auto& pending = State().pending;
  auto it = pending.begin();
  // Number 0 stays at the front of the queue. With 1, 2 and 3 pending, 2 takes the middle one and
  // a following 0 takes 1. An unknown number or an empty queue ends in false.
  if (number != 0) {
    while (it != pending.end() && it->request.number != number) ++it;
  }
  if (it == pending.end()) return false;
  // Out of the queue before the callback runs, so that a callback that asks again is not answered
  // with this reply.
  Pending taken = std::move(*it);
  pending.erase(it);
  JournalAppend("discuss.reply", "#" + std::to_string(taken.request.number) + " " + std::to_string(code) + " " +
                                     (result ? DumpKwData(result) : std::string("null")));
  taken.callback->OnCallback(code, result);
  return true;
}

void SetCreateDiscussFailure(HRESULT hr, std::u16string errorText) {
  // A success code clears the failure and its text. Requests already pending are not touched.
  State().failure = FAILED(hr) ? hr : S_OK;
  State().failureText = FAILED(hr) ? std::move(errorText) : std::u16string();
}

void DropDiscussRequests() {
  // The callbacks are released without being called, after the queue is already empty. Unlike
  // Reset, this keeps the numbering and the failure.
  std::deque<Pending> dropped;
  dropped.swap(State().pending);
  dropped.clear();
}

}  // namespace kw
