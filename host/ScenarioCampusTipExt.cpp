// Scenario commands for what the client asks of the campus extensions besides the tip's section:
// a click on the section itself (the extension's OnEvent), the campus flag of the tip's flag row
// and its click, the value-added flags the account's server sets, the client's "webpresence"
// protocol link and a click on a child element that has no name (an album photo).
#include <optional>
#include <string>
#include <vector>

#include "Scenario.h"
#include "ScenarioElements.h"
#include "kw/basalt/Contact.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/MxObjectCall.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuHost.h"

namespace host {
namespace {

using kw::ComPtr;

// The two ExtPoint ids choose which component sinks ExtSinks gathers; the two Key ids are then
// passed to those sinks as the first argument, to say which item is meant. Mixing up the two kinds
// would ask the wrong sinks or name the wrong item.
constexpr GUID kContactTipExtPoint = "{FC924F13-E8D0-47CE-94E6-6B2B9B6BEB26}"_guid;
constexpr GUID kCampusContactTipKey = "{9FB1F3DD-A43E-4473-972B-C12ADF02F1A3}"_guid;
constexpr GUID kContactTipFlagExtPoint = "{1B9D0380-6E47-4781-97FA-DD1FAF52E3B0}"_guid;
constexpr GUID kCampusVasFlagKey = "{76891308-57D2-4C0E-8BFF-C799419EFD9D}"_guid;

// The parameters object the client passes with a protocol link: one "WebPresencePara" value, or none.
class LinkParams : public kw::HostObject<IKwObjectParams> {
 public:
  // No value and an empty value are kept apart: without one GetParam leaves the result VT_EMPTY,
  // while an empty text comes back as a string of length zero.
  explicit LinkParams(std::optional<std::u16string> value) : value_(std::move(value)) {}
  // Answers a single, case-sensitive name. The result is initialized before the name is looked at,
  // so an unknown name, a name that is not a string or an absent value all give S_OK with
  // VT_EMPTY, and the caller may clear the VARIANT in each of these cases. Just a null result
  // pointer is an error.
  HRESULT GetParam(VARIANT name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    if (name.vt != VT_BSTR || kw::BstrView(name.bstrVal) != u"WebPresencePara" || !value_) return S_OK;
    value->vt = VT_BSTR;
    // Each call allocates a new string that belongs to the caller, who frees it with VariantClear;
    // the stored value is untouched and can be asked for again.
    value->bstrVal = SysAllocString(value_->c_str());
    return S_OK;
  }

 private:
  std::optional<std::u16string> value_;
};

// Collects the sinks of an extension point that answer to IVuElementExt and leaves out the others.
// It throws when none is left, so a command that loops over the result makes at least one call.
// The text in what is used for the error message alone.
std::vector<ComPtr<IVuElementExt>> ExtSinks(REFGUID point, const char* what) {
  std::vector<ComPtr<IVuElementExt>> out;
  for (const auto& unknown : kw::GetComponentSinks(point))
    if (auto sink = unknown.query<IVuElementExt>()) out.push_back(sink);
  if (out.empty()) throw ScenarioError(std::string("no component gave a ") + what + " sink");
  return out;
}

// Builds the context for both flag commands from their first two arguments, so a click is
// described to the extension just as the property query is. strAdtag is set only when --adtag is
// given, which lets an extension tell no tag from an empty one.
ComPtr<IKwData> FlagContext(const ScenarioArgs& args) {
  ComPtr<IKwData> context;
  Util::Data::CreateKwData(context.put());
  context->SetDWord(u"dwUin", args.Dword(0));
  context->SetDWord(u"dwContainType", args.Dword(1));
  if (auto adtag = args.Option("--adtag")) context->SetStr(u"strAdtag", Util::Convert::Utf8ToWS(*adtag).GetString());
  return context;
}

const bool registered = [] {
  RegisterScenarioCommand(
      {"contact-tip-event", "contact-tip-event GROUP UIN [--event N]", 2, 2, {{"--event", true}}},
      {"The user clicks the campus section of member UIN's contact tip in GROUP: the "
       "contact-tip extensions hear OnEvent (event 0 unless --event).",
       "number number --event=number", "", "contact-tip-event 5002 10004"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Base 0 lets the number's prefix choose its base: 16 and 0x10 are the same event, and a
        // leading 0 means octal, so 010 is 8.
        const DWORD eventId =
            args.Option("--event") ? static_cast<DWORD>(std::stoul(*args.Option("--event"), nullptr, 0)) : 0;
        for (const auto& sink : ExtSinks(kContactTipExtPoint, "contact-tip")) {
          // A new context for each sink keeps one extension's changes away from the next.
          ComPtr<IKwData> context;
          Util::Data::CreateKwData(context.put());
          context->SetDWord(u"dwGroupID", args.Dword(0));
          context->SetDWord(u"dwUin", args.Dword(1));
          // OnEvent runs while the line is being put together, so whatever a sink prints or
          // journals during the click comes before this line.
          ctx.Print("OnEvent(" + std::to_string(eventId) + ") -> " +
                    FormatHresult(sink->OnEvent(kCampusContactTipKey, eventId, nullptr, context.get())));
        }
      });

  RegisterScenarioCommand(
      {"vas-flag", "vas-flag UIN FLAG on|off", 3, 3, {}},
      {"Lights (or puts out) a value-added flag of a uin, as the server tells the client.",
       "number number one-of:on,off", "", "vas-flag 10004 103 on"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Choice gives the position in the list, so "on" is 0 and lit is true; swapping the two
        // words would turn the command round.
        const bool lit = args.Choice(2, {"on", "off"}) == 0;
        // The flag number is passed as a single byte, so FLAG has to lie between 0 and 255, as 103
        // does. The line below repeats the arguments as they were typed.
        kw::SetVASFlag(args.Dword(0), static_cast<BYTE>(args.Dword(1)), lit);
        ctx.Print("value-added flag " + args.Text(1) + " of " + args.Text(0) + (lit ? " lit" : " out"));
      });

  RegisterScenarioCommand(
      {"contact-tip-flag", "contact-tip-flag UIN CONTAIN [--adtag TEXT]", 2, 2, {{"--adtag", true}}},
      {"Asks the flag extensions for the campus flag of UIN in a container of kind CONTAIN "
       "(1 the tip, 2 the card) and prints its properties.",
       "number number --adtag=any", "", "contact-tip-flag 10004 2"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        for (const auto& sink : ExtSinks(kContactTipFlagExtPoint, "contact-tip flag")) {
          ComPtr<IKwData> props;
          // The temporary context lives until GetProperties returns and is then released, so an
          // extension that wants it longer needs its own reference.
          const HRESULT hr = sink->GetProperties(kCampusVasFlagKey, nullptr, FlagContext(args).get(), props.put());
          ctx.Print("GetProperties -> " + FormatHresult(hr) + (props ? " " + kw::DumpKwData(props.get()) : ""));
        }
      });

  RegisterScenarioCommand(
      {"contact-tip-flag-click",
       "contact-tip-flag-click UIN CONTAIN [--adtag TEXT] [--event N]",
       2,
       2,
       {{"--adtag", true}, {"--event", true}}},
      {"The user clicks the campus flag of UIN (event 0 unless --event) in a container of kind "
       "CONTAIN, with the click's ad tag.",
       "number number --adtag=any --event=number", "", "contact-tip-flag-click 10004 2 --adtag tip"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Read in the same way as in contact-tip-event, with a prefix such as 0x allowed and 0
        // when the option is missing.
        const DWORD eventId =
            args.Option("--event") ? static_cast<DWORD>(std::stoul(*args.Option("--event"), nullptr, 0)) : 0;
        for (const auto& sink : ExtSinks(kContactTipFlagExtPoint, "contact-tip flag")) {
          ctx.Print("OnEvent(" + std::to_string(eventId) + ") -> " +
                    FormatHresult(sink->OnEvent(kCampusVasFlagKey, eventId, nullptr, FlagContext(args).get())));
        }
      });

  RegisterScenarioCommand(
      {"webpresence", "webpresence OBJECT CALL [PARAM] [--not-params]", 2, 3, {{"--not-params", false}}},
      {"The client's web content calls the object OBJECT with call id CALL on every object-call "
       "sink, passing the link's parameters (\"WebPresencePara\" = PARAM, none when absent; "
       "--not-params passes a number instead).",
       "any number any", "", "webpresence webpresence 21 \"handleid=1&group=5002\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::u16string object = args.WideText(0);
        const DWORD callId = args.Dword(1);
        // Stays without a value when PARAM is absent, which LinkParams passes on as VT_EMPTY and
        // not as an empty string.
        std::optional<std::u16string> param;
        if (args.Has(2)) param = args.WideText(2);
        size_t reached = 0;
        for (const auto& unknown : kw::GetComponentSinks(IKwMxObjectCall::iid)) {
          auto call = unknown.query<IKwMxObjectCall>();
          if (!call) continue;
          // Counts the sinks that have the interface, before the call is made, so a sink whose
          // Call fails still counts as reached. The error after the loop is for the case where
          // none did.
          ++reached;
          // Each sink gets its own parameters object. It must outlive the call, because arg below
          // holds just the bare pointer.
          ComPtr<IKwObjectParams> params(static_cast<IKwObjectParams*>(kw::MakeObject<LinkParams>(param).get()));
          VARIANT arg;
          VariantInit(&arg);
          // A plain number in place of the object lets a scenario see how a sink answers an
          // argument of the wrong type. PARAM has no effect then.
          if (args.HasOption("--not-params")) {
            arg.vt = VT_I4;
            arg.lVal = 1;
          } else {
            arg.vt = VT_DISPATCH;
            // No reference is added for arg, and so arg is not cleared afterwards: params gives up
            // the single reference at the end of the pass, and a VariantClear on arg would release
            // it once too often.
            arg.pdispVal = params.get();
          }
          VARIANT result;
          VariantInit(&result);
          ctx.Print("Call(" + args.Text(0) + ", " + args.Text(1) + ") -> " +
                    FormatHresult(call->Call(object.c_str(), callId, arg, &result)));
          // Frees a string or object the sink may have returned. It relies on the VariantInit
          // above, which makes clearing valid even when the sink wrote nothing.
          VariantClear(&result);
        }
        if (!reached) throw ScenarioError("no component gave an object-call sink");
      });

  RegisterScenarioCommand(
      {"vu-event-child", "vu-event-child PATH INDEX EVENT", 3, 3, {}},
      {"Raises EVENT on child INDEX (from 0) of the element at PATH, for children without a name.", "any number number",
       "", "vu-event-child tip/Strip 0 0x1003"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto parent = ResolveElementPath(ctx, args.Text(0));
        ComPtr<IVuElement> child;
        // The order of the tests matters: the parent is checked before it is used, and child after
        // the call that fills it. A missing parent, a failed call and a success without a child
        // all end in the same error.
        if (!parent || FAILED(parent->GetChildAt(static_cast<long>(args.Integer(1)), child.put())) || !child)
          throw ScenarioError(args.Text(0) + " has no child " + args.Text(1));
        // The number of listeners is the result, and 0 is not an error. With one listener the
        // help's example prints "event 0x1003 on child 0 of tip/Strip: 1 listener".
        const int heard = kw::vu::RaiseEvent(child.get(), args.Dword(2));
        ctx.Print("event " + args.Text(2) + " on child " + args.Text(1) + " of " + args.Text(0) + ": " +
                  std::to_string(heard) + (heard == 1 ? " listener" : " listeners"));
      });
  return true;
}();

}  // namespace
}  // namespace host
