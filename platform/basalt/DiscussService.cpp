/*
 * Serves discussion objects backed by the current world, and holds renames until the host supplies
 * a reply. ModifyName only queues a numbered request with its sink; CompleteDiscussRename later
 * takes one out, changes the world if the code calls for it, and then calls the sink. The queue,
 * the number counter and the availability flag live in one shared state, which a reset hook
 * replaces. Requests and replies also go to the journal.
 */
#include "kw/basalt/DiscussService.h"

#include <deque>
#include <string>

#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

using kw::ComPtr;

struct PendingRename {
  kw::DiscussRename rename;
  ComPtr<IKwDiscussSink> sink;
};

struct ServiceState {
  std::deque<PendingRename> pending;
  // Raised before use, so the first rename is number 1 and 0 stays free to mean the oldest one in
  // CompleteDiscussRename.
  DWORD lastNumber = 0;
  bool available = true;
};

ServiceState& State() {
  // Never destroyed: the sinks it may hold belong to libraries that can go first at exit.
  static ServiceState* state = new ServiceState();
  return *state;
}

std::string Quote(std::u16string_view text) { return "\"" + Util::Convert::WSToUtf8(text) + "\""; }

// Reads the world on every call, so that a world loaded later or a rename is seen at once.
class CDiscuss : public kw::HostObject<IKwDiscuss> {
 public:
  explicit CDiscuss(DWORD id) : id_(id) {}

  HRESULT GetId(DWORD* id) override {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
  }
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    // The object holds only an id, so its discussion can be gone after another world is loaded;
    // the caller then gets an empty string along with E_FAIL.
    const kw::WorldDiscussion* discussion = kw::FindWorldDiscussion(id_);
    *name = SysAllocStringLen(discussion ? discussion->name.c_str() : u"",
                              discussion ? static_cast<UINT>(discussion->name.size()) : 0);
    return discussion ? S_OK : E_FAIL;
  }
  HRESULT GetMembers(IKwArray** members) override {
    if (!members) return E_POINTER;
    *members = nullptr;
    const kw::WorldDiscussion* discussion = kw::FindWorldDiscussion(id_);
    if (!discussion) return E_FAIL;
    ComPtr<IKwArray> list;
    if (!Util::Data::CreateKwArray(list.put()) || !list) return E_OUTOFMEMORY;
    for (DWORD uin : discussion->members) list->AppendDWord(uin);
    *members = list.Detach();
    return S_OK;
  }
  HRESULT IsMember(DWORD uin, BOOL* member) override {
    if (!member) return E_POINTER;
    *member = FALSE;
    const kw::WorldDiscussion* discussion = kw::FindWorldDiscussion(id_);
    if (!discussion) return E_FAIL;
    // A uin of 0 never matches, even if the list holds a 0.
    for (DWORD m : discussion->members) *member = *member || (uin != 0 && m == uin);
    return S_OK;
  }
  HRESULT ModifyName(BSTR name, IKwDiscussSink* sink) override {
    if (!name || !sink) return E_INVALIDARG;
    ServiceState& state = State();
    PendingRename pending;
    pending.rename.number = ++state.lastNumber;
    pending.rename.discussId = id_;
    // Copied because the BSTR belongs to the caller, while the request outlives this call.
    pending.rename.name = std::u16string(kw::BstrView(name));
    pending.sink = sink;
    // Written before the push below, which moves the name out of pending.
    kw::JournalAppend("discuss.rename", "#" + std::to_string(pending.rename.number) + " " + std::to_string(id_) +
                                            " " + Quote(pending.rename.name));
    state.pending.push_back(std::move(pending));
    return S_OK;
  }
  HRESULT Refresh(DWORD flags) override {
    kw::JournalAppend("discuss.refresh", std::to_string(id_) + " " + std::to_string(flags));
    return S_OK;
  }
  HRESULT Update() override {
    kw::JournalAppend("discuss.update", std::to_string(id_));
    return S_OK;
  }

 private:
  DWORD id_;
};

class CDiscussService : public kw::HostObject<IKwDiscussService> {
 public:
  HRESULT GetDiscuss(DWORD discussId, IKwDiscuss** discuss) override {
    if (!discuss) return E_POINTER;
    *discuss = nullptr;
    // Availability is tested here and when the service is created, but not in CDiscuss, so objects
    // already handed out go on answering while the service is switched off.
    if (!State().available || discussId == 0 || !kw::FindWorldDiscussion(discussId)) return E_FAIL;
    auto object = kw::MakeObject<CDiscuss>(discussId);
    if (!object) return E_OUTOFMEMORY;
    *discuss = object.Detach();
    return S_OK;
  }
};

void Register() {
  kw::MapService(IKwDiscussService::iid, [](REFIID riid, void** ppv) -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!State().available) return E_FAIL;
    auto service = kw::MakeObject<CDiscussService>();
    if (!service) return E_OUTOFMEMORY;
    // QueryInterface takes the caller's own reference; the local one is released on return, which
    // also frees the object if the interface is refused.
    return service->QueryInterface(riid, ppv);
  });
}

void Reset() {
  // The sinks are released after the state is empty, so that a release that calls back here finds
  // a consistent state.
  std::deque<PendingRename> dropped;
  dropped.swap(State().pending);
  // Numbering starts again at 1 and the service becomes available again.
  State() = ServiceState();
  dropped.clear();
  // Maps the service anew, so that it is in place after each reset.
  Register();
}

const bool registered = [] {
  Register();
  kw::RegisterResetHook(Reset);
  return true;
}();

}  // namespace

namespace kw {

std::vector<DiscussRename> PendingDiscussRenames() {
  std::vector<DiscussRename> out;
  // Copies the requests oldest first, without their sinks; the queue itself is unchanged.
  for (const PendingRename& p : State().pending) out.push_back(p.rename);
  return out;
}

bool CompleteDiscussRename(LONG code, const std::u16string* prompt, DWORD number) {
  auto& pending = State().pending;
  auto it = pending.begin();
  // With #1 and #2 waiting, 0 answers #1 and 2 answers #2. An unknown number or an empty queue
  // returns false below, before anything is journaled.
  if (number != 0) {
    while (it != pending.end() && it->rename.number != number) ++it;
  }
  if (it == pending.end()) return false;
  // Out of the queue before the sink runs, so that a sink that renames again is not answered with
  // this reply.
  PendingRename taken = std::move(*it);
  pending.erase(it);
  // A null prompt gives the sink a null record, whereas an empty prompt still gives it a record.
  ComPtr<IKwData> result = prompt ? MakeRecord({{u"strFailPrompt", *prompt}}) : ComPtr<IKwData>();
  JournalAppend("discuss.rename-reply", "#" + std::to_string(taken.rename.number) + " " + std::to_string(code) + " " +
                                            (result ? DumpKwData(result.get()) : std::string("null")));
  // Only this code applies the new name; with others the world stays as it was. It is installed
  // before the callback, so a sink that calls GetName reads the updated world.
  if (code == -2) {
    World world = CurrentWorld();
    for (WorldDiscussion& d : world.discussions)
      if (d.id == taken.rename.discussId) d.name = taken.rename.name;
    InstallWorld(std::move(world));
  }
  // The local request holds its own reference to the sink, so a reset during the callback does not
  // release the last one.
  taken.sink->OnCallback(code, taken.rename.discussId, result.get());
  return true;
}

// Leaves the queue alone, so waiting renames can still be completed while the service is
// unavailable.
void SetDiscussServiceAvailable(bool available) { State().available = available; }

}  // namespace kw
