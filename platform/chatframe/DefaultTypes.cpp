// The host's chat-frame types: group, discussion and (for tests) campus group.
#include "DefaultParts.h"

#include <type_traits>

namespace kw::chatframe {
namespace {

template <class Kind>
class CDefaultFrameType : public CDefaultComponent<Kind> {
 public:
  CDefaultFrameType() : CDefaultComponent<Kind>("FrameType"), typeGuid_(Kind::iid) {}

  HRESULT SetTypeGuid(GUID typeGuid) override {
    typeGuid_ = typeGuid;
    this->Log("SetTypeGuid", Args(typeGuid));
    return S_OK;
  }
  HRESULT GetTypeGuid(GUID* out) override {
    if (!out) return E_POINTER;
    *out = typeGuid_;
    return S_OK;
  }
  HRESULT SetUin(DWORD uin) override {
    uin_ = uin;
    return S_OK;
  }
  HRESULT GetUin(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = uin_;
    return S_OK;
  }
  // Overrides the group kinds' slot 11; the other kinds have no such slot. A group type given the
  // campus type GUID (the module's campus type wraps one) is a campus window.
  HRESULT GetGroupKind(DWORD* out) {
    if (!out) return E_POINTER;
    *out = std::is_base_of_v<IRbCampusGroupChatFrameType, Kind> || typeGuid_ == IRbCampusGroupChatFrameType::iid ? 2 : 1;
    return S_OK;
  }

 private:
  GUID typeGuid_;
  DWORD uin_ = 0;
};

template <class Kind>
HRESULT MakeType(DWORD uin, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto type = kw::MakeObject<CDefaultFrameType<Kind>>();
  if (!type) return E_OUTOFMEMORY;
  type->SetUin(uin);
  return static_cast<Kind*>(type.get())->QueryInterface(riid, out);
}

}  // namespace

HRESULT MakeGroupType(REFIID riid, void** out) { return MakeType<IRbGroupChatFrameType>(0, riid, out); }
HRESULT MakeDiscussType(REFIID riid, void** out) { return MakeType<IRbDiscussChatFrameType>(0, riid, out); }

HRESULT CreateChatFrameType(DWORD chatType, DWORD uin, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  switch (chatType) {
    case ChatFrame::CFChatType_Group:
      return MakeType<IRbGroupChatFrameType>(uin, riid, out);
    case ChatFrame::CFChatType_Discuss:
      return MakeType<IRbDiscussChatFrameType>(uin, riid, out);
    default:
      return E_INVALIDARG;
  }
}

HRESULT CreateCampusChatFrameType(DWORD groupUin, REFIID riid, void** out) {
  return MakeType<IRbCampusGroupChatFrameType>(groupUin, riid, out);
}

}  // namespace kw::chatframe
