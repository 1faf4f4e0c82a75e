// Arbitrary bytes as a common server configuration item, read back through the module's
// server-configuration document reader (UTF-8 decoding, byte-order mark, XML conversion).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "kw/com/ComPtr.h"
#include "kw/services/CommonServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  kw::SetCommonServerConfigItem(7, 0x12, std::string_view(reinterpret_cast<const char*>(bytes), size));
  kw::ComPtr<IKwData> record;
  ReadServerConfigXml(7, 0x12, record.put());
  return 0;
}
