// Scenario commands for the platform core: the manifest (objects, services, components, static
// extensions), registrations on extension points, the lists the points hand out, fired events,
// and a report fan-out with test report extensions that journal what they receive.
//
// The loaded module is the core's class provider from `load` until it is unloaded.
#include <string>
#include <vector>

#include "HostModule.h"
#include "Scenario.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"

namespace host {
namespace {

constexpr GUID kGroupEvent = "{2DE693C5-930E-4BA5-B81A-7CB14496BFD2}"_guid;
constexpr GUID kGroupMiniportalEvt = "{B0DD1CB7-DD1C-45DC-9BE5-EC19A1228E45}"_guid;

// A report extension of the scenario: it journals every report id it is handed.
class ScenarioReportExt : public kw::HostObject<IKwDataReportExt> {
 public:
  explicit ScenarioReportExt(std::string name) : name_(std::move(name)) {}
  HRESULT OnReport(BSTR reportId) override {
    kw::JournalAppend("report.ext", name_ + " OnReport " + Util::Convert::WSToUtf8(kw::BstrView(reportId)));
    return S_OK;
  }

 private:
  std::string name_;
};

// An object that answers no interface an extension point asks for.
struct IScenarioPlain : IUnknown {
  KW_INTERFACE(IUnknown, "{746FA9EE-3C62-4209-8FEA-E52D80F372DB}");  // stand-in id
};
class ScenarioPlainObject : public kw::HostObject<IScenarioPlain> {};

// A key: "GUID_NULL" or a GUID text.
GUID Key(const ScenarioArgs& args, size_t i) {
  if (args.Text(i) == "GUID_NULL") return GUID_NULL;
  return args.Guid(i);
}

std::string DescribeKey(REFGUID key) { return key == GUID_NULL ? "GUID_NULL" : kw::GuidToString(key); }

// The scenario name of an object, by COM identity; its registry-less description otherwise.
std::string NameOf(ScenarioContext& ctx, IUnknown* object) {
  for (const auto& name : ctx.Objects().Names())
    if (kw::SameObject(ctx.Objects().Raw(name), object)) return name;
  if (!object) return "null";
  return "an object the scenario does not hold";
}

kw::ComPtr<IUnknown> Held(ScenarioContext& ctx, const std::string& name) {
  kw::ComPtr<IUnknown> unknown;
  ctx.Objects().Raw(name)->QueryInterface(IUnknown::iid, unknown.put_void());
  return unknown;
}

kw::ComPtr<IKwData> Record(const ScenarioArgs& args, size_t i) {
  auto parsed = kw::ParseKwData(args.Text(i));
  if (!parsed) throw ScenarioError("bad record " + args.Text(i) + ": " + parsed.error);
  return parsed.value;
}

// Walks a point's list as the module's collector does, handing each extension that answers I to
// call. Returns how many answered; prints nothing.
template <class I, class Call>
size_t ForEachExtension(REFIID point, Call call) {
  const auto exts = kw::CollectExtensionsOf<I>(Core().get(), point);
  for (const auto& ext : exts) call(ext.get());
  return exts.size();
}

const bool registered = [] {
  RegisterScenarioInterface("IKwDataReportExt", IKwDataReportExt::iid);
  RegisterScenarioInterface("IKwGroupEvent", kGroupEvent);
  RegisterScenarioInterface("IGroupMiniportalEvt", kGroupMiniportalEvt);
  RegisterScenarioInterface("IKwExtension", IKwExtension::iid);

  // The loaded module makes the manifest's module classes.
  RegisterModuleObserver([](HostModule* loaded) {
    if (!loaded) {
      kw::StopComponents();
      kw::SetClassProvider(nullptr);
      return;
    }
    const HostModule::PfnGetClassObject entry = loaded->GetClassObjectEntry();
    kw::SetClassProvider([entry](REFCLSID clsid, REFIID riid, void** ppv) { return entry(clsid, riid, ppv); });
  });

  RegisterScenarioCommand({"core-map-object", "core-map-object ID CLASS", 2, 2, {}},
                          {"Maps a platform object id to a module class, for CreatePlatformObject.", "guid class", "",
                           "core-map-object {D2D4AE85-1618-4F79-B634-09A39FA91EC4} CAppGroupChatSession"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const GUID id = args.Guid(0);
                            const CLSID clsid = args.ClassId(1);
                            kw::MapObject(id, clsid);
                            ctx.Print("manifest: object " + kw::GuidToString(id) + " -> " + DescribeClass(clsid));
                          });

  RegisterScenarioCommand({"core-map-service", "core-map-service ID CLASS [IID]", 2, 3, {}},
                          {"Makes a module class the service ID (handing out IID, the service id by default).",
                           "iid class iid", "", "core-map-service IKwDataReportExt CGroupBtnReportCenter"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const GUID id = args.InterfaceId(0);
                            const CLSID clsid = args.ClassId(1);
                            const IID handOut = args.Has(2) ? args.InterfaceId(2) : GUID_NULL;
                            kw::MapService(id, clsid, handOut);
                            ctx.Print("manifest: service " + DescribeInterface(id) + " -> " + DescribeClass(clsid));
                          });

  RegisterScenarioCommand(
      {"core-component", "core-component CLASS [SINK-IID...]", 1, 16, {}},
      {"Adds a manager component that core-start creates and connects, and the sinks it is asked for.", "class iid...",
       "", "core-component CAppGroupChatFrameMgr IAppChatFrameComponetFactory IKwDataRouteFilter"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const CLSID clsid = args.ClassId(0);
        std::vector<IID> sinks;
        std::string text;
        for (size_t i = 1; i < args.Count(); ++i) {
          sinks.push_back(args.InterfaceId(i));
          text += (i == 1 ? ", sinks " : ", ") + DescribeInterface(sinks.back());
        }
        kw::AddComponent(clsid, sinks);
        ctx.Print("manifest: component " + DescribeClass(clsid) + text);
      });

  RegisterScenarioCommand(
      {"core-static-extension", "core-static-extension POINT CLASS", 2, 2, {}},
      {"Adds a module class to an extension point's fixed list.", "iid class", "",
       "core-static-extension IKwDataReportExt CGroupDataReportExtProvider"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const IID point = args.InterfaceId(0);
        const CLSID clsid = args.ClassId(1);
        kw::AddStaticExtension(point, clsid);
        ctx.Print("manifest: extension of " + DescribeInterface(point) + " -> " + DescribeClass(clsid));
      });

  RegisterScenarioCommand(
      {"core-start", "core-start", 0, 0, {}},
      {"Creates and connects the components, then asks them for their sinks.", "", "", "core-start"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        ctx.Print("StartComponents -> " + FormatHresult(kw::StartComponents()));
      });

  RegisterScenarioCommand(
      {"core-create", "core-create NAME ID [IID]", 2, 3, {}},
      {"Creates the object mapped to ID through the core and keeps it as NAME.", "any guid iid", "",
       "core-create obj {05D5EABE-F0BE-4115-862C-F8156FDAEEF7} IUnknown"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const GUID id = args.Guid(1);
        const IID iid = args.Has(2) ? args.InterfaceId(2) : id;
        kw::ComPtr<IUnknown> p;
        const HRESULT hr = Core()->CreateObject(id, iid, p.put_void());
        ctx.Print("CreateObject(" + kw::GuidToString(id) + ", " + DescribeInterface(iid) + ") -> " + FormatHresult(hr));
        if (SUCCEEDED(hr) && p) ctx.Objects().Set(args.Text(0), p, iid);
        else
          ctx.Objects().NoteNotMade(args.Text(0), "'core-create' failed on line " + std::to_string(ctx.Line()) + " (" +
                                                      FormatHresult(hr) + ")");
      });

  RegisterScenarioCommand(
      {"core-service", "core-service NAME ID", 2, 2, {}},
      {"Gets the service ID through the core and keeps it as NAME.", "any iid", "",
       "core-service center IDataRouteCenter"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const GUID id = args.InterfaceId(1);
        kw::ComPtr<IUnknown> p;
        const HRESULT hr = Core()->QueryService(id, p.put_void());
        ctx.Print("QueryService(" + DescribeInterface(id) + ") -> " + FormatHresult(hr));
        if (SUCCEEDED(hr) && p) ctx.Objects().Set(args.Text(0), p, IUnknown::iid);
        else
          ctx.Objects().NoteNotMade(
              args.Text(0),
              "'core-service' failed on line " + std::to_string(ctx.Line()) + " (" + FormatHresult(hr) +
                  (hr == E_NOINTERFACE ? "; no service is mapped for it: map one first with core-map-service)" : ")"));
      });

  RegisterScenarioCommand(
      {"core-report-ext", "core-report-ext NAME", 1, 1, {}},
      {"Makes a test report extension NAME, which journals every report it gets, and registers it.", "any", "",
       "core-report-ext reports"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto ext = kw::MakeObject<ScenarioReportExt>(args.Text(0));
        kw::ComPtr<IUnknown> unknown;
        ext->QueryInterface(IUnknown::iid, unknown.put_void());
        ctx.Objects().Set(args.Text(0), unknown, IUnknown::iid);
        const HRESULT hr = Core()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, unknown.get());
        ctx.Print("RegisterSink(IKwDataReportExt, GUID_NULL, no filter, " + args.Text(0) + ") -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"core-plain", "core-plain NAME", 1, 1, {}},
                          {"Makes an object NAME that answers no extension interface.", "any", "", "core-plain other"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            kw::ComPtr<IUnknown> unknown;
                            kw::MakeObject<ScenarioPlainObject>()->QueryInterface(IUnknown::iid, unknown.put_void());
                            ctx.Objects().Set(args.Text(0), unknown, IUnknown::iid);
                            ctx.Print("object " + args.Text(0) + " answers no extension interface");
                          });

  RegisterScenarioCommand({"core-register",
                           "core-register POINT NAME [--key KEY] [--filter RECORD]",
                           2,
                           2,
                           {{"--key", true}, {"--filter", true}}},
                          {"Registers the object NAME on an extension point.",
                           "iid any --key=guid|GUID_NULL --filter=record", "", "core-register IKwDataReportExt other"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const IID point = args.InterfaceId(0);
                            GUID key = GUID_NULL;
                            if (auto k = args.Option("--key"); k && *k != "GUID_NULL") {
                              auto g = kw::GuidFromString(*k);
                              if (!g) throw ScenarioError("bad key " + *k);
                              key = *g;
                            }
                            kw::ComPtr<IKwData> filter;
                            if (auto f = args.Option("--filter")) {
                              auto parsed = kw::ParseKwData(*f);
                              if (!parsed) throw ScenarioError("bad record " + *f + ": " + parsed.error);
                              filter = parsed.value;
                            }
                            const HRESULT hr =
                                Core()->RegisterSink(point, key, filter.get(), Held(ctx, args.Text(1)).get());
                            ctx.Print("RegisterSink(" + DescribeInterface(point) + ", " + DescribeKey(key) + ", " +
                                      (filter ? kw::DumpKwData(filter.get()) : std::string("no filter")) + ", " +
                                      args.Text(1) + ") -> " + FormatHresult(hr));
                          });

  RegisterScenarioCommand(
      {"core-unregister", "core-unregister POINT NAME", 2, 2, {}},
      {"Takes the object NAME off the point.", "iid any", "", "core-unregister IKwDataReportExt ext1"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const IID point = args.InterfaceId(0);
        const HRESULT hr = Core()->UnregisterSink(point, Held(ctx, args.Text(1)).get());
        ctx.Print("UnregisterSink(" + DescribeInterface(point) + ", " + args.Text(1) + ") -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"core-unregister-key", "core-unregister-key POINT KEY", 2, 2, {}},
                          {"Takes every registration with KEY off the point.", "iid any", "",
                           "core-unregister-key IKwDataReportExt {D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const IID point = args.InterfaceId(0);
                            const GUID key = Key(args, 1);
                            const HRESULT hr = Core()->UnregisterByKey(point, key);
                            ctx.Print("UnregisterByKey(" + DescribeInterface(point) + ", " + DescribeKey(key) +
                                      ") -> " + FormatHresult(hr));
                          });

  // The point's list in order, and which entries answer the interface (the point's own by default).
  RegisterScenarioCommand(
      {"core-list", "core-list POINT [IID]", 1, 2, {}},
      {"Prints the point's list and which entries answer IID (the point's own interface by default).", "iid iid", "",
       "core-list IKwDataReportExt"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const IID point = args.InterfaceId(0);
        const IID iid = args.Has(1) ? args.InterfaceId(1) : point;
        kw::ComPtr<IKwExtPoint> p;
        const HRESULT hr = Core()->GetExtPoint(point, p.put_void());
        if (FAILED(hr) || !p) {
          ctx.Print("GetExtPoint(" + DescribeInterface(point) + ") -> " + FormatHresult(hr));
          return;
        }
        kw::ComPtr<IKwExtensionList> list;
        p->GetExtensionList(nullptr, list.put());
        long count = 0;
        if (list) list->GetCount(&count);
        ctx.Print(DescribeInterface(point) + ": " + std::to_string(count) + (count == 1 ? " entry" : " entries"));
        for (long i = 0; i < count; ++i) {
          kw::ComPtr<IKwExtension> item;
          list->GetItem(i, IKwExtension::iid, item.put_void());
          kw::ComPtr<IUnknown> unknown, ext;
          if (item) item->QueryExtension(IUnknown::iid, unknown.put_void());
          const bool answers = item && SUCCEEDED(item->QueryExtension(iid, ext.put_void())) && ext;
          ctx.Print("  " + std::to_string(i) + ": " + NameOf(ctx, unknown.get()) +
                    (answers ? " answers " : " does not answer ") + DescribeInterface(iid));
        }
      });

  // A report the way a component sends one: inside the extension-call perf scope, OnReport on
  // every report extension in list order. --literal names the call as written with the id in it.
  RegisterScenarioCommand(
      {"core-report", "core-report ID [--literal]", 1, 1, {{"--literal", false}}},
      {"Sends a usage report with the id ID to every report extension and prints the perf records around the calls.",
       "any", "", "core-report 035C3ED9-DA58-4F2B-A3F0-4EA22D30C4EB"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::u16string id = args.WideText(0);
        const std::u16string callText =
            args.HasOption("--literal") ? u"OnReport(L\"" + id + u"\")" : u"OnReport(bsReport)";
        const std::u16string name = u"*.ExtPt-CallExten<" + callText + u">";
        const size_t firstPerf = kw::Perfs().Size();
        Util::Perf::Record(u"host/ScenarioCore", ctx.Line(), 2, u"host::core-report", (name + u".Begin").c_str());
        BSTR bsReport = kw::AllocBstr(id);
        const size_t reached = ForEachExtension<IKwDataReportExt>(
            IKwDataReportExt::iid, [&](IKwDataReportExt* ext) { ext->OnReport(bsReport); });
        SysFreeString(bsReport);
        Util::Perf::Record(u"host/ScenarioCore", ctx.Line(), 2, u"host::core-report", (name + u".End").c_str());
        ctx.Print(Util::Convert::WSToUtf8(callText) + " reached " + std::to_string(reached) +
                  (reached == 1 ? " report extension" : " report extensions"));
        const auto perfs = kw::Perfs().Entries();
        for (size_t i = firstPerf; i < perfs.size(); ++i)
          ctx.Print("perf: " + Util::Convert::WSToUtf8(perfs[i].name.View()) + " level " +
                    std::to_string(perfs[i].level));
      });

  RegisterScenarioCommand({"core-fire", "core-fire POINT KEY NAME [RECORD]", 3, 4, {}},
                          {"Fires a platform event.", "iid any any record", "",
                           "core-fire IKwGroupEvent {00000000-0000-0000-0000-000000000000} ext {dwGroupUin:5001}"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const IID point = args.InterfaceId(0);
                            const GUID key = Key(args, 1);
                            kw::ComPtr<IKwData> data;
                            if (args.Has(3)) data = Record(args, 3);
                            BSTR name = kw::AllocBstr(args.WideText(2));
                            const HRESULT hr = Core()->FireEvent(point, key, name, data.get());
                            SysFreeString(name);
                            ctx.Print("FireEvent(" + DescribeInterface(point) + ", " + DescribeKey(key) + ", \"" +
                                      args.Text(2) + "\") -> " + FormatHresult(hr));
                          });

  RegisterScenarioCommand({"core-switch", "core-switch on|off", 1, 1, {}},
                          {"Makes the platform core available, or not.", "one-of:on,off", "", "core-switch off"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const bool on = args.Choice(0, {"off", "on"}) == 1;
                            kw::SetCoreAvailable(on);
                            ctx.Print(std::string("platform core ") + (on ? "on" : "off"));
                          });

  RegisterScenarioCommand({"core-markup", "core-markup TEXT", 1, 1, {}},
                          {"Sets the markup parameter the core hands out.", "any", "",
                           "core-markup \"platformduml:ChatFrame\\\\GroupChatFrame.xml|GroupChatFrame\""},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            kw::SetMarkupParam(args.WideText(0));
                            ctx.Print("markup parameter \"" + args.Text(0) + "\"");
                          });
  return true;
}();

}  // namespace
kw::ComPtr<IKwCore> Core() {
  kw::ComPtr<IKwCore> core;
  if (!Util::Core::GetPlatformCore(core.put()) || !core) throw ScenarioError("the platform core is switched off");
  return core;
}

}  // namespace host
