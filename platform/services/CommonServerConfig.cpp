/*
 * Serves configuration items from a map in memory, keyed by type and subtype, which the free
 * functions at the end fill and empty. GetConfigItem builds a new record on each successful call,
 * so what a caller sets on it does not reach the map. The service objects hold no items
 * themselves; they read State(), which a reset replaces with an empty one.
 */
#include "kw/services/CommonServerConfig.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"

namespace kw {
namespace {

struct ConfigState {
  // nullopt: the item exists without its buffer.
  std::map<std::pair<WORD, DWORD>, std::optional<std::string>> items;
  bool available = true;
};

ConfigState& State() {
  static ConfigState state;
  return state;
}

class CCommonServerConfig : public HostObject<ICommonServerConfig> {
 public:
  HRESULT GetConfigItem(WORD type, DWORD subType, IKwData** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const std::string address = std::to_string(type) + " " + std::to_string(subType);
    const auto it = State().items.find({type, subType});
    if (it == State().items.end()) {
      JournalAppend("serverconfig.get", address + " none");
      return E_FAIL;
    }
    ComPtr<IKwData> record;
    if (!Util::Data::CreateKwData(record.put())) return E_OUTOFMEMORY;
    record->SetWord(u"CommonServerConfig_wType", type);
    record->SetDWord(u"CommonServerConfig_dwSubType", subType);
    // Tests whether the item has content, not whether that content is empty: an item set to zero
    // bytes still gets the buffer field, while one stored as nullopt gives a record without it.
    if (it->second) {
      ComPtr<IKwBuffer> buffer;
      if (!Util::Data::CreateKwBuffer(buffer.put())) return E_OUTOFMEMORY;
      buffer->SetData(reinterpret_cast<const BYTE*>(it->second->data()), static_cast<DWORD>(it->second->size()));
      record->SetBuffer(u"CommonServerConfig_bufContent", buffer.get());
    }
    // Journaled only once the record is complete, for example as "3 12 found" for type 3 and
    // subtype 12.
    JournalAppend("serverconfig.get", address + " found");
    *out = record.Detach();
    return S_OK;
  }
};

void Register() {
  MapService(ICommonServerConfig::iid, [](REFIID riid, void** ppv) -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Checked at each lookup, so objects handed out earlier go on answering.
    if (!State().available) return E_FAIL;
    auto service = MakeObject<CCommonServerConfig>();
    if (!service) return E_OUTOFMEMORY;
    return service->QueryInterface(riid, ppv);
  });
}

void Reset() {
  State() = ConfigState{};
  Register();
}

const bool registered = [] {
  Register();
  RegisterResetHook(Reset);
  return true;
}();

}  // namespace

void SetCommonServerConfigItem(WORD type, DWORD subType, std::string_view bytes) {
  State().items[{type, subType}] = std::string(bytes);
}

void SetCommonServerConfigItemWithoutBuffer(WORD type, DWORD subType) { State().items[{type, subType}] = std::nullopt; }

void RemoveCommonServerConfigItem(WORD type, DWORD subType) { State().items.erase({type, subType}); }

void SetCommonServerConfigAvailable(bool available) { State().available = available; }

}  // namespace kw
