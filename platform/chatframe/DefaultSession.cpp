// The host's default chat session.
#include "DefaultParts.h"

namespace kw::chatframe {
namespace {

// Holds the chat frame type from Init and the view from AttachChatView, and hands them back
// through the getters. The two have different lifetimes: type_ is kept for as long as the session
// exists, view_ only until CloseSession.
class CDefaultSession : public CDefaultComponent<IRbChatSession, IRbChatSessionSecond, IAppChatFrameEventHandler> {
 public:
  CDefaultSession() : CDefaultComponent("Session") {}

  HRESULT Init(IUnknown* chatFrameType, DWORD param) override {
    type_ = chatFrameType;
    Log("Init", Args(chatFrameType, param));
    return S_OK;
  }
  HRESULT GetChatFrameType(IUnknown** out) override { return HandOut(type_, out); }
  HRESULT AttachChatView(IUnknown* view, DWORD param) override {
    view_ = view;
    Log("AttachChatView", Args(view, param));
    return S_OK;
  }
  HRESULT GetChatView(IUnknown** out) override { return HandOut(view_, out); }
  HRESULT CloseSession(BOOL force) override {
    Log("CloseSession", Args(force));
    // Nothing sets this back, so GetSessionFlags reports 1 from here on, even if a view is
    // attached again later.
    closed_ = true;
    // The view and the session hold each other while the window is open.
    view_.reset();
    return S_OK;
  }
  HRESULT ConfirmCanClose(BOOL* canClose) override {
    Log("ConfirmCanClose", Args(canClose));
    // The check comes after the log line, so a call with a null pointer is still traced.
    if (!canClose) return E_POINTER;
    *canClose = TRUE;
    return S_OK;
  }
  HRESULT GetSessionFlags(DWORD* flags) override {
    if (!flags) return E_POINTER;
    *flags = closed_ ? 1 : 0;
    return S_OK;
  }
  // Gives the same answer as GetSessionFlags, including E_POINTER for a null argument.
  HRESULT GetSessionFlagsSecond(DWORD* flags) override { return GetSessionFlags(flags); }
  HRESULT HandleEvent(DWORD eventId, IKwData* data) override {
    Log("HandleEvent", Args(eventId, data));
    // Only this event path is journalled; HandleEventEx just logs.
    JournalEvent("session", eventId, data);
    return S_OK;
  }
  HRESULT HandleEventEx(IUnknown* object, DWORD eventId, DWORD param) override {
    Log("HandleEventEx", Args(object, eventId, param));
    return S_OK;
  }

 private:
  ComPtr<IUnknown> type_;
  ComPtr<IUnknown> view_;
  bool closed_ = false;
};

}  // namespace

HRESULT MakeSession(REFIID riid, void** out) { return MakePart<CDefaultSession, IRbChatSession>(riid, out); }

}  // namespace kw::chatframe
