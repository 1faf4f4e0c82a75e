// CVuMessageListenerHelper<T>: the window messages of one watched element, dispatched to member
// handlers of T by (message id, element). Handlers come in two forms: plain (the message record and
// three words) and info (the element first). The watched element's close detaches the helper.
#pragma once

#include <map>
#include <utility>

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuElement.h"

template <class T>
class CVuMessageListenerHelper {
 public:
  using Handler = HRESULT (T::*)(VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra);
  using InfoHandler = HRESULT (T::*)(IUnknown* element, VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra);

  explicit CVuMessageListenerHelper(T* owner) : m_pOwner(owner) {
    m_listener->SetOnMessage(&CVuMessageListenerHelper::OnMessage);
    m_destroy->SetOnVuElementDestroy(&CVuMessageListenerHelper::OnDestroy);
  }
  ~CVuMessageListenerHelper() { Detach(); }
  CVuMessageListenerHelper(const CVuMessageListenerHelper&) = delete;
  CVuMessageListenerHelper& operator=(const CVuMessageListenerHelper&) = delete;

  // Starts watching element's messages, instead of any element watched before.
  HRESULT Attach(IVuElement* element) {
    if (!element) return E_FAIL;
    kw::ComPtr<IVuMessageSource> source;
    if (FAILED(element->QueryInterface(IVuMessageSource::iid, source.put_void())) || !source) return E_FAIL;
    // One registration per target: an earlier source is let go first.
    if (m_source) Detach();
    element->AddDestroyListener(m_destroy.GetInterface());
    m_source = source;
    return m_source->AddMessageListener(m_listener.GetInterface());
  }

  // The tables are keyed by the element's identity, never by a truncated address.
  BOOL AddListener(IVuElement* element, DWORD messageId, Handler handler) {
    m_handlers[Key(messageId, element)] = handler;
    return TRUE;
  }
  BOOL AddInfoListener(IVuElement* element, DWORD messageId, InfoHandler handler) {
    m_infoHandlers[Key(messageId, element)] = handler;
    return TRUE;
  }

  void Detach() {
    if (m_source) {
      m_source->RemoveMessageListener(m_listener.GetInterface());
      kw::ComPtr<IVuVisualElement> visual;
      if (SUCCEEDED(m_source->QueryInterface(IVuVisualElement::iid, visual.put_void())) && visual)
        visual->RemoveDestroyListener(m_destroy.GetInterface());
    }
    m_handlers.clear();
    m_infoHandlers.clear();
    m_source = nullptr;
  }

  // Adapter handlers.
  HRESULT OnMessage(IUnknown* element, VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra, BOOL*) {
    if (!msg || !m_pOwner) return 0;
    const auto key = KeyOf(msg->message, element);
    if (auto it = m_handlers.find(key); it != m_handlers.end()) return (m_pOwner->*(it->second))(msg, wParam, lParam, extra);
    if (auto it = m_infoHandlers.find(key); it != m_infoHandlers.end())
      return (m_pOwner->*(it->second))(element, msg, wParam, lParam, extra);
    return 0;
  }
  HRESULT OnDestroy(IUnknown*) {
    Detach();
    return 0;
  }

 private:
  using MapKey = std::pair<DWORD, const void*>;

  static const void* Identity(IUnknown* element) {
    if (!element) return nullptr;
    kw::ComPtr<IVuElementBase> base;
    if (FAILED(element->QueryInterface(IVuElementBase::iid, base.put_void())) || !base) return element;
    return base.get();
  }
  static MapKey KeyOf(DWORD messageId, IUnknown* element) { return {messageId, Identity(element)}; }
  static MapKey Key(DWORD messageId, IVuElement* element) { return KeyOf(messageId, element); }

  T* m_pOwner;
  CSinkHolder<CVuMessageListener<CVuMessageListenerHelper>> m_listener{this};
  CSinkHolder<CVuElementDestroyListener<CVuMessageListenerHelper>> m_destroy{this};
  std::map<MapKey, Handler> m_handlers;
  std::map<MapKey, InfoHandler> m_infoHandlers;
  kw::ComPtr<IVuMessageSource> m_source;
};
