// Scenario command for the UI framework's markup: build the element a markup path names, as a new
// tree held by the scenario or under an element of one (paths as in ScenarioVu.cpp), so that the
// vu-* commands can then listen to it, click it, close it and print it.
#include <fstream>
#include <iterator>
#include <string>

#include "Scenario.h"
#include "ScenarioElements.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMarkup.h"

namespace host {
namespace {


std::string NameOf(IVuElement* e) {
  BSTR name = nullptr;
  e->GetName(&name);
  std::string text = Util::Convert::WSToUtf8(kw::BstrView(name));
  SysFreeString(name);
  return text;
}

// A markup path whose file has no path key ("platformduml:") names a file beside the scenario, as
// every file name of a scenario does: the host reads it and builds from its text.
bool IsBesideTheScenario(const std::string& path) {
  const size_t bar = path.rfind('|');
  if (bar == std::string::npos) return false;
  const std::string file = path.substr(0, bar);
  const size_t colon = file.find(':');
  return colon == std::string::npos || file.find_first_of("/\\") < colon;
}

HRESULT BuildBeside(ScenarioContext& ctx, const std::string& path, IVuElement* parent, IVuElement** out) {
  const size_t bar = path.rfind('|');
  std::ifstream in(ctx.Resolve(path.substr(0, bar)), std::ios::binary);
  if (!in) return kw::vu::VU_E_MARKUP_FILE_NOT_FOUND;
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return kw::vu::CreateFromMarkupText(xml, Util::Convert::Utf8ToWS(path.substr(bar + 1)).View(), parent, out);
}

const bool registered = RegisterScenarioCommand(
    {"vu-markup", "vu-markup MARKUP-PATH [PARENT-PATH]", 1, 2, {}},
    {"Builds the element MARKUP-PATH names (FILE|ELEMENT) with everything inside it, as a new tree or under "
     "PARENT-PATH.",
     "any any",
     "A FILE without a path key (platformduml:, sysduml:) is a file beside the scenario. A refused markup says "
     "which bound or rule it broke (more than 32 levels or 4096 elements, an unknown attribute, text between "
     "elements, ...).",
     "vu-markup platformduml:ChatFrame\\Quickbar.xml|Quickbar_Group", ElementKindsHelp},
    [](ScenarioContext& ctx, const ScenarioArgs& args) {
      kw::ComPtr<IVuElement> parent;
      if (args.Has(1)) parent = ResolveElementPath(ctx, args.Text(1));
      kw::ComPtr<IVuElement> e;
      const HRESULT hr = IsBesideTheScenario(args.Text(0))
                             ? BuildBeside(ctx, args.Text(0), parent.get(), e.put())
                             : Util::Vu::RawCreateVuElementByDuml(Util::Convert::Utf8ToWS(args.Text(0)), e.put(),
                                                                  parent.get(), nullptr, 0);
      std::string line = "markup " + args.Text(0) + " -> " + FormatHresult(hr);
      if (FAILED(hr) && !kw::vu::LastMarkupRefusal().empty()) line += ": " + kw::vu::LastMarkupRefusal();
      if (e) {
        // A new tree is held under its element's own name.
        if (!parent) ctx.Objects().Set(NameOf(e.get()), e, IVuElement::iid);
        const std::string tree = kw::vu::DumpTree(e.get());
        line += ": " + tree.substr(0, tree.find('\n')) + (parent ? " under " + args.Text(1) : std::string());
      }
      ctx.Print(line);
    });

}  // namespace
}  // namespace host
