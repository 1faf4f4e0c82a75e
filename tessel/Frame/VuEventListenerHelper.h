// CVuEventListenerHelper<T>: a member object through which an owner class T hears events of UI
// elements. It registers one event-listener adapter and one element-destroy adapter on every element
// it watches, keeps a table from (event id, element) to a member function of T, calls that function
// when the element raises the event and forgets an element by itself when the element is destroyed.
//
//   class CMyLogic : public ... {
//     CVuEventListenerHelper<CMyLogic> m_vuEvents{this};
//     HRESULT OnClick(IKwData* param);
//     HRESULT OnIconClick(DWORD eventId, IUnknown* element, IKwData* param);
//     ...
//     m_vuEvents.AddListenerByName(root, u"btnOK", kVuEventClick, &CMyLogic::OnClick);
//     m_vuEvents.AddListenerWithInfo(icon.get(), kVuEventClick, &CMyLogic::OnIconClick);
//   };
//
// Elements are identified by their IVuElementBase pointer, asked for at registration and again for
// each event, so a caller may pass any of an element's interfaces. The key is the pair (event id,
// that pointer): never cut to 32 bits. A (element, event id) pair is registered with the element
// once: a second request replaces the handler and registers nothing again, so one event runs one
// handler once. An event whose pair is in the parameter map calls that handler, else one in the info
// map, else nothing. The helper holds one reference on each watched element until the element is
// destroyed, RemoveAll runs or the helper goes; once its adapters are detached (the helper's end) no
// event reaches the owner, however long an element keeps them. Handler results are not used.
//
// UI thread only; a handler may remove listeners, add others or destroy the owner (and with it this
// helper): nothing of the helper is touched after a handler returns.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuElement.h"

// The event a UI element raises when it is clicked (buttons, images, labels, ...).
inline constexpr DWORD kVuEventClick = 0x1003;

namespace VuEventListenerDetail {

// The handlers of the (event id, element) pairs: a dense array of pairs and their handlers, and an
// index over it by open addressing (power-of-two arrays at most three quarters full: one byte per
// slot, free or a few bits of the pair's hash, and beside it the pair's place in the dense array).
// An event finds its handlers with two multiplies, no division and a probe of the byte array; the
// elements of one window, made together, have their slots together, so events raised on them in
// turn stay in the nearest caches even when the helper watches thousands of elements.
template <class Handlers>
class PairTable {
 public:
  Handlers* Find(DWORD eventId, IVuElementBase* element) {
    size_t at = 0;
    return SlotOf(eventId, element, &at) ? &m_entries[m_places[at]].handlers : nullptr;
  }
  bool Contains(DWORD eventId, IVuElementBase* element) const {
    size_t at = 0;
    return SlotOf(eventId, element, &at);
  }

  // The pair's handlers, added empty when the pair is new. element is never null.
  Handlers& At(DWORD eventId, IVuElementBase* element) {
    if (Handlers* h = Find(eventId, element)) return *h;
    if ((m_entries.size() + 1) * 4 > m_tags.size() * 3) Grow();
    m_entries.push_back({element, eventId, {}});
    Place(eventId, element, static_cast<uint32_t>(m_entries.size() - 1));
    return m_entries.back().handlers;
  }

  void Erase(DWORD eventId, IVuElementBase* element) {
    size_t i = 0;
    if (!SlotOf(eventId, element, &i)) return;
    // The last pair moves into the freed place of the dense array.
    const uint32_t place = m_places[i];
    if (place + 1 != m_entries.size()) {
      Entry& last = m_entries.back();
      size_t moved = 0;
      SlotOf(last.eventId, last.element, &moved);
      m_places[moved] = place;
      m_entries[place] = std::move(last);
    }
    m_entries.pop_back();
    // Later slots of the same run move back, so that no probe stops short at the hole.
    for (size_t j = (i + 1) & Mask(); m_tags[j]; j = (j + 1) & Mask()) {
      const Entry& e = m_entries[m_places[j]];
      const size_t home = HomeOf(Hash(e.eventId, e.element), e.element);
      if (((j - home) & Mask()) >= ((j - i) & Mask())) {
        m_tags[i] = m_tags[j];
        m_places[i] = m_places[j];
        i = j;
      }
    }
    m_tags[i] = 0;
  }

  void Clear() {
    m_tags.clear();
    m_places.clear();
    m_entries.clear();
    m_shift = 64;
    m_mask = 0;
  }

 private:
  struct Entry {
    IVuElementBase* element;
    DWORD eventId;
    Handlers handlers;
  };

  // The element's 4 KB page and the event id pick a run of slots at random, the element's line in
  // its page the slot in the run: elements made one after another (a window's) sit in neighbouring
  // slots, so that events raised on them in turn read few lines of the index. The two products are
  // made side by side, ahead of the probe.
  static uint64_t Hash(DWORD eventId, IVuElementBase* element) {
    const uint64_t page = reinterpret_cast<uintptr_t>(element) >> 12;
    return (page * 0x9E3779B97F4A7C15u) ^ (uint64_t{eventId} * 0xC2B2AE3D27D4EB4Fu);
  }
  static size_t LineOf(IVuElementBase* element) { return (reinterpret_cast<uintptr_t>(element) >> 6) & 63u; }
  size_t HomeOf(uint64_t hash, IVuElementBase* element) const {
    return (static_cast<size_t>(hash >> m_shift) + LineOf(element)) & m_mask;
  }
  // Seven low bits of the hash and the line, so that neighbours in a page tell apart (the eighth
  // bit marks the slot taken).
  static uint8_t Tag(uint64_t hash, IVuElementBase* element) {
    return static_cast<uint8_t>(0x80u | ((hash ^ LineOf(element)) & 0x7Fu));
  }
  size_t Mask() const { return m_mask; }

  bool SlotOf(DWORD eventId, IVuElementBase* element, size_t* at) const {
    if (!element || m_mask == 0) return false;  // the table has at least 16 slots once it has any
    const uint64_t hash = Hash(eventId, element);
    const uint8_t tag = Tag(hash, element);
    for (size_t i = HomeOf(hash, element);; i = (i + 1) & Mask()) {
      const uint8_t t = m_tags[i];
      if (!t) return false;
      if (t != tag) continue;
      const Entry& e = m_entries[m_places[i]];
      if (e.element == element && e.eventId == eventId) {
        *at = i;
        return true;
      }
    }
  }
  void Place(DWORD eventId, IVuElementBase* element, uint32_t place) {
    const uint64_t hash = Hash(eventId, element);
    size_t i = HomeOf(hash, element);
    while (m_tags[i]) i = (i + 1) & Mask();
    m_tags[i] = Tag(hash, element);
    m_places[i] = place;
  }
  void Grow() {
    const size_t size = m_tags.empty() ? 16 : m_tags.size() * 2;
    m_tags.assign(size, 0);
    m_places.assign(size, 0);
    m_shift = 64 - std::countr_zero(size);
    m_mask = size - 1;
    for (size_t k = 0; k < m_entries.size(); ++k)
      Place(m_entries[k].eventId, m_entries[k].element, static_cast<uint32_t>(k));
  }

  std::vector<uint8_t> m_tags;     // 0: free
  std::vector<uint32_t> m_places;  // in m_entries, where the tag is set
  std::vector<Entry> m_entries;
  int m_shift = 64;
  size_t m_mask = 0;  // slots - 1; 0 while there are none
};

}  // namespace VuEventListenerDetail

template <class T>
class CVuEventListenerHelper {
 public:
  // Handlers of the parameter map get the event's parameter; those of the info map get the event id,
  // the element as the framework passed it, and the parameter. A handler of a base class of T fits.
  using ParamHandler = HRESULT (T::*)(IKwData* param);
  using InfoHandler = HRESULT (T::*)(DWORD eventId, IUnknown* element, IKwData* param);

  explicit CVuEventListenerHelper(T* owner) : m_pOwner(owner) {
    m_eventListener->SetOnVuEvent(&CVuEventListenerHelper::OnVuEvent);
    m_destroyListener->SetOnVuElementDestroy(&CVuEventListenerHelper::OnVuElementDestroy);
  }

  virtual ~CVuEventListenerHelper() {
    RemoveAll();
    // The holders detach and release the adapters as members go (the destroy adapter first, then the
    // event adapter), after which a kept adapter reaches nothing.
  }

  CVuEventListenerHelper(const CVuEventListenerHelper&) = delete;
  CVuEventListenerHelper& operator=(const CVuEventListenerHelper&) = delete;

  // FALSE (helper unchanged) when element is null or no element, answers no IVuEventSource, refuses
  // the listener, or handler is null.
  BOOL AddListener(IUnknown* element, DWORD eventId, ParamHandler handler) {
    return handler ? Add(element, eventId, handler) : FALSE;
  }
  BOOL AddListenerWithInfo(IUnknown* element, DWORD eventId, InfoHandler handler) {
    return handler ? Add(element, eventId, handler) : FALSE;
  }

  // The first descendant of root named name (the root's find-child operation); FALSE when root is
  // null or no element or there is no such child, else AddListener's answer for the child.
  BOOL AddListenerByName(IUnknown* root, CKwStringW name, DWORD eventId, ParamHandler handler) {
    kw::ComPtr<IVuElement> child = FindChild(root, name);
    return child ? AddListener(child.get(), eventId, handler) : FALSE;
  }
  BOOL AddListenerWithInfoByName(IUnknown* root, CKwStringW name, DWORD eventId, InfoHandler handler) {
    kw::ComPtr<IVuElement> child = FindChild(root, name);
    return child ? AddListenerWithInfo(child.get(), eventId, handler) : FALSE;
  }

  // Drops the listener of one event id: when the element's event source lets the adapter go for that
  // id, the pair leaves both maps. The element stays watched, with its destroy listener and its
  // reference. Nothing happens for a null element or one without IVuEventSource.
  void RemoveListener(IUnknown* element, DWORD eventId) {
    if (!element) return;
    kw::ComPtr<IVuEventSource> source;
    if (FAILED(element->QueryInterface(IVuEventSource::iid, source.put_void())) || !source) return;
    if (FAILED(source->RemoveEventListener(m_eventListener.GetInterface(), eventId))) return;
    kw::ComPtr<IVuElementBase> base = BaseOf(element);
    m_handlers.Erase(eventId, base.get());
    if (auto it = m_elements.find(base.get()); it != m_elements.end()) std::erase(it->second.events, eventId);
  }

  // Forgets an element: both listeners leave it, its pairs leave both maps and its reference goes.
  void RemoveElement(IUnknown* element) {
    kw::ComPtr<IVuElementBase> base = BaseOf(element);
    if (!base) return;
    // Out of the list first, released last: letting go of it may end it.
    Watched listed;
    if (auto it = m_elements.find(base.get()); it != m_elements.end()) {
      listed = std::move(it->second);
      m_elements.erase(it);
    }
    kw::ComPtr<IVuEventSource> source;
    if (SUCCEEDED(element->QueryInterface(IVuEventSource::iid, source.put_void())) && source) {
      base->RemoveDestroyListener(m_destroyListener.GetInterface());
      source->RemoveEventListener(m_eventListener.GetInterface(), VU_ALL_EVENTS);
    }
    // Whatever the source answered: the element is gone, and a stale pair would be found again by a
    // new element that happens to get the same address.
    EraseElement(base.get(), listed.events);
  }

  // Both listeners leave every watched element; the list and both maps are emptied.
  void RemoveAll() {
    // In the order they were first watched.
    std::vector<std::pair<uint64_t, kw::ComPtr<IVuElementBase>>> ordered;
    ordered.reserve(m_elements.size());
    for (auto& [base, watched] : m_elements) ordered.emplace_back(watched.order, std::move(watched.element));
    m_elements.clear();
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<kw::ComPtr<IVuElementBase>> elements;
    elements.reserve(ordered.size());
    for (auto& [order, element] : ordered) elements.push_back(std::move(element));
    for (const auto& e : elements) {
      kw::ComPtr<IVuEventSource> source;
      if (SUCCEEDED(e->QueryInterface(IVuEventSource::iid, source.put_void())) && source) {
        e->RemoveDestroyListener(m_destroyListener.GetInterface());
        source->RemoveEventListener(m_eventListener.GetInterface(), VU_ALL_EVENTS);
      }
    }
    m_handlers.Clear();
    // The elements are released as the local list goes.
  }

  // The event adapter's handler: the dispatch. Always 0.
  virtual HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) {
    return DispatchVuEvent(eventId, element, param);
  }

  // The destroy adapter's handler. Always 0.
  HRESULT OnVuElementDestroy(IUnknown* element) {
    RemoveElement(element);
    return 0;
  }

 private:
  // A pair's place in both maps, as the one handler an event calls: the parameter map's when the
  // pair has one (nothing takes it out of that map alone, so it is the one from then on), else the
  // info map's. The handler's bits are kept as bytes, so that a pair with its key fills 32 bytes.
  static_assert(sizeof(ParamHandler) == sizeof(InfoHandler));
  struct Handlers {
    enum Kind : uint32_t { kNone, kParam, kInfo };
    unsigned char code[sizeof(ParamHandler)] = {};
    Kind kind = kNone;
  };
  static void Set(Handlers& h, ParamHandler handler) {
    std::memcpy(h.code, &handler, sizeof handler);
    h.kind = Handlers::kParam;
  }
  static void Set(Handlers& h, InfoHandler handler) {
    if (h.kind == Handlers::kParam) return;  // the parameter map's handler is the one called
    std::memcpy(h.code, &handler, sizeof handler);
    h.kind = Handlers::kInfo;
  }
  // A watched element: its one reference, when it was first watched, and the event ids it has
  // pairs for, so that forgetting it touches only its own pairs.
  struct Watched {
    kw::ComPtr<IVuElementBase> element;
    uint64_t order = 0;
    std::vector<DWORD> events;
  };

  static kw::ComPtr<IVuElementBase> BaseOf(IUnknown* element) {
    kw::ComPtr<IVuElementBase> base;
    if (element) element->QueryInterface(IVuElementBase::iid, base.put_void());
    return base;
  }

  static kw::ComPtr<IVuElement> FindChild(IUnknown* root, const CKwStringW& name) {
    kw::ComPtr<IVuElementBase> base = BaseOf(root);
    if (!base) return nullptr;
    CKwBSTR text(name);
    kw::ComPtr<IVuElement> child;
    if (FAILED(base->FindChild(text, child.put()))) return nullptr;
    return child;
  }

  template <class Handler>
  BOOL Add(IUnknown* element, DWORD eventId, Handler handler) {
    if (!element) return FALSE;
    kw::ComPtr<IVuEventSource> source;
    if (FAILED(element->QueryInterface(IVuEventSource::iid, source.put_void())) || !source) return FALSE;
    kw::ComPtr<IVuElementBase> base = BaseOf(element);
    if (!base) return FALSE;  // nothing to key it by, and no element to hear its end from
    // A pair in either map is registered already: the one adapter serves both maps.
    if (!m_handlers.Contains(eventId, base.get()) && FAILED(source->AddEventListener(eventId, m_eventListener.GetInterface())))
      return FALSE;
    auto watched = m_elements.find(base.get());
    if (watched == m_elements.end()) {
      base->AddDestroyListener(m_destroyListener.GetInterface());
      watched = m_elements.emplace(base.get(), Watched{base, m_nextOrder++, {}}).first;
    }
    Set(m_handlers.At(eventId, base.get()), handler);
    auto& events = watched->second.events;
    if (std::find(events.begin(), events.end(), eventId) == events.end()) events.push_back(eventId);
    return TRUE;
  }

  void EraseElement(IVuElementBase* base, const std::vector<DWORD>& events) {
    for (const DWORD id : events) m_handlers.Erase(id, base);
  }

  HRESULT DispatchVuEvent(DWORD eventId, IUnknown* element, IKwData* param) {
    // Sources usually hand the element in as the interface it is watched under. A watched element is
    // held, so no other object has that address: a pair found under it is the pair QueryInterface
    // would find, without touching the element. Anything else goes through QueryInterface.
    if (!Dispatch(reinterpret_cast<IVuElementBase*>(element), eventId, element, param))
      DispatchByBase(eventId, element, param);
    return 0;
  }
  __attribute__((noinline)) void DispatchByBase(DWORD eventId, IUnknown* element, IKwData* param) {
    const kw::ComPtr<IVuElementBase> base = BaseOf(element);
    if (base.get() != reinterpret_cast<IVuElementBase*>(element)) Dispatch(base.get(), eventId, element, param);
  }

  bool Dispatch(IVuElementBase* key, DWORD eventId, IUnknown* element, IKwData* param) {
    T* const owner = m_pOwner;
    const Handlers* const found = m_handlers.Find(eventId, key);
    if (!found) return false;
    // The handler is copied out: it may change the maps or end this helper.
    if (found->kind == Handlers::kParam) {
      ParamHandler handler;
      std::memcpy(&handler, found->code, sizeof handler);
      (owner->*handler)(param);
      return true;
    }
    if (found->kind == Handlers::kInfo) {
      InfoHandler handler;
      std::memcpy(&handler, found->code, sizeof handler);
      (owner->*handler)(eventId, element, param);
      return true;
    }
    return false;
  }

  using Self = CVuEventListenerHelper<T>;

  CSinkHolder<CVuEventListener<Self>> m_eventListener{this};
  VuEventListenerDetail::PairTable<Handlers> m_handlers;  // both maps, by (event id, element)
  CSinkHolder<CVuElementDestroyListener<Self>> m_destroyListener{this};
  T* const m_pOwner;  // not owned; never null
  std::unordered_map<IVuElementBase*, Watched> m_elements;  // each once, one reference each
  uint64_t m_nextOrder = 0;
};
