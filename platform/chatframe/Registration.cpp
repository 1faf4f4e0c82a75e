#include "DefaultParts.h"
#include "kw/chatframe/DiscussParts.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"

namespace kw::chatframe {
namespace {

// Made when the library loads and again after every reset, which empties the core's manifest
// first (the core's hook was registered before ours).
const bool registered = [] {
  RegisterDefaultObjects();
  kw::RegisterResetHook(RegisterDefaultObjects);
  return true;
}();

}  // namespace

void RegisterDefaultObjects() {
  kw::MapObject(IRbGroupChatFrameType::iid, &MakeGroupType);
  kw::MapObject(IRbDiscussChatFrameType::iid, &MakeDiscussType);
  // A campus chat's type is the module's CCampusGroupChatFrameType.
  kw::MapObject(IRbCampusGroupChatFrameType::iid, [](REFIID riid, void** out) {
    return kw::CreateModuleObject("{75577C8B-4A19-418C-B794-E2B953B3009C}"_guid, riid, out);
  });
  kw::MapObject(IRbChatSession::iid, &MakeSession);
  kw::MapObject(IAppChatFramePanelLogic::iid, &MakePanelLogic);
  // Records made by id: the chat-window parts make their extension properties so.
  kw::MapObject(IKwDataRead::iid, [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    kw::ComPtr<IKwData> record;
    if (!Util::Data::CreateKwData(record.put()) || !record) return E_OUTOFMEMORY;
    return record->QueryInterface(riid, out);
  });
  RegisterSubLogics();
  RegisterDiscussParts();
  // Element kinds are mapped by the UI framework stand-in as they are registered.
  RegisterSubCtrls();
}

}  // namespace kw::chatframe
