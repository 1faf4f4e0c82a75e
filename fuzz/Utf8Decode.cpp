// UTF-8 text from pushes, replies and files goes through Utf8ToWS. Whatever the bytes, decoding
// must not fail, and its output must survive a round trip through WSToUtf8 unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kw/plinth/TextConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const CKwStringW text = Util::Convert::Utf8ToWS(bytes);
  const std::string utf8 = Util::Convert::WSToUtf8(text.View());
  if (Util::Convert::Utf8ToWS(utf8) != text) std::abort();
  // Valid input decodes to itself.
  if (text.Find(u'\uFFFD') < 0 && utf8 != bytes) std::abort();
  return 0;
}
