// Record text is written by hand in scenario files and read by the host: whatever the bytes, the
// parser answers a record or an error, and a record it answers dumps to text that parses back to
// the same dump.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "kw/plinth/KwDataText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = kw::ParseKwData(text);
  if (!first) {
    if (first.error.rfind("offset ", 0) != 0) __builtin_trap();
    return 0;
  }
  if (!first.error.empty()) __builtin_trap();
  const std::string dumped = kw::DumpKwData(first.value.get());
  auto second = kw::ParseKwData(dumped);
  if (!second) {
    std::fprintf(stderr, "dump does not parse: %s\n%s\n", second.error.c_str(), dumped.c_str());
    __builtin_trap();
  }
  if (kw::DumpKwData(second.value.get()) != dumped) {
    std::fprintf(stderr, "dump changed on a second round: %s\n", dumped.c_str());
    __builtin_trap();
  }
  return 0;
}
