// What the per-group window managers share (the settings, attend-content and head chooser
// managers): one window object per group uin, made and kept only when it could be built, reused
// while it is open and forgotten when it reports its closing; and the component answers every
// manager gives (no-op Connect and Disconnect, itself as the group-event sink, each group event
// handed to the group's window).
#pragma once

#include <map>

#include "Frame/Module.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/com/ComPtr.h"
#include "kw/core/PlatformComponent.h"

template <class Wnd>
class CGroupWndMap {
 public:
  // The group's window with a reference, so that the caller may call into it while the window
  // closes and leaves the map; null when there is none.
  kw::ComPtr<Wnd> Find(DWORD groupUin) const {
    auto it = m_windows.find(groupUin);
    return it == m_windows.end() ? kw::ComPtr<Wnd>() : it->second;
  }
  void Store(DWORD groupUin, kw::ComPtr<Wnd> wnd) { m_windows[groupUin] = std::move(wnd); }
  // The entry leaves the map before its reference goes, so a window released here may call back.
  void Erase(DWORD groupUin) {
    auto it = m_windows.find(groupUin);
    if (it == m_windows.end()) return;
    kw::ComPtr<Wnd> gone = std::move(it->second);
    m_windows.erase(it);
  }
  size_t Count() const { return m_windows.size(); }

 private:
  std::map<DWORD, kw::ComPtr<Wnd>> m_windows;
};

// Derived implements
//   static HRESULT MakeDefaultWindow(Wnd** out)   the group's new window object
//   HRESULT ForwardGroupEvent(Wnd*, DWORD eventId, DWORD groupUin, IKwData*)
template <class Derived, class MgrItf, class Wnd>
class CGroupWndMgrBase : public CModuleObject<MgrItf, IPlatformComponentEx, IKwGroupEvent, IProvideClassInfo> {
 public:
  // Makes a new window; tests replace it to watch a manager with their own windows.
  using WindowMaker = HRESULT (*)(Wnd** out);
  static WindowMaker& MakeWindow() {
    static WindowMaker maker = &Derived::MakeDefaultWindow;
    return maker;
  }

  // IPlatformComponentEx
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }
  HRESULT GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) override {
    if (ppSink) *ppSink = nullptr;
    if (!IsEqualGUID(riid, IKwGroupEvent::iid)) return E_NOINTERFACE;
    if (!ppSink) return E_POINTER;
    IKwGroupEvent* self = this;
    self->AddRef();
    *ppSink = self;
    return S_OK;
  }

  // IKwGroupEvent
  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data) override {
    kw::ComPtr<Wnd> wnd = m_windows.Find(groupUin);
    if (wnd) static_cast<Derived*>(this)->ForwardGroupEvent(wnd.get(), eventId, groupUin, data);
    return S_OK;
  }
  HRESULT OnGroupSysMsgNotifyEvent(DWORD, DWORD, IKwData*) override { return S_OK; }
  HRESULT OnGroupMsg(DWORD, IKwArray*) override { return S_OK; }
  HRESULT OnGroupMsgSent(DWORD) override { return S_OK; }

  HRESULT OnWndClosed(DWORD groupUin) override {
    m_windows.Erase(groupUin);
    return S_OK;
  }

  size_t WindowCount() const { return m_windows.Count(); }

 protected:
  // The show operation of every manager. An open window of the group gets showOpen. Otherwise a
  // new window is made and built with build; only a window that was built (build not negative) is
  // kept under the group and gets showNew. One that failed is released, so the next request for
  // the group tries again. Each call holds the window, which may close and leave the map in it.
  template <class Build, class ShowNew, class ShowOpen>
  void ShowOrMake(DWORD groupUin, Build build, ShowNew showNew, ShowOpen showOpen) {
    if (kw::ComPtr<Wnd> open = m_windows.Find(groupUin)) {
      showOpen(open.get());
      return;
    }
    kw::ComPtr<Wnd> wnd;
    if (FAILED(MakeWindow()(wnd.put())) || !wnd) return;
    if (FAILED(build(wnd.get()))) return;
    m_windows.Store(groupUin, wnd);
    showNew(wnd.get());
  }

  CGroupWndMap<Wnd> m_windows;
};
