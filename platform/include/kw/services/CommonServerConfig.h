// The common server configuration: items the server pushes, addressed by type and subtype, each a
// record whose buffer "CommonServerConfig_bufContent" holds the item's document as the server sent
// it (bytes, usually UTF-8 XML).
//
// Service ICommonServerConfig (GetPlatformService). Each ask is journaled:
//   "serverconfig.get 7 18 found" / "serverconfig.get 7 18 none"
#pragma once

#include <string_view>

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct ICommonServerConfig : IUnknown {
  KW_INTERFACE(IUnknown, "{B5D6269F-9025-4EE3-99A9-33DA9F4EC005}");
  // slot 3: a new record of the item (type, subType); E_FAIL and null when there is none.
  virtual HRESULT GetConfigItem(WORD type, DWORD subType, IKwData** out) = 0;
};

namespace kw {

// Test and scenario seams (emptied on reset). Sets the bytes of item (type, subType).
void SetCommonServerConfigItem(WORD type, DWORD subType, std::string_view bytes);
// An item whose record has no "CommonServerConfig_bufContent" buffer.
void SetCommonServerConfigItemWithoutBuffer(WORD type, DWORD subType);
void RemoveCommonServerConfigItem(WORD type, DWORD subType);
// false: the service is not there (GetPlatformService fails) until reset or true.
void SetCommonServerConfigAvailable(bool available);

}  // namespace kw
