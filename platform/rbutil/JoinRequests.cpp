/*
 * Keeps joins, join requests and validate-info requests in one queue until AnswerGroupRequest
 * replies to the oldest of a given kind. Joins arrive through free functions with a keyed
 * callback, validate requests through a mapped service with a plain one. A send can be told
 * beforehand to fail, by its kind. A reset empties the queue, lifts the failures and maps the
 * three services again.
 */
#include "kw/rbutil/JoinRequests.h"

#include <deque>
#include <map>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuFrameHost.h"

namespace kw {
namespace {

// Exactly one of the two callbacks is set. AnswerGroupRequest relies on this: it uses plain
// without a check when keyed is null.
struct Waiting {
  PendingGroupRequest info;
  ComPtr<IKwCallbackKey> keyed;
  ComPtr<IKwCallback> plain;
};

struct State {
  std::deque<Waiting> waiting;
  // Stays in force for every validate request until it is changed or reset, unlike an entry of
  // failNext, which serves once.
  HRESULT refuseValidate = S_OK;
  std::map<std::string, HRESULT> failNext;  // request kind -> the code its next send answers
};

State& TheState() {
  static State* state = new State();
  return *state;
}

// The code a send of kind told to fail answers (then journaled "group.sendfail KIND KEY"), or S_OK.
HRESULT TakeFailNext(const std::string& kind, DWORD key) {
  auto& failNext = TheState().failNext;
  auto it = failNext.find(kind);
  if (it == failNext.end()) return S_OK;
  const HRESULT code = it->second;
  // Erased on use, so the following send of this kind goes through.
  failNext.erase(it);
  JournalAppend("group.sendfail", kind + " " + std::to_string(key));
  return code;
}

std::string JoinRequestText(IKwData* request) {
  // A null request is allowed: it is journaled as "null" and still queued.
  if (!request) return "null";
  std::u16string message;
  Util::Data::GetKwDataStr(request, u"strJoinMsg", message);
  std::string text = "strJoinMsg:" + kw::vu::QuoteText(message);
  ComPtr<IKwBuffer> key;
  if (Util::Data::GetKwDataBuf(request, u"bufSignagure", key.put()) && key) {
    DWORD size = 0;
    key->GetSize(&size);
    // Only the size of the buffer is journaled, not its bytes.
    text += " bufSignagure:" + std::to_string(size) + " bytes";
  }
  return text;
}

class CValidateCodeUiService : public HostObject<IValidateCodeUiService> {
 public:
  HRESULT BindWindow(DWORD localId, DWORD kind, HWND window) override {
    // A window that has no element core is journaled as "null", and the call still succeeds.
    kw::vu::ElementCore* core = kw::vu::CoreOfHwnd(window);
    JournalAppend("validate.bind", std::to_string(localId) + " " + std::to_string(kind) + " " +
                                       (core ? kw::vu::QuoteText(core->Name()) : std::string("null")));
    return S_OK;
  }
};

class CValidateInfoService : public HostObject<IValidateInfoService> {
 public:
  HRESULT RequestValidateInfo(DWORD localId, DWORD kind, IKwCallback* callback) override {
    if (!callback) return E_POINTER;
    // Journaled before the failure checks, so a refused request leaves this line too. The two join
    // functions write theirs only after the check has passed.
    JournalAppend("validate.request", std::to_string(localId) + " " + std::to_string(kind));
    // The failure meant for one send is tried before the standing refusal, so it is used up even
    // while the refusal is in force.
    if (const HRESULT failed = TakeFailNext(kRequestValidate, localId); FAILED(failed)) return failed;
    if (FAILED(TheState().refuseValidate)) return TheState().refuseValidate;
    Waiting w;
    w.info.kind = kRequestValidate;
    w.info.key = localId;
    w.plain = callback;
    TheState().waiting.push_back(std::move(w));
    return S_OK;
  }
};

class CContactInfoService : public HostObject<IContactInfoService> {
 public:
  HRESULT ShowContactInfo(DWORD uin, DWORD, DWORD, DWORD) override {
    JournalAppend("contactinfo.show", std::to_string(uin));
    return S_OK;
  }
};

// One factory for the three services: each creation makes a new object, which is sound because the
// queue lives in TheState and not in the service.
template <class T>
HRESULT Make(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto service = MakeObject<T>();
  if (!service) return E_OUTOFMEMORY;
  return service->QueryInterface(riid, ppv);
}

const bool registered = [] {
  RegisterAddGroupServices();
  RegisterResetHook([] {
    // Clearing the queue releases the callbacks without calling them.
    TheState().waiting.clear();
    TheState().refuseValidate = S_OK;
    TheState().failNext.clear();
    RegisterAddGroupServices();
  });
  return true;
}();

}  // namespace

HRESULT QueueJoinGroup(DWORD groupUin, IKwCallbackKey* callback) {
  if (!callback) return E_POINTER;
  // A send told to fail returns here, so it is neither queued nor journaled as a join, and its
  // callback is never called.
  if (const HRESULT failed = TakeFailNext(kRequestJoin, groupUin); FAILED(failed)) return failed;
  JournalAppend("group.join", std::to_string(groupUin));
  Waiting w;
  w.info.kind = kRequestJoin;
  // The group's uin is the key, which AnswerGroupRequest passes back to the keyed callback.
  w.info.key = groupUin;
  w.keyed = callback;
  TheState().waiting.push_back(std::move(w));
  return S_OK;
}

HRESULT QueueJoinRequest(DWORD groupUin, IKwData* request, IKwCallbackKey* callback) {
  if (!callback) return E_POINTER;
  if (const HRESULT failed = TakeFailNext(kRequestJoinRequest, groupUin); FAILED(failed)) return failed;
  JournalAppend("group.joinrequest", std::to_string(groupUin) + " " + JoinRequestText(request));
  Waiting w;
  w.info.kind = kRequestJoinRequest;
  w.info.key = groupUin;
  // Kept in info so that PendingGroupRequests can hand the request itself out along with kind and
  // key.
  w.info.request = request;
  w.keyed = callback;
  TheState().waiting.push_back(std::move(w));
  return S_OK;
}

// Returns copies in the order of sending, so the first entry is the one AnswerGroupRequest would
// take next.
std::vector<PendingGroupRequest> PendingGroupRequests(const std::string& kind) {
  std::vector<PendingGroupRequest> out;
  for (const auto& w : TheState().waiting)
    if (w.info.kind == kind) out.push_back(w.info);
  return out;
}

// Requests of other kinds keep their places: with a join, a validate and another join waiting,
// answering the validate kind leaves both joins in order. An empty optional means none of that
// kind was waiting; otherwise the value is what the callback returned.
std::optional<HRESULT> AnswerGroupRequest(const std::string& kind, LONG result, IKwData* data) {
  auto& waiting = TheState().waiting;
  for (auto it = waiting.begin(); it != waiting.end(); ++it) {
    if (it->info.kind != kind) continue;
    // Out of the queue before the callback runs: the callback may ask again.
    Waiting w = std::move(*it);
    waiting.erase(it);
    if (w.keyed) return w.keyed->OnCallback(result, w.info.key, data);
    // The plain callback takes no key, so its receiver isn't told which local id the answer
    // belongs to.
    return w.plain->OnCallback(result, data);
  }
  return std::nullopt;
}

// Passing S_OK lifts the refusal again.
void RefuseValidateInfo(HRESULT code) { TheState().refuseValidate = code; }

// A second call for the same kind before a send replaces the code; the failures don't add up.
void FailNextJoinSend(const std::string& kind, HRESULT code) { TheState().failNext[kind] = code; }

void RegisterAddGroupServices() {
  MapService(IValidateCodeUiService::iid, &Make<CValidateCodeUiService>);
  MapService(IValidateInfoService::iid, &Make<CValidateInfoService>);
  MapService(IContactInfoService::iid, &Make<CContactInfoService>);
}

}  // namespace kw
