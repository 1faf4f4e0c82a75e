// Arbitrary bytes as a feeds reply body, parsed into a feeds result.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "GroupDync/GroupFeedsJsonParser.h"
#include "kw/com/ComPtr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGroupFeedsJsonParser parser;
  kw::ComPtr<IKwData> result;
  parser.Parse(std::string_view(reinterpret_cast<const char*>(data), size), result.put());
  return 0;
}
