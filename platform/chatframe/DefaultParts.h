// Shared pieces of the chat-frame default objects (internal to the stand-in library).
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/vu/VuHost.h"

namespace kw::chatframe {

// ---- the call log ----------------------------------------------------------------------------------

void LogCall(const std::string& object, const std::string& method, const std::string& args);
void JournalEvent(const char* target, DWORD eventId, IKwData* data);

std::string Arg(DWORD v);
std::string Arg(int v);
std::string Arg(const GUID& g);
std::string Arg(BSTR text);
std::string Arg(IKwData* data);
std::string Arg(IUnknown* object);
std::string Arg(const SIZE& s);
std::string Arg(const RECT& r);
// Out-arguments and other pointers: only whether one was given.
template <class T>
  requires(!std::is_base_of_v<IUnknown, T> && !std::is_same_v<T, OLECHAR>)
std::string Arg(T* p) {
  return p ? "out" : "null";
}

inline std::string Args() { return {}; }
template <class A, class... Rest>
std::string Args(const A& a, const Rest&... rest) {
  std::string s = Arg(a);
  ((s += ", " + Arg(rest)), ...);
  return s;
}

// Hands out a held object with a reference: S_FALSE and null when there is none.
template <class T, class U>
HRESULT HandOut(const ComPtr<T>& held, U** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!held) return S_FALSE;
  *out = held.get();
  (*out)->AddRef();
  return S_OK;
}

// ---- the component chain -------------------------------------------------------------------------

// The part of every default component: the outer (not held) and the component parameter.
template <class Primary, class... Extra>
class CDefaultComponent : public kw::HostObject<Primary, Extra...> {
 public:
  explicit CDefaultComponent(std::string name) : name_(std::move(name)) {}

  HRESULT SetOuter(IUnknown* outer) override {
    // Kept without a reference: the outer holds us.
    outer_ = outer;
    Log("SetOuter", outer ? "outer" : "null");
    return S_OK;
  }
  HRESULT SetComponentParam(DWORD param) override {
    Log("SetComponentParam", Args(param));
    return S_OK;
  }

  IUnknown* Outer() const { return outer_; }

 protected:
  void Log(const std::string& method, const std::string& args) const { LogCall(name_, method, args); }

  std::string name_;
  IUnknown* outer_ = nullptr;
};

// The part of every default logic: the chat-frame type of Init and the chat view.
template <class Primary, class... Extra>
class CDefaultLogic : public CDefaultComponent<Primary, Extra...> {
 public:
  using CDefaultComponent<Primary, Extra...>::CDefaultComponent;

  HRESULT Init(IUnknown* chatFrameType, DWORD param) override {
    type_ = chatFrameType;
    this->Log("Init", Args(chatFrameType, param));
    return S_OK;
  }
  HRESULT GetChatFrameType(IUnknown** out) override { return HandOut(type_, out); }
  HRESULT SetChatView(IUnknown* view) override {
    view_ = view;
    this->Log("SetChatView", Args(view));
    return S_OK;
  }
  HRESULT GetChatView(IUnknown** out) override { return HandOut(view_, out); }

 protected:
  ComPtr<IUnknown> type_;
  ComPtr<IUnknown> view_;
};

// The default profile logic of a window (of I, a profile-logic interface): it logs every call of
// the profile part all windows share.
template <class I>
class CDefaultProfileLogicOf : public CDefaultLogic<I> {
 public:
  using CDefaultLogic<I>::CDefaultLogic;
  HRESULT Uninit() override {
    this->Log("Uninit", "");
    return S_OK;
  }
  HRESULT InitProfile(IUnknown* profileRoot) override {
    this->Log("InitProfile", Args(profileRoot));
    return S_OK;
  }
  HRESULT OpenInfoPage(BSTR text) override {
    this->Log("OpenInfoPage", Args(text));
    return S_OK;
  }
};

// The default message logic of a window (Msg of I, a message-logic interface): it logs every call
// and keeps the helper and the quick-bar logic it is given. GetMsgBehavior answers *decided with
// `decides`: whether the window disposes of the message itself.
template <class I>
class CDefaultMsgLogicOf : public CDefaultLogic<I, IAppChatFrameEventHandler> {
 public:
  CDefaultMsgLogicOf(std::string name, BOOL decides)
      : CDefaultLogic<I, IAppChatFrameEventHandler>(std::move(name)), decides_(decides) {}
  HRESULT SetMsgLogicHelper(IUnknown* helper) override {
    helper_ = helper;
    this->Log("SetMsgLogicHelper", Args(helper));
    return S_OK;
  }
  HRESULT OnInitComplete() override {
    this->Log("OnInitComplete", "");
    return S_OK;
  }
  HRESULT InitMsgView() override {
    this->Log("InitMsgView", "");
    return S_OK;
  }
  HRESULT InitQuickbar() override {
    this->Log("InitQuickbar", "");
    return S_OK;
  }
  HRESULT SetQuickbarLogic(IUnknown* quickbarLogic) override {
    quickbar_ = quickbarLogic;
    this->Log("SetQuickbarLogic", Args(quickbarLogic));
    return S_OK;
  }
  HRESULT OnRecvMessage(IKwData* message) override {
    this->Log("OnRecvMessage", Args(message));
    return S_OK;
  }
  HRESULT GetMsgBehavior(BSTR routeName, BSTR subtype, BSTR key, BSTR flagName, BOOL* decided,
                         IKwData* routeData) override {
    this->Log("GetMsgBehavior", Args(routeName, subtype, key, flagName, decided, routeData));
    if (!decided) return E_POINTER;
    *decided = decides_;
    return S_OK;
  }
  HRESULT OnClickLink(IKwData* link) override {
    this->Log("OnClickLink", Args(link));
    return S_OK;
  }
  HRESULT GetSecurityTips(BSTR* text) override {
    this->Log("GetSecurityTips", Args(text));
    return E_NOTIMPL;
  }
  HRESULT HandleEvent(DWORD eventId, IKwData* data) override {
    this->Log("HandleEvent", Args(eventId, data));
    return S_OK;
  }
  HRESULT HandleEventEx(IUnknown* object, DWORD eventId, DWORD param) override {
    this->Log("HandleEventEx", Args(object, eventId, param));
    return S_OK;
  }

 private:
  BOOL decides_;
  ComPtr<IUnknown> helper_;
  ComPtr<IUnknown> quickbar_;
};

// Makes T and queries it for riid (the factory form of the manifest and the kind registry).
template <class T, class Primary, class... CtorArgs>
HRESULT MakePart(REFIID riid, void** out, CtorArgs... args) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto obj = kw::MakeObject<T>(args...);
  if (!obj) return E_OUTOFMEMORY;
  return static_cast<Primary*>(obj.get())->QueryInterface(riid, out);
}

// ---- the factories, by file ------------------------------------------------------------------------

HRESULT MakeGroupType(REFIID riid, void** out);     // DefaultTypes.cpp
HRESULT MakeDiscussType(REFIID riid, void** out);
HRESULT MakeSession(REFIID riid, void** out);       // DefaultSession.cpp
HRESULT MakePanelLogic(REFIID riid, void** out);    // DefaultPanel.cpp
HRESULT MakePanelCtrl(REFIID riid, void** out);
void RegisterSubLogics();                           // DefaultSubLogics.cpp
void RegisterSubCtrls();                            // SubCtrls.cpp

}  // namespace kw::chatframe
