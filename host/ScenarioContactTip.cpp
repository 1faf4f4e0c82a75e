// Scenario commands for a member's contact tip: the host asks the components' contact-tip
// extensions for their campus title and section, as the client's tip does when it opens.
#include <string>

#include "Scenario.h"
#include "ScenarioElements.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataText.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

// The tip's extension point and the campus section's key (the extension's own).
constexpr GUID kContactTipExtPoint = "{FC924F13-E8D0-47CE-94E6-6B2B9B6BEB26}"_guid;
constexpr GUID kCampusContactTipKey = "{9FB1F3DD-A43E-4473-972B-C12ADF02F1A3}"_guid;

const bool registered = [] {
  RegisterScenarioCommand(
      {"contact-tip", "contact-tip GROUP UIN PARENT-PATH", 3, 3, {}},
      {"Opens member UIN's contact tip in GROUP: asks the components' contact-tip extensions "
       "for the campus title and builds their section under PARENT-PATH.",
       "number number any", "", "contact-tip 5002 10004 tip"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD group = args.Dword(0);
        const DWORD uin = args.Dword(1);
        auto parent = ResolveElementPath(ctx, args.Text(2));
        const auto sinks = kw::GetComponentSinks(kContactTipExtPoint);
        if (sinks.empty()) throw ScenarioError("no component gave a contact-tip sink");
        for (const auto& unknown : sinks) {
          auto sink = unknown.query<IVuElementExt>();
          if (!sink) continue;
          kw::ComPtr<IKwData> context;
          Util::Data::CreateKwData(context.put());
          context->SetDWord(u"dwGroupID", group);
          context->SetDWord(u"dwUin", uin);
          kw::ComPtr<IKwData> props;
          HRESULT hr = sink->GetProperties(kCampusContactTipKey, nullptr, context.get(), props.put());
          ctx.Print("GetProperties -> " + FormatHresult(hr) + (props ? " " + kw::DumpKwData(props.get()) : ""));
          kw::ComPtr<IVuElement> control;
          hr = sink->GetControl(kCampusContactTipKey, 0, context.get(), parent.get(), control.put());
          ctx.Print("GetControl -> " + FormatHresult(hr) + (control ? " a section" : " no section"));
        }
      });
  return true;
}();

}  // namespace
}  // namespace host
