/*
 * Queues changes of a group's head, either a custom image or a system face, until AnswerHeadChange
 * delivers a result to the waiting sink. Callers reach the queue through the service that
 * MakeService creates while the service is marked available. The queue and both switches share one
 * state object, which a reset replaces before mapping the service again.
 */
#include "kw/rbutil/HeadChanges.h"

#include <deque>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupHeadChangeService.h"
#include "kw/vu/VuElementImpl.h"

namespace kw {
namespace {

struct Waiting {
  PendingHeadChange info;
  ComPtr<IKwCallbackKey> sink;
};

struct State {
  std::deque<Waiting> waiting;
  // A failing code here refuses one request; S_OK means that nothing is to be refused.
  HRESULT refuseNext = S_OK;
  bool available = true;
};

State& TheState() {
  static State* state = new State();
  return *state;
}

// Face 5 for group 1001 reads "1001 sys 5"; a custom change has the quoted image file in place of
// the number.
std::string RequestText(const PendingHeadChange& info) {
  std::string text = std::to_string(info.groupUin);
  if (info.custom) return text + " custom " + vu::QuoteText(info.imageFile);
  return text + " sys " + std::to_string(info.face);
}

HRESULT Queue(PendingHeadChange info, IKwCallbackKey* sink) {
  // Answering calls the sink without a null check, so a request without one must not get into the
  // queue.
  if (!sink) return E_POINTER;
  State& state = TheState();
  if (FAILED(state.refuseNext)) {
    const HRESULT code = state.refuseNext;
    // Cleared before returning, so the next request is accepted again.
    state.refuseNext = S_OK;
    JournalAppend("head.refused", RequestText(info));
    return code;
  }
  // Written first because the next line moves info away.
  JournalAppend("head.change", RequestText(info));
  state.waiting.push_back({std::move(info), ComPtr<IKwCallbackKey>(sink)});
  return S_OK;
}

class CGroupHeadChangeService : public HostObject<IGroupHeadChangeService> {
 public:
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT ChangeCustomHead(DWORD dwGroupUin, BSTR bstrImageFile, IKwCallbackKey* sink) override {
    PendingHeadChange info;
    info.groupUin = dwGroupUin;
    info.custom = true;
    // A null file name is accepted and queued as an empty one.
    if (bstrImageFile) info.imageFile = bstrImageFile;
    return Queue(std::move(info), sink);
  }
  HRESULT ChangeSysHead(DWORD dwGroupUin, WORD wGroupFace, IKwCallbackKey* sink) override {
    PendingHeadChange info;
    info.groupUin = dwGroupUin;
    info.face = wGroupFace;
    return Queue(std::move(info), sink);
  }
};

HRESULT MakeService(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Availability is checked only when a service is created, which is why the setter below has to
  // map the service again.
  if (!TheState().available) return E_FAIL;
  auto service = MakeObject<CGroupHeadChangeService>();
  if (!service) return E_OUTOFMEMORY;
  // QueryInterface gives the caller its own reference, and the local pointer drops the first one
  // on return.
  return service->QueryInterface(riid, ppv);
}

void Register() { MapService(IGroupHeadChangeService::iid, &MakeService); }

const bool registered = [] {
  Register();
  RegisterResetHook([] {
    TheState() = State();
    Register();
  });
  return true;
}();

}  // namespace

std::vector<PendingHeadChange> PendingHeadChanges() {
  std::vector<PendingHeadChange> out;
  for (const auto& w : TheState().waiting) out.push_back(w.info);
  return out;
}

// Answers the oldest change for the group, or the oldest of all when groupUin is 0. With changes
// waiting for groups 10, 20 and 10, passing 20 takes the second and 0 the first. An empty optional
// means nothing matched, which keeps that case apart from a failure returned by the sink.
std::optional<HRESULT> AnswerHeadChange(LONG result, DWORD groupUin) {
  auto& waiting = TheState().waiting;
  for (auto it = waiting.begin(); it != waiting.end(); ++it) {
    if (groupUin && it->info.groupUin != groupUin) continue;
    // Out of the queue before the sink runs: it may send another change.
    Waiting w = std::move(*it);
    waiting.erase(it);
    JournalAppend("head.result", std::to_string(w.info.groupUin) + " " + std::to_string(result));
    return w.sink->OnCallback(result, w.info.groupUin, nullptr);
  }
  return std::nullopt;
}

void RefuseNextHeadChange(HRESULT code) { TheState().refuseNext = code; }

void SetHeadChangeServiceAvailable(bool available) {
  TheState().available = available;
  Register();  // a new mapping drops the service made before
}

}  // namespace kw
