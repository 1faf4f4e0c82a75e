// CSinkHolder: the member through which a component owns one sink adapter (SinkAdapter.h).
//
//   class CMyMgr : public CModuleObject<IPlatformComponentEx, ...> {
//     CSinkHolder<CKwSYSReceiverExt<CMyMgr>> m_sysReceiver{this};   // adapter made, owner set
//     CSinkHolder<CKwTimerCallback<CMyMgr>> m_timer{this};
//     HRESULT Connect() override {
//       m_sysReceiver->SetOnSysDataCome(&CMyMgr::OnSysDataCome);
//       m_timer->SetOnTimer(&CMyMgr::OnTimer);
//       KwTimer::SetTimeout(1500, m_timer.GetInterface(), 0);
//       return S_OK;
//     }
//     HRESULT Disconnect() override {
//       KwTimer::EraseTimerCallback(m_timer.GetInterface(), 0);
//       m_sysReceiver.ClearHandlers();
//       m_timer.ClearHandlers();
//       return S_OK;
//     }
//     HRESULT GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) override {
//       if (IsEqualGUID(riid, IKwSYSReceiver::iid)) return m_sysReceiver.CopyTo(ppSink);
//       return E_NOINTERFACE;
//     }
//   };
//
// The holder's destructor detaches the adapter (owner and every handler null) and releases its
// reference, so a component released without Disconnect is never reached again; the adapter itself
// lives on until the platform's last Release.
#pragma once

#include <new>
#include <utility>

#include "kw/com/Unknown.h"

template <class Adapter>
class CSinkHolder {
 public:
  using adapter_type = Adapter;
  using owner_type = typename Adapter::owner_type;
  using interface_type = typename Adapter::interface_type;

  explicit CSinkHolder(owner_type* owner) : m_pAdapter(new (std::nothrow) Adapter()) {
    if (!m_pAdapter) return;
    m_pAdapter->AddRef();
    m_pAdapter->SetOwner(owner);
  }
  ~CSinkHolder() { Detach(); }
  CSinkHolder(const CSinkHolder&) = delete;
  CSinkHolder& operator=(const CSinkHolder&) = delete;

  // False only when the adapter could not be made.
  explicit operator bool() const { return m_pAdapter != nullptr; }
  Adapter* operator->() const { return m_pAdapter; }
  Adapter* Get() const { return m_pAdapter; }
  // The interface to hand to a platform call or registration, which takes its own reference.
  interface_type* GetInterface() const { return m_pAdapter; }

  // Hands the adapter out with a reference added (GetSink). E_POINTER for a null out,
  // E_OUTOFMEMORY (out null) when there is no adapter.
  HRESULT CopyTo(IUnknown** out) const {
    if (!out) return E_POINTER;
    *out = m_pAdapter ? static_cast<IUnknown*>(static_cast<interface_type*>(m_pAdapter)) : nullptr;
    if (!*out) return E_OUTOFMEMORY;
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT CopyTo(interface_type** out) const {
    if (!out) return E_POINTER;
    *out = m_pAdapter;
    if (!*out) return E_OUTOFMEMORY;
    (*out)->AddRef();
    return S_OK;
  }

  // Every handler back to null; the owner and the reference stay (the owner's Disconnect).
  void ClearHandlers() {
    if (m_pAdapter) m_pAdapter->ClearHandlers();
  }

  // Owner and handlers null, then the holder's reference goes.
  void Detach() {
    if (Adapter* a = std::exchange(m_pAdapter, nullptr)) {
      a->SetOwner(nullptr);
      a->ClearHandlers();
      a->Release();
    }
  }

 private:
  Adapter* m_pAdapter = nullptr;
};
