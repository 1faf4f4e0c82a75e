// Arbitrary bytes into the UI framework's markup loader: the input is the markup text; the elements
// built are the one named by the input's first line (when the text has one) and each element named
// in the document, both as a new tree and into an existing element. Everything built is closed
// again, so nothing may be left alive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "kw/com/ComObject.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMarkup.h"

namespace {

void BuildOnce(std::string_view xml, const std::u16string& name) {
  kw::ComPtr<IVuElement> built;
  if (SUCCEEDED(kw::vu::CreateFromMarkupText(xml, name, nullptr, built.put())) && built) built->Close();
  kw::ComPtr<IVuElement> target;
  if (FAILED(Util::Vu::CreateObject(IVuElement::iid, IVuElement::iid, target.put_void())) || !target) return;
  kw::vu::InitFromMarkupText(xml, name, target.get(), nullptr);
  target->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(bytes), size);
  const long before = kw::LiveHostObjectCount();
  std::vector<std::u16string> names;
  const size_t eol = xml.find('\n');
  if (eol != std::string_view::npos && eol > 0) names.push_back(Util::Convert::Utf8ToWS(xml.substr(0, eol)).str());
  // The names the document holds, so that the builder itself is reached, not only the lookup.
  pugi::xml_document doc;
  if (doc.load_buffer(xml.data(), xml.size())) {
    for (const pugi::xpath_node& n : doc.select_nodes("//*[@name]")) {
      if (names.size() >= 8) break;
      names.push_back(Util::Convert::Utf8ToWS(std::string_view(n.node().attribute("name").value())).str());
    }
  }
  for (const auto& name : names) BuildOnce(xml, name);
  if (kw::LiveHostObjectCount() != before) __builtin_trap();
  return 0;
}
