// Recorders of the group dynamic-information manager's callbacks, for tests of the manager and of
// the components that listen to it:
//
//   auto events = kw::MakeObject<fakes::DyncEvtRecorder>();
//   RegisterPlatformSink(IGroupDyncEvt::iid, GUID_NULL, nullptr, events.get());
//   auto sink = kw::MakeObject<fakes::FeedsSinkRecorder>();   // "TRUE 20001 [up su] ba" per answer
#pragma once

#include <functional>
#include <string>

#include "Include/IGroupDyncInfoMgr.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/TextConvert.h"
#include "support/ServiceFakes.h"

namespace fakes {

// The "type" of every record of a list, "[up su]"; "null" for no list.
inline std::string FeedTypes(IKwArray* list) {
  if (!list) return "null";
  std::string out = "[";
  long count = 0;
  list->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwData> item;
    list->GetData(i, item.put());
    out += (i ? " " : "") + Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(item.get(), u"type"));
  }
  return out + "]";
}

class DyncEvtRecorder : public kw::HostObject<IGroupDyncEvt>, public CallLog {
 public:
  HRESULT OnGroupDyncInfoUpdate(DWORD groupUin, DWORD flag) override {
    Add("OnGroupDyncInfoUpdate(" + std::to_string(groupUin) + ", " + std::to_string(flag) + ")");
    return S_OK;
  }
};

// Records "<TRUE|FALSE> <group> <feed types> <type of the latest text feed or null>"; onReply runs
// after each answer is recorded (for sinks that ask again).
class FeedsSinkRecorder : public kw::HostObject<IGroupFeedsUpdateSink>, public CallLog {
 public:
  std::function<void()> onReply;
  HRESULT OnUpdateReply(BOOL succeeded, DWORD groupUin, IKwArray* feeds, IKwData* latest) override {
    const std::string lt = latest ? Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(latest, u"type")) : "null";
    Add(std::string(succeeded ? "TRUE" : "FALSE") + " " + std::to_string(groupUin) + " " + FeedTypes(feeds) + " " + lt);
    if (onReply) onReply();
    return S_OK;
  }
};

}  // namespace fakes
