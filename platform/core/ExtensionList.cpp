// Extension points, their lists and list items. A list is a snapshot taken when it is asked for:
// registrations made or removed later do not change a list already handed out.
#include <utility>
#include <vector>

#include "CoreState.h"
#include "kw/com/ComObject.h"

namespace kw::core_detail {
namespace {

// A request for an extension point's list first makes the static extensions still lacking an
// instance, then copies statics and registrations into candidates, filters them and wraps each
// survivor in an item. The list holds references to its items and each item to its extension, so
// they stay usable after the point's state changes. Callers take an item from the list, then reach
// the extension itself through QueryExtension.
class CExtensionItem : public HostObject<IKwExtension> {
 public:
  CExtensionItem(ComPtr<IUnknown> extension, REFGUID id) : extension_(std::move(extension)), id_(id) {}

  HRESULT QueryExtension(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return extension_->QueryInterface(riid, ppv);
  }

  HRESULT GetExtensionId(GUID* id) override {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
  }

 private:
  ComPtr<IUnknown> extension_;
  GUID id_;
};

class CExtensionList : public HostObject<IKwExtensionList> {
 public:
  explicit CExtensionList(std::vector<ComPtr<IKwExtension>> items) : items_(std::move(items)) {}

  HRESULT GetItem(long index, REFIID riid, void** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return E_INVALIDARG;
    return items_[static_cast<size_t>(index)]->QueryInterface(riid, item);
  }

  HRESULT GetCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(items_.size());
    return S_OK;
  }

 private:
  std::vector<ComPtr<IKwExtension>> items_;
};

// Keeps only the point's id, so each GetExtensionList call builds a new list from the state at
// that moment.
class CExtPoint : public HostObject<IKwExtPoint> {
 public:
  explicit CExtPoint(REFIID point) : point_(point) {}

  HRESULT GetExtensionList(IUnknown* filter, IKwExtensionList** list) override {
    return BuildExtensionList(point_, filter, list);
  }

 private:
  IID point_;
};

struct Candidate {
  ComPtr<IKwData> filter;
  ComPtr<IUnknown> extension;
  GUID key;
};

// Makes the point's static extensions that are not made yet. A maker that fails is tried again
// on the next list.
void MakeStaticExtensions(REFIID point) {
  // Looks the point up again on each pass and goes by index, because making an instance can change
  // the map or the vector and leave iterators or references dangling.
  for (size_t i = 0;; ++i) {
    auto it = State().points.find(point);
    if (it == State().points.end() || i >= it->second.statics.size()) return;
    if (it->second.statics[i].instance) continue;
    // A copy, so the maker outlives a change to its entry while it runs.
    const Maker maker = it->second.statics[i].maker;
    ComPtr<IUnknown> instance;
    if (FAILED(MakeKeptInstance(maker, &instance))) continue;
    // Making it ran module code, which may have changed the manifest.
    it = State().points.find(point);
    // An instance stored by a nested request in the meantime is kept, not replaced.
    if (it != State().points.end() && i < it->second.statics.size() && !it->second.statics[i].instance)
      it->second.statics[i].instance = instance;
  }
}

}  // namespace

HRESULT CreateExtPointObject(REFIID point, void** out) {
  auto obj = MakeObject<CExtPoint>(point);
  if (!obj) return E_OUTOFMEMORY;
  return obj->QueryInterface(IKwExtPoint::iid, out);
}

HRESULT BuildExtensionList(REFIID point, IUnknown* filter, IKwExtensionList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;

  ComPtr<IKwExtensionAgentMatch> agent;
  ComPtr<IKwData> record;
  // A match agent takes precedence; the record interface is queried only when the agent query
  // fails. A null filter skips both and lets every candidate pass.
  if (filter && FAILED(filter->QueryInterface(IKwExtensionAgentMatch::iid, agent.put_void())) &&
      FAILED(filter->QueryInterface(IKwData::iid, record.put_void())))
    return E_INVALIDARG;

  MakeStaticExtensions(point);
  // Copies keep the filtering loop independent of the point's vectors while Match or the predicate
  // runs. Statics come first and carry GUID_NULL as their id; an unknown point leaves this empty.
  std::vector<Candidate> candidates;
  FilterPredicate predicate;
  if (auto it = State().points.find(point); it != State().points.end()) {
    for (const auto& s : it->second.statics)
      if (s.instance) candidates.push_back({s.filter, s.instance, GUID_NULL});
    for (const auto& r : it->second.registrations) candidates.push_back({r.filter, r.sink, r.key});
    predicate = it->second.predicate;
  }

  std::vector<ComPtr<IKwExtension>> items;
  for (const auto& c : candidates) {
    bool pass = true;
    if (agent) {
      BOOL matched = FALSE;
      // A failing Match drops just this candidate; the request goes on.
      pass = SUCCEEDED(agent->Match(c.filter.get(), &matched)) && matched;
    } else if (record) {
      pass = predicate ? predicate(record.get(), c.filter.get()) : RecordsEqual(record.get(), c.filter.get());
    }
    if (!pass) continue;
    auto item = MakeObject<CExtensionItem>(c.extension, c.key);
    if (!item) return E_OUTOFMEMORY;
    items.emplace_back(item.get());
  }

  auto obj = MakeObject<CExtensionList>(std::move(items));
  // With no survivors the caller still gets S_OK and a list whose count is 0.
  if (!obj) return E_OUTOFMEMORY;
  *list = obj.Detach();
  return S_OK;
}

}  // namespace kw::core_detail
