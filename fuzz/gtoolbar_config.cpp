// Arbitrary bytes as the tool bar document (server configuration item 7, 5), parsed by the tool bar
// configuration into buttons, menu items and default lists, which are then read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "GToolbar/GToolbarInfoMgr.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/services/CommonServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool ready = [] {
    kw::WorldBuilder().Account(10001).Group(1001, 5001).Install();
    // Icon downloads stay pending: nothing goes to the network or the fixture folder.
    kw::http::SetTransport(std::make_shared<kw::http::ScriptedTransport>());
    return true;
  }();
  (void)ready;
  kw::SetCommonServerConfigItem(7, 5, std::string_view(reinterpret_cast<const char*>(bytes), size));
  kw::ComPtr<CGToolbarInfoMgr> mgr = kw::MakeObject<CGToolbarInfoMgr>();
  if (!mgr) return 0;
  mgr->ParseXmlConfigData();
  kw::ComPtr<IKwArray> list;
  mgr->GetGToolbarData(1001, TRUE, list.put());
  long count = 0;
  if (list) list->GetCount(&count);
  for (long i = 0; i < count && i < 64; ++i) {
    kw::ComPtr<IKwData> entry;
    if (FAILED(list->GetData(i, entry.put())) || !entry) continue;
    kw::ComPtr<IKwData> button;
    kw::ComPtr<IKwArray> items;
    const WORD id = static_cast<WORD>(i + 1);
    mgr->GetButtonData(id, button.put(), TRUE);
    mgr->GetMenuData(id, items.put());
  }
  return 0;
}
