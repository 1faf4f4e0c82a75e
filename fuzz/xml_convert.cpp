// Arbitrary bytes into the XML-to-record conversion, read as UTF-8 (as server documents arrive) and
// as raw UTF-16 units; then the entity decoder over the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/XmlConvert.h"

namespace {

void ConvertOnce(const CKwStringW& text) {
  kw::ComPtr<IKwData> data;
  if (!Util::Data::CreateKwData(data.put())) return;
  CKwStringW error, root;
  Util::Convert::ConvertXMLStrToKwData(text, &error, data.get(), &root);
  Util::Convert::XmlToString(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  ConvertOnce(Util::Convert::Utf8ToWS(reinterpret_cast<const char*>(bytes), size));
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2) wide.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  ConvertOnce(CKwStringW(wide));
  return 0;
}
