/*
 * Serves groups out of the world's records. The list service hands out CGroupObject instances,
 * which keep just a uin and look the group up again when they need it, so a group that has gone
 * gives E_FAIL instead of a stale pointer. Some setters change the world or a local table at once;
 * others go to the request queue, after a role check where one applies. Quits wait in a shared
 * list until AnswerGroupQuit calls their sinks. The waiting quits, the scripted refusal and the
 * dync times belong to the process, not to an object, and a reset clears them.
 */
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/JoinRequests.h"

#include "kw/basalt/Contact.h"
#include "kw/basalt/GroupSettings.h"
#include "kw/basalt/GroupSinks.h"
#include "kw/plinth/KwTimer.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupRequests.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kw {
namespace {

// Holds a reference to the caller's sink until the quit is answered. The sink may be null if the
// caller gave none.
struct PendingQuit {
  DWORD groupUin;
  ComPtr<IKwGroupSink> sink;
};
std::vector<PendingQuit>& PendingQuits() {
  static auto* quits = new std::vector<PendingQuit>();
  return *quits;
}
// The result for the next QuitGroup alone. A failure code refuses that quit; a success code lets
// it through.
HRESULT& QuitRefusal() {
  static HRESULT hr = S_OK;
  return hr;
}
// Keyed by group uin and kept apart from the world's records, so a stored time can still be read
// after its group has gone.
std::map<DWORD, DWORD>& DyncInfoTimes() {
  static std::map<DWORD, DWORD> times;
  return times;
}

class CGroupObject : public HostObject<IKwGroup> {
 public:
  explicit CGroupObject(DWORD groupUin) : m_groupUin(groupUin) {}

  HRESULT GetBasicInfo(IKwData** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    const WorldGroup* group = FindWorldGroup(m_groupUin);
    if (!group) return E_FAIL;
    // Built in a local pointer and detached at the end, which passes the reference to the caller,
    // who must release it.
    ComPtr<IKwData> record = MakeGroupBasicInfoRecord(*group);
    if (!record) return E_OUTOFMEMORY;
    *info = record.Detach();
    return S_OK;
  }

  HRESULT GetMemberInfo(DWORD uin, IKwData** record) override {
    if (!record) return E_POINTER;
    *record = nullptr;
    const WorldMember* member = Member(uin);
    if (!member) return E_FAIL;
    ComPtr<IKwData> copy = MakeGroupMemberRecord(*member);
    if (!copy) return E_OUTOFMEMORY;
    *record = copy.Detach();
    return S_OK;
  }

  HRESULT GetMemberRole(DWORD uin, BOOL* isManager, BOOL* isOwner) override {
    // Both outputs are optional and cleared first. SelfIs and SetMemberCards ignore the result and
    // rely on this: an account that is not a member reads as having no role.
    if (isManager) *isManager = FALSE;
    if (isOwner) *isOwner = FALSE;
    const WorldMember* member = Member(uin);
    if (!member) return E_FAIL;
    // The two answers come from different sources, a bit of Identity() and the role field, so code
    // that accepts managers and owners must test both.
    if (isManager) *isManager = (member->Identity() & 0x01) ? TRUE : FALSE;
    if (isOwner) *isOwner = member->role == GroupRole::Owner ? TRUE : FALSE;
    return S_OK;
  }

  HRESULT GetSelfRole(BOOL* isManager, BOOL* isOwner) override {
    return GetMemberRole(Util::Contact::GetSelfUin(), isManager, isOwner);
  }

  HRESULT GetMemberList(IKwArray** list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    const WorldGroup* group = FindWorldGroup(m_groupUin);
    if (!group) return E_FAIL;
    // Filled on the side and handed over when complete, so a failure halfway leaves the caller
    // with null and not with a partial list.
    ComPtr<IKwArray> members;
    if (!Util::Data::CreateKwArray(members.put())) return E_OUTOFMEMORY;
    for (const auto& m : group->members) {
      ComPtr<IKwData> record = MakeGroupMemberRecord(m);
      if (!record) return E_OUTOFMEMORY;
      KW_RETURN_IF_FAILED(members->AppendData(record.get()));
    }
    *list = members.Detach();
    return S_OK;
  }

  HRESULT GetGroupUin(DWORD* uin) override {
    if (!uin) return E_POINTER;
    *uin = m_groupUin;
    return S_OK;
  }

  HRESULT GetGroupCode(DWORD* code) override {
    if (!code) return E_POINTER;
    // For an unknown group *code keeps whatever the caller had in it.
    const WorldGroup* group = FindWorldGroup(m_groupUin);
    if (!group) return E_FAIL;
    *code = group->code;
    return S_OK;
  }

  HRESULT UpdateInfo(DWORD) override {
    if (!FindWorldGroup(m_groupUin)) return E_FAIL;
    JournalAppend("group.update", std::to_string(m_groupUin));
    return S_OK;
  }
  HRESULT QuitGroup(IKwGroupSink* sink) override {
    if (!FindWorldGroup(m_groupUin)) return E_FAIL;
    JournalAppend("group.quit", std::to_string(m_groupUin));
    // Taking the refusal also resets it, so one scripted failure hits one quit. The journal line
    // is already written by then, and a call for an unknown group returns earlier without using
    // the refusal up.
    const HRESULT refusal = std::exchange(QuitRefusal(), S_OK);
    if (FAILED(refusal)) return refusal;
    // The group stays in the world; this just queues the answer. Quitting twice queues two
    // entries, and both are answered.
    PendingQuits().push_back({m_groupUin, ComPtr<IKwGroupSink>(sink)});
    return S_OK;
  }
  HRESULT SetMsgRecvType(DWORD type) override { return StoreRecvType(type, "local"); }
  HRESULT SaveMsgRecvTypeToServer(DWORD type, DWORD) override { return StoreRecvType(type, "server"); }

  HRESULT SetDyncInfoTime(DWORD time) override {
    if (!FindWorldGroup(m_groupUin)) return E_FAIL;
    DyncInfoTimes()[m_groupUin] = time;
    JournalAppend("group.dync-time", std::to_string(m_groupUin) + " " + std::to_string(time));
    return S_OK;
  }

  HRESULT GetDyncInfoTime(DWORD* time) override {
    if (!time) return E_POINTER;
    // Uses find so that asking adds no entry. A group with no stored time gives 0 and S_OK, even
    // if the world does not know it.
    const auto it = DyncInfoTimes().find(m_groupUin);
    *time = it == DyncInfoTimes().end() ? 0 : it->second;
    return S_OK;
  }

  // This and the next two requests pass one kind of sink and null for the other, with uin 0 where
  // no single member is meant.
  HRESULT RequestBasicInfo(IKwGroupSink* sink) override {
    return QueueGroupRequest("RequestBasicInfo", m_groupUin, 0, sink, nullptr, nullptr);
  }
  HRESULT RequestMemberList(IKwGroupSink* sink) override {
    return QueueGroupRequest("RequestMemberList", m_groupUin, 0, sink, nullptr, nullptr);
  }
  HRESULT RequestMemberInfo(DWORD uin, IKwGroupUserSink* sink) override {
    return QueueGroupRequest("RequestMemberInfo", m_groupUin, uin, nullptr, sink, nullptr);
  }
  HRESULT SetMemberCards(IKwArray* cards, IKwGroupSink* sink) override {
    if (!cards) return E_INVALIDARG;
    const DWORD self = Util::Contact::GetSelfUin();
    BOOL isManager = FALSE, isOwner = FALSE;
    GetMemberRole(self, &isManager, &isOwner);
    // A manager or the owner may change any card, so the loop is skipped for them. Others may
    // change just their own.
    bool inRole = isManager || isOwner;
    long count = 0;
    cards->GetCount(&count);
    for (long i = 0; i < count && !inRole; ++i) {
      ComPtr<IKwData> card;
      DWORD uin = 0;
      if (SUCCEEDED(cards->GetData(i, card.put())) && card) card->GetDWord(u"dwUin", &uin);
      // One card for somebody else refuses the whole batch: for account 10001, cards for 10001 and
      // 10002 are refused at the second. A card that cannot be read keeps uin 0, which does not
      // match a real account either. An empty array passes.
      if (uin != self) return QueueGroupRefusal("SetMemberCards", m_groupUin, sink, cards);
    }
    return QueueGroupRequest("SetMemberCards", m_groupUin, 0, sink, nullptr, cards);
  }

  HRESULT GetMemberGender(DWORD uin, BYTE* gender) override {
    if (!gender) return E_POINTER;
    *gender = 0;
    const WorldMember* member = Member(uin);
    if (!member) return E_FAIL;
    // The gender stays 0 for a member without an extra record, and the call still succeeds.
    if (member->extra) member->extra->GetByte(u"cGender", gender);
    return S_OK;
  }
  HRESULT SetBasicInfo(IKwData* info, IKwGroupSink* sink) override {
    if (!info) return E_INVALIDARG;
    const DWORD self = Util::Contact::GetSelfUin();
    // An account that is neither manager nor owner still gets through if IsUinShareHolder accepts
    // it.
    if (!SelfIs(true, true) && !Util::Group::IsUinShareHolder(m_groupUin, self))
      return QueueGroupRefusal("SetBasicInfo", m_groupUin, sink, info);
    return QueueGroupRequest("SetBasicInfo", m_groupUin, 0, sink, nullptr, info);
  }
  HRESULT SendMsgReceiveType(DWORD type, IKwGroupSink* sink) override {
    // The queue takes its payload as an object, so the type is wrapped in a record. The world's
    // msgRecvType is not touched here, unlike in StoreRecvType.
    ComPtr<IKwData> record;
    if (!Util::Data::CreateKwData(record.put())) return E_OUTOFMEMORY;
    record->SetDWord(u"dwType", type);
    return QueueGroupRequest("SendMsgReceiveType", m_groupUin, 0, sink, nullptr, record.get());
  }
  HRESULT AddMembers(IKwArray* uins, IKwGroupSink* sink) override {
    if (!uins) return E_INVALIDARG;
    // Managers and the owner may add members, and RemoveMembers applies the same rule.
    if (!SelfIs(true, true)) return QueueGroupRefusal("AddMembers", m_groupUin, sink, uins);
    return QueueGroupRequest("AddMembers", m_groupUin, 0, sink, nullptr, uins);
  }
  HRESULT RemoveMembers(IKwArray* uins, IKwGroupSink* sink) override {
    if (!uins) return E_INVALIDARG;
    if (!SelfIs(true, true)) return QueueGroupRefusal("RemoveMembers", m_groupUin, sink, uins);
    return QueueGroupRequest("RemoveMembers", m_groupUin, 0, sink, nullptr, uins);
  }
  HRESULT SetManager(DWORD uin, BYTE set, IKwGroupSink* sink) override {
    // Built before the role check because a refusal carries the record too.
    ComPtr<IKwData> record;
    if (!Util::Data::CreateKwData(record.put())) return E_OUTOFMEMORY;
    record->SetDWord(u"dwMemUin", uin);
    record->SetByte(u"cSetType", set);
    // Managers are left out here: just the owner may appoint or remove them.
    if (!SelfIs(false, true)) return QueueGroupRefusal("SetManager", m_groupUin, sink, record.get());
    return QueueGroupRequest("SetManager", m_groupUin, uin, sink, nullptr, record.get());
  }
  HRESULT SetMsgSaveToServer(BOOL save) override {
    // Any nonzero BOOL is written as 1, and nothing is stored.
    JournalAppend("group.msg-setting", std::to_string(m_groupUin) + " save-to-server " + std::to_string(save ? 1 : 0));
    return S_OK;
  }
  HRESULT SetMsgReceiveType(DWORD type) override { return StoreRecvType(type, "local"); }
  // The sink is called later from the loop and not inside this call, so a caller must be ready for
  // S_OK first and the signature afterwards.
  HRESULT RequestGroupSignature(IKwGroupSink* sink) override {
    if (!sink) return E_POINTER;
    const WorldGroup* group = FindWorldGroup(m_groupUin);
    if (!group) return E_FAIL;
    ComPtr<IKwBuffer> signature;
    if (group->extra) Util::Data::GetKwDataBuf(group->extra.get(), u"bufSignature", signature.put());
    JournalAppend("group.signature", std::to_string(m_groupUin));
    ComPtr<IKwGroupSink> held(sink);
    const DWORD uin = m_groupUin;
    // The task captures its own references and a copy of the uin, not this, so the caller may
    // release the sink and the group object before it runs.
    PostTask([held, uin, signature] {
      ComPtr<IKwData> data;
      if (!Util::Data::CreateKwData(data.put())) return;
      // A group without a signature still gets its callback, with a record that lacks the
      // @bufSignature key.
      if (signature) {
        BYTE* bytes = nullptr;
        DWORD size = 0;
        signature->GetData(&bytes);
        signature->GetSize(&size);
        data->SetBuf(u"@bufSignature", bytes, size);
      }
      held->OnCallback(0xFFFFFFFE, uin, data.get());
    });
    return S_OK;
  }

 private:
  // The own account is a manager (when manager) or the owner (when owner).
  bool SelfIs(bool manager, bool owner) {
    BOOL isManager = FALSE, isOwner = FALSE;
    GetMemberRole(Util::Contact::GetSelfUin(), &isManager, &isOwner);
    return (manager && isManager) || (owner && isOwner);
  }
  // Accepts types 0 to 4; 5 is refused before the group is looked up. The text in where does not
  // affect what is stored, it just tells the local and server calls apart in the journal.
  HRESULT StoreRecvType(DWORD type, const char* where) {
    if (type > 4) return E_INVALIDARG;
    WorldGroup* group = FindMutableWorldGroup(m_groupUin);
    if (!group) return E_FAIL;
    group->msgRecvType = type;
    JournalAppend("group.recvtype", std::to_string(m_groupUin) + " " + std::to_string(type) + " " + where);
    return S_OK;
  }

  // Null when either the group or the member is missing. The pointer belongs to the world, so use
  // it within the call and do not keep it.
  const WorldMember* Member(DWORD uin) const {
    const WorldGroup* group = FindWorldGroup(m_groupUin);
    return group ? group->FindMember(uin) : nullptr;
  }

  const DWORD m_groupUin;
};

class CGroupListService : public HostObject<IKwGroupListService> {
 public:
  HRESULT GetGroup(DWORD groupUin, IKwGroup** group) override {
    if (!group) return E_POINTER;
    *group = nullptr;
    // The cast is sound because the iid asked for matches the pointer type. An unknown uin gives
    // E_FAIL and leaves *group null.
    return CreateGroupObject(groupUin, IKwGroup::iid, reinterpret_cast<void**>(group));
  }

  HRESULT GetGroupCode(DWORD groupUin, DWORD* code) override {
    if (!code) return E_POINTER;
    const WorldGroup* g = FindWorldGroup(groupUin);
    if (!g) return E_FAIL;
    *code = g->code;
    return S_OK;
  }

  HRESULT GetGroupUinList(IKwArray** uins) override {
    if (!uins) return E_POINTER;
    *uins = nullptr;
    ComPtr<IKwArray> list;
    if (!Util::Data::CreateKwArray(list.put())) return E_OUTOFMEMORY;
    // Keeps the order of the world's groups. A failed append returns with *uins still null.
    for (const auto& g : CurrentWorld().groups) KW_RETURN_IF_FAILED(list->AppendDWord(g.uin));
    *uins = list.Detach();
    return S_OK;
  }

  HRESULT Refresh(DWORD) override {
    // Nothing needs reloading, since the list and the lookups read the world afresh at each call.
    JournalAppend("grouplist.refresh", "");
    return S_OK;
  }

  HRESULT JoinGroup(DWORD groupUin, IKwCallbackKey* callback) override {
    return QueueJoinGroup(groupUin, callback);
  }

  HRESULT SendJoinRequest(DWORD groupUin, IKwData* request, IKwCallbackKey* callback) override {
    return QueueJoinRequest(groupUin, request, callback);
  }
};

// Mapped when the library loads and again after every reset, which empties the core's manifest
// first (the core's hook was registered before ours).
const bool registered = [] {
  RegisterGroupListService();
  RegisterResetHook([] {
    RegisterGroupListService();
    // Waiting quits are dropped without calling their sinks, and an unused refusal does not carry
    // over.
    PendingQuits().clear();
    QuitRefusal() = S_OK;
  });
  RegisterResetHook([] { DyncInfoTimes().clear(); });
  return true;
}();

}  // namespace

HRESULT CreateGroupListService(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto service = MakeObject<CGroupListService>();
  if (!service) return E_OUTOFMEMORY;
  return service->QueryInterface(riid, ppv);
}

HRESULT CreateGroupObject(DWORD groupUin, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Checked at creation, but the group may go while the object lives, which is why the methods
  // that need it look it up again.
  if (!FindWorldGroup(groupUin)) return E_FAIL;
  auto group = MakeObject<CGroupObject>(groupUin);
  if (!group) return E_OUTOFMEMORY;
  return group->QueryInterface(riid, ppv);
}

void ScriptGroupQuitRefusal(HRESULT hr) { QuitRefusal() = hr; }

size_t AnswerGroupQuit(DWORD result) {
  // The list is swapped out before any sink runs, so a sink that quits another group adds to a
  // fresh list, left for the next call, and does not disturb this loop. The returned count
  // includes quits that had no sink.
  std::vector<PendingQuit> quits = std::exchange(PendingQuits(), {});
  for (auto& q : quits)
    if (q.sink) q.sink->OnCallback(result, q.groupUin, nullptr);
  return quits.size();
}

void RegisterGroupListService() { MapService(IKwGroupListService::iid, &CreateGroupListService); }

}  // namespace kw
