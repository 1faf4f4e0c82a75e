// Arbitrary bytes as the common server configuration item of the chat windows' security tips
// (7, 18): the walk to the tip of each chat kind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ChatFrame/Discuss/SecurityTips.h"
#include "kw/com/Bstr.h"
#include "kw/services/CommonServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  kw::SetCommonServerConfigItem(7, 18, std::string_view(reinterpret_cast<const char*>(bytes), size));
  for (const char16_t* kind : {u"Group", u"Discuss", u""}) {
    BSTR text = nullptr;
    ReadSecurityTips(kind, &text, u"fuzz::SecurityTips");
    SysFreeString(text);
  }
  return 0;
}
