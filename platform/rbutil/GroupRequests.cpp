/*
 * Holds group requests in memory until they are answered by id. QueueGroupRequest journals and
 * stores a request; AnswerGroupRequest takes it out, applies a successful "SetBasicInfo" or
 * "SetRemark" to the world's group, then calls the sinks. Refusals bypass the pending list and
 * reply from a posted task. The list, the id counter and the scripted failures live in one object
 * that a reset replaces.
 */
#include "kw/rbutil/GroupRequests.h"

#include <algorithm>
#include <map>

#include "kw/basalt/World.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"

namespace kw {
namespace {

// The data pointer keeps the request's own object so that it can be applied when the answer comes;
// info.data is just its text form.
struct Pending {
  GroupRequestInfo info;
  ComPtr<IKwGroupSink> sink;
  ComPtr<IKwGroupUserSink> userSink;
  ComPtr<IUnknown> data;
};

// As a DWORD this is 0xFFFFFFFE, and it is the only result that lets an answer change the group.
constexpr DWORD kResultSuccess = static_cast<DWORD>(-2);

// A basic information record the server took becomes the group's: its name and memo, and every
// further field but the group's identity, owner and manager limit, which the server keeps.
void ApplyBasicInfo(DWORD groupUin, IUnknown* data) {
  WorldGroup* group = FindMutableWorldGroup(groupUin);
  ComPtr<IKwData> record;
  // An unknown group, or data that is not an IKwData, leaves the world as it was.
  if (!group || !data || FAILED(data->QueryInterface(IKwData::iid, record.put_void())) || !record) return;
  std::u16string text;
  // A getter that returns false leaves the group's present value alone, so a record may carry just
  // one of the two texts.
  if (Util::Data::GetKwDataStr(record.get(), u"strGroupName", text)) group->name = text;
  if (Util::Data::GetKwDataStr(record.get(), u"strGroupMemo", text)) group->memo = text;
  // The keys are removed from a fresh copy, because the record itself belongs to the request. Name
  // and memo go too, since they were stored in their own fields above.
  ComPtr<IKwData> rest = MakeRecord({});
  record->CopyTo(rest.get());
  for (const char16_t* kept : {u"dwGroupUin", u"dwGroupCode", u"dwGroupOwnerUin", u"cAdminMaxNum", u"strGroupName",
                               u"strGroupMemo"})
    rest->RemoveKey(kept);
  if (!group->extra) group->extra = MakeRecord({});
  rest->CopyTo(group->extra.get());
}

// A remark the server took becomes the user's remark for the group.
void ApplyRemark(DWORD groupUin, IUnknown* data) {
  WorldGroup* group = FindMutableWorldGroup(groupUin);
  ComPtr<IKwData> record;
  if (!group || !data || FAILED(data->QueryInterface(IKwData::iid, record.put_void())) || !record) return;
  std::u16string text;
  // The text arrives as cstrRealname but is stored as strRemark, so the record can't simply be
  // copied into extra.
  if (!Util::Data::GetKwDataStr(record.get(), u"cstrRealname", text)) return;
  if (!group->extra) group->extra = MakeRecord({});
  group->extra->SetStr(u"strRemark", text.c_str());
}

struct Queue {
  int nextId = 1;
  std::vector<Pending> pending;
  std::map<std::string, HRESULT> failNext;  // request name -> the code its next send answers
};

Queue& TheQueue() {
  // Built on first use, so static initializers in other files can reach it, and never deleted, so
  // it stays valid during shutdown.
  static auto* queue = new Queue();
  return *queue;
}

// Assigning a new Queue starts the ids at 1 again and releases the sinks and data still held.
const bool registered = (RegisterResetHook([] { TheQueue() = Queue(); }), true);

// An array is tried before a record, and an object that is neither becomes the word "object". Null
// gives an empty text, which Line leaves out.
std::string DataText(IUnknown* data) {
  if (!data) return {};
  ComPtr<IKwArray> list;
  if (SUCCEEDED(data->QueryInterface(IKwArray::iid, list.put_void())) && list) return DumpKwArray(list.get());
  ComPtr<IKwData> record;
  if (SUCCEEDED(data->QueryInterface(IKwData::iid, record.put_void())) && record) return DumpKwData(record.get());
  return "object";
}

// Request 3, "SetRemark" for group 1001 with uin 0 and no data, reads "#3 SetRemark 1001"; a
// nonzero uin and the data text would follow in that order.
std::string Line(const GroupRequestInfo& info) {
  std::string line = "#" + std::to_string(info.id) + " " + info.name + " " + std::to_string(info.groupUin);
  if (info.uin) line += " " + std::to_string(info.uin);
  if (!info.data.empty()) line += " " + info.data;
  return line;
}

}  // namespace

HRESULT QueueGroupRequest(std::string name, DWORD groupUin, DWORD uin, IKwGroupSink* sink, IKwGroupUserSink* userSink,
                          IUnknown* data) {
  if (!sink && !userSink) return E_POINTER;
  // A scripted failure is used up by one send and returns before an id is taken, so it leaves no
  // gap in the numbering.
  if (auto it = TheQueue().failNext.find(name); it != TheQueue().failNext.end()) {
    const HRESULT code = it->second;
    TheQueue().failNext.erase(it);
    JournalAppend("group.sendfail", name + " " + std::to_string(groupUin));
    return code;
  }
  Pending p;
  p.info.id = TheQueue().nextId++;
  p.info.name = std::move(name);
  p.info.groupUin = groupUin;
  p.info.uin = uin;
  p.info.data = DataText(data);
  p.sink = sink;
  p.userSink = userSink;
  p.data = data;
  // The line must be written before p is moved into the list, which empties its strings.
  JournalAppend("group.request", Line(p.info));
  TheQueue().pending.push_back(std::move(p));
  return S_OK;
}

HRESULT QueueGroupRefusal(std::string name, DWORD groupUin, IKwGroupSink* sink, IUnknown*) {
  if (!sink) return E_POINTER;
  // The refusal takes an id from the same counter but never enters the pending list, so
  // AnswerGroupRequest can't find it.
  const int id = TheQueue().nextId++;
  JournalAppend("group.refused", "#" + std::to_string(id) + " " + name + " " + std::to_string(groupUin));
  // The task captures this pointer by value, which keeps the sink alive until the reply has been
  // delivered.
  ComPtr<IKwGroupSink> held(sink);
  PostTask([held, groupUin] {
    ComPtr<IKwData> reply = MakeRecord({{u"strFailPrompt", kGroupRefusalText}});
    held->OnCallback(static_cast<DWORD>(-4), groupUin, reply.get());
  });
  return S_OK;
}

void FailNextGroupRequest(std::string name, HRESULT code) { TheQueue().failNext[std::move(name)] = code; }

std::vector<GroupRequestInfo> PendingGroupRequests() {
  std::vector<GroupRequestInfo> out;
  for (const auto& p : TheQueue().pending) out.push_back(p.info);
  return out;
}

bool AnswerGroupRequest(int id, DWORD result, IKwData* record) {
  auto& pending = TheQueue().pending;
  // Id 0 means the oldest pending request, as new ones are added at the end.
  auto it = id == 0 ? pending.begin()
                    : std::find_if(pending.begin(), pending.end(), [id](const Pending& p) { return p.info.id == id; });
  if (it == pending.end()) return false;
  // The request leaves the list before the sinks run, because a sink may queue another one and
  // that would invalidate the iterator.
  Pending p = std::move(*it);
  pending.erase(it);
  // The group is changed before the sinks are called, so a sink that reads it back sees the new
  // values.
  if (result == kResultSuccess && p.info.name == "SetBasicInfo") ApplyBasicInfo(p.info.groupUin, p.data.get());
  if (result == kResultSuccess && p.info.name == "SetRemark") ApplyRemark(p.info.groupUin, p.data.get());
  if (p.sink) p.sink->OnCallback(result, p.info.groupUin, record);
  if (p.userSink) p.userSink->OnCallback(result, p.info.groupUin, p.info.uin, record);
  return true;
}

}  // namespace kw
