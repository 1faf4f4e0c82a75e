// Scenario command for the UI framework's markup: build the element a markup path names, as a new
// tree held by the scenario or under an element of one (paths as in ScenarioVu.cpp), so that the
// vu-* commands can then listen to it, click it, close it and print it.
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

const bool registered = RegisterScenarioCommand(
    {"vu-markup", "vu-markup MARKUP-PATH [PARENT-PATH]", 1, 2, {}, [](ScenarioContext& ctx, const ScenarioArgs& args) {
       kw::ComPtr<IVuElement> parent;
       if (args.Has(1)) parent = ResolveElementPath(ctx, args.Text(1));
       const CKwStringW path = Util::Convert::Utf8ToWS(args.Text(0));
       kw::ComPtr<IVuElement> e;
       const HRESULT hr = Util::Vu::RawCreateVuElementByDuml(path, e.put(), parent.get(), nullptr, 0);
       std::string line = "markup " + args.Text(0) + " -> " + FormatHresult(hr);
       if (e) {
         // A new tree is held under its element's own name.
         if (!parent) ctx.Objects().Set(NameOf(e.get()), e, IVuElement::iid);
         const std::string tree = kw::vu::DumpTree(e.get());
         line += ": " + tree.substr(0, tree.find('\n')) + (parent ? " under " + args.Text(1) : std::string());
       }
       ctx.Print(line);
     }});

}  // namespace
}  // namespace host
