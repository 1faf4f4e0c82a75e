// Fakes of the campus-group parts the chat windows create or call: the campus member card
// service, the campus panel logic (made anew for every CreatePlatformObject of its id), the campus
// chat-frame type and the campus extension on the chat-frame event point.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Include/CampusGroupChatFrame.h"
#include "Include/ICampusGroupUserTipMgr.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/plinth/ModuleConfig.h"
#include "support/ServiceFakes.h"

namespace fakes {

inline std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// The campus member card service: the inherited card operations are only recorded; ShowCard
// checks its record, writes "dwUin" into it and keeps it as the card's data.
class FakeCampusGroupUserTipMgr : public kw::HostObject<ICampusGroupUserTipMgr>, public CallLog {
 public:
  HRESULT UpdateCardRect(RECT rect) override {
    Add("UpdateCardRect" + RectText(rect));
    return S_OK;
  }
  HRESULT HideCard(BOOL hide) override {
    Add("HideCard(" + std::to_string(hide) + ")");
    return S_OK;
  }
  HRESULT CardOperation5(DWORD a, DWORD b) override { return Op(5, a, b); }
  HRESULT CardOperation6(DWORD a, DWORD b) override { return Op(6, a, b); }
  HRESULT CardOperation7(DWORD a, DWORD b) override { return Op(7, a, b); }
  HRESULT CardOperation8() override {
    Add("CardOperation8()");
    return S_OK;
  }

  // "ShowCard(10002, 0, 3, (l, t, r, b), (l, t, r, b), {dwGroupID:5001})", the record as given.
  HRESULT ShowCard(DWORD memberUin, DWORD param, DWORD reserved, RECT anchor, RECT item, IKwData* extra) override {
    Add("ShowCard(" + std::to_string(memberUin) + ", " + std::to_string(param) + ", " + std::to_string(reserved) +
        ", " + RectText(anchor) + ", " + RectText(item) + ", " + Dump(extra) + ")");
    if (!extra) return E_FAIL;
    DWORD group = 0;
    extra->GetDWord(u"dwGroupID", &group);
    if (group == 0) return E_FAIL;
    extra->SetDWord(u"dwUin", memberUin);
    cardData = extra;
    return S_OK;
  }

  kw::ComPtr<IKwData> cardData;  // the record of the last card shown

 private:
  HRESULT Op(int slot, DWORD a, DWORD b) {
    Add("CardOperation" + std::to_string(slot) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")");
    return S_OK;
  }
};

// The campus panel logic. GetMinSize reads the campus window configuration as the real logic
// does; AttachLogic records which area it was given; the chat-frame type and view given to Init
// and SetChatView are kept and handed back. The group panel logic it wraps is not there, so the
// size operations it would forward answer E_FAIL.
class FakeCampusPanelLogic : public kw::HostObject<IAppCampusGroupChatFramePanelLogic>, public CallLog {
 public:
  HRESULT SetOuter(IUnknown*) override {
    Add("SetOuter");
    return S_OK;
  }
  HRESULT SetComponentParam(DWORD param) override {
    Add("SetComponentParam(" + std::to_string(param) + ")");
    return S_OK;
  }
  HRESULT Init(IUnknown* chatFrameType, DWORD param) override {
    Add("Init(" + std::string(chatFrameType ? "type" : "null") + ", " + std::to_string(param) + ")");
    m_type = chatFrameType;
    return S_OK;
  }
  HRESULT GetChatFrameType(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_type) return S_FALSE;
    return m_type.CopyTo(out);
  }
  HRESULT SetChatView(IUnknown* view) override {
    Add("SetChatView");
    m_view = view;
    return S_OK;
  }
  HRESULT GetChatView(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_view) return S_FALSE;
    return m_view.CopyTo(out);
  }
  HRESULT InitChatFrameItems(IAppChatFrameItems* items) override {
    Add("InitChatFrameItems");
    m_items = items;
    return S_OK;
  }
  HRESULT GetChatFrameItems(IAppChatFrameItems** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_items) return S_FALSE;
    return m_items.CopyTo(out);
  }
  // "AttachLogic(profile)" for the profile area, "AttachLogic(other)", "AttachLogic(null)".
  HRESULT AttachLogic(IUnknown* subCtrl) override {
    kw::ComPtr<IUnknown> profile;
    if (subCtrl) subCtrl->QueryInterface(IAppChatFrameProfileCtrl::iid, profile.put_void());
    Add(std::string("AttachLogic(") + (!subCtrl ? "null" : profile ? "profile" : "other") + ")");
    if (profile) return S_OK;
    return E_FAIL;  // the wrapped group panel logic would take it
  }
  HRESULT OnPanelCreated() override { return Forwarded("OnPanelCreated()"); }
  HRESULT SetPanelMode(DWORD mode) override { return Forwarded("SetPanelMode(" + std::to_string(mode) + ")"); }
  HRESULT GetMinSize(BOOL withSidebar, SIZE* size) override {
    Add("GetMinSize(" + std::to_string(withSidebar) + ")");
    kw::ComPtr<IKwDataRead> config;
    if (!ModuleConfig::GetConfigFieldData(u"platform", kCampusGroupAIOCfg, config.put()) || !config) return E_FAIL;
    if (!size) return E_POINTER;
    DWORD width = 0, height = 0;
    config->GetDWord(withSidebar ? u"GroupMinWidthWithSidebar" : u"GroupMinWidthWithHiddenSidebar", &width);
    config->GetDWord(withSidebar ? u"GroupMinHeightWithSidebar" : u"GroupMinHeightWithHiddenSidebar", &height);
    size->cx = static_cast<LONG>(width);
    size->cy = static_cast<LONG>(height);
    return S_OK;
  }
  HRESULT GetDefaultSize(BOOL withSidebar, SIZE*) override {
    return Forwarded("GetDefaultSize(" + std::to_string(withSidebar) + ")");
  }
  HRESULT GetSidebarDefaultSize(SIZE*) override { return Forwarded("GetSidebarDefaultSize()"); }
  HRESULT GetFrameSize(BOOL withSidebar, SIZE*) override {
    return Forwarded("GetFrameSize(" + std::to_string(withSidebar) + ")");
  }
  HRESULT GetSidebarSize(SIZE*) override { return Forwarded("GetSidebarSize()"); }

 private:
  HRESULT Forwarded(std::string line) {
    Add(std::move(line));
    return E_FAIL;
  }

  kw::ComPtr<IUnknown> m_type;
  kw::ComPtr<IUnknown> m_view;
  kw::ComPtr<IAppChatFrameItems> m_items;
};

// Maps the campus panel logic's id: every creation makes a new fake, kept in created.
struct FakeCampusPanelLogics {
  std::vector<kw::ComPtr<FakeCampusPanelLogic>> created;
};
inline std::shared_ptr<FakeCampusPanelLogics> MapFakeCampusPanelLogic() {
  auto made = std::make_shared<FakeCampusPanelLogics>();
  kw::MapObject(IAppCampusGroupChatFramePanelLogic::iid, [made](REFIID riid, void** ppv) {
    auto logic = kw::MakeObject<FakeCampusPanelLogic>();
    if (!logic) return E_OUTOFMEMORY;
    made->created.push_back(logic);
    return logic->QueryInterface(riid, ppv);
  });
  return made;
}

// Maps the campus chat-frame type's own id to the host's campus type (type GUID of
// IRbCampusGroupChatFrameType, group uin set with SetUin).
inline void MapFakeCampusChatFrameType() {
  kw::MapObject(IRbCampusGroupChatFrameType::iid,
                [](REFIID riid, void** ppv) { return kw::chatframe::CreateCampusChatFrameType(0, riid, ppv); });
}

// The campus extension on the chat-frame event point: records the events and answers the close
// question with canClose.
class FakeCampusChatFrameExt : public kw::HostObject<IChatFrameExt>, public CallLog {
 public:
  BOOL canClose = TRUE;

  HRESULT OnEvent(DWORD id, DWORD eventType, IKwData* data) override {
    Add("OnEvent(" + std::to_string(id) + ", " + std::to_string(eventType) + ", " + Dump(data) + ")");
    return S_OK;
  }
  HRESULT OnComfirmCanCloseCF(DWORD id, DWORD reserved, BOOL* answer) override {
    Add("OnComfirmCanCloseCF(" + std::to_string(id) + ", " + std::to_string(reserved) + ")");
    if (answer) *answer = canClose;
    return S_OK;
  }
};

// A new campus extension registered on IChatFrameExt (key GUID_NULL, no filter).
inline kw::ComPtr<FakeCampusChatFrameExt> RegisterFakeCampusChatFrameExt() {
  auto ext = kw::MakeObject<FakeCampusChatFrameExt>();
  kw::ComPtr<IUnknown> unknown;
  ext->QueryInterface(IUnknown::iid, unknown.put_void());
  kw::GetHostCore()->RegisterSink(IChatFrameExt::iid, GUID_NULL, nullptr, unknown.get());
  return ext;
}

}  // namespace fakes
